#pragma once

#include <cstdint>
#include <vector>

namespace server {

// An RGB picture in memory for the pictures the service draws itself (venue and sidebar
// pictures, book pages).
class Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height, std::uint8_t r = 255, std::uint8_t g = 255, std::uint8_t b = 255);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool empty() const { return m_width == 0 || m_height == 0; }
    std::uint8_t* row(int y) { return m_pixels.data() + static_cast<std::size_t>(y) * m_width * 3; }
    const std::uint8_t* row(int y) const { return m_pixels.data() + static_cast<std::size_t>(y) * m_width * 3; }

    void fillRect(int x, int y, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // Blends one colour over a pixel with coverage 0..255 (text glyphs).
    void blend(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t coverage);
    // Draws source scaled to w x h with its top-left corner at (x, y), clipped to this canvas.
    void drawScaled(const Canvas& source, int x, int y, int w, int h);

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_pixels;
};

} // namespace server
