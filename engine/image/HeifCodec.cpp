/*
 * Decodes HEIF pictures to tightly packed RGBA through libheif, which is opened at run time
 * instead of being linked. A decode first checks the signature, then makes sure the function table
 * is filled, and then goes from context to primary image handle to decoded picture, each held by a
 * smart pointer that releases it on every return. Failures of the library or of a step come back
 * as text in the Result.
 */
#include "engine/image/HeifCodec.h"

#include "engine/base/FrameProfile.h"

#include <libheif/heif.h>

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <string>

namespace engine {

namespace {
// The one list of libheif functions in use. It is expanded twice, to declare the pointers and to
// look them up, so a function added here gets both.
#define ZEDEZADA_HEIF_FUNCTIONS(X)                                                                               \
    X(context_alloc) X(context_free) X(context_read_from_memory_without_copy) X(context_get_primary_image_handle) \
    X(image_handle_release) X(image_handle_get_width) X(image_handle_get_height) X(decode_image) X(image_release) \
    X(image_get_plane_readonly) X(image_get_width) X(image_get_height) X(decoding_options_alloc)                  \
    X(decoding_options_free)
struct HeifApi {
// decltype takes the signature from the libheif header, so a pointer cannot disagree with it, and
// naming the function this way creates no link dependency.
#define ZEDEZADA_HEIF_POINTER(name) decltype(&::heif_##name) name = nullptr;
    ZEDEZADA_HEIF_FUNCTIONS(ZEDEZADA_HEIF_POINTER)
#undef ZEDEZADA_HEIF_POINTER
};

HeifApi loaded;

// The error text, or "" once libheif is loaded.
const std::string& loadHeif() {
    // A static local is initialised once, even when several threads arrive together, and the
    // others wait until the table is filled. A failure is kept too: later calls get the same text
    // without another attempt.
    static const std::string error = [] {
        void* library = ::dlopen("libheif.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) return std::string("cannot load libheif: ") + ::dlerror();
#define ZEDEZADA_HEIF_LOAD(name)                                                                     \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(::dlsym(library, "heif_" #name));        \
    if (!loaded.name) return std::string("libheif lacks heif_" #name);
        ZEDEZADA_HEIF_FUNCTIONS(ZEDEZADA_HEIF_LOAD)
#undef ZEDEZADA_HEIF_LOAD
        return std::string();
    }();
    return error;
}

std::string message(const heif_error& e) { return std::string("HEIF: ") + (e.message ? e.message : "error"); }
} // namespace

bool HeifCodec::hasSignature(const std::uint8_t* data, size_t size) {
    // An ISO media file whose "ftyp" box names a HEIF brand.
    if (!data || size < 12 || std::memcmp(data + 4, "ftyp", 4) != 0) return false;
    // Only the major brand, at byte 8, is compared. A file that names one of these merely among
    // its compatible brands is not recognised.
    static const char* const brands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif"};
    for (const char* brand : brands)
        if (std::memcmp(data + 8, brand, 4) == 0) return true;
    return false;
}

Result<Image> HeifCodec::decode(const std::uint8_t* data, size_t size) {
    FrameProfile::noteDecoded();
    using R = Result<Image>;
    if (!hasSignature(data, size)) return R::failure("HEIF: not a HEIF file");
    if (const std::string& error = loadHeif(); !error.empty()) return R::failure("HEIF: " + error);
    const HeifApi& heif = loaded;
    // Smart pointers are destroyed in reverse order, so the picture, options and handle are
    // released before the context they came from.
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif.context_alloc(), heif.context_free);
    if (!context) return R::failure("HEIF: not enough memory");
    // Nothing is copied, so data must stay valid as long as the context lives, which is until this
    // function returns.
    heif_error e = heif.context_read_from_memory_without_copy(context.get(), data, size, nullptr);
    if (e.code != heif_error_Ok) return R::failure(message(e));
    heif_image_handle* rawHandle = nullptr;
    e = heif.context_get_primary_image_handle(context.get(), &rawHandle);
    if (e.code != heif_error_Ok) return R::failure(message(e));
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(rawHandle, heif.image_handle_release);
    int w = heif.image_handle_get_width(handle.get()), h = heif.image_handle_get_height(handle.get());
    if (w <= 0 || h <= 0) return R::failure("HEIF: image has no pixels");
    // Refused before decoding, so an oversized picture costs no pixel memory.
    if (w > Image::kMaxDimension || h > Image::kMaxDimension)
        return R::failure("HEIF: image is " + std::to_string(w) + "x" + std::to_string(h) + ", larger than " +
                          std::to_string(Image::kMaxDimension) + " pixels");

    std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> options(heif.decoding_options_alloc(),
                                                                                    heif.decoding_options_free);
    if (!options) return R::failure("HEIF: not enough memory");
    // 10-bit phone photos come out in 8 bits; rotation and mirroring boxes are applied.
    if (options->version >= 2) options->convert_hdr_to_8bit = 1;
    heif_image* rawImage = nullptr;
    e = heif.decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get());
    if (e.code != heif_error_Ok) return R::failure(message(e));
    std::unique_ptr<heif_image, void (*)(const heif_image*)> picture(rawImage, heif.image_release);
    int stride = 0;
    const std::uint8_t* plane = heif.image_get_plane_readonly(picture.get(), heif_channel_interleaved, &stride);
    // The decoded plane is measured afresh, and these sizes, not the handle's, govern the copy.
    int pw = heif.image_get_width(picture.get(), heif_channel_interleaved);
    int ph = heif.image_get_height(picture.get(), heif_channel_interleaved);
    if (!plane || pw <= 0 || ph <= 0 || stride < pw * 4) return R::failure("HEIF: no picture in the file");

    Image image;
    try {
        image.pixels.resize(static_cast<size_t>(pw) * ph * 4);
    } catch (const std::bad_alloc&) {
        return R::failure("HEIF: not enough memory");
    }
    bool opaque = true;
    for (int y = 0; y < ph; ++y) {
        // Rows may be padded: a picture 100 pixels wide has 400 bytes of pixels per row, but the
        // stride can be larger. Copying row by row drops the padding.
        const std::uint8_t* row = plane + static_cast<size_t>(y) * stride;
        std::memcpy(&image.pixels[static_cast<size_t>(y) * pw * 4], row, static_cast<size_t>(pw) * 4);
        // The scan ends for good at the first alpha below 255, while the rows go on being copied.
        for (int x = 0; x < pw && opaque; ++x) opaque = row[x * 4 + 3] == 255;
    }
    image.width = pw;
    image.height = ph;
    image.opaque = opaque;
    return image;
}

} // namespace engine
