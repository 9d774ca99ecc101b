/*
 * Builds a text field from two child nodes, a clipped label for the text and a drawn line for the
 * caret, which refresh() lays out again from the stored fields. A touch that begins and ends
 * inside the box opens the keyboard, which makes this the director's focused box and closes the
 * one focused before. Typed input is accepted only while editing; it changes the text, refreshes
 * the picture and then tells the delegate.
 */
#include "engine/scene/EditBox.h"

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {
// Number of UTF-8 characters (continuation bytes are not counted).
int characterCount(const std::string& s) {
    int n = 0;
    // Continuation bytes look like 10xxxxxx, so masking with 0xC0 gives 0x80 for them alone. "é"
    // is 0xC3 0xA9: the first byte counts, the second does not.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
// Removes the last UTF-8 character.
void popCharacter(std::string& s) {
    // Bytes come off the end until a lead byte has gone too: "aé" (0x61 0xC3 0xA9) loses two bytes
    // and leaves "a".
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

// The box's text: a label that draws only within a rectangle of its own coordinates.
class ClippedLabel : public Label {
public:
    static RefPtr<ClippedLabel> create() { return RefPtr<ClippedLabel>(new ClippedLabel()); }
    void setClip(const Rect& local) {
        m_clip = local;
        markSceneChanged();
    }
    void draw(Renderer& renderer, const AffineTransform& transform) override {
        // Returning before pushScissor() keeps each push paired with a pop.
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
    // With this anchor the label's position is its left edge and vertical middle, which
    // getTextRect() and refresh() rely on.
    m_label->setAnchorPoint(Vec2(0, 0.5f));
    addChild(m_label.get());
    m_caret = DrawNode::create();
    m_caret->setVisible(false);
    addChild(m_caret.get());
    // Must come after both children are made: it runs refresh(), which gives up without a label
    // and uses the caret unchecked.
    setContentSize(size);
    setTouchEnabled(true);
}

EditBox::~EditBox() {
    // The listener's callbacks capture this, and the director may still have this box as focused,
    // so both links are cut here. The delegate is not told.
    if (Director::getInstance().getFocusedEditBox() == this) Director::getInstance().setFocusedEditBox(nullptr);
    Director::getInstance().getTouchDispatcher().removeListener(m_listenerId);
}

void EditBox::onExit() {
    // Ends editing before the node leaves the stage, so the focus is given up and the delegate
    // hears of it.
    if (m_editing) closeKeyboard();
    Node::onExit();
}

void EditBox::setTouchEnabled(bool enabled) {
    auto& dispatcher = Director::getInstance().getTouchDispatcher();
    // Dropping the earlier listener first means that enabling touch twice still leaves one
    // listener. An id of 0 stands for none.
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
    listener->onTouchEnded = [this](const Touch& touch) {
        Vec2 local = convertToNodeSpace(touch.location);
        // The finger must also lift inside the box, so a press that is dragged out does not start
        // editing.
        if (Rect(0, 0, m_contentSize.width, m_contentSize.height).containsPoint(local)) openKeyboard();
    };
    m_listenerId = dispatcher.addListener(listener, this);
}

void EditBox::setContentSize(Size size) {
    Node::setContentSize(size);
    refresh();
}

void EditBox::setText(const std::string& text) {
    m_text = text;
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
    // Tested before the password flag, so a placeholder is never masked.
    if (m_text.empty()) return m_placeholder;
    if (m_inputFlag == InputFlag::Password) {
        std::string masked;
        // One dot per character, not per byte: "né" is three bytes long and shows two dots.
        for (int i = characterCount(m_text); i > 0; --i) masked += "\xE2\x97\x8F"; // ●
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

// The order matters: the label's style and text decide its measured width, the width decides its
// position, and the clip and caret are worked out from that position.
void EditBox::refresh() {
    // Before initWithSize() there is nothing to lay out; the fields keep their values for the
    // first real refresh.
    if (!m_label) return;
    bool placeholder = m_text.empty();
    m_label->setFont(placeholder ? m_placeholderFontName : m_font);
    m_label->setFontSize(placeholder ? m_placeholderFontSize : m_fontSize);
    m_label->setTextColor(placeholder ? m_placeholderColor : m_fontColor);
    m_label->setString(getDisplayedText());
    // Inner padding like a native field: text does not touch the border.
    float margin = std::max(4.0f, std::round(m_contentSize.height * 0.18f));
    // A box 200 wide and 40 high has margin round(7.2) = 7 and inner width 200 - 14 = 186. The
    // floor of 1 matters for wrapping, since a label width of 0 means no box.
    float inner = std::max(1.0f, m_contentSize.width - 2 * margin);
    bool multiLine = isMultiLine();
    m_label->setDimensions(multiLine ? inner : 0, 0);
    m_label->setAlignment(m_alignment, TextVAlignment::Center);
    float textWidth = m_label->getContentSize().width;
    float x = margin;
    if (multiLine || textWidth <= inner) {
        if (!multiLine && m_alignment == TextHAlignment::Center) x = margin + (inner - textWidth) / 2;
        if (!multiLine && m_alignment == TextHAlignment::Right) x = margin + inner - textWidth;
    } else if (m_editing && !placeholder) {
        // With margin 7, inner width 186 and text 250 wide, x is 7 + 186 - 250 = -57, so the text
        // ends at 193, the inner right edge. A placeholder that is too wide keeps its start in
        // view instead.
        x = margin + inner - textWidth; // scrolled: the end, where typing goes on, stays in view
    }
    m_label->setPosition(x, m_contentSize.height / 2);
    // The text may reach into the margins but never past the border.
    float edge = std::max(2.0f, margin - 3);
    // Margin 7 gives edge 4, so a box 200 wide shows text from 4 to 196.
    m_clipRect = Rect(edge, 0, std::max(0.0f, m_contentSize.width - 2 * edge), m_contentSize.height);
    Rect textRect = getTextRect();
    // The cast holds because initWithSize() alone sets m_label, to a ClippedLabel. The clip moves
    // into label coordinates by subtracting the label's corner: at x = -57 an edge of 4 becomes
    // 61.
    static_cast<ClippedLabel*>(m_label.get())
        ->setClip(Rect(m_clipRect.origin.x - textRect.origin.x, m_clipRect.origin.y - textRect.origin.y,
                       m_clipRect.size.width, m_clipRect.size.height));
    m_caret->clear();
    if (m_editing) {
        float caretX = placeholder ? margin : std::min(x + textWidth, margin + inner);
        // A wrapped label's content width is its box width, so the laid-out text's own width is
        // used here.
        if (multiLine && !placeholder) caretX = margin + std::min(m_label->getTextSize().width, inner);
        // Over a placeholder the caret stands where typed text would start for the alignment, not
        // at the placeholder's end.
        if (placeholder && m_alignment == TextHAlignment::Center) caretX = m_contentSize.width / 2;
        if (placeholder && m_alignment == TextHAlignment::Right) caretX = margin + inner;
        caretX += 1;
        // Sized by the typed text's font even while the placeholder shows: size 20 gives a caret
        // 22 high.
        float h = m_fontSize * 1.1f;
        m_caret->drawLine(Vec2(caretX, m_contentSize.height / 2 - h / 2), Vec2(caretX, m_contentSize.height / 2 + h / 2),
                          Color4F(m_fontColor), 2.0f);
    }
    m_caret->setVisible(m_editing);
}

void EditBox::openKeyboard() {
    if (m_editing) return;
    auto& director = Director::getInstance();
    // The other box closes before this one takes the focus, so its delegate hears the end before
    // this box's delegate hears the beginning.
    if (EditBox* other = director.getFocusedEditBox(); other && other != this) other->closeKeyboard();
    m_editing = true;
    director.setFocusedEditBox(this);
    refresh();
    // Keeps the box alive if the delegate drops the last other reference to it during the call.
    RefPtr<EditBox> protector(this);
    if (m_delegate) m_delegate->editBoxEditingDidBegin(this);
}

void EditBox::closeKeyboard() {
    if (!m_editing) return;
    // Cleared before the delegate is called, so a nested closeKeyboard() returns at once.
    m_editing = false;
    if (Director::getInstance().getFocusedEditBox() == this) Director::getInstance().setFocusedEditBox(nullptr);
    refresh();
    RefPtr<EditBox> protector(this);
    if (m_delegate) m_delegate->editBoxEditingDidEnd(this);
}

void EditBox::insertText(const std::string& utf8) {
    if (!m_editing || utf8.empty()) return;
    std::string added;
    // setText() does not apply the limit, so room can be negative; then nothing is added. With
    // limit 5 and text "abc", room is 2 and "xyz" adds only "xy".
    int room = m_maxLength > 0 ? m_maxLength - characterCount(m_text) : INT32_MAX;
    // Add whole characters only, up to the limit.
    size_t i = 0;
    while (i < utf8.size() && room > 0) {
        size_t j = i + 1;
        while (j < utf8.size() && (static_cast<unsigned char>(utf8[j]) & 0xC0) == 0x80) ++j;
        added.append(utf8, i, j - i);
        i = j;
        --room;
    }
    if (added.empty()) return;
    m_text += added;
    refresh();
    RefPtr<EditBox> protector(this);
    if (m_delegate) m_delegate->editBoxTextChanged(this, m_text);
}

void EditBox::deleteBackward() {
    if (!m_editing || m_text.empty()) return;
    popCharacter(m_text);
    refresh();
    RefPtr<EditBox> protector(this);
    if (m_delegate) m_delegate->editBoxTextChanged(this, m_text);
}

void EditBox::returnPressed() {
    if (!m_editing) return;
    // Needed beyond the delegate call, because closeKeyboard() still uses the box afterwards.
    RefPtr<EditBox> protector(this);
    if (m_delegate) m_delegate->editBoxReturn(this);
    // Does nothing if the delegate has already closed the keyboard, so the end is not reported
    // twice.
    closeKeyboard();
}

} // namespace engine
