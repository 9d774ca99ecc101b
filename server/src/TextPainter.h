#pragma once

#include "Canvas.h"

#include <cstdint>
#include <string>

namespace server {

// Draws text with FreeType onto a Canvas (venue pictures, book page labels). Uses the
// DejaVu fonts of the system; without them text is left out and logged once.
class TextPainter {
public:
    TextPainter();
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    bool available() const { return m_face != nullptr; }
    // Draws UTF-8 text starting at the baseline point (x, y), breaking lines at "\n" and
    // where a word would pass maxWidth (0: no wrapping). Returns the height used.
    int draw(Canvas& canvas, const std::string& text, int x, int y, int pixelSize, std::uint8_t r, std::uint8_t g,
             std::uint8_t b, int maxWidth = 0);
    int measure(const std::string& text, int pixelSize);

private:
    void* m_library = nullptr;
    void* m_face = nullptr;
};

} // namespace server
