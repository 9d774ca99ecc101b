/*
 * Wraps one FreeType face and turns its glyphs into 8-bit coverage bitmaps with whole-pixel
 * metrics. open() yields a usable face or an error text; setPixelSize() must then succeed before
 * glyphs or kerning are requested, since both depend on the face's current size. glyph() renders
 * on first request and afterwards answers from a cache keyed by size and index, so switching sizes
 * keeps earlier bitmaps.
 */
#include "engine/text/FontFace.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Rounds 26.6 to whole pixels; floor/ceil keep ink and metrics from being cut short.
int roundPixels(long v) {
    // 26.6 values hold 64 units per pixel: 95 gives 1, 96 gives 2.
    return static_cast<int>((v + 32) >> 6);
}
int ceilPixels(long v) {
    return static_cast<int>((v + 63) >> 6);
}
int floorPixels(long v) {
    // The shift rounds towards minus infinity, so a descender of -65 becomes -2, not -1.
    return static_cast<int>(v >> 6);
}

// Embedded bitmap strikes are ignored, so glyphs come from the scalable outlines.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;
} // namespace

std::unique_ptr<FontFace> FontFace::open(FT_Library library, const std::string& path, std::string& error) {
    FT_Face face = nullptr;
    FT_Error status = FT_New_Face(library, path.c_str(), 0, &face);
    if (status != 0 || face == nullptr) {
        error = "FreeType cannot open " + path + " (error " + std::to_string(status) + ")";
        return nullptr;
    }
    if (!FT_IS_SCALABLE(face)) {
        // No FontFace owns the face yet, so it has to be released here.
        FT_Done_Face(face);
        error = "not a scalable font: " + path;
        return nullptr;
    }
    if (face->charmap == nullptr) FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    return std::unique_ptr<FontFace>(new FontFace(face, path));
}

FontFace::FontFace(FT_Face face, std::string path) : m_face(face), m_path(std::move(path)) {}

FontFace::~FontFace() {
    // The FT_Library must still be alive here, because shutting it down destroys its faces too.
    FT_Done_Face(m_face);
}

bool FontFace::setPixelSize(float pixels) {
    // At 72 dpi one point is one pixel, so 12.5 pixels is passed as 800.
    const long size = std::lround(pixels * 64.0f);
    if (size <= 0) return false;
    if (size == m_size) return true;
    if (FT_Set_Char_Size(m_face, 0, size, 72, 72) != 0) {
        // Forgetting the size makes the next call try again instead of returning early.
        m_size = 0;
        return false;
    }
    m_size = size;
    const FT_Size_Metrics& metrics = m_face->size->metrics;
    m_ascender = ceilPixels(metrics.ascender);
    const int descender = floorPixels(metrics.descender); // negative below the baseline
    // Rounding can leave the font's height smaller than its ink: ascender 15, descender -4 and
    // height 18 give a line of 19.
    m_lineHeight = std::max({roundPixels(metrics.height), m_ascender - descender, 1});
    return true;
}

unsigned FontFace::glyphIndex(char32_t codePoint) const {
    return FT_Get_Char_Index(m_face, static_cast<FT_ULong>(codePoint));
}

int FontFace::kerning(unsigned leftGlyph, unsigned rightGlyph) const {
    if (!FT_HAS_KERNING(m_face) || leftGlyph == 0 || rightGlyph == 0) return 0;
    FT_Vector delta{0, 0};
    if (FT_Get_Kerning(m_face, leftGlyph, rightGlyph, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    return roundPixels(delta.x);
}

const GlyphBitmap& FontFace::glyph(unsigned index) {
    // Size goes in the high 32 bits and glyph index in the low ones, so sizes never collide.
    const std::uint64_t key = (static_cast<std::uint64_t>(m_size) << 32) | index;
    auto found = m_glyphs.find(key);
    if (found != m_glyphs.end()) return found->second;

    GlyphBitmap out;
    if (FT_Load_Glyph(m_face, index, kLoadFlags) == 0 &&
        FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_GlyphSlot slot = m_face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        out.advance = roundPixels(slot->advance.x);
        out.left = slot->bitmap_left;
        out.top = slot->bitmap_top;
        const bool gray = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
        const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
        if ((gray || mono) && bitmap.width > 0 && bitmap.rows > 0) {
            out.width = static_cast<int>(bitmap.width);
            out.rows = static_cast<int>(bitmap.rows);
            out.coverage.resize(static_cast<size_t>(out.width) * out.rows);
            for (int y = 0; y < out.rows; ++y) {
                // A negative pitch means the buffer starts with the bottom row.
                const std::ptrdiff_t pitch = bitmap.pitch;
                const std::ptrdiff_t stored = pitch >= 0 ? y : out.rows - 1 - y;
                const unsigned char* row = bitmap.buffer + stored * (pitch >= 0 ? pitch : -pitch);
                std::uint8_t* dst = &out.coverage[static_cast<size_t>(y) * out.width];
                for (int x = 0; x < out.width; ++x) {
                    // Mono rows pack eight pixels per byte, leftmost in the highest bit: x = 10
                    // tests 0x20 in byte 1.
                    dst[x] = gray ? row[x] : ((row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0);
                }
            }
        }
    }
    // Counted before the move below empties coverage. A glyph that failed to load is cached too,
    // without pixels, and is not retried until clearGlyphs(), which also ends the returned
    // references.
    m_cachedBytes += sizeof(GlyphBitmap) + out.coverage.size();
    return m_glyphs.emplace(key, std::move(out)).first->second;
}

void FontFace::clearGlyphs() {
    m_glyphs.clear();
    m_cachedBytes = 0;
}

} // namespace engine
