#pragma once
// Photos as phones and cameras store them, made at test time: four coloured quadrants (so any
// turn or mirror shows), stored turned with the orientation that makes them upright again.
#include "engine/image/Image.h"

#include <libheif/heif.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace testphotos {

// The upright picture: four quadrants, so any turn or mirror shows.
inline const std::uint8_t kQuadrant[4][3] = {{220, 30, 30}, {30, 200, 40}, {30, 40, 220}, {240, 240, 240}};
inline int quadrantAt(int x, int y, int w, int h) { return (y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1); }

// What the file stores for `orientation`: the upright picture turned back, so that applying the
// EXIF rule shows it upright again. 6: stored turned a quarter anticlockwise; 8: clockwise; 3: half.
inline engine::Image stored(int orientation, int kW = 128, int kH = 64) {
    bool swap = orientation == 6 || orientation == 8;
    engine::Image s;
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
inline std::vector<std::uint8_t> tiffWithOrientation(int orientation) {
    return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, std::uint8_t(orientation), 0, 0,
            0, 0, 0, 0};
}

inline std::vector<std::uint8_t> jpegWithOrientation(int orientation, int w = 128, int h = 64) {
    auto plain = stored(orientation, w, h).encode(engine::ImageFormat::JPEG, 95);
    if (!plain) return {};
    std::vector<std::uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0};
    auto tiff = tiffWithOrientation(orientation);
    exif.insert(exif.end(), tiff.begin(), tiff.end());
    size_t length = exif.size() + 2;
    std::vector<std::uint8_t> out = {0xFF, 0xD8, 0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length)};
    out.insert(out.end(), exif.begin(), exif.end());
    out.insert(out.end(), plain->begin() + 2, plain->end());
    return out;
}

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
inline void chunk(std::vector<std::uint8_t>& out, const char* fourcc, const std::vector<std::uint8_t>& data) {
    out.insert(out.end(), fourcc, fourcc + 4);
    put32(out, std::uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
}

// A lossless WebP in the extended layout (VP8X) with an EXIF chunk.
inline std::vector<std::uint8_t> webpWithOrientation(int orientation, int w = 128, int h = 64) {
    engine::Image s = stored(orientation, w, h);
    std::uint8_t* encoded = nullptr;
    size_t size = WebPEncodeLosslessRGBA(s.pixels.data(), s.width, s.height, s.width * 4, &encoded);
    if (size <= 20) return {};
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
inline std::vector<std::uint8_t> heicTurned(int w = 128, int h = 64) {
    engine::Image s = stored(6, w, h);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        return {};
    }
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
    bool encoded = heif_context_encode_image(context, image, encoder, options, &handle).code == heif_error_Ok;
    std::vector<std::uint8_t> exif = {0, 0, 0, 0};
    auto tiff = tiffWithOrientation(6);
    exif.insert(exif.end(), tiff.begin(), tiff.end());
    if (encoded) heif_context_add_exif_metadata(context, handle, exif.data(), int(exif.size()));
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context*, const void* data, size_t size, void* out) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(out);
        bytes->insert(bytes->end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
    };
    std::vector<std::uint8_t> out;
    if (!encoded || heif_context_write(context, &writer, &out).code != heif_error_Ok) out.clear();
    if (handle) heif_image_handle_release(handle);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return out;
}

} // namespace testphotos
