#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// One rasterised glyph at one size. Positions in whole pixels.
struct GlyphBitmap {
    int advance = 0; // pen advance
    int left = 0;    // ink's left edge relative to the pen
    int top = 0;     // ink's top edge above the baseline
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage; // width * rows, rows top to bottom
};

// An open FreeType face plus its glyph bitmaps, cached per (pixel size, glyph index).
class FontFace {
public:
    static std::unique_ptr<FontFace> open(FT_Library library, const std::string& path, std::string& error);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& path() const { return m_path; }
    // Sizes are kept in 26.6 fixed point, so 12.5 px and 12 px are different sizes.
    bool setPixelSize(float pixels);

    unsigned glyphIndex(char32_t codePoint) const;
    // Horizontal kerning in pixels at the current size; 0 when the face has none.
    int kerning(unsigned leftGlyph, unsigned rightGlyph) const;
    // Valid until clearGlyphs(); a glyph that fails to load is cached as empty.
    const GlyphBitmap& glyph(unsigned index);

    int ascender() const { return m_ascender; }
    int lineHeight() const { return m_lineHeight; }

    size_t cachedBytes() const { return m_cachedBytes; }
    void clearGlyphs();

private:
    FontFace(FT_Face face, std::string path);

    FT_Face m_face;
    std::string m_path;
    long m_size = 0; // 26.6
    int m_ascender = 0;
    int m_lineHeight = 0;
    std::unordered_map<std::uint64_t, GlyphBitmap> m_glyphs;
    size_t m_cachedBytes = 0;
};

} // namespace engine
