/*
 * Dims and restores a button's colours and keeps a centred label fitted to its size. DimButton()
 * and BrightenButton() share savedColors: entry 0 is the button's own colour and the rest belong
 * to its non-text children in child order, so both must walk the children in the same way.
 * setEnabled() goes through the same pair. The label methods share labelFontSize, which setLabel()
 * records and setLabelText() uses as its upper limit.
 */
#include "widgets/IButton.h"

#include "widgets/MyDrawNode.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextField.h"
#include "widgets/TextLabel.h"

using namespace ScreenTheme;

using namespace engine;

namespace {
bool isTextNode(Node* node) {
    return dynamic_cast<TextLabel*>(node) || dynamic_cast<TextField*>(node) || dynamic_cast<Label*>(node);
}
Color3B halved(Color3B c) {
    return {static_cast<std::uint8_t>(c.r >> 1), static_cast<std::uint8_t>(c.g >> 1), static_cast<std::uint8_t>(c.b >> 1)};
}
} // namespace

// The cast is needed because a rectangle's getColor() reads its fill and isn't declared as an
// override; setColor() is one, so the setter below does without.
Color3B widgetColorOf(Node* node) {
    if (auto* rect = dynamic_cast<MyDrawNode*>(node)) return rect->getColor();
    return node->getColor();
}

void setWidgetColorOf(Node* node, Color3B color) { node->setColor(color); }

int utf8Length(const std::string& text) {
    int n = 0;
    // Continuation bytes have the form 10xxxxxx and aren't counted, so the two bytes C3 A9 make
    // one character.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

IButton::~IButton() = default;

void IButton::DimButton() {
    if (!dimOnPress) return;
    // Saved once and kept, so a second dim starts from the full colours and can't halve them
    // again.
    if (savedColors.empty()) {
        savedColors.push_back(getColor());
        if (dimChildren)
            for (auto& child : getChildren())
                if (!isTextNode(child.get())) savedColors.push_back(widgetColorOf(child.get()));
    }
    setColor(halved(savedColors[0]));
    if (!dimChildren) return;
    size_t i = 1;
    for (auto& child : getChildren()) {
        if (isTextNode(child.get())) continue;
        if (i >= savedColors.size()) break; // added after the colours were saved
        setWidgetColorOf(child.get(), halved(savedColors[i++]));
    }
}

void IButton::BrightenButton() {
    if (!dimOnPress || savedColors.empty()) return;
    setColor(savedColors[0]);
    if (!dimChildren) return;
    size_t i = 1;
    for (auto& child : getChildren()) {
        if (isTextNode(child.get())) continue;
        if (i >= savedColors.size()) break;
        setWidgetColorOf(child.get(), savedColors[i++]);
    }
}

void IButton::setEnabled(bool on) {
    if (enabled && !on) DimButton();
    else if (!enabled && on) BrightenButton();
    enabled = on;
}

void IButton::setLabel(const std::string& text, float fontSize, Color4B color, const std::string& fontFile) {
    float width = getWidth(), height = getContentSize().height;
    if (fontSize == 0 && !text.empty()) {
        // A width of 200 and 10 characters give 30; with a height of 20 that is too tall and
        // becomes 17.
        fontSize = width / static_cast<float>(utf8Length(text)) * 1.5f;
        if (fontSize > height) fontSize = height * 0.85f;
    }
    if (label) {
        label->removeFromParent();
        label = nullptr;
    }
    labelFontSize = fontSize;
    auto created = Label::createWithSystemFont(text, fontFile, fontSize, Size(), TextHAlignment::Center,
                                               TextVAlignment::Center);
    created->setPosition(getWidth() * 0.5f, getHeight() * 0.5f);
    created->setAnchorPoint(Vec2(0.5f, 0.5f));
    created->setColor({color.r, color.g, color.b});
    float labelWidth = created->getContentSize().width;
    // A label of size 30 that comes out 250 wide on a button of 200 shrinks to 30 * 0.8 * 0.95 =
    // 22.8.
    if (labelWidth > width && labelWidth > 0) created->setFontSize(fontSize * (width / labelWidth) * 0.95f);
    label = created.get();
    addChild(label);
}

void IButton::setLabelText(const std::string& text) {
    if (!label) {
        setLabel(text, 0, kWhite, kFont);
        return;
    }
    label->setString(text);
    int length = utf8Length(text);
    if (length == 0) return; // nothing to fit
    float width = getWidth(), height = getHeight();
    float fontSize = width / static_cast<float>(length) * 1.5f;
    if (fontSize > height) {
        fontSize = height * 0.85f;
        label->setFontSize(fontSize);
    }
    float labelWidth = label->getContentSize().width;
    if (labelWidth > width && labelWidth > 0) fontSize = label->getFontSize() * (width / labelWidth) * 0.95f;
    label->setFontSize(std::min(fontSize, labelFontSize));
}
