#pragma once

#include <string>
#include <vector>

namespace engine {

class FontFace;

struct LaidGlyph {
    unsigned index = 0;
    int penX = 0; // relative to the line's origin
};

struct LaidLine {
    std::vector<LaidGlyph> glyphs;
    // Horizontal extent relative to the origin: pen advance and ink, whichever reaches further.
    int left = 0;
    int right = 0;
    int width() const { return right - left; }
};

// Breaks code points into lines at one font size: explicit line breaks always, word wrapping
// at spaces when a width is given (a word wider than that is broken between characters).
class TextLayout {
public:
    std::vector<LaidLine> lines;
    int lineHeight = 0;
    int ascender = 0;
    int width = 0;  // widest line
    int height = 0; // lines * lineHeight

    // wrapWidth <= 0: no wrapping. While wrapping, spaces at a line's end do not count
    // towards its width.
    static TextLayout build(const std::u32string& text, FontFace& face, int wrapWidth);
};

} // namespace engine
