/*
 * Reads the EXIF orientation out of a JPEG or an EXIF block, and moves pixels so that a picture
 * stored turned or mirrored shows upright. The JPEG reader walks the marker segments and the EXIF
 * reader tries several offsets; both pass what they find to one TIFF parser. That parser answers 0
 * for "nothing here", which lets its callers go on looking, and they answer 1 in the end, a value
 * for which apply leaves the image alone.
 */
#include "engine/image/ExifOrientation.h"

#include <cstring>
#include <utility>

namespace engine::ExifOrientation {

namespace {
unsigned read16(const std::uint8_t* p, bool little) { return little ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1]; }
std::uint32_t read32(const std::uint8_t* p, bool little) {
    return little ? std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                        (std::uint32_t(p[3]) << 24)
                  : (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
                        std::uint32_t(p[3]);
}

// 0 when the block holds no orientation.
int fromTiff(const std::uint8_t* tiff, size_t size) {
    if (size < 8) return 0;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I') little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M') little = false;
    else return 0;
    if (read16(tiff + 2, little) != 42) return 0;
    std::uint32_t ifd = read32(tiff + 4, little);
    // An offset below 8 would point into the TIFF header itself. The entry count needs two bytes,
    // and size is at least 8 here, so size - 2 cannot wrap.
    if (ifd < 8 || ifd > size - 2) return 0;
    unsigned entries = read16(tiff + ifd, little);
    for (unsigned i = 0; i < entries; ++i) {
        // Entries of 12 bytes follow the two-byte count: with ifd at 8, the first starts at 10 and
        // the second at 22.
        size_t entry = ifd + 2 + size_t(i) * 12;
        if (entry + 12 > size) return 0;
        if (read16(tiff + entry, little) != 0x0112) continue;
        // SHORT, count 1: the value sits in the first two bytes of the value field.
        if (read16(tiff + entry + 2, little) != 3) return 0;
        unsigned value = read16(tiff + entry + 8, little);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 0;
    }
    return 0;
}
} // namespace

int fromExif(const std::uint8_t* data, size_t size) {
    if (!data) return 1;
    // HEIF puts a 4-byte offset to the TIFF header first; others "Exif\0\0" or nothing.
    for (size_t skip : {size_t(0), size_t(6), size_t(4), size_t(10)}) {
        // Stopping at 6 also gives up offset 4, which loses nothing, as a TIFF block needs 8
        // bytes.
        if (size <= skip) break;
        if (skip == 6 && std::memcmp(data, "Exif\0\0", 6) != 0) continue;
        if (int found = fromTiff(data + skip, size - skip)) return found;
    }
    return 1;
}

int fromJpeg(const std::uint8_t* data, size_t size) {
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 1;
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF) return 1;
        std::uint8_t marker = data[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return 1; // image data: no more metadata
        size_t length = (size_t(data[pos + 2]) << 8) | data[pos + 3];
        // The length counts its own two bytes but not the marker's, so the segment ends at pos + 2
        // + length.
        if (length < 2 || pos + 2 + length > size) return 1;
        if (marker == 0xE1 && length >= 8 && std::memcmp(data + pos + 4, "Exif\0\0", 6) == 0)
            if (int found = fromTiff(data + pos + 10, length - 8)) return found;
        pos += 2 + length;
    }
    return 1;
}

void apply(Image& image, int orientation) {
    if (orientation < 2 || orientation > 8 || image.empty()) return;
    const int w = image.width, h = image.height;
    const bool swap = orientation >= 5; // turned by a quarter: width and height trade places
    const int outW = swap ? h : w, outH = swap ? w : h;
    std::vector<std::uint8_t> out(image.pixels.size());
    for (int y = 0; y < outH; ++y) {
        for (int x = 0; x < outW; ++x) {
            // The stored pixel that shows at (x, y) of the upright picture.
            int sx = x, sy = y;
            // For a stored 4x3 image with orientation 6 the output is 3x4, and its top left pixel
            // comes from stored (0, 2), the bottom left one.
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
            std::memcpy(&out[(size_t(y) * outW + x) * 4], image.pixel(sx, sy), 4);
        }
    }
    image.pixels = std::move(out);
    image.width = outW;
    image.height = outH;
}

} // namespace engine::ExifOrientation
