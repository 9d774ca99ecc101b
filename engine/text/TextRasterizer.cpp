/*
 * Measures UTF-8 text or draws it as white pixels with coverage in alpha, both through run(), so
 * the two give the same numbers. A call picks a face for the style's font, sets its size, lays the
 * text out and, when drawing, blends each glyph's cached coverage into the image. Font lookups,
 * open faces and glyph bitmaps are shared by all calls and guarded by one mutex. A face has one
 * current size, so the lock has to last from choosing the face until the final glyph is drawn.
 */
#include "engine/text/TextRasterizer.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/text/FontFace.h"
#include "engine/text/TextLayout.h"
#include "engine/text/Utf8Decoder.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <unordered_map>

namespace engine {

namespace {

// Glyph bitmaps beyond this are dropped at the start of the next call.
constexpr size_t kGlyphCacheBudget = 32u * 1024 * 1024;

// The error_code overload makes a path that cannot be examined count as "not a file" instead of
// throwing.
bool isRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Only s is lowered, so suffix must be given in lower case. The cast is needed because
// std::tolower is undefined for negative char values.
bool endsWithIgnoringCase(const std::string& s, const char* suffix) {
    const size_t n = std::char_traits<char>::length(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    }
    return true;
}

// A name that denotes a font file rather than a family name.
bool isFontFileName(const std::string& font) {
    // A slash is enough, so "fonts/x" is looked up as a file even without an extension.
    return font.find('/') != std::string::npos || endsWithIgnoringCase(font, ".ttf") ||
           endsWithIgnoringCase(font, ".otf") || endsWithIgnoringCase(font, ".ttc");
}

int alignedOffset(int space, int extent, int alignment) {
    // alignment: 0 start, 1 centre, 2 end
    if (alignment == 1) return (space - extent) / 2;
    // The result is negative when the text exceeds the space: 130 in 100 gives -30 here and -15
    // when centred, and the drawing loop clips what sticks out.
    if (alignment == 2) return space - extent;
    return 0;
}

} // namespace

// Its methods expect the caller to hold the mutex and do not lock it themselves; std::mutex is not
// recursive, so locking again inside would be undefined.
struct TextRasterizer::Impl {
    std::mutex mutex;
    FT_Library library = nullptr;
    // Set before loading, so a failed start of fontconfig is logged once and not tried again.
    bool fontconfigTried = false;
    FcConfig* fontconfig = nullptr; // our own, so it can be released (the global one never is)
    std::vector<std::string> fallbacks = defaultFallbackFonts();
    std::unordered_map<std::string, std::unique_ptr<FontFace>> faces; // null: FreeType refused it
    std::unordered_map<std::string, std::string> systemFonts;         // family -> file
    std::set<std::string> reported;                                   // logged once each
    // Font name -> file (empty: none), so text is measured and drawn without touching the
    // file system. Valid for the search paths it was found with.
    std::unordered_map<std::string, std::string> located;
    std::vector<std::string> locatedWithSearchPaths;

    Impl() {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            ENGINE_LOG_ERROR("Error: @TextRasterizer::TextRasterizer() - FreeType could not start");
        }
    }
    ~Impl() {
        // FT_Done_FreeType discards every face still open in the library, so the FontFace objects
        // have to go while their handles are valid.
        faces.clear();
        if (library != nullptr) FT_Done_FreeType(library);
        if (fontconfig != nullptr) FcConfigDestroy(fontconfig);
    }

    std::string matchSystemFont(const std::string& family) {
        // Misses are cached as well, as an empty path, so each family goes through fontconfig
        // once.
        auto cached = systemFonts.find(family);
        if (cached != systemFonts.end()) return cached->second;
        if (!fontconfigTried) {
            fontconfigTried = true;
            fontconfig = FcInitLoadConfigAndFonts();
            if (fontconfig == nullptr)
                ENGINE_LOG_ERROR("Error: @TextRasterizer::resolveFont() - fontconfig failed");
        }
        std::string path;
        if (fontconfig != nullptr) {
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
            // FcFontMatch needs both substitutions done first. It picks the nearest font, not an
            // exact one, so an unknown family can still yield a file.
            FcConfigSubstitute(fontconfig, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(fontconfig, pattern, &result);
            FcChar8* file = nullptr;
            if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                file != nullptr) {
                // The string belongs to the match pattern, so it has to be copied before that is
                // destroyed.
                path = reinterpret_cast<const char*>(file);
            }
            if (match != nullptr) FcPatternDestroy(match);
            FcPatternDestroy(pattern);
        }
        systemFonts[family] = path;
        return path;
    }

    // The file a font name stands for, or empty. No fallback here.
    const std::string& locate(const std::string& font) {
        const auto& searchPaths = FileUtils::getInstance().getSearchPaths();
        // A changed search path can change what any name stands for, so every answer is dropped,
        // the empty ones included.
        if (searchPaths != locatedWithSearchPaths) {
            located.clear();
            locatedWithSearchPaths = searchPaths;
        }
        auto found = located.find(font);
        if (found != located.end()) return found->second;
        // Empty results are stored too, so a file added later is not noticed until the search
        // paths change. The reference lasts only until the map is cleared, which is why the
        // callers copy it.
        return located[font] = lookUp(font);
    }

    std::string lookUp(const std::string& font) {
        if (font.empty()) return {};
        std::string path;
        // The test for an empty name has to come first, since front() on an empty string is
        // undefined.
        if (font.front() == '/') {
            path = font;
        } else if (isFontFileName(font)) {
            path = FileUtils::getInstance().fullPathForFilename(font);
        } else {
            path = matchSystemFont(font);
        }
        // Whatever the route, a path that is no regular file becomes empty, so callers have one
        // test for "not found".
        return !path.empty() && isRegularFile(path) ? path : std::string();
    }

    // The name itself is tried first, then the fallbacks in order, skipping those that lead
    // nowhere. This finds a file only; whether FreeType can use it is settled in faceFor().
    Result<std::string> resolve(const std::string& font) {
        std::string path = locate(font);
        if (!path.empty()) return path;
        for (const std::string& fallback : fallbacks) {
            path = locate(fallback);
            if (path.empty()) continue;
            // An empty name asks for the default; anything else was expected to exist.
            if (!font.empty() && reported.insert(font).second) {
                ENGINE_LOG_ERROR("Error: @TextRasterizer::resolveFont() - font \"%s\" not found, using %s",
                                 font.c_str(), path.c_str());
            }
            return path;
        }
        if (reported.insert(font).second) {
            ENGINE_LOG_ERROR("Error: @TextRasterizer::resolveFont() - font \"%s\" not found and no fallback "
                             "font exists",
                             font.c_str());
        }
        return Result<std::string>::failure("no font found for \"" + font + "\" and no fallback font");
    }

    // The library must be running, which faceFor() checks. A refused file is kept as null, so it
    // is neither opened nor logged again. The pointer returned stays owned by the map and survives
    // rehashing, because the map holds the face by unique_ptr.
    FontFace* open(const std::string& path) {
        auto found = faces.find(path);
        if (found != faces.end()) return found->second.get();
        std::string error;
        auto face = FontFace::open(library, path, error);
        if (!face) ENGINE_LOG_ERROR("Error: @TextRasterizer::render() - %s", error.c_str());
        return (faces[path] = std::move(face)).get();
    }

    Result<FontFace*> faceFor(const std::string& font, float size) {
        if (library == nullptr) return Result<FontFace*>::failure("FreeType is not available");
        auto path = resolve(font);
        if (!path) return Result<FontFace*>::failure(path.error());
        FontFace* face = open(*path);
        // The size is set on every call, since the same face may have served another size in the
        // meantime.
        if (face != nullptr && face->setPixelSize(size)) return face;
        // The file exists but cannot be used: try the fallbacks before giving up.
        for (const std::string& fallback : fallbacks) {
            std::string other = locate(fallback);
            // The path that has just failed may be among the fallbacks and is not tried twice.
            if (other.empty() || other == *path) continue;
            face = open(other);
            if (face != nullptr && face->setPixelSize(size)) return face;
        }
        return Result<FontFace*>::failure("no usable font for \"" + font + "\"");
    }

    void keepGlyphCacheInBudget() {
        size_t total = 0;
        for (auto& [path, face] : faces)
            total += face ? face->cachedBytes() : 0;
        // Over budget, every face loses all its bitmaps, and those needed again are rasterised
        // anew. A single call may still exceed the budget, as nothing is dropped while it runs.
        if (total <= kGlyphCacheBudget) return;
        for (auto& [path, face] : faces) {
            if (face) face->clearGlyphs();
        }
    }
};

TextRasterizer& TextRasterizer::getInstance() {
    static TextRasterizer instance;
    return instance;
}

TextRasterizer::TextRasterizer() : m_impl(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
TextRasterizer::~TextRasterizer() = default;

std::vector<std::string> TextRasterizer::defaultFallbackFonts() {
    return {"DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
}

void TextRasterizer::setFallbackFonts(std::vector<std::string> fonts) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->fallbacks = std::move(fonts);
    // With new fallbacks a missing font may get another substitute, so each name may be reported
    // once more. The located files stay valid, as locate() never looks at the fallbacks.
    m_impl->reported.clear();
}

void TextRasterizer::clearGlyphCache() {
    std::lock_guard lock(m_impl->mutex);
    for (auto& [path, face] : m_impl->faces) {
        if (face) face->clearGlyphs();
    }
}

size_t TextRasterizer::glyphCacheBytes() const {
    std::lock_guard lock(m_impl->mutex);
    size_t total = 0;
    for (auto& [path, face] : m_impl->faces)
        total += face ? face->cachedBytes() : 0;
    return total;
}

Result<std::string> TextRasterizer::resolveFont(const std::string& font) {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->resolve(font);
}

Result<RenderedText> TextRasterizer::measure(const std::string& utf8, const TextStyle& style) {
    return run(utf8, style, false);
}

Result<RenderedText> TextRasterizer::render(const std::string& utf8, const TextStyle& style) {
    return run(utf8, style, true);
}

Result<RenderedText> TextRasterizer::run(const std::string& utf8, const TextStyle& style, bool rasterise) {
    const char* operation = rasterise ? "render" : "measure";
    // The range tests alone would let NaN through, since every comparison with it is false.
    if (!std::isfinite(style.fontSize) || style.fontSize <= 0.0f || style.fontSize > kMaxFontSize) {
        ENGINE_LOG_ERROR("Error: @TextRasterizer::%s() - invalid font size %g", operation,
                         static_cast<double>(style.fontSize));
        return Result<RenderedText>::failure("invalid font size");
    }
    std::lock_guard lock(m_impl->mutex);
    // Placed before layout so that the bitmaps loaded while measuring are still cached when the
    // drawing loop asks for them.
    m_impl->keepGlyphCacheInBudget();
    auto face = m_impl->faceFor(style.font, style.fontSize);
    if (!face) return Result<RenderedText>::failure(face.error());

    const int boxWidth = std::max(style.boxWidth, 0);
    const int boxHeight = std::max(style.boxHeight, 0);
    const TextLayout layout = TextLayout::build(Utf8Decoder::decode(utf8), **face, style.wrap ? boxWidth : 0);

    RenderedText out;
    out.textWidth = layout.width;
    out.textHeight = layout.height;
    out.lineCount = static_cast<int>(layout.lines.size());
    out.lineHeight = layout.lineHeight;
    if (!rasterise) return out;

    Image& image = out.image;
    // Empty text has no lines and no width, so without a box it gives a 1x1 transparent image.
    image.width = boxWidth > 0 ? boxWidth : std::max(layout.width, 1);
    image.height = boxHeight > 0 ? boxHeight : std::max(layout.height, 1);
    if (image.width > Image::kMaxDimension || image.height > Image::kMaxDimension) {
        ENGINE_LOG_WARN("Warning: @TextRasterizer::render() - %dx%d text clipped to %d pixels", image.width,
                        image.height, Image::kMaxDimension);
        // Only the picture is cut; textWidth and textHeight keep the full size, while alignment
        // below works with the reduced one.
        image.width = std::min(image.width, Image::kMaxDimension);
        image.height = std::min(image.height, Image::kMaxDimension);
    }
    // White everywhere, coverage 0: one row is built and copied down.
    const size_t rowBytes = static_cast<size_t>(image.width) * 4;
    image.pixels.resize(rowBytes * image.height);
    for (size_t i = 0; i < rowBytes; i += 4) {
        image.pixels[i] = image.pixels[i + 1] = image.pixels[i + 2] = 255;
        image.pixels[i + 3] = 0;
    }
    for (int y = 1; y < image.height; ++y) {
        std::memcpy(&image.pixels[rowBytes * y], image.pixels.data(), rowBytes);
    }

    // Without a box height the picture is made as tall as the text, so there is nothing to align.
    const int top =
        boxHeight > 0 ? alignedOffset(image.height, layout.height, static_cast<int>(style.vAlign)) : 0;
    FontFace& font = **face;
    for (size_t k = 0; k < layout.lines.size(); ++k) {
        const LaidLine& line = layout.lines[k];
        // Subtracting line.left brings the leftmost ink to the aligned edge: with left = -2 and
        // left alignment the origin is at 2 and the ink starts at pixel 0.
        const int originX =
            alignedOffset(image.width, line.width(), static_cast<int>(style.hAlign)) - line.left;
        // With line height 20 and ascender 15, the second line's baseline lies 35 below top.
        const int baseline = top + static_cast<int>(k) * layout.lineHeight + layout.ascender;
        for (const LaidGlyph& laid : line.glyphs) {
            const GlyphBitmap& g = font.glyph(laid.index);
            const int x0 = originX + laid.penX + g.left;
            const int y0 = baseline - g.top;
            // The ranges are in glyph pixels: at x0 = -3, a 10 wide glyph in a 5 wide image is
            // drawn from column 3 up to 8, which fills pixels 0 to 4. A glyph that is empty or
            // wholly outside gets an empty range, so its coverage is never indexed.
            const int xBegin = std::max(0, -x0), xEnd = std::min(g.width, image.width - x0);
            const int yBegin = std::max(0, -y0), yEnd = std::min(g.rows, image.height - y0);
            for (int y = yBegin; y < yEnd; ++y) {
                const std::uint8_t* src = &g.coverage[static_cast<size_t>(y) * g.width];
                std::uint8_t* row = &image.pixels[rowBytes * static_cast<size_t>(y0 + y)];
                for (int x = xBegin; x < xEnd; ++x) {
                    const int c = src[x];
                    if (c == 0) continue;
                    std::uint8_t& a = row[static_cast<size_t>(x0 + x) * 4 + 3];
                    // Overlapping glyphs composite "over", so joined strokes do not punch holes.
                    a = a == 0 ? static_cast<std::uint8_t>(c)
                               : static_cast<std::uint8_t>(a + c - (a * c + 127) / 255);
                }
            }
        }
    }
    return out;
}

} // namespace engine
