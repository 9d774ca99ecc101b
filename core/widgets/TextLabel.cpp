/*
 * Builds a text node from an inner engine label and an optional drawn background. The create
 * overloads differ only in what they pass to build, which settles the box, derives a missing font
 * size, shrinks the text to fit and then adds the children. The setters pass their value on to the
 * inner label and do not run that fitting again.
 */
#include "widgets/TextLabel.h"
#include "widgets/ScreenTheme.h"

#include "widgets/IButton.h"
#include "widgets/MyDrawNode.h"

#include "engine/io/FileUtils.h"

#include <algorithm>

using namespace ScreenTheme;

using namespace engine;

namespace {
// The shrink loop goes on while the size is above this, in steps of 2, so it can end below it:
// from 10 one step leaves 8.
constexpr float kSmallestShrinkSize = 9;
} // namespace

RefPtr<TextLabel> TextLabel::create(Node* parent, Vec2 position, const std::string& text, Size box, float fontSize,
                                    Color4B backgroundColor, Color4B fontColor, Vec2 anchor, int borderWidth,
                                    Color4B borderColor, const std::string& fontName, bool noShrink) {
    RefPtr<TextLabel> label(new TextLabel());
    label->build(parent, position, nullptr, text, box, fontSize, anchor, fontColor, fontName, backgroundColor,
                 borderWidth, borderColor, noShrink);
    return label;
}

RefPtr<TextLabel> TextLabel::create(Node* parent, Vec2 position, const std::string& text, Size box, Color4B fontColor,
                                    float fontSize, Vec2 anchor, const std::string& fontName, bool noShrink) {
    RefPtr<TextLabel> label(new TextLabel());
    label->build(parent, position, nullptr, text, box, fontSize, anchor, fontColor, fontName, kClear, 0, kClear,
                 noShrink);
    return label;
}

// The empty box makes build take the label's size from the finished text. Nothing is shrunk, and
// the font size must be given, since there is no box to derive it from.
RefPtr<TextLabel> TextLabel::create(Node* parent, Vec2 position, const std::string& text, float fontSize,
                                    Color4B fontColor, Vec2 anchor, const std::string& fontName) {
    RefPtr<TextLabel> label(new TextLabel());
    label->build(parent, position, nullptr, text, Size(), fontSize, anchor, fontColor, fontName, kClear, 0, kClear,
                 false);
    return label;
}

RefPtr<TextLabel> TextLabel::create(Node* parent, Vec2 position, Texture* texture, const std::string& text,
                                    float fontSize, Vec2 anchor, Color4B fontColor, const std::string& fontName) {
    RefPtr<TextLabel> label(new TextLabel());
    label->build(parent, position, texture, text, Size(), fontSize, anchor, fontColor, fontName, kClear, 0, kClear,
                 false);
    return label;
}

TextLabel::~TextLabel() = default;

// Reads trueType, so build has to set that field before the first call. Without laidOutInBox the
// label gets no dimensions and takes the natural size of its text.
RefPtr<Label> TextLabel::makeInnerLabel(const std::string& text, const std::string& fontName, float fontSize, Size box,
                                        bool laidOutInBox) const {
    Size dimensions = laidOutInBox ? box : Size();
    if (trueType)
        return Label::createWithTTF(text, fontName, fontSize, dimensions, TextHAlignment::Center, TextVAlignment::Center);
    return Label::createWithSystemFont(text, fontName, fontSize, dimensions, TextHAlignment::Center,
                                       TextVAlignment::Center);
}

void TextLabel::build(Node* parent, Vec2 position, Texture* texture, const std::string& text, Size box, float fontSize,
                      Vec2 anchor, Color4B fontColor, std::string fontName, Color4B backgroundColor, int borderWidth,
                      Color4B borderColor, bool noShrink) {
    initSprite(nullptr, position, texture, anchor);
    if (texture) {
        // The text keeps to 0.9 of the picture: a 200 by 100 texture gives a box of 180 by 90 and
        // a default font size of 76.5.
        box = texture->getContentSize() * 0.9f;
        if (fontSize == 0) fontSize = box.height * 0.85f;
    } else if (box.width != 0 || box.height != 0) {
        setContentSize(box);
        size = box;
        if (fontSize == 0) {
            int length = utf8Length(text);
            // Guesses a character to be half as wide as the font size, capped by the box height.
            // In a 200 by 50 box, 10 characters give 40, while 4 would give 100 and are held to
            // 45. Empty text takes the height, which avoids a division by zero.
            fontSize = length > 0 ? box.width / static_cast<float>(length) * 2 : box.height * 0.9f;
            fontSize = std::min(fontSize, box.height * 0.9f);
        }
    }
    // Decides between the two label factories by name alone; the match is case-sensitive.
    trueType = fontName.find(".ttf") != std::string::npos;
    auto& files = FileUtils::getInstance();
    if (trueType && !files.isFileExist(fontName)) {
        std::string fullPath = files.fullPathForFilename(fontName);
        if (!fullPath.empty()) fontName = fullPath;
    }

    if (box.width > 0 && box.height > 0 && !noShrink) {
        // Each try builds the label with the size of the previous step, so the size
        // reached is one step below the last one measured.
        auto trial = makeInnerLabel(text, fontName, fontSize, box, trueType);
        // If 18 is the first size to fit and the start is 20, the loop measures 20 twice, then 18,
        // and leaves 16. A TrueType trial is laid out in the box, a system font trial without
        // limits, so its long lines count at full width.
        while (fontSize > kSmallestShrinkSize) {
            Size textSize = trial->getTextSize();
            if (textSize.width <= box.width && textSize.height <= box.height) break;
            trial = makeInnerLabel(text, fontName, fontSize, box, trueType);
            fontSize -= 2;
        }
    }
    auto inner = makeInnerLabel(text, fontName, fontSize, box, true);
    inner->setColor({fontColor.r, fontColor.g, fontColor.b});
    inner->setPosition(0, 0);
    inner->setAnchorPoint(Vec2(0, 0));
    // With no box given, the text sets the size. This must come before the background, which is
    // drawn to the same box.
    if (box.width == 0 && box.height == 0) {
        box = inner->getContentSize();
        setContentSize(box);
        size = box;
    }
    // Added before the inner label, so that the text is drawn over it.
    if (backgroundColor != kClear || borderWidth > 0) {
        auto rect = MyDrawNode::create(box, backgroundColor, borderWidth, borderColor, Vec2(0.5f, 0.5f));
        rect->setPosition(box.width / 2, box.height / 2);
        background = rect.get();
        addChild(background);
    }
    innerLabel = inner.get();
    addChild(innerLabel);
    if (parent) parent->addChild(this);
}

// The box, background and font size stay as build worked them out for the first text.
void TextLabel::setText(const std::string& text) {
    if (innerLabel) innerLabel->setString(text);
}

void TextLabel::setFont(const std::string& fontName) {
    if (innerLabel) innerLabel->setFont(fontName);
}

void TextLabel::setHorizontalAlignment(TextHAlignment alignment) {
    if (innerLabel) innerLabel->setHorizontalAlignment(alignment);
}

void TextLabel::setAlignment(TextHAlignment horizontal, TextVAlignment vertical) {
    if (innerLabel) innerLabel->setAlignment(horizontal, vertical);
}

// The alpha of the colour is dropped here as in build; transparency goes through setOpacity.
void TextLabel::setFontColor(Color4B color) {
    if (innerLabel) innerLabel->setColor({color.r, color.g, color.b});
}

// Reaches the text alone; the background keeps its own opacity.
void TextLabel::setOpacity(std::uint8_t opacity) {
    if (innerLabel) innerLabel->setOpacity(opacity);
}
