/*
 * Recognises JPEG and PNG data by its leading bytes, reads it into an RGB canvas, optionally
 * reduced on the way, and writes a canvas back out in either format through libjpeg and libpng.
 * Probing and decoding share one decoder per format: the probe lets the rows run through a scratch
 * buffer, while decoding keeps them. The dimensions in the header are checked before any pixel
 * memory is taken, and larger needs are booked with the process-wide DecodeBudget under the
 * client's name. Both libraries report fatal errors by jumping back to a setjmp point, where the
 * library's state is released and an empty result returned.
 */
#include "ImageCodec.h"

#include "DecodeBudget.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace server {

namespace {

// The manager must stay the first member: libjpeg only hands back a pointer to it, which jpegFail
// casts to the whole struct to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires error_exit not to return, and its default ends the process. The jump makes the
// caller's setjmp return 1 and so enter its cleanup branch.
void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void jpegQuiet(j_common_ptr, int) {}
void jpegNoOutput(j_common_ptr) {}

// The start marker FF D8 followed by the FF that opens the next marker; the length test comes
// first so that short input is never indexed.
bool isJpeg(std::string_view b) { return b.size() > 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 && static_cast<unsigned char>(b[2]) == 0xFF; }
bool isPng(std::string_view b) { return b.size() > 8 && png_sig_cmp(reinterpret_cast<png_const_bytep>(b.data()), 0, 8) == 0; }

// Limits each side as well as the area. The parameters are 64 bits wide so that the product of two
// 32-bit sides cannot wrap round to a small number.
bool withinBudget(std::uint64_t w, std::uint64_t h) {
    return w > 0 && h > 0 && w <= static_cast<std::uint64_t>(ImageCodec::maxSide) &&
           h <= static_cast<std::uint64_t>(ImageCodec::maxSide) && w * h <= static_cast<std::uint64_t>(ImageCodec::maxPixels);
}

// Decodes a JPEG; with denominator > 1 libjpeg reduces while decoding (still reading
// every entropy-coded byte, so damage is found). With keep false the rows go through one
// scratch row and no picture is kept (a probe).
std::optional<Canvas> decodeJpeg(std::string_view bytes, int maxSideHint, bool keep, ImageCodec::Refusal& why,
                                 const std::string& client, ImageCodec::Info* size = nullptr) {
    // Zeroed because the cleanup branch may run before jpeg_create_decompress has set anything up;
    // destroying a zeroed struct does nothing.
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpegFail;
    error.mgr.emit_message = jpegQuiet;
    error.mgr.output_message = jpegNoOutput;
    // These stand above the setjmp so that a jump back does not leave their scope, and the return
    // in the cleanup branch destroys them normally.
    std::optional<Canvas> out;
    std::vector<unsigned char> scratch;
    std::optional<DecodeBudget::Hold> hold;
    // The default reason for every failure that arrives by a jump; only the size checks change it
    // to TooLarge, and only the end to None.
    why = ImageCodec::Refusal::NotAPicture;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    if (!withinBudget(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        why = ImageCodec::Refusal::TooLarge;
        return std::nullopt;
    }
    // Taken from the header before any scaling is chosen, so a probe reports the full dimensions
    // even though it decodes reduced.
    if (size) {
        size->width = static_cast<int>(info.image_width);
        size->height = static_cast<int>(info.image_height);
    }
    // Canvas rows are three bytes a pixel. libjpeg converts grey and YCbCr to this itself; a CMYK
    // picture has no such conversion and ends in jpegFail.
    info.out_color_space = JCS_RGB;
    if (maxSideHint > 0) {
        unsigned side = std::max(info.image_width, info.image_height);
        // The largest of 1, 2, 4 and 8 that keeps the longer side at or above the hint. A side of
        // 4000 with hint 600 gives 4 (1000 pixels), since 8 would give 500; with hint 500 it gives
        // 8.
        unsigned denom = 1;
        while (denom < 8 && side / (denom * 2) >= static_cast<unsigned>(maxSideHint)) denom *= 2;
        info.scale_num = 1;
        info.scale_denom = denom;
    }
    // Pictures in several scans (progressive ones) keep every coefficient of the whole
    // picture until the end: two bytes each, 64 per block of every component. One whose
    // coefficients alone would not fit the decode budget is refused like a bomb.
    std::size_t need = 0;
    if (jpeg_has_multiple_scans(&info)) {
        for (int c = 0; c < info.num_components; ++c) {
            const jpeg_component_info& comp = info.comp_info[c];
            // libjpeg rounds each component up to whole multiples of its sampling factors, so
            // adding one factor per direction gives an upper bound. 125 x 100 blocks with factors
            // 2 x 2 count as 127 x 102, about 1.66 million bytes.
            need += static_cast<std::size_t>(comp.width_in_blocks + comp.h_samp_factor) *
                    (comp.height_in_blocks + comp.v_samp_factor) * 64 * sizeof(JCOEF);
        }
        if (need > DecodeBudget::processCapacity) {
            jpeg_destroy_decompress(&info);
            why = ImageCodec::Refusal::TooLarge;
            return std::nullopt;
        }
    }
    // Works out the scaled output size without starting to decode, so that the budget can be taken
    // before jpeg_start_decompress allocates the coefficients.
    jpeg_calc_output_dimensions(&info);
    if (keep) need += static_cast<std::size_t>(info.output_width) * info.output_height * 3;
    // The hold lasts until this function returns, not for the life of the returned canvas. A probe
    // of a single-scan picture asks for zero bytes.
    hold.emplace(DecodeBudget::process(), need, client);
    jpeg_start_decompress(&info);
    if (keep) out.emplace(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    else scratch.resize(static_cast<std::size_t>(info.output_width) * info.output_components);
    // jpeg_read_scanlines advances output_scanline itself, so the row pointer has to be worked out
    // afresh each time round.
    while (info.output_scanline < info.output_height) {
        JSAMPROW rowPointer = keep ? out->row(static_cast<int>(info.output_scanline)) : scratch.data();
        jpeg_read_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_decompress(&info);
    bool damaged = error.mgr.num_warnings > 0;
    jpeg_destroy_decompress(&info);
    if (damaged) return std::nullopt; // premature end of data and the like
    why = ImageCodec::Refusal::None;
    if (!keep) out.emplace(); // an empty canvas: read through, nothing kept
    return out;
}

// A read position over the caller's bytes, which are not copied and must outlive the decoding.
struct PngSource {
    std::string_view bytes;
    std::size_t offset = 0;
};

// libpng asks for exact lengths, so a short read is an error. png_error jumps and does not return,
// which keeps memcpy from running past the end.
void pngRead(png_structp png, png_bytep data, png_size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (src->offset + length > src->bytes.size()) png_error(png, "truncated");
    std::memcpy(data, src->bytes.data() + src->offset, length);
    src->offset += length;
}

void pngWarn(png_structp, png_const_charp) {}

// Decodes a PNG. Without keep the rows pass through one scratch row (a probe); with a
// factor above 1 every factor x factor block becomes one pixel as the rows arrive, so
// only the reduced picture is held (interlaced pictures need the whole one first).
std::optional<Canvas> decodePng(std::string_view bytes, int maxSideHint, bool keep, ImageCodec::Refusal& why,
                                const std::string& client, ImageCodec::Info* size = nullptr) {
    why = ImageCodec::Refusal::NotAPicture;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, pngWarn);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    PngSource source{bytes, 0};
    std::optional<Canvas> out;
    std::vector<std::uint8_t> scratch;
    std::vector<std::uint32_t> sums;
    std::optional<DecodeBudget::Hold> hold;
    // One cleanup branch serves both a failed allocation of info and every later png_error.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &source, pngRead);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (!withinBudget(w, h)) {
        png_destroy_read_struct(&png, &info, nullptr);
        why = ImageCodec::Refusal::TooLarge;
        return std::nullopt;
    }
    if (size) {
        size->width = static_cast<int>(w);
        size->height = static_cast<int>(h);
    }
    // Together these turn every PNG kind into 8-bit RGB: palettes, low depths and transparency
    // entries are expanded, 16-bit samples cut to 8, grey tripled, and alpha blended onto white.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_color_16 white{0, 255, 255, 255, 255};
    png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    int passes = png_set_interlace_handling(png);
    // Makes the transformations above take effect; only after it does png_get_rowbytes describe
    // the converted rows.
    png_read_update_info(png, info);
    // The buffers below are sized for exactly three bytes a pixel, so any other row length must
    // stop here.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    int factor = 1;
    if (keep && maxSideHint > 0 && !interlaced) {
        int side = static_cast<int>(std::max(w, h));
        // Rounded down so that the longer side does not fall below the hint: 1900 with hint 500
        // gives 3, hence 634 pixels. A hint above the side gives 0, raised to 1.
        factor = std::max(1, side / maxSideHint);
    }
    if (!keep) {
        // Every pass of every row through one buffer: all the data is read and checked.
        scratch.resize(static_cast<std::size_t>(w) * 3);
        // An interlaced picture has seven passes, any other one; libpng expects h row calls in
        // each.
        for (int pass = 0; pass < passes; ++pass) {
            for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, scratch.data(), nullptr);
        }
        out.emplace();
    } else if (factor == 1) {
        hold.emplace(DecodeBudget::process(), static_cast<std::size_t>(w) * h * 3, client);
        out.emplace(static_cast<int>(w), static_cast<int>(h));
        // Pointers straight into the canvas: png_read_image runs all passes itself and needs every
        // row reachable until the last.
        std::vector<png_bytep> rows(h);
        for (png_uint_32 y = 0; y < h; ++y) rows[y] = out->row(static_cast<int>(y));
        png_read_image(png, rows.data());
    } else {
        // Rounded up so that leftover pixels get a block of their own: width 10 with factor 4
        // gives 3 columns, the last covering 2 pixels.
        int ow = static_cast<int>((w + static_cast<unsigned>(factor) - 1) / static_cast<unsigned>(factor));
        int oh = static_cast<int>((h + static_cast<unsigned>(factor) - 1) / static_cast<unsigned>(factor));
        out.emplace(ow, oh);
        scratch.resize(static_cast<std::size_t>(w) * 3);
        sums.assign(static_cast<std::size_t>(ow) * 3, 0);
        std::vector<std::uint32_t> counts(static_cast<std::size_t>(ow), 0);
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, scratch.data(), nullptr);
            for (png_uint_32 x = 0; x < w; ++x) {
                std::size_t o = x / static_cast<unsigned>(factor);
                for (int c = 0; c < 3; ++c) sums[o * 3 + static_cast<std::size_t>(c)] += scratch[x * 3 + static_cast<std::size_t>(c)];
                ++counts[o];
            }
            // The last block may be short: with height 10 and factor 4, rows 3, 7 and 9 complete
            // output rows 0, 1 and 2.
            bool lastOfBlock = (y + 1) % static_cast<unsigned>(factor) == 0 || y + 1 == h;
            if (!lastOfBlock) continue;
            std::uint8_t* dst = out->row(static_cast<int>(y / static_cast<unsigned>(factor)));
            for (std::size_t o = 0; o < static_cast<std::size_t>(ow); ++o) {
                // Divides by the pixels really added, not factor squared, so that partial blocks
                // at the edges do not come out darker.
                for (int c = 0; c < 3; ++c) dst[o * 3 + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(sums[o * 3 + static_cast<std::size_t>(c)] / std::max(1u, counts[o]));
            }
            std::fill(sums.begin(), sums.end(), 0);
            std::fill(counts.begin(), counts.end(), 0);
        }
    }
    // Reads on to the closing chunk, so a file cut off after its last pixel row is still refused.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    why = ImageCodec::Refusal::None;
    return out;
}

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}
// Memory needs no flushing, but a null pointer would make libpng install its default, which treats
// the io pointer as a FILE.
void pngFlush(png_structp) {}

} // namespace

// Decodes the data instead of trusting its header. The hint of 64 only lets libjpeg use its
// cheaper reduced decoding. Data of neither format leaves the reason at NotAPicture, and why may
// be null.
std::optional<ImageCodec::Info> ImageCodec::probe(std::string_view bytes, Refusal* why, const std::string& client) {
    Info info;
    Refusal refusal = Refusal::NotAPicture;
    std::optional<Canvas> checked;
    if (isJpeg(bytes)) {
        checked = decodeJpeg(bytes, 64, false, refusal, client, &info);
        info.mime = "image/jpeg";
        info.extension = "jpg";
    } else if (isPng(bytes)) {
        checked = decodePng(bytes, 0, false, refusal, client, &info);
        info.mime = "image/png";
        info.extension = "png";
    }
    if (why) *why = checked ? Refusal::None : refusal;
    if (!checked) return std::nullopt;
    return info;
}

// The hint is a lower aim, not a maximum: the canvas may be larger, and interlaced PNGs come at
// full size. Zero or less means no reduction.
std::optional<Canvas> ImageCodec::decode(std::string_view bytes, int maxSideHint, const std::string& client) {
    Refusal ignored;
    if (isJpeg(bytes)) return decodeJpeg(bytes, maxSideHint, true, ignored, client);
    if (isPng(bytes)) return decodePng(bytes, maxSideHint, true, ignored, client);
    return std::nullopt;
}

// Returns an empty string on failure, which includes a canvas with a zero side, since libpng
// rejects such a header.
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
    // libjpeg allocates and grows this buffer with malloc but leaves it to the caller, hence the
    // std::free on both ways out.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(canvas.width());
    info.image_height = static_cast<JDIMENSION>(canvas.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the quality, so
    // jpeg_set_quality has to follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rowPointer = const_cast<JSAMPROW>(canvas.row(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    jpeg_finish_compress(&info);
    // Buffer and size are final only once jpeg_finish_compress has written out the rest.
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

} // namespace server
