#pragma once

#include "engine/base/Result.h"
#include "engine/image/Image.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

struct TextStyle {
    // A TrueType file ("fonts/x.ttf", resolved through FileUtils) or a system font name
    // (resolved through fontconfig; unknown names fall back to a bundled default).
    std::string font;
    float fontSize = 12.0f; // pixels
    // Box in pixels; 0 width = a single unbounded line (explicit '\n' still breaks),
    // 0 height = as tall as the text needs.
    int boxWidth = 0;
    int boxHeight = 0;
    TextHAlignment hAlign = TextHAlignment::Left;
    TextVAlignment vAlign = TextVAlignment::Top;
    bool wrap = true; // word wrapping when a box width is set
};

struct RenderedText {
    // White glyphs with coverage in alpha (straight alpha); colour is applied when drawn.
    // measure() leaves it empty.
    Image image;
    // Size of the text itself: the widest line and the line stack (may exceed the box,
    // which is how shrink-to-fit loops notice it does not fit).
    int textWidth = 0;
    int textHeight = 0;
    int lineCount = 0;
    int lineHeight = 0;
};

// FreeType rasteriser with a face cache. Same input, same pixels. Main thread or any
// single thread at a time (calls are serialised internally all the same).
class TextRasterizer {
public:
    static TextRasterizer& getInstance();
    ~TextRasterizer();

    // Largest font size accepted, in pixels.
    static constexpr float kMaxFontSize = 2048.0f;

    Result<RenderedText> render(const std::string& utf8, const TextStyle& style);
    // Measures without rasterising (same numbers as render's textWidth/textHeight).
    Result<RenderedText> measure(const std::string& utf8, const TextStyle& style);
    // Resolves a style's font to a file path, or an error if neither the file nor a fallback exists.
    Result<std::string> resolveFont(const std::string& font);

    // Fonts tried in order when a style's font cannot be found or loaded (file names, absolute
    // paths or system names). The default is fontconfig's "DejaVu Sans", then the Debian path.
    void setFallbackFonts(std::vector<std::string> fonts);
    static std::vector<std::string> defaultFallbackFonts();

    // Drops cached glyph bitmaps (faces stay open).
    void clearGlyphCache();
    size_t glyphCacheBytes() const;

private:
    TextRasterizer();
    Result<RenderedText> run(const std::string& utf8, const TextStyle& style, bool rasterise);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine
