/*
 * Turns text into positioned lines. build() filters the characters into glyph items,
 * breakParagraph() takes over at each line break and once more at the end, and the sizes are
 * summed up from the finished lines. Wrapping is greedy: one LineBuilder runs along until the text
 * overflows, then the finished line is laid out again from its items, which keeps out the
 * character that overflowed.
 */
#include "engine/text/TextLayout.h"

#include "engine/text/FontFace.h"

#include <algorithm>

namespace engine {

namespace {

struct Item {
    char32_t codePoint;
    unsigned glyph;
};

bool isBreakSpace(char32_t c) {
    return c == U' ';
}

// Accumulates one line glyph by glyph, so a wrap decision costs O(1) per character.
class LineBuilder {
public:
    LineBuilder(FontFace& face, bool trimTrailingSpaces) : m_face(&face), m_trim(trimTrailingSpaces) {}

    void add(const Item& item) {
        // The first glyph of a line has no left neighbour, so it is never kerned against the line
        // before.
        if (!m_line.glyphs.empty()) m_pen += m_face->kerning(m_previous, item.glyph);
        const GlyphBitmap& g = m_face->glyph(item.glyph);
        m_line.glyphs.push_back({item.glyph, m_pen});
        // A trimmed space moves the pen but not the right edge, so it counts once a visible glyph
        // follows: with advances 10, 4, 10 "a b" has right edges 10, 10, 24.
        if (!(m_trim && isBreakSpace(item.codePoint))) {
            m_line.right = std::max(m_line.right, m_pen + g.advance);
            if (g.width > 0) {
                m_line.left = std::min(m_line.left, m_pen + g.left);
                m_line.right = std::max(m_line.right, m_pen + g.left + g.width);
            }
        }
        m_pen += g.advance;
        m_previous = item.glyph;
    }
    void addRange(const std::vector<Item>& items, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            add(items[i]);
    }
    int width() const { return m_line.width(); }
    LaidLine take() { return std::move(m_line); }

private:
    FontFace* m_face;
    bool m_trim;
    LaidLine m_line;
    int m_pen = 0;
    unsigned m_previous = 0;
};

LaidLine lineOf(FontFace& face, bool trim, const std::vector<Item>& items, size_t begin, size_t end) {
    LineBuilder builder(face, trim);
    builder.addRange(items, begin, end);
    return builder.take();
}

void breakParagraph(const std::vector<Item>& items, FontFace& face, int wrapWidth,
                    std::vector<LaidLine>& out) {
    if (wrapWidth <= 0) {
        out.push_back(lineOf(face, false, items, 0, items.size()));
        return;
    }
    size_t lineStart = 0;
    LineBuilder current(face, true);
    for (size_t i = 0; i < items.size(); ++i) {
        current.add(items[i]);
        // The exception for i == lineStart lets a character wider than the box stand alone, so
        // each line takes at least one item.
        if (isBreakSpace(items[i].codePoint) || current.width() <= wrapWidth || i == lineStart) continue;
        // Overflow at a visible character: break at the last space run that follows some text.
        size_t j = i;
        // For "ab cd" overflowing at 'd' (i = 4), j stops at 3 and then at 2: the line is "ab" and
        // the next one starts at 'c'.
        while (j > lineStart && !isBreakSpace(items[j - 1].codePoint))
            --j;
        size_t spaceEnd = j;
        while (j > lineStart && isBreakSpace(items[j - 1].codePoint))
            --j;
        const size_t spaceStart = j;
        if (spaceStart > lineStart) {
            out.push_back(lineOf(face, true, items, lineStart, spaceStart));
            lineStart = spaceEnd;
            current = LineBuilder(face, true);
            // The word's start moves to the new line, where its pens count from 0 again.
            current.addRange(items, lineStart, i + 1);
            if (current.width() <= wrapWidth || i == lineStart) continue;
        }
        // The word alone is wider than the box: break it before this character.
        out.push_back(lineOf(face, true, items, lineStart, i));
        lineStart = i;
        current = LineBuilder(face, true);
        current.add(items[i]);
    }
    // An empty paragraph still yields one empty line, so "a\n\nb" gives three.
    out.push_back(current.take());
}

} // namespace

TextLayout TextLayout::build(const std::u32string& text, FontFace& face, int wrapWidth) {
    TextLayout layout;
    layout.lineHeight = face.lineHeight();
    layout.ascender = face.ascender();
    if (text.empty()) return layout;

    std::vector<Item> paragraph;
    auto flush = [&] {
        breakParagraph(paragraph, face, wrapWidth, layout.lines);
        paragraph.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c == U'\r') {
            if (i + 1 < text.size() && text[i + 1] == U'\n') continue; // CR LF is one break
            c = U'\n';
        }
        if (c == U'\n') {
            flush();
            continue;
        }
        if (c == U'\t') c = U' ';
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue; // control characters draw nothing
        paragraph.push_back({c, face.glyphIndex(c)});
    }
    // The last paragraph has no terminator; after a final line break it is empty and adds a line.
    flush();

    for (const LaidLine& line : layout.lines)
        layout.width = std::max(layout.width, line.width());
    layout.height = static_cast<int>(layout.lines.size()) * layout.lineHeight;
    return layout;
}

} // namespace engine
