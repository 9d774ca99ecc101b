/*
 * Makes the gallery's square JPEG thumbnails from stored picture bytes. make() runs the whole
 * path: it probes the size, reads the EXIF orientation, decodes at a reduced size, turns the
 * result upright and has draw() average it into the square. rawSide() and scaleOf() hold the size
 * rules, and both side() and draw() rely on them, so the width announced for a picture and the
 * width drawn come from the same formula. Sizes passed along are those of the full upright
 * picture, even where the canvas at hand is smaller.
 */
#include "GalleryThumbnail.h"

#include "ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace server {

namespace {

// Unrounded, so that scaleOf() stays exact. For a screen height of 1280, a photo with a shorter
// edge of 100 keeps 100, as 115.2 exceeds it, while one of 120 already gets 230.4 and is enlarged.
double rawSide(GalleryThumbnail::Kind kind, int width, int height, int screenHeight) {
    if (kind == GalleryThumbnail::Kind::Card)
        return std::min({0.11 * screenHeight, static_cast<double>(width), static_cast<double>(height)});
    double shorter = std::min(width, height);
    return 0.09 * screenHeight > shorter ? shorter : 0.18 * screenHeight;
}

// Thumbnail pixels per source pixel; neither edge may be 0. At 1280 a 4000 x 3000 photo gives
// 230.4 / 3000 = 0.0768, and a card of that size 2.5 * 140.8 / 3000 = 0.1173. Small cards can
// exceed 1.
double scaleOf(GalleryThumbnail::Kind kind, int width, int height, int screenHeight) {
    double s = rawSide(kind, width, height, screenHeight);
    if (kind == GalleryThumbnail::Kind::Card) return 2.5 * s / height;
    return s / std::min(width, height);
}

std::uint32_t read16(const unsigned char* p, bool little) {
    return little ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]);
}
std::uint32_t read32(const unsigned char* p, bool little) {
    return little ? (read16(p, true) | (read16(p + 2, true) << 16)) : ((read16(p, false) << 16) | read16(p + 2, false));
}

// The orientation tag (0x0112) of the first IFD of a TIFF block.
int tiffOrientation(const unsigned char* tiff, std::size_t size) {
    if (size < 8) return 1;
    bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
    std::uint32_t ifd = read32(tiff + 4, little);
    if (ifd + 2 > size) return 1;
    std::uint32_t count = read16(tiff + ifd, little);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t at = ifd + 2 + static_cast<std::size_t>(i) * 12;
        if (at + 12 > size) return 1;
        if (read16(tiff + at, little) != 0x0112) continue;
        // An IFD entry holds tag (2 bytes), type (2), count (4) and then the value. A 16-bit value
        // fills the first two bytes of its four-byte field in either byte order, so read16 at
        // offset 8 fits both.
        std::uint32_t value = read16(tiff + at + 8, little);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

} // namespace

// The small addend keeps a product that floating point leaves just under a whole number from
// losing a pixel; 140.8 still becomes 140. The result is at least 1.
int GalleryThumbnail::side(Kind kind, int width, int height, int screenHeight) {
    return std::max(1, static_cast<int>(std::floor(rawSide(kind, width, height, screenHeight) + 1e-4)));
}

int GalleryThumbnail::orientation(std::string_view jpeg) {
    const auto* b = reinterpret_cast<const unsigned char*>(jpeg.data());
    std::size_t size = jpeg.size();
    if (size < 4 || b[0] != 0xFF || b[1] != 0xD8) return 1;
    std::size_t at = 2;
    // Markers up to the start of the picture data; EXIF sits in an APP1 segment among them.
    while (at + 4 <= size && b[at] == 0xFF) {
        unsigned marker = b[at + 1];
        if (marker == 0xDA || marker == 0xD9) break;
        // The length is big-endian and counts its own two bytes but not the marker: 16 means 14
        // bytes of content, with the next marker 18 bytes after this one.
        std::size_t length = (static_cast<std::size_t>(b[at + 2]) << 8) | b[at + 3];
        if (length < 2 || at + 2 + length > size) break;
        const unsigned char* segment = b + at + 4;
        std::size_t segmentSize = length - 2;
        // APP1 also carries other data such as XMP, so the "Exif" signature decides. The first
        // segment that has it settles the answer.
        if (marker == 0xE1 && segmentSize > 6 && std::equal(segment, segment + 6, "Exif\0\0"))
            return tiffOrientation(segment + 6, segmentSize - 6);
        at += 2 + length;
    }
    return 1;
}

Canvas GalleryThumbnail::turnUpright(const Canvas& picture, int orientation) {
    if (orientation <= 1 || orientation > 8 || picture.empty()) return picture;
    int w = picture.width(), h = picture.height();
    // Orientations 5 to 8 involve a quarter turn, so width and height change places.
    bool swap = orientation >= 5;
    Canvas out(swap ? h : w, swap ? w : h);
    for (int y = 0; y < out.height(); ++y) {
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < out.width(); ++x) {
            // Where the upright pixel (x, y) is stored in the picture as it was written.
            int sx = x, sy = y;
            // For orientation 6 and a stored picture 4 wide and 3 high, the result is 3 wide and 4
            // high, and its top left pixel comes from (0, 2), the stored bottom left.
            switch (orientation) {
            case 2: sx = w - 1 - x; break;
            case 3: sx = w - 1 - x; sy = h - 1 - y; break;
            case 4: sy = h - 1 - y; break;
            case 5: sx = y; sy = x; break;
            case 6: sx = y; sy = h - 1 - x; break;
            case 7: sx = w - 1 - y; sy = h - 1 - x; break;
            case 8: sx = w - 1 - y; sy = x; break;
            default: break;
            }
            const std::uint8_t* src = picture.row(sy) + sx * 3;
            dst[x * 3] = src[0];
            dst[x * 3 + 1] = src[1];
            dst[x * 3 + 2] = src[2];
        }
    }
    return out;
}

Canvas GalleryThumbnail::draw(Kind kind, const Canvas& upright, int sourceWidth, int sourceHeight, int screenHeight) {
    int squareSide = side(kind, sourceWidth, sourceHeight, screenHeight);
    double scale = scaleOf(kind, sourceWidth, sourceHeight, screenHeight);
    Canvas out(squareSide, squareSide, 0, 0, 0);
    if (upright.empty()) return out;
    // The square covers squareSide / scale source pixels, from the top, centred across; the
    // picture at hand may be decoded smaller than the source.
    double span = squareSide / scale;
    // Negative when the square is wider than the picture: a 100 x 1000 card at 1280 has scale 0.25
    // and span 400, so left is -150 and a black strip remains on either side.
    double left = (sourceWidth - span) / 2.0;
    double toX = static_cast<double>(upright.width()) / sourceWidth;
    double toY = static_cast<double>(upright.height()) / sourceHeight;
    double step = span / squareSide;
    for (int y = 0; y < squareSide; ++y) {
        double y0 = y * step * toY, y1 = (y + 1) * step * toY;
        int firstRow = static_cast<int>(std::floor(y0));
        // When enlarging, a target pixel covers less than one source row; at least one is taken so
        // that there is something to average. The columns below follow the same rule.
        int lastRow = std::max(firstRow + 1, static_cast<int>(std::ceil(y1)));
        firstRow = std::max(0, firstRow);
        lastRow = std::min(upright.height(), lastRow);
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < squareSide; ++x) {
            double x0 = (left + x * step) * toX, x1 = (left + (x + 1) * step) * toX;
            int firstColumn = static_cast<int>(std::floor(x0));
            int lastColumn = std::max(firstColumn + 1, static_cast<int>(std::ceil(x1)));
            firstColumn = std::max(0, firstColumn);
            lastColumn = std::min(upright.width(), lastColumn);
            if (firstColumn >= lastColumn || firstRow >= lastRow) continue; // outside the picture: black
            std::uint32_t sum[3] = {0, 0, 0}, count = 0;
            for (int sy = firstRow; sy < lastRow; ++sy) {
                const std::uint8_t* src = upright.row(sy) + firstColumn * 3;
                for (int sx = firstColumn; sx < lastColumn; ++sx, src += 3) {
                    sum[0] += src[0];
                    sum[1] += src[1];
                    sum[2] += src[2];
                    ++count;
                }
            }
            // Adding half the count rounds to nearest: a sum of 5 over 2 pixels gives 3. The count
            // cannot be 0 here, as empty ranges were skipped above.
            for (int c = 0; c < 3; ++c) dst[x * 3 + c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return out;
}

std::optional<std::string> GalleryThumbnail::make(Kind kind, std::string_view bytes, int screenHeight, const std::string& client) {
    auto info = ImageCodec::probe(bytes, nullptr, client);
    if (!info) return std::nullopt;
    int turn = info->mime == "image/jpeg" ? orientation(bytes) : 1;
    int w = info->width, h = info->height;
    // From here on w and h describe the upright picture, which the card and photo rules are meant
    // for.
    if (turn >= 5) std::swap(w, h);
    // Decoded no larger than the square needs (JPEG scales while decoding, PNG by blocks).
    double scale = scaleOf(kind, w, h, screenHeight);
    // A 4000 x 3000 photo at 1280 needs 4000 * 0.0768 = 307.2, so 308. Capping the scale at 1
    // avoids asking for more than the source has; draw() does the enlarging.
    int hint = std::max(1, static_cast<int>(std::ceil(std::max(w, h) * std::min(scale, 1.0))));
    auto decoded = ImageCodec::decode(bytes, hint, client);
    if (!decoded) return std::nullopt;
    // The decoded canvas is still in stored orientation, so it must be turned before draw(), which
    // takes its rows from the top.
    Canvas upright = turnUpright(*decoded, turn);
    return ImageCodec::encodeJpeg(draw(kind, upright, w, h, screenHeight), 85);
}

} // namespace server
