/*
 * Renders and measures text with real fonts and checks sizes, line counts and the position of
 * drawn pixels, mostly by comparing one result with another so that few font metrics are written
 * down. The helpers build a style, unwrap the result and find the bounding box of the ink.
 * TextRasterizer is a singleton that keeps its fallback list, font lookups and glyph cache between
 * tests, and FileUtils keeps its search paths, so a test that changes such settings must restore
 * them. Utf8Decoder is tested first because invalid text reaches the rasterizer through the same
 * replacement rule.
 */
#include "engine/text/TextRasterizer.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/text/Utf8Decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using engine::RenderedText;
using engine::TextHAlignment;
using engine::TextRasterizer;
using engine::TextStyle;
using engine::TextVAlignment;

// Must be installed on the machine. It is also the file that the default fallback is expected to
// resolve to.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A box side of 0 means no box in that direction: the image then takes the size of the text.
TextStyle style(float size, int boxWidth = 0, int boxHeight = 0) {
    TextStyle s;
    s.font = kDejaVu;
    s.fontSize = size;
    s.boxWidth = boxWidth;
    s.boxHeight = boxHeight;
    return s;
}

RenderedText render(const std::string& text, const TextStyle& s) {
    auto result = TextRasterizer::getInstance().render(text, s);
    // Does not end the test on failure; the caller goes on with an empty result, so the checks
    // after it may fail too.
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? *result : RenderedText{};
}

RenderedText measure(const std::string& text, const TextStyle& s) {
    auto result = TextRasterizer::getInstance().measure(text, s);
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? *result : RenderedText{};
}

// Bounding box of the pixels with any coverage; empty (left > right) when there is no ink.
struct Ink {
    // The start values lie beyond any pixel, so the first inked pixel replaces all four through
    // min and max; with none, right stays below left.
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    bool any() const { return right >= left; }
    // Both edges are inclusive pixel indexes, so columns 10 to 13 have their centre at 11.5.
    double centreX() const { return (left + right) / 2.0; }
    double centreY() const { return (top + bottom) / 2.0; }
};

Ink inkOf(const engine::Image& image) {
    Ink ink;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Byte 3 is alpha, which holds the coverage; even the faintest edge pixel counts as
            // ink.
            if (image.pixel(x, y)[3] == 0) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

// Captures log lines for the duration of a test.
class LogCapture {
public:
    LogCapture() {
        // The sink holds `this`, so the object must stay at its address while registered, and the
        // destructor has to remove the sink before m_lines goes away. m_lines is already
        // constructed when this body runs, so a line may arrive at once.
        m_id = engine::Log::addSink(
            [this](engine::LogLevel, const std::string& line) { m_lines.push_back(line); });
    }
    ~LogCapture() { engine::Log::removeSink(m_id); }
    bool contains(const std::string& part) const {
        for (const auto& line : m_lines) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

private:
    int m_id;
    std::vector<std::string> m_lines;
};

// Joins the process id and a running counter, as in "fonts/NoSuchFont4711_0". Font lookups are
// remembered by name, so a reused name might not be looked up and logged again, and temporary
// folders must not collide between parallel runs.
std::string uniqueName(const std::string& stem) {
    static std::atomic<int> counter{0};
    return stem + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

TEST(Utf8Decoder, ReplacesEachMalformedSequenceAndKeepsGoing) {
    constexpr char32_t R = engine::Utf8Decoder::kReplacement;
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string expected;
    };
    // A sequence cut short gives one replacement for the bytes that were valid so far, so E2 82 at
    // the end gives one. Bytes that could not begin a valid sequence give one each: after ED, A0
    // is not allowed, so ED A0 80 gives three. In E2 ( A1 the bracket is kept and decoding resumes
    // there. The literal holding FF FE is split before the b, which is a hex digit and would
    // otherwise join the escape.
    const std::vector<Case> cases = {
        {"ascii", "Hi!", U"Hi!"},
        {"two three four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
        {"bad lead bytes",
         "a\xFF\xFE"
         "b",
         {U'a', R, R, U'b'}},
        {"lone continuation", "\x80x", {R, U'x'}},
        {"broken sequence resumes at the bad byte", "\xE2(\xA1", {R, U'(', R}},
        {"overlong slash", "\xC0\xAF", {R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"truncated at the end", "ok\xE2\x82", {U'o', U'k', R}},
        {"truncated four-byte at the end", "\xF0\x9F\x98", {R}},
        {"empty", "", U""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::Utf8Decoder::decode(c.bytes), c.expected) << c.name;
    }
}

TEST(TextRasterizer, SizeGrowsWithFontSizeAndTextLength) {
    int previousWidth = 0, previousHeight = 0;
    // The steps are wide enough for both sizes to grow strictly, even after rounding to whole
    // pixels.
    for (float size : {8.0f, 12.0f, 16.5f, 24.0f, 48.0f}) {
        auto m = measure("Quillet", style(size));
        EXPECT_GT(m.textWidth, previousWidth) << "size " << size;
        EXPECT_GT(m.textHeight, previousHeight) << "size " << size;
        previousWidth = m.textWidth;
        previousHeight = m.textHeight;
    }
    previousWidth = 0;
    // Each text extends the one before it, so the width must grow while the line count stays at
    // one.
    for (const char* text : {"W", "Wo", "Wor", "Word", "Words", "Words and more"}) {
        auto m = measure(text, style(20));
        EXPECT_GT(m.textWidth, previousWidth) << text;
        EXPECT_EQ(m.lineCount, 1) << text;
        previousWidth = m.textWidth;
    }
}

TEST(TextRasterizer, RenderReportsTheSameSizesAsMeasureAndSizesTheImage) {
    struct Case {
        std::string text;
        TextStyle style;
    };
    // A width without a height: the image is 90 wide and as tall as its wrapped lines.
    TextStyle wrapped = style(18, 90);
    TextStyle boxed = style(18, 120, 40);
    boxed.hAlign = TextHAlignment::Center;
    const std::vector<Case> cases = {
        {"Hello", style(18)},
        {"  User Name", style(14.5f)},
        {"two\nlines", style(22)},
        {"the quick brown fox jumps over the lazy dog", wrapped},
        {"does not fit in the box at all", boxed},
    };
    for (const auto& c : cases) {
        auto m = measure(c.text, c.style);
        auto r = render(c.text, c.style);
        EXPECT_EQ(r.textWidth, m.textWidth) << c.text;
        EXPECT_EQ(r.textHeight, m.textHeight) << c.text;
        EXPECT_TRUE(m.image.empty()) << "measure draws nothing: " << c.text;
        // A box side fixes the image side whether the text is smaller or larger; otherwise the
        // measured size is used.
        const int expectedWidth = c.style.boxWidth > 0 ? c.style.boxWidth : m.textWidth;
        const int expectedHeight = c.style.boxHeight > 0 ? c.style.boxHeight : m.textHeight;
        EXPECT_EQ(r.image.width, expectedWidth) << c.text;
        EXPECT_EQ(r.image.height, expectedHeight) << c.text;
        // Four bytes per pixel. The cast comes first so that the whole product is computed in
        // size_t.
        EXPECT_EQ(r.image.pixels.size(), static_cast<size_t>(r.image.width) * r.image.height * 4);
        const Ink ink = inkOf(r.image);
        ASSERT_TRUE(ink.any()) << c.text;
        if (c.style.boxWidth == 0) {
            // Unboxed text is not clipped: its ink lies inside the image.
            EXPECT_GT(ink.right, r.image.width * 3 / 4) << c.text;
            EXPECT_LT(ink.left, r.image.width / 4) << c.text;
        }
        // The corner of the bounding box may itself have no coverage, so this expects white in the
        // colour bytes whatever the alpha, meaning that colour is not multiplied by coverage.
        EXPECT_EQ(r.image.pixel(ink.left, ink.top)[0], 255);
    }
    // The real size is reported beyond the box: wrapped lines outgrow its height, and an
    // unwrapped line its width.
    auto overflow = measure("does not fit in the box at all", boxed);
    EXPECT_GT(overflow.textHeight, boxed.boxHeight);
    // Switching off wrapping on the same style puts the text on one line, which is then wider than
    // the 120 pixel box.
    boxed.wrap = false;
    EXPECT_GT(measure("does not fit in the box at all", boxed).textWidth, boxed.boxWidth);
}

TEST(TextRasterizer, WrapsAtSpacesInsideTheBox) {
    const std::string sentence = "Your Quillet has been sent to everyone at the event";
    auto oneLine = measure(sentence, style(16));
    // The later comparisons need a true one-line size, so the test stops if this already wrapped.
    ASSERT_EQ(oneLine.lineCount, 1);

    for (int box : {60, 120, 200}) {
        auto wrapped = measure(sentence, style(16, box));
        EXPECT_GT(wrapped.lineCount, 1) << box;
        // The block height is a whole number of line heights, with no extra gap between or after
        // lines.
        EXPECT_EQ(wrapped.textHeight, wrapped.lineCount * wrapped.lineHeight) << box;
        EXPECT_GT(wrapped.textHeight, oneLine.textHeight) << box;
        EXPECT_LE(wrapped.textWidth, box) << box;
    }

    TextStyle noWrap = style(16, 120);
    noWrap.wrap = false;
    auto unwrapped = measure(sentence, noWrap);
    EXPECT_EQ(unwrapped.lineCount, 1);
    // With wrapping off the box must not affect the measured width, which equals that of the
    // unboxed line.
    EXPECT_EQ(unwrapped.textWidth, oneLine.textWidth);

    // Spaces at the end of a wrapped line hang outside the box; without wrapping they count.
    EXPECT_EQ(measure("Quillets   ", style(16, 300)).textWidth, measure("Quillets", style(16)).textWidth);
    EXPECT_GT(measure("Quillets   ", style(16)).textWidth, measure("Quillets", style(16)).textWidth);

    // A box a little wider than the first word breaks exactly at the space.
    const int first = measure("Quillets", style(16)).textWidth;
    const int second = measure("events", style(16)).textWidth;
    // Two spare pixels hold neither the space nor the next word, so "events" moves down. The width
    // then equals the wider of the two words measured alone, which shows that the space at the
    // break is not counted.
    auto pair = measure("Quillets events", style(16, first + 2));
    EXPECT_EQ(pair.lineCount, 2);
    EXPECT_EQ(pair.textWidth, std::max(first, second));
}

// Adds up alpha over the whole image, which ignores where the ink sits. At 255 per pixel an int
// holds about 8.4 million fully covered pixels, far more than these short texts need.
int totalCoverage(const engine::Image& image) {
    int sum = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x)
            sum += image.pixel(x, y)[3];
    }
    return sum;
}

TEST(TextRasterizer, InkReachingLeftOfThePenIsNotCut) {
    // "J" starts left of its pen position in DejaVu Sans and "j" does so in Dancing Script;
    // unboxed text grows to hold it, so a leading space changes nothing but the position.
    for (std::string font : {kDejaVu, std::string("Dancing Script")}) {
        TextStyle s = style(40);
        s.font = font;
        for (const char* text : {"J", "jump"}) {
            auto bare = render(text, s);
            auto spaced = render(std::string(" ") + text, s);
            // The space shifts the glyphs away from the left edge, where nothing can be cut. An
            // equal sum therefore means that the text without it lost no pixels either.
            EXPECT_EQ(totalCoverage(bare.image), totalCoverage(spaced.image)) << font << " " << text;
        }
    }
}

TEST(TextRasterizer, BreaksAWordWiderThanTheBoxBetweenCharacters) {
    const std::string word = "Supercalifragilisticexpialidocious";
    auto whole = measure(word, style(16));
    auto broken = measure(word, style(16, 50));
    // Integer division gives a lower bound: a 260 pixel word in a 50 pixel box needs at least 5
    // lines. Breaks fall between characters and leave gaps, so there may be more.
    EXPECT_GE(broken.lineCount, whole.textWidth / 50);
    EXPECT_LE(broken.textWidth, 50);
    auto image = render(word, style(16, 50)).image;
    EXPECT_EQ(image.width, 50);
    EXPECT_EQ(image.height, broken.textHeight);
}

TEST(TextRasterizer, ExplicitLineBreaks) {
    // Line height depends on the font and size, not on the letters, so measuring "x" serves for
    // all the cases.
    const int lineHeight = measure("x", style(20)).lineHeight;
    ASSERT_GT(lineHeight, 0);
    struct Case {
        std::string text;
        int lines;
    };
    // A break starts a new line even with nothing after it, so "one\n" has 2 lines and "\n" alone
    // has 2 empty ones. The pair \r\n counts as one break, and the width check below shows that
    // the \r takes no space.
    const std::vector<Case> cases = {
        {"one", 1}, {"one\ntwo", 2}, {"one\n", 2}, {"one\n\ntwo", 3}, {"one\r\ntwo", 2}, {"\n", 2},
    };
    for (const auto& c : cases) {
        auto m = measure(c.text, style(20));
        EXPECT_EQ(m.lineCount, c.lines) << c.text;
        EXPECT_EQ(m.textHeight, c.lines * lineHeight) << c.text;
    }
    EXPECT_EQ(measure("one\r\ntwo", style(20)).textWidth, measure("one\ntwo", style(20)).textWidth);

    // Both lines are drawn, the second one a line height lower.
    auto r = render("T\nT", style(20));
    const Ink ink = inkOf(r.image);
    EXPECT_LT(ink.top, lineHeight);
    EXPECT_GE(ink.bottom, lineHeight);
    // -1 means not found yet, so each variable keeps the topmost inked row of its half. If neither
    // line were drawn, the difference would be 0 and the final check would fail.
    int firstLineInkRow = -1, secondLineInkRow = -1;
    for (int y = 0; y < r.image.height; ++y) {
        bool row = false;
        for (int x = 0; x < r.image.width; ++x)
            row = row || r.image.pixel(x, y)[3] > 0;
        if (row && y < lineHeight && firstLineInkRow < 0) firstLineInkRow = y;
        if (row && y >= lineHeight && secondLineInkRow < 0) secondLineInkRow = y;
    }
    // Both lines show the same letter, so their top rows differ by exactly one line height: with a
    // line height of 24 and a first row of 5, the second is 29.
    EXPECT_EQ(secondLineInkRow - firstLineInkRow, lineHeight);
}

TEST(TextRasterizer, HorizontalAlignmentMovesTheInk) {
    const int box = 200;
    const int textWidth = measure("Hi", style(24)).textWidth;
    struct Case {
        TextHAlignment align;
        double expectedCentre;
    };
    // The centre follows from the text width: for a width of 30 in the 200 pixel box the three
    // centres are 15, 100 and 185.
    const std::vector<Case> cases = {
        {TextHAlignment::Left, textWidth / 2.0},
        {TextHAlignment::Center, box / 2.0},
        {TextHAlignment::Right, box - textWidth / 2.0},
    };
    for (const auto& c : cases) {
        TextStyle s = style(24, box, 60);
        s.hAlign = c.align;
        const Ink ink = inkOf(render("Hi", s).image);
        ASSERT_TRUE(ink.any());
        // Three pixels of tolerance, because a glyph's ink is not centred within the space it
        // takes up. The cast makes the enum printable in the failure message.
        EXPECT_NEAR(ink.centreX(), c.expectedCentre, 3.0) << static_cast<int>(c.align);
    }
    // Each line is aligned on its own.
    TextStyle s = style(24, box, 80);
    s.hAlign = TextHAlignment::Right;
    auto r = render("Hi\nHello there", s);
    const int lineHeight = r.lineHeight;
    int rightOfFirst = -1, rightOfSecond = -1;
    for (int y = 0; y < r.image.height; ++y) {
        for (int x = 0; x < r.image.width; ++x) {
            if (r.image.pixel(x, y)[3] == 0) continue;
            // Chooses by row which maximum to update; the reference writes straight into the
            // variable of that line.
            int& right = y < lineHeight ? rightOfFirst : rightOfSecond;
            right = std::max(right, x);
        }
    }
    // The last letter may leave a small gap on its right, so up to 6 pixels are allowed. A block
    // aligned as a whole would leave the short "Hi" far from the edge and fail here.
    EXPECT_GE(rightOfFirst, box - 6);
    EXPECT_GE(rightOfSecond, box - 6);
}

TEST(TextRasterizer, VerticalAlignmentMovesTheInk) {
    const int box = 120;
    auto m = measure("Hy", style(20));
    struct Case {
        TextVAlignment align;
        int blockTop;
    };
    // Where the text block starts inside the box: for a text height of 24 these are 0, 48 and 96.
    // The centre uses integer division, so an odd remainder rounds towards the top.
    const std::vector<Case> cases = {
        {TextVAlignment::Top, 0},
        {TextVAlignment::Center, (box - m.textHeight) / 2},
        {TextVAlignment::Bottom, box - m.textHeight},
    };
    // Gives the distance from the top of the text block to its first inked row, which is the same
    // wherever the block is placed. Adding it to the block's start gives an exact row, so no
    // tolerance is needed.
    const Ink unboxed = inkOf(render("Hy", style(20)).image);
    for (const auto& c : cases) {
        TextStyle s = style(20, 100, box);
        s.vAlign = c.align;
        const Ink ink = inkOf(render("Hy", s).image);
        ASSERT_TRUE(ink.any());
        EXPECT_EQ(ink.top, c.blockTop + unboxed.top) << static_cast<int>(c.align);
    }
}

TEST(TextRasterizer, ClipsTextThatDoesNotFitTheBox) {
    TextStyle s = style(40, 30, 20);
    auto r = render("Wide text", s);
    EXPECT_EQ(r.image.width, 30);
    EXPECT_EQ(r.image.height, 20);
    // Wrapping is on, but a line holds at least one character, and a "W" at 40 px is wider than
    // the box. The real width is reported while the image stays at 30.
    EXPECT_GT(r.textWidth, 30);
    EXPECT_GT(r.textHeight, 20);

    // A line longer than any image may be is cut at the largest image size, not refused.
    const std::string longLine(6000, 'W');
    auto huge = render(longLine, style(20));
    EXPECT_GT(huge.textWidth, engine::Image::kMaxDimension);
    EXPECT_EQ(huge.image.width, engine::Image::kMaxDimension);
    // Only the width reaches the limit; the height still follows the text.
    EXPECT_EQ(huge.image.height, huge.textHeight);
}

TEST(TextRasterizer, EmptyAndInvalidText) {
    auto empty = render("", style(20));
    EXPECT_EQ(empty.textWidth, 0);
    EXPECT_EQ(empty.textHeight, 0);
    // An image keeps at least one pixel even when the text measures 0 by 0, and that pixel is
    // transparent.
    EXPECT_EQ(empty.image.width, 1);
    EXPECT_EQ(empty.image.height, 1);
    EXPECT_EQ(empty.image.pixel(0, 0)[3], 0);
    auto boxedEmpty = render("", style(20, 40, 30));
    // A box sets the image size even when there is nothing to draw.
    EXPECT_EQ(boxedEmpty.image.width, 40);
    EXPECT_FALSE(inkOf(boxedEmpty.image).any());

    // Invalid bytes draw as the replacement character, so they look like U+FFFD typed in.
    auto invalid = render("\xFF"
                          "ab\xE2\x82",
                          style(20));
    auto replaced = render("\xEF\xBF\xBD"
                           "ab\xEF\xBF\xBD",
                           style(20));
    EXPECT_GT(invalid.textWidth, measure("ab", style(20)).textWidth);
    EXPECT_EQ(invalid.textWidth, replaced.textWidth);
    // Equal pixels show that the replaced characters use the same glyph and position, beyond just
    // the same width.
    EXPECT_EQ(invalid.image.pixels, replaced.image.pixels);
}

TEST(TextRasterizer, RefusesUnusableFontSizes) {
    // NaN fails every ordered comparison, so a test such as size <= 0 would let it through. The
    // huge value is finite and positive, so it needs an upper limit.
    for (float size : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), 1e9f}) {
        // Calls the rasterizer directly because the render() helper reports a refusal as a test
        // failure.
        EXPECT_FALSE(TextRasterizer::getInstance().render("x", style(size)).ok()) << size;
        EXPECT_FALSE(TextRasterizer::getInstance().measure("x", style(size)).ok()) << size;
    }
}

TEST(TextRasterizer, MissingFontFallsBackToTheDefaultWithALogLine) {
    auto& rasterizer = TextRasterizer::getInstance();
    // Looks up the family name, which has to lead to the same file that later serves as the
    // fallback.
    auto fallback = rasterizer.resolveFont("DejaVu Sans");
    ASSERT_TRUE(fallback.ok());
    EXPECT_EQ(*fallback, kDejaVu);

    // One relative name, looked up through the asset folders, and one absolute path, so both ways
    // of missing a file are covered.
    for (std::string missing :
         {uniqueName("fonts/NoSuchFont") + ".ttf", uniqueName("/nonexistent/Font") + ".ttf"}) {
        // A new capture for each name, so a line logged for the first cannot satisfy the checks
        // for the second.
        LogCapture log;
        auto resolved = rasterizer.resolveFont(missing);
        // A missing font is not a failure for the caller: the error goes to the log and the result
        // holds the fallback path.
        ASSERT_TRUE(resolved.ok()) << missing;
        EXPECT_EQ(*resolved, kDejaVu);
        EXPECT_TRUE(log.contains("Error: @TextRasterizer::resolveFont() - ")) << missing;
        EXPECT_TRUE(log.contains(missing));

        TextStyle s = style(20);
        s.font = missing;
        EXPECT_EQ(render("Fallback", s).image.pixels, render("Fallback", style(20)).image.pixels);
    }
}

TEST(TextRasterizer, FailsCleanlyWhenNoFontExistsAtAll) {
    auto& rasterizer = TextRasterizer::getInstance();
    // Replaces the list in the shared singleton. The checks up to the restore below are EXPECT,
    // because an ASSERT would return early and leave later tests without a fallback.
    rasterizer.setFallbackFonts({"/nonexistent/Default.ttf"});
    TextStyle s = style(20);
    s.font = uniqueName("/nonexistent/Missing") + ".ttf";
    LogCapture log;
    EXPECT_FALSE(rasterizer.resolveFont(s.font).ok());
    EXPECT_FALSE(rasterizer.render("x", s).ok());
    EXPECT_FALSE(rasterizer.measure("x", s).ok());
    EXPECT_TRUE(log.contains("Error: @TextRasterizer::resolveFont() - "));
    rasterizer.setFallbackFonts(TextRasterizer::defaultFallbackFonts());
    // The same name failed a moment ago, so that failure must not be remembered once the fallback
    // list changes.
    EXPECT_TRUE(rasterizer.render("x", s).ok());
}

TEST(TextRasterizer, FontFilesComeFromTheSearchPathsAndSystemNamesFromFontconfig) {
    auto& rasterizer = TextRasterizer::getInstance();
    // A family name with no path, resolved through the system's font configuration. The real file
    // found here is copied below to act as an asset.
    auto script = rasterizer.resolveFont("Dancing Script");
    ASSERT_TRUE(script.ok());
    ASSERT_NE(script->find("DancingScript"), std::string::npos)
        << "fonts-dancingscript is needed: " << *script;

    // A "fonts/..." name is looked up through the asset search paths.
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / uniqueName("text-assets-");
    fs::create_directories(folder / "fonts");
    fs::copy_file(*script, folder / "fonts/Script.ttf");
    auto& files = engine::FileUtils::getInstance();
    // Search paths are shared by the process, so they are saved here and put back before any
    // result is checked.
    const auto savedPaths = files.getSearchPaths();
    files.addSearchPath(folder.string(), true);
    auto resolved = rasterizer.resolveFont("fonts/Script.ttf");
    // The name is looked up once, but a change of search paths looks it up again.
    const fs::path other = fs::temp_directory_path() / uniqueName("text-assets-other-");
    fs::create_directories(other / "fonts");
    fs::copy_file(*script, other / "fonts/Script.ttf");
    // Drops the first folder from the list. Its copy is still on disk, so returning the old path
    // would mean that a stale lookup was used.
    files.setSearchPaths({other.string()});
    auto moved = rasterizer.resolveFont("fonts/Script.ttf");
    files.setSearchPaths(savedPaths);
    // Both folders go before the ASSERT lines, so a failure leaves nothing behind. The results are
    // plain path strings, and lexically_normal() does not touch the disk.
    fs::remove_all(folder);
    fs::remove_all(other);
    ASSERT_TRUE(resolved.ok());
    EXPECT_EQ(fs::path(*resolved).lexically_normal(), (folder / "fonts/Script.ttf").lexically_normal());
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(fs::path(*moved).lexically_normal(), (other / "fonts/Script.ttf").lexically_normal());
}

TEST(TextRasterizer, DifferentFontsGiveDifferentPixels) {
    auto script = TextRasterizer::getInstance().resolveFont("Dancing Script");
    ASSERT_TRUE(script.ok());
    // Both styles use the same fixed box so the pixel arrays have equal length; otherwise they
    // would differ by size alone and prove nothing about the glyphs.
    TextStyle scriptStyle = style(28, 220, 50);
    // Passes the resolved file path as the font, where other tests pass the family name.
    scriptStyle.font = *script;
    TextStyle sansStyle = style(28, 220, 50);
    auto a = render("Happy Birthday", scriptStyle);
    auto b = render("Happy Birthday", sansStyle);
    ASSERT_EQ(a.image.pixels.size(), b.image.pixels.size());
    EXPECT_NE(a.image.pixels, b.image.pixels);
    EXPECT_NE(a.textWidth, b.textWidth);
    EXPECT_TRUE(inkOf(a.image).any());
}

TEST(TextRasterizer, SameInputSamePixels) {
    // A fractional size, with centring both ways and a line break, brings in the rounding steps
    // where repeated runs might drift apart.
    TextStyle s = style(17.5f, 150, 70);
    s.hAlign = TextHAlignment::Center;
    s.vAlign = TextVAlignment::Center;
    const std::string text = "Same input,\nsame pixels every time";
    auto first = render(text, s);
    auto second = render(text, s);
    EXPECT_EQ(first.image.pixels, second.image.pixels);
    // A cold glyph cache renders the very same pixels as a warm one.
    TextRasterizer::getInstance().clearGlyphCache();
    // An empty cache proves that the next render has to build its glyphs again; the last check
    // shows that it then stored them.
    EXPECT_EQ(TextRasterizer::getInstance().glyphCacheBytes(), 0u);
    auto cold = render(text, s);
    EXPECT_EQ(first.image.pixels, cold.image.pixels);
    EXPECT_GT(TextRasterizer::getInstance().glyphCacheBytes(), 0u);
}

TEST(TextRasterizer, KerningTightensPairs) {
    // DejaVu Sans kerns "To" by several pixels at 40 px; anti-aliased overhang alone is a pixel or two.
    const int pair = measure("To", style(40)).textWidth;
    // Single letters have no neighbour, so their widths add up without kerning. If they measure 25
    // and 24 apart, the pair must be 45 or less.
    const int apart = measure("T", style(40)).textWidth + measure("o", style(40)).textWidth;
    EXPECT_GE(apart - pair, 4) << "pair " << pair << ", letters " << apart;
}

} // namespace
