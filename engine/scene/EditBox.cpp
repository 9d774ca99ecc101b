/*
 * Runs a text field as a small editor whose state is a string plus two byte offsets into it, caret
 * and anchor, from which refresh() lays out a label, a selection band and a caret line. Typed and
 * pasted text goes through insertText(), which applies the length limit; deletions and cuts go
 * straight to replaceSelection(), which saves the old state, edits the string and lets changed()
 * tell the delegate. setText() and caret moves redraw without telling it. openKeyboard() and
 * closeKeyboard() keep m_editing and the director's focused box in step. initWithSize() has to run
 * first, because it makes the three child nodes that the layout writes to.
 */
#include "engine/scene/EditBox.h"

#include "engine/event/Clipboard.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/text/TextRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {
// Number of UTF-8 characters (continuation bytes are not counted).
int characterCount(const std::string& s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// The start of the character before `at`, and the end of the one that starts at `at`.
size_t previousCharacter(const std::string& s, size_t at) {
    // Steps back one byte, then on over continuation bytes to a lead byte. In "aé" (bytes 61 C3
    // A9) offset 3 goes to 2, which is a continuation byte, and then to 1.
    if (at == 0) return 0;
    --at;
    while (at > 0 && isContinuation(s[at])) --at;
    return at;
}
size_t nextCharacter(const std::string& s, size_t at) {
    // An offset at or past the end gives the size, so callers can use the result as an end
    // position without a check.
    if (at >= s.size()) return s.size();
    ++at;
    while (at < s.size() && isContinuation(s[at])) ++at;
    return at;
}
constexpr const char* kMaskCharacter = "\xE2\x97\x8F"; // ●

// The box's text: a label that draws only within a rectangle of its own coordinates.
class ClippedLabel : public Label {
public:
    static RefPtr<ClippedLabel> create() { return RefPtr<ClippedLabel>(new ClippedLabel()); }
    // The rectangle is in the label's coordinates, so refresh() has to set it again whenever the
    // label moves.
    void setClip(const Rect& local) {
        m_clip = local;
        markSceneChanged();
    }
    void draw(Renderer& renderer, const AffineTransform& transform) override {
        // An empty clip draws nothing and returns before the push, which keeps scissor pushes and
        // pops paired.
        if (m_clip.size.width <= 0 || m_clip.size.height <= 0) return;
        renderer.pushScissor(transform.applyToRect(m_clip));
        Label::draw(renderer, transform);
        renderer.popScissor();
    }

private:
    ClippedLabel() = default;
    Rect m_clip;
};
} // namespace

RefPtr<EditBox> EditBox::create(Size size) {
    RefPtr<EditBox> box(new EditBox());
    box->initWithSize(size);
    return box;
}

void EditBox::initWithSize(Size size) {
    m_anchorPoint = Vec2(0.5f, 0.5f);
    auto label = ClippedLabel::create();
    label->setFont(m_font);
    label->setFontSize(m_fontSize);
    m_label = label;
    // With the anchor at the left edge and half height, the label's position is its left centre;
    // getTextRect() and the x worked out in refresh() rely on this.
    m_label->setAnchorPoint(Vec2(0, 0.5f));
    // The selection is drawn behind the text, the caret in front of it.
    m_selectionNode = DrawNode::create();
    m_selectionNode->setVisible(false);
    addChild(m_selectionNode.get());
    addChild(m_label.get());
    m_caretNode = DrawNode::create();
    m_caretNode->setVisible(false);
    addChild(m_caretNode.get());
    // Leads to the first refresh(), which uses the caret and selection nodes without testing them,
    // so it comes after all three children exist.
    setContentSize(size);
    setTouchEnabled(true);
}

EditBox::~EditBox() {
    // The director holds a plain pointer to the focused box, which must not outlive it.
    if (Director::getInstance().getFocusedEditBox() == this) Director::getInstance().setFocusedEditBox(nullptr);
    // The listener's lambdas capture a bare `this`, so the listener has to go with the box.
    Director::getInstance().getTouchDispatcher().removeListener(m_listenerId);
}

void EditBox::onExit() {
    // Leaving the scene ends editing, so the delegate hears of it and the director drops its
    // pointer.
    if (m_editing) closeKeyboard();
    Node::onExit();
}

void EditBox::setTouchEnabled(bool enabled) {
    auto& dispatcher = Director::getInstance().getTouchDispatcher();
    // An id of 0 means no listener. The old one is removed first, so enabling twice still leaves
    // one registration.
    if (m_listenerId) {
        dispatcher.removeListener(m_listenerId);
        m_listenerId = 0;
    }
    if (!enabled) return;
    auto listener = std::make_shared<TouchListener>();
    listener->swallowTouches = true;
    listener->onTouchBegan = [this](const Touch& touch) {
        if (!isVisibleInHierarchy()) return false;
        Vec2 local = convertToNodeSpace(touch.location);
        return Rect(0, 0, m_contentSize.width, m_contentSize.height).containsPoint(local);
    };
    // Editing starts on release and only if the finger is still inside; dragging out of the box
    // cancels the tap.
    listener->onTouchEnded = [this](const Touch& touch) {
        Vec2 local = convertToNodeSpace(touch.location);
        if (Rect(0, 0, m_contentSize.width, m_contentSize.height).containsPoint(local)) openKeyboard();
    };
    m_listenerId = dispatcher.addListener(listener, this);
}

void EditBox::setContentSize(Size size) {
    Node::setContentSize(size);
    refresh();
}

// The delegate is not called from here, so it can call this from editBoxTextChanged() without
// starting another round.
void EditBox::setText(const std::string& text) {
    bool restored = m_changing && text == m_textBefore;
    m_text = text;
    if (restored) {
        // The text before the change put back (a refused character): so are the caret and selection.
        m_caret = std::min(m_caretBefore, m_text.size());
        m_anchor = std::min(m_anchorBefore, m_text.size());
    } else {
        m_caret = m_anchor = m_text.size();
    }
    refresh();
}

void EditBox::setPlaceHolder(const std::string& text) {
    m_placeholder = text;
    refresh();
}

void EditBox::setFont(const std::string& font, float size) {
    m_font = font;
    m_fontSize = size;
    refresh();
}

void EditBox::setFontColor(Color4B color) {
    m_fontColor = color;
    refresh();
}

void EditBox::setPlaceholderFont(const std::string& font, float size) {
    m_placeholderFontName = font;
    m_placeholderFontSize = size;
    refresh();
}

void EditBox::setPlaceholderFontColor(Color4B color) {
    m_placeholderColor = color;
    refresh();
}

void EditBox::setInputFlag(InputFlag flag) {
    m_inputFlag = flag;
    refresh();
}

void EditBox::setTextHorizontalAlignment(TextHAlignment alignment) {
    m_alignment = alignment;
    refresh();
}

std::string EditBox::getDisplayedText() const {
    // Tested before the password flag, so a password box shows its placeholder unmasked.
    if (m_text.empty()) return m_placeholder;
    if (m_inputFlag == InputFlag::Password) {
        std::string masked;
        for (int i = characterCount(m_text); i > 0; --i) masked += kMaskCharacter;
        return masked;
    }
    return m_text;
}

Rect EditBox::getTextRect() const {
    if (!m_label) return Rect();
    Size size = m_label->getContentSize();
    Vec2 p = m_label->getPosition();
    return Rect(p.x, p.y - size.height / 2, size.width, size.height);
}

Rect EditBox::getTextClipRect() const { return m_clipRect; }

// Measures the text before `byte` as one line in the box's own font. `byte` has to lie on a
// character boundary, as the caret and anchor do.
float EditBox::offsetOf(size_t byte) const {
    if (byte == 0 || m_text.empty()) return 0;
    std::string prefix = m_text.substr(0, std::min(byte, m_text.size()));
    // The real text is cut first and masked afterwards, because offsets count bytes of the real
    // text: in "é1" the caret at byte 2 stands after one dot, although a dot itself takes three
    // bytes.
    if (m_inputFlag == InputFlag::Password) {
        std::string masked;
        for (int i = characterCount(prefix); i > 0; --i) masked += kMaskCharacter;
        prefix = masked;
    }
    TextStyle style;
    style.font = m_font;
    style.fontSize = m_fontSize;
    auto measured = TextRasterizer::getInstance().measure(prefix, style);
    return measured ? static_cast<float>(measured->textWidth) : 0;
}

void EditBox::refresh() {
    // Setters may run before initWithSize() has made the label; there is nothing to lay out yet.
    if (!m_label) return;
    bool placeholder = m_text.empty();
    m_label->setFont(placeholder ? m_placeholderFontName : m_font);
    m_label->setFontSize(placeholder ? m_placeholderFontSize : m_fontSize);
    m_label->setTextColor(placeholder ? m_placeholderColor : m_fontColor);
    m_label->setString(getDisplayedText());
    // Inner padding like a native field: text does not touch the border.
    float margin = std::max(4.0f, std::round(m_contentSize.height * 0.18f));
    float inner = std::max(1.0f, m_contentSize.width - 2 * margin);
    bool multiLine = isMultiLine();
    // A single line gets no box, so the content width read below is the text's own width, which
    // decides between aligning and scrolling.
    m_label->setDimensions(multiLine ? inner : 0, 0);
    m_label->setAlignment(m_alignment, TextVAlignment::Center);
    float textWidth = m_label->getContentSize().width;
    float x = margin;
    // Single lines: where the caret is drawn, measured only when it is not at the end.
    bool caretAtEnd = m_caret >= m_text.size();
    float caretOffset = !m_editing || placeholder ? 0 : caretAtEnd ? textWidth : offsetOf(m_caret);
    // Alignment applies only to a line that fits. A 200 by 40 box has margin 7 and inner 186, so a
    // text 100 wide starts at 50 when centred and at 107 when right-aligned.
    if (multiLine || textWidth <= inner) {
        m_scroll = 0;
        if (!multiLine && m_alignment == TextHAlignment::Center) x = margin + (inner - textWidth) / 2;
        if (!multiLine && m_alignment == TextHAlignment::Right) x = margin + inner - textWidth;
    } else if (m_editing && !placeholder) {
        // Scrolled just enough that the caret stays in view (at the end while typing on).
        if (caretOffset - m_scroll > inner) m_scroll = caretOffset - inner;
        if (caretOffset < m_scroll) m_scroll = caretOffset;
        // Takes back scroll that a shortened text no longer needs: at width 200 the most is 14, so
        // no gap opens on the right. The upper bound is positive because this branch has textWidth
        // > inner.
        m_scroll = std::clamp(m_scroll, 0.0f, textWidth - inner);
        x = margin - m_scroll;
    } else {
        m_scroll = 0;
    }
    m_label->setPosition(x, m_contentSize.height / 2);
    // The text may reach into the margins but never past the border.
    float edge = std::max(2.0f, margin - 3);
    m_clipRect = Rect(edge, 0, std::max(0.0f, m_contentSize.width - 2 * edge), m_contentSize.height);
    Rect textRect = getTextRect();
    // The cast holds because initWithSize() puts a ClippedLabel in m_label. The clip is moved from
    // box to label coordinates by subtracting the text's corner: with the text at x = -57 and an
    // edge of 4, it starts at 61.
    static_cast<ClippedLabel*>(m_label.get())
        ->setClip(Rect(m_clipRect.origin.x - textRect.origin.x, m_clipRect.origin.y - textRect.origin.y,
                       m_clipRect.size.width, m_clipRect.size.height));
    // The caret's height follows the font and not the box: size 20 gives 22, from 9 to 31 in a box
    // 40 high.
    float h = m_fontSize * 1.1f;
    float bottom = m_contentSize.height / 2 - h / 2, top = m_contentSize.height / 2 + h / 2;
    m_caretNode->clear();
    if (m_editing) {
        float caretX = placeholder ? margin : std::min(x + caretOffset, margin + inner);
        if (multiLine && !placeholder)
            caretX = margin + std::min(caretAtEnd ? m_label->getTextSize().width : offsetOf(m_caret), inner);
        if (placeholder && m_alignment == TextHAlignment::Center) caretX = m_contentSize.width / 2;
        if (placeholder && m_alignment == TextHAlignment::Right) caretX = margin + inner;
        caretX += 1;
        m_caretNode->drawLine(Vec2(caretX, bottom), Vec2(caretX, top), Color4F(m_fontColor), 2.0f);
    }
    m_caretNode->setVisible(m_editing);
    // The selection: a band behind the selected characters (the whole text of a multi-line box).
    m_selectionNode->clear();
    bool selection = m_editing && hasSelection() && !placeholder;
    if (selection) {
        Rect band = multiLine ? getTextRect()
                              : Rect(x + offsetOf(getSelectionStart()), bottom,
                                     offsetOf(getSelectionEnd()) - offsetOf(getSelectionStart()), h);
        // The label's scissor does not cover this node, so the band is cut to the visible area by
        // hand; a selection scrolled out of view leaves nothing to draw.
        float x0 = std::max(band.getMinX(), m_clipRect.getMinX()), x1 = std::min(band.getMaxX(), m_clipRect.getMaxX());
        float y0 = std::max(band.getMinY(), 0.0f), y1 = std::min(band.getMaxY(), m_contentSize.height);
        if (x1 > x0 && y1 > y0) m_selectionNode->drawSolidRect(Vec2(x0, y0), Vec2(x1, y1), Color4F(0.55f, 0.72f, 1.0f, 0.75f));
    }
    m_selectionNode->setVisible(selection);
}

void EditBox::openKeyboard() {
    if (m_editing) return;
    auto& director = Director::getInstance();
    // The other box closes first, so its delegate hears the end of editing before this one's hears
    // the beginning.
    if (EditBox* other = director.getFocusedEditBox(); other && other != this) other->closeKeyboard();
    m_editing = true;
    m_caret = m_anchor = m_text.size();
    director.setFocusedEditBox(this);
    refresh();
    // The delegate may drop the last reference to the box; this one keeps it alive until the call
    // returns.
    RefPtr<EditBox> protector(this);
    if (m_delegate) m_delegate->editBoxEditingDidBegin(this);
}

void EditBox::closeKeyboard() {
    if (!m_editing) return;
    // Cleared before the delegate is called, so a closeKeyboard() from inside the callback returns
    // at once.
    m_editing = false;
    if (Director::getInstance().getFocusedEditBox() == this) Director::getInstance().setFocusedEditBox(nullptr);
    refresh();
    RefPtr<EditBox> protector(this);
    if (m_delegate) m_delegate->editBoxEditingDidEnd(this);
}

void EditBox::insertText(const std::string& utf8) {
    if (!m_editing || utf8.empty()) return;
    std::string added;
    int selected = characterCount(getSelectedText());
    // Selected characters count as free room, since they are about to be replaced: with a limit of
    // 5, "hello" and two characters selected, pasting "abc" adds "ab". If the text is already over
    // the limit, room can be negative and nothing is added.
    int room = m_maxLength > 0 ? m_maxLength - characterCount(m_text) + selected : INT32_MAX;
    // Add whole characters only, up to the limit.
    size_t i = 0;
    while (i < utf8.size() && room > 0) {
        size_t j = nextCharacter(utf8, i);
        added.append(utf8, i, j - i);
        i = j;
        --room;
    }
    // When nothing fits, the selection stays and the delegate hears nothing.
    if (added.empty()) return;
    replaceSelection(added);
}

void EditBox::replaceSelection(const std::string& text) {
    // Saved before the edit so that setText() can recognise a delegate putting the old text back.
    m_caretBefore = m_caret;
    m_anchorBefore = m_anchor;
    m_textBefore = m_text;
    // An empty selection makes this a plain insertion. With "hello", anchor 1 and caret 4,
    // inserting "a" gives "hao" and puts both offsets at 2.
    size_t start = getSelectionStart();
    m_text.replace(start, getSelectionEnd() - start, text);
    m_caret = m_anchor = start + text.size();
    changed();
}

void EditBox::changed() {
    refresh();
    RefPtr<EditBox> protector(this);
    // Set only around the delegate call; at other times setText() puts the caret at the end even
    // if the text equals the saved one.
    m_changing = true;
    if (m_delegate) m_delegate->editBoxTextChanged(this, m_text);
    m_changing = false;
}

void EditBox::deleteBackward() {
    if (!m_editing || m_text.empty()) return;
    if (!hasSelection()) {
        if (m_caret == 0) return;
        // Selects the one character before the caret, so both kinds of deletion share the path
        // through replaceSelection().
        m_anchor = previousCharacter(m_text, m_caret);
    }
    replaceSelection("");
}

void EditBox::deleteForward() {
    if (!m_editing || m_text.empty()) return;
    if (!hasSelection()) {
        if (m_caret >= m_text.size()) return;
        // The anchor goes ahead of the caret here; the selection's start and end are ordered by
        // min and max, so either direction works.
        m_anchor = nextCharacter(m_text, m_caret);
    }
    replaceSelection("");
}

void EditBox::moveCaret(CaretMove move, bool extend) {
    if (!m_editing) return;
    size_t to = m_caret;
    switch (move) {
    case CaretMove::Left:
        // Without Shift a selection collapses to its start.
        to = hasSelection() && !extend ? getSelectionStart() : previousCharacter(m_text, m_caret);
        break;
    case CaretMove::Right:
        to = hasSelection() && !extend ? getSelectionEnd() : nextCharacter(m_text, m_caret);
        break;
    case CaretMove::Home: to = 0; break;
    case CaretMove::End: to = m_text.size(); break;
    }
    m_caret = to;
    // With `extend` the anchor stays as the fixed end. In "abcd" with anchor 1 and caret 3, Left
    // with Shift leaves 1 to 2 selected, while plain Left puts both at 1.
    if (!extend) m_anchor = to;
    refresh();
}

void EditBox::selectAll() {
    if (!m_editing) return;
    // The caret goes to the end, so a long line scrolls to its end. In an empty text both offsets
    // are 0, which counts as no selection.
    m_anchor = 0;
    m_caret = m_text.size();
    refresh();
}

void EditBox::copySelection() {
    if (!m_editing || !hasSelection() || m_inputFlag == InputFlag::Password) return;
    Clipboard::setText(getSelectedText());
}

void EditBox::cutSelection() {
    if (!m_editing || !hasSelection() || m_inputFlag == InputFlag::Password) return;
    // Copied before the replacement, which collapses the selection.
    Clipboard::setText(getSelectedText());
    replaceSelection("");
}

void EditBox::paste() {
    if (!m_editing) return;
    std::string text = Clipboard::getText();
    if (text.empty()) return;
    // Goes the same way as typing, so the length limit holds for pasted text too.
    insertText(text);
}

void EditBox::returnPressed() {
    if (!m_editing) return;
    // Needed across both steps, since closeKeyboard() still uses the box after the delegate's
    // callback. If the callback has already closed the keyboard, that call does nothing.
    RefPtr<EditBox> protector(this);
    if (m_delegate) m_delegate->editBoxReturn(this);
    closeKeyboard();
}

} // namespace engine
