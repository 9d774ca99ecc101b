#include "engine/scene/EditBox.h"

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
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
// Removes the last UTF-8 character.
void popCharacter(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}
} // namespace

RefPtr<EditBox> EditBox::create(Size size) {
    RefPtr<EditBox> box(new EditBox());
    box->initWithSize(size);
    return box;
}

void EditBox::initWithSize(Size size) {
    m_anchorPoint = Vec2(0.5f, 0.5f);
    m_label = Label::createWithSystemFont("", m_font, m_fontSize);
    m_label->setAnchorPoint(Vec2(0, 0.5f));
    addChild(m_label.get());
    m_caret = DrawNode::create();
    m_caret->setVisible(false);
    addChild(m_caret.get());
    setContentSize(size);
    setTouchEnabled(true);
}

EditBox::~EditBox() {
    if (Director::getInstance().getFocusedEditBox() == this) Director::getInstance().setFocusedEditBox(nullptr);
    Director::getInstance().getTouchDispatcher().removeListener(m_listenerId);
}

void EditBox::onExit() {
    if (m_editing) closeKeyboard();
    Node::onExit();
}

void EditBox::setTouchEnabled(bool enabled) {
    auto& dispatcher = Director::getInstance().getTouchDispatcher();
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
    if (m_text.empty()) return m_placeholder;
    if (m_inputFlag == InputFlag::Password) {
        std::string masked;
        for (int i = characterCount(m_text); i > 0; --i) masked += "\xE2\x97\x8F"; // ●
        return masked;
    }
    return m_text;
}

void EditBox::refresh() {
    if (!m_label) return;
    bool placeholder = m_text.empty();
    m_label->setFont(placeholder ? m_placeholderFontName : m_font);
    m_label->setFontSize(placeholder ? m_placeholderFontSize : m_fontSize);
    m_label->setTextColor(placeholder ? m_placeholderColor : m_fontColor);
    m_label->setString(getDisplayedText());
    // Inner padding like a native field: text does not touch the border.
    float margin = std::max(4.0f, std::round(m_contentSize.height * 0.18f));
    m_label->setDimensions(std::max(1.0f, m_contentSize.width - 2 * margin), 0);
    m_label->setAlignment(m_alignment, TextVAlignment::Center);
    m_label->setPosition(margin, m_contentSize.height / 2);
    m_caret->clear();
    if (m_editing) {
        float textWidth = placeholder ? 0 : std::min(m_label->getTextSize().width, m_contentSize.width - 2 * margin);
        float x = margin + textWidth + 1;
        if (m_alignment == TextHAlignment::Center) x = m_contentSize.width / 2 + textWidth / 2 + 1;
        if (m_alignment == TextHAlignment::Right) x = m_contentSize.width - margin;
        float h = m_fontSize * 1.1f;
        m_caret->drawLine(Vec2(x, m_contentSize.height / 2 - h / 2), Vec2(x, m_contentSize.height / 2 + h / 2),
                          Color4F(m_fontColor), 2.0f);
    }
    m_caret->setVisible(m_editing);
}

void EditBox::openKeyboard() {
    if (m_editing) return;
    auto& director = Director::getInstance();
    if (EditBox* other = director.getFocusedEditBox(); other && other != this) other->closeKeyboard();
    m_editing = true;
    director.setFocusedEditBox(this);
    refresh();
    RefPtr<EditBox> protector(this);
    if (m_delegate) m_delegate->editBoxEditingDidBegin(this);
}

void EditBox::closeKeyboard() {
    if (!m_editing) return;
    m_editing = false;
    if (Director::getInstance().getFocusedEditBox() == this) Director::getInstance().setFocusedEditBox(nullptr);
    refresh();
    RefPtr<EditBox> protector(this);
    if (m_delegate) m_delegate->editBoxEditingDidEnd(this);
}

void EditBox::insertText(const std::string& utf8) {
    if (!m_editing || utf8.empty()) return;
    std::string added;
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
    RefPtr<EditBox> protector(this);
    if (m_delegate) m_delegate->editBoxReturn(this);
    closeKeyboard();
}

} // namespace engine
