// Photos users bring, made here in each format with the orientation a phone would store.
#include "engine/image/Image.h"

#include <gtest/gtest.h>

#include <libheif/heif.h>
#include <webp/encode.h>

#include <cstring>
#include <functional>
#include <string>

using namespace engine;

namespace {

// The upright picture: four quadrants, so any turn or mirror shows.
constexpr int kW = 128, kH = 64;
const std::uint8_t kQuadrant[4][3] = {{220, 30, 30}, {30, 200, 40}, {30, 40, 220}, {240, 240, 240}};
int quadrantAt(int x, int y, int w, int h) { return (y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1); }

// What the file stores for `orientation`: the upright picture turned back, so that applying the
// EXIF rule shows it upright again. 6: stored turned a quarter anticlockwise; 8: clockwise; 3: half.
Image stored(int orientation) {
    bool swap = orientation == 6 || orientation == 8;
    Image s;
    s.width = swap ? kH : kW;
    s.height = swap ? kW : kH;
    s.pixels.resize(size_t(s.width) * s.height * 4);
    s.opaque = true;
    for (int sy = 0; sy < s.height; ++sy)
        for (int sx = 0; sx < s.width; ++sx) {
            int x = sx, y = sy;
            if (orientation == 6) { x = s.height - 1 - sy; y = sx; }
            if (orientation == 8) { x = sy; y = s.width - 1 - sx; }
            if (orientation == 3) { x = kW - 1 - sx; y = kH - 1 - sy; }
            std::memcpy(s.pixel(sx, sy), kQuadrant[quadrantAt(x, y, kW, kH)], 3);
            s.pixel(sx, sy)[3] = 255;
        }
    return s;
}

// A TIFF block (big-endian) holding only the orientation tag.
std::vector<std::uint8_t> tiffWithOrientation(int orientation) {
    return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, std::uint8_t(orientation), 0, 0,
            0, 0, 0, 0};
}

std::vector<std::uint8_t> jpegWithOrientation(int orientation) {
    auto plain = stored(orientation).encode(ImageFormat::JPEG, 95);
    EXPECT_TRUE(plain);
    std::vector<std::uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0};
    auto tiff = tiffWithOrientation(orientation);
    exif.insert(exif.end(), tiff.begin(), tiff.end());
    size_t length = exif.size() + 2;
    std::vector<std::uint8_t> out = {0xFF, 0xD8, 0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length)};
    out.insert(out.end(), exif.begin(), exif.end());
    out.insert(out.end(), plain->begin() + 2, plain->end());
    return out;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void chunk(std::vector<std::uint8_t>& out, const char* fourcc, const std::vector<std::uint8_t>& data) {
    out.insert(out.end(), fourcc, fourcc + 4);
    put32(out, std::uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
}

// A lossless WebP in the extended layout (VP8X) with an EXIF chunk.
std::vector<std::uint8_t> webpWithOrientation(int orientation) {
    Image s = stored(orientation);
    std::uint8_t* encoded = nullptr;
    size_t size = WebPEncodeLosslessRGBA(s.pixels.data(), s.width, s.height, s.width * 4, &encoded);
    EXPECT_GT(size, 20u);
    // The simple file is RIFF, size, WEBP, then the VP8L chunk: keep that chunk.
    std::vector<std::uint8_t> bitstream(encoded + 12, encoded + size);
    WebPFree(encoded);
    std::vector<std::uint8_t> vp8x = {0x08, 0, 0, 0}; // EXIF flag
    auto put24 = [&](int v) { for (int i = 0; i < 3; ++i) vp8x.push_back(std::uint8_t(v >> (8 * i))); };
    put24(s.width - 1);
    put24(s.height - 1);
    std::vector<std::uint8_t> body = {'W', 'E', 'B', 'P'};
    chunk(body, "VP8X", vp8x);
    body.insert(body.end(), bitstream.begin(), bitstream.end());
    chunk(body, "EXIF", tiffWithOrientation(orientation));
    std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
    put32(out, std::uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A HEIC as a phone writes it: the pixels as the sensor saw them, a rotation box that turns
// them upright, and the same turn in the EXIF tag.
std::vector<std::uint8_t> heicTurned() {
    Image s = stored(6);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    EXPECT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code, heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_image* image = nullptr;
    heif_image_create(s.width, s.height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, s.width, s.height, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) std::memcpy(plane + y * stride + x * 3, s.pixel(x, y), 3);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation_rotate_90_cw;
    heif_image_handle* handle = nullptr;
    EXPECT_EQ(heif_context_encode_image(context, image, encoder, options, &handle).code, heif_error_Ok);
    std::vector<std::uint8_t> exif = {0, 0, 0, 0};
    auto tiff = tiffWithOrientation(6);
    exif.insert(exif.end(), tiff.begin(), tiff.end());
    heif_context_add_exif_metadata(context, handle, exif.data(), int(exif.size()));
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context*, const void* data, size_t size, void* out) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(out);
        bytes->insert(bytes->end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
    };
    std::vector<std::uint8_t> out;
    EXPECT_EQ(heif_context_write(context, &writer, &out).code, heif_error_Ok);
    heif_image_handle_release(handle);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return out;
}

// Every quadrant of the decoded picture has its upright colour.
void expectUpright(const Image& image, int tolerance) {
    ASSERT_EQ(image.width, kW);
    ASSERT_EQ(image.height, kH);
    for (int q = 0; q < 4; ++q) {
        int x = (q % 2) * kW / 2 + kW / 4, y = (q / 2) * kH / 2 + kH / 4;
        const std::uint8_t* p = image.pixel(x, y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], kQuadrant[q][c], tolerance) << "quadrant " << q << " channel " << c;
        EXPECT_EQ(p[3], 255);
    }
}

} // namespace

TEST(PhotoDecode, EachFormatComesOutUprightByItsOrientation) {
    struct Case {
        const char* name;
        std::function<std::vector<std::uint8_t>()> make;
        int tolerance;
    };
    const Case cases[] = {
        {"JPEG turned a quarter clockwise", [] { return jpegWithOrientation(6); }, 24},
        {"JPEG turned a quarter anticlockwise", [] { return jpegWithOrientation(8); }, 24},
        {"JPEG upside down", [] { return jpegWithOrientation(3); }, 24},
        {"JPEG as stored", [] { return jpegWithOrientation(1); }, 24},
        {"lossless WebP turned anticlockwise", [] { return webpWithOrientation(8); }, 0},
        {"lossless WebP turned clockwise", [] { return webpWithOrientation(6); }, 0},
        // A HEIC's rotation box and its EXIF tag say the same turn: it is made once.
        {"HEIC from a phone held sideways", heicTurned, 40},
        {"PNG", [] { return *stored(1).encode(ImageFormat::PNG); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = c.make();
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(Image::isPhoto(bytes.data(), bytes.size()));
        auto image = Image::decodePhoto(bytes.data(), bytes.size());
        ASSERT_TRUE(image) << image.error();
        expectUpright(*image, c.tolerance);
    }
}

TEST(PhotoDecode, OtherFilesAndDamagedOnesAreRefusedWithAReason) {
    const std::vector<std::uint8_t> bmp = {'B', 'M', 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0};
    const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    for (const auto& other : {bmp, gif}) {
        EXPECT_FALSE(Image::isPhoto(other.data(), other.size()));
        auto refused = Image::decodePhoto(other.data(), other.size());
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().find(Image::kPhotoFormats), std::string::npos) << refused.error();
    }
    // Cut off halfway: an error, not a crash or a half picture.
    for (auto bytes : {heicTurned(), webpWithOrientation(6)}) {
        bytes.resize(bytes.size() / 2);
        EXPECT_FALSE(Image::decodePhoto(bytes.data(), bytes.size()));
    }
}
