/*
 * Turns UTF-8 text into pixels on a Canvas through one FreeType face that the constructor opens
 * and the destructor releases. Text is split into words, fitted into lines with the help of
 * measure(), then decoded and blended glyph by glyph. Both measure() and draw() set the pixel size
 * on the shared face and overwrite its glyph slot, so one painter must not be used from two
 * threads at once.
 */
#include "TextPainter.h"

#include "ServerLog.h"

#include <atomic>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace server {

namespace {
const char* const kFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"};
// Shared by all painters of the process, so that the warning appears once however many are made.
std::atomic<bool> g_warned{false};

// Expects well-formed UTF-8. Example: C3 A9 has one extra byte, so cp starts as 3 and becomes (3
// << 6) | 0x29 = 0xE9.
std::vector<char32_t> decode(const std::string& s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        // The bound on s.size() keeps a sequence cut off at the end from reading past the string.
        for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}
}

TextPainter::TextPainter() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return;
    m_library = library;
    for (const char* path : kFonts) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path, 0, &face) == 0) {
            m_face = face;
            return;
        }
    }
    if (!g_warned.exchange(true)) ServerLog::warn("no font found: pictures are drawn without text");
}

TextPainter::~TextPainter() {
    // The face goes first: closing the library destroys its faces too, and the pointer would then
    // dangle.
    if (m_face) FT_Done_Face(static_cast<FT_Face>(m_face));
    if (m_library) FT_Done_FreeType(static_cast<FT_Library>(m_library));
}

int TextPainter::measure(const std::string& text, int pixelSize) {
    if (!m_face) return 0;
    FT_Face face = static_cast<FT_Face>(m_face);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    int width = 0;
    for (char32_t cp : decode(text)) {
        // FreeType gives advances in 1/64 pixel, so 640 adds 10. A glyph that cannot be loaded
        // adds nothing, just as draw() skips it.
        if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT) == 0) width += static_cast<int>(face->glyph->advance.x >> 6);
    }
    return width;
}

int TextPainter::draw(Canvas& canvas, const std::string& text, int x, int y, int pixelSize, std::uint8_t r,
                      std::uint8_t g, std::uint8_t b, int maxWidth) {
    if (!m_face || pixelSize <= 0) return 0;
    FT_Face face = static_cast<FT_Face>(m_face);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    int lineHeight = pixelSize * 5 / 4;
    // Lay words out into lines first.
    std::vector<std::string> lines(1);
    std::string word;
    // With maxWidth 100, a word that would bring the line to 110 opens a new line. A word too wide
    // by itself is kept whole on its own line. Runs of spaces collapse, since an empty word is
    // ignored.
    auto flushWord = [&]() {
        if (word.empty()) return;
        std::string candidate = lines.back().empty() ? word : lines.back() + " " + word;
        if (maxWidth > 0 && !lines.back().empty() && measure(candidate, pixelSize) > maxWidth) lines.push_back(word);
        else lines.back() = candidate;
        word.clear();
    };
    // Going byte by byte is enough: neither separator can occur inside a multi-byte UTF-8
    // character.
    for (char c : text) {
        if (c == '\n') {
            flushWord();
            lines.emplace_back();
        } else if (c == ' ') {
            flushWord();
        } else {
            word.push_back(c);
        }
    }
    flushWord();
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    int baseline = y;
    for (const auto& line : lines) {
        int pen = x;
        for (char32_t cp : decode(line)) {
            if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) continue;
            FT_GlyphSlot glyph = face->glyph;
            const FT_Bitmap& bitmap = glyph->bitmap;
            for (unsigned row = 0; row < bitmap.rows; ++row) {
                for (unsigned col = 0; col < bitmap.width; ++col) {
                    std::uint8_t coverage = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col];
                    // bitmap_top counts upwards from the baseline while y grows downwards:
                    // baseline 50 and top 12 put the first row at 38.
                    canvas.blend(pen + glyph->bitmap_left + static_cast<int>(col),
                                 baseline - glyph->bitmap_top + static_cast<int>(row), r, g, b, coverage);
                }
            }
            pen += static_cast<int>(glyph->advance.x >> 6);
        }
        baseline += lineHeight;
    }
    // Empty text still counts as one line.
    return static_cast<int>(lines.size()) * lineHeight;
}

} // namespace server
