/*
 * Paints into a packed RGB byte buffer, three bytes per pixel with no padding between rows. The
 * drawing methods clip to the canvas before they take a row pointer, because row() itself checks
 * nothing.
 */
#include "Canvas.h"

#include <algorithm>

namespace server {

Canvas::Canvas(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width) * height * 3) {
    fillRect(0, 0, width, height, r, g, b);
}

void Canvas::fillRect(int x, int y, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(m_width, x + w), y1 = std::min(m_height, y + h);
    for (int yy = y0; yy < y1; ++yy) {
        std::uint8_t* p = row(yy) + x0 * 3;
        for (int xx = x0; xx < x1; ++xx) {
            *p++ = r;
            *p++ = g;
            *p++ = b;
        }
    }
}

void Canvas::blend(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t coverage) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage == 0) return;
    std::uint8_t* p = row(y) + x * 3;
    const std::uint8_t c[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        // The two weights add up to 255, so the result stays within 0..255: coverage 220 of colour
        // value 255 over a pixel value of 0 gives 255 * 220 / 255 = 220.
        p[i] = static_cast<std::uint8_t>((c[i] * coverage + p[i] * (255 - coverage)) / 255);
    }
}

void Canvas::drawScaled(const Canvas& source, int x, int y, int w, int h) {
    if (source.empty() || w <= 0 || h <= 0) return;
    int y0 = std::max(0, y), y1 = std::min(m_height, y + h);
    int x0 = std::max(0, x), x1 = std::min(m_width, x + w);
    for (int yy = y0; yy < y1; ++yy) {
        // Counts from the unclipped top y, so a picture hanging over the edge is cropped and not
        // shifted: with y = -10, h = 50 and a source 100 high, canvas row 0 reads source row 10 *
        // 100 / 50 = 20.
        int sy = static_cast<int>(static_cast<std::int64_t>(yy - y) * source.height() / h);
        const std::uint8_t* src = source.row(sy);
        std::uint8_t* dst = row(yy) + x0 * 3;
        for (int xx = x0; xx < x1; ++xx) {
            int sx = static_cast<int>(static_cast<std::int64_t>(xx - x) * source.width() / w);
            const std::uint8_t* s = src + sx * 3;
            *dst++ = s[0];
            *dst++ = s[1];
            *dst++ = s[2];
        }
    }
}

} // namespace server
