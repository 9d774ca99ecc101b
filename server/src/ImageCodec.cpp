#include "ImageCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace server {

namespace {

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void jpegQuiet(j_common_ptr, int) {}
void jpegNoOutput(j_common_ptr) {}

bool isJpeg(std::string_view b) { return b.size() > 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 && static_cast<unsigned char>(b[2]) == 0xFF; }
bool isPng(std::string_view b) { return b.size() > 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(b.data()), 0, 8) == 0; }

// Decodes a JPEG; with denominator > 1 libjpeg reduces while decoding (still reading
// every entropy-coded byte, so damage is found).
std::optional<Canvas> decodeJpeg(std::string_view bytes, int maxSideHint) {
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpegFail;
    error.mgr.emit_message = jpegQuiet;
    error.mgr.output_message = jpegNoOutput;
    Canvas* result = nullptr;
    std::optional<Canvas> out;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
        info.image_width > ImageCodec::maxSide || info.image_height > ImageCodec::maxSide) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    info.out_color_space = JCS_RGB;
    if (maxSideHint > 0) {
        unsigned side = std::max(info.image_width, info.image_height);
        unsigned denom = 1;
        while (denom < 8 && side / (denom * 2) >= static_cast<unsigned>(maxSideHint)) denom *= 2;
        info.scale_num = 1;
        info.scale_denom = denom;
    }
    jpeg_start_decompress(&info);
    out.emplace(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    result = &*out;
    while (info.output_scanline < info.output_height) {
        JSAMPROW rowPointer = result->row(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_decompress(&info);
    bool damaged = error.mgr.num_warnings > 0;
    jpeg_destroy_decompress(&info);
    if (damaged) return std::nullopt; // premature end of data and the like
    return out;
}

struct PngSource {
    std::string_view bytes;
    std::size_t offset = 0;
};

void pngRead(png_structp png, png_bytep data, png_size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (src->offset + length > src->bytes.size()) png_error(png, "truncated");
    std::memcpy(data, src->bytes.data() + src->offset, length);
    src->offset += length;
}

void pngWarn(png_structp, png_const_charp) {}

std::optional<Canvas> decodePng(std::string_view bytes) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngWarn);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    PngSource source{bytes, 0};
    std::optional<Canvas> out;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &source, pngRead);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || w > ImageCodec::maxSide || h > ImageCodec::maxSide) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_color_16 white{0, 255, 255, 255, 255};
    png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    out.emplace(static_cast<int>(w), static_cast<int>(h));
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = out->row(static_cast<int>(y));
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}
void pngFlush(png_structp) {}

} // namespace

std::optional<ImageCodec::Info> ImageCodec::probe(std::string_view bytes) {
    Info info;
    std::optional<Canvas> canvas;
    if (isJpeg(bytes)) {
        canvas = decodeJpeg(bytes, 64);
        info.mime = "image/jpeg";
        info.extension = "jpg";
    } else if (isPng(bytes)) {
        canvas = decodePng(bytes);
        info.mime = "image/png";
        info.extension = "png";
    }
    if (!canvas) return std::nullopt;
    info.width = canvas->width();
    info.height = canvas->height();
    return info;
}

std::optional<Canvas> ImageCodec::decode(std::string_view bytes, int maxSideHint) {
    if (isJpeg(bytes)) return decodeJpeg(bytes, maxSideHint);
    if (isPng(bytes)) return decodePng(bytes);
    return std::nullopt;
}

std::string ImageCodec::encodePng(const Canvas& canvas) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngWarn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return std::string();
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width()), static_cast<png_uint_32>(canvas.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < canvas.height(); ++y) {
        png_write_row(png, const_cast<png_bytep>(canvas.row(y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string ImageCodec::encodeJpeg(const Canvas& canvas, int quality) {
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpegFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return std::string();
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(canvas.width());
    info.image_height = static_cast<JDIMENSION>(canvas.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rowPointer = const_cast<JSAMPROW>(canvas.row(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

} // namespace server
