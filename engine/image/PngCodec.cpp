/*
 * Converts between PNG bytes in memory and RGBA8 images by driving libpng through callbacks. Each
 * direction has a state struct, passed to libpng as both error pointer and I/O pointer, so the
 * callbacks find their buffer and leave error text there. decode and encode create the libpng
 * structs, then run readInto or writeFrom, which hold the setjmp point that onError jumps back to.
 * The outer methods own the row pointers, destroy the structs on either outcome and turn the
 * stored text into a failed Result.
 */
#include "engine/image/PngCodec.h"

#include "engine/base/FrameProfile.h"

#include <cstring>
#include <new>
#include <png.h>
#include <string>

namespace engine {

namespace {

const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct ReadState {
    const std::uint8_t* data = nullptr;
    size_t size = 0;
    size_t offset = 0;
    std::string error;
};

struct WriteState {
    std::vector<std::uint8_t>* out = nullptr;
    std::string error;
};

// State must be the type whose address went to the create call as error pointer. libpng requires
// that an error handler not return, so this ends in a jump to the setjmp of readInto or writeFrom.
template <typename State> void onError(png_structp png, png_const_charp message) {
    static_cast<State*>(png_get_error_ptr(png))->error = message ? message : "unknown libpng error";
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {
    // Warnings (odd ancillary chunks, colour profiles) do not stop a decode.
}

void readBytes(png_structp png, png_bytep out, size_t count) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    // offset never passes size, so the subtraction cannot wrap, whereas offset + count could. With
    // 10 bytes left, a request for 12 fails before anything is copied.
    if (state->size - state->offset < count) png_error(png, "truncated data");
    std::memcpy(out, state->data + state->offset, count);
    state->offset += count;
}

void writeBytes(png_structp png, png_bytep bytes, size_t count) {
    auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        state->out->insert(state->out->end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        stored = false; // no exception may cross libpng's C frames
    }
    // Raised after the catch block has ended, since jumping out of a handler would skip the
    // exception's cleanup.
    if (!stored) png_error(png, "not enough memory");
}

// Output goes to memory, so there is nothing to flush; given a null pointer, libpng would fall
// back to its stdio flush.
void flushNothing(png_structp) {}

// Everything touched after setjmp lives outside this frame, so nothing here is left
// in an indeterminate state when libpng jumps back. Returns false with state.error set.
bool readInto(png_structp png, png_infop info, ReadState& state, Image& image, std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &state, readBytes);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0) {
        state.error = "image has no pixels";
        return false;
    }
    if (width > static_cast<png_uint_32>(Image::kMaxDimension) || height > static_cast<png_uint_32>(Image::kMaxDimension)) {
        state.error = "image is " + std::to_string(width) + "x" + std::to_string(height) + ", larger than " +
                      std::to_string(Image::kMaxDimension) + " pixels";
        return false;
    }

    bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // These requests bring the different layouts to four bytes per pixel. A 2-bit grayscale file
    // without tRNS is widened to 8 bits, tripled to RGB and given 0xFF alpha, so 10 pixels make a
    // 40-byte row.
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (hasTransparency) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Judged from the format, not the pixels: an RGBA file whose alpha is 255 throughout still
    // counts as not opaque.
    bool opaque = !(colorType & PNG_COLOR_MASK_ALPHA) && !hasTransparency;
    if (opaque) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Row size after the transformations. png_read_image fills this many bytes through each row
    // pointer, so anything but width * 4 would not fit the buffer layout below.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
        state.error = "unsupported pixel layout";
        return false;
    }

    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.opaque = opaque;
    image.pixels.resize(static_cast<size_t>(width) * height * 4);
    rows.resize(height);
    // The pointers lead into image.pixels, which must not be resized until reading is over.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.pixels.data() + static_cast<size_t>(y) * width * 4;
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so a file cut off right after its pixel data still fails.
    png_read_end(png, nullptr);
    return true;
}

bool writeFrom(png_structp png, png_infop info, WriteState& state, const Image& image, std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &state, writeBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool PngCodec::hasSignature(const std::uint8_t* data, size_t size) {
    return data && size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

Result<Image> PngCodec::decode(const std::uint8_t* data, size_t size) {
    FrameProfile::noteDecoded();
    ReadState state;
    state.data = data;
    state.size = size;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onError<ReadState>, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        return Result<Image>::failure("PNG: cannot start libpng");
    }
    Image image;
    std::vector<png_bytep> rows;
    bool ok = false;
    try {
        ok = readInto(png, info, state, image, rows);
    } catch (const std::bad_alloc&) {
        state.error = "not enough memory";
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return Result<Image>::failure("PNG: " + state.error);
    return image;
}

Result<std::vector<std::uint8_t>> PngCodec::encode(const Image& image, bool bottomUp) {
    using R = Result<std::vector<std::uint8_t>>;
    std::vector<std::uint8_t> out;
    WriteState state;
    state.out = &out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onError<WriteState>, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(png ? &png : nullptr, nullptr);
        return R::failure("PNG: cannot start libpng");
    }
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    // With bottomUp and height 3, output rows 0, 1, 2 point at image rows 2, 1, 0; no pixels are
    // copied.
    for (int y = 0; y < image.height; ++y) // libpng only reads them
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(image.pixel(0, bottomUp ? image.height - 1 - y : y));
    bool ok = false;
    try {
        ok = writeFrom(png, info, state, image, rows);
    } catch (const std::bad_alloc&) {
        state.error = "not enough memory";
    }
    png_destroy_write_struct(&png, &info);
    if (!ok) return R::failure("PNG: " + state.error);
    return out;
}

} // namespace engine
