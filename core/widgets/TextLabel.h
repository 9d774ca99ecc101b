/*
 * Declares a sprite whose visible text is a separate child label, with an optional drawn rectangle
 * as a second child. A caller gets a finished label from one of the create overloads, which share
 * the private build, and then changes the text or its look through setters that act on the inner
 * label. The box and the fitted font size are worked out once, during create, so a longer text set
 * later is not shrunk to fit.
 */
#pragma once

#include "widgets/MySprite.h"

#include "engine/scene/Label.h"

#include <string>

class MyDrawNode;

// A text block that shrinks its font until the text fits its box, with an optional
// background and border; TrueType files ("….ttf") or system font names.
class TextLabel : public MySprite {
public:
    // The full form: a font size of 0 is derived from the box and the text length, and noShrink
    // keeps the size even if the text overflows.
    static engine::RefPtr<TextLabel> create(engine::Node* parent, engine::Vec2 position, const std::string& text,
                                            engine::Size box, float fontSize, engine::Color4B backgroundColor,
                                            engine::Color4B fontColor, engine::Vec2 anchor, int borderWidth,
                                            engine::Color4B borderColor, const std::string& fontName, bool noShrink);
    // Same fitting as the full form, but with no background and no border.
    static engine::RefPtr<TextLabel> create(engine::Node* parent, engine::Vec2 position, const std::string& text,
                                            engine::Size box, engine::Color4B fontColor, float fontSize,
                                            engine::Vec2 anchor, const std::string& fontName, bool noShrink);
    // Takes no box: the label becomes as large as its text.
    static engine::RefPtr<TextLabel> create(engine::Node* parent, engine::Vec2 position, const std::string& text,
                                            float fontSize, engine::Color4B fontColor, engine::Vec2 anchor,
                                            const std::string& fontName);
    // The text area is nine tenths of the texture in each direction, and the text is shrunk to fit
    // it.
    static engine::RefPtr<TextLabel> create(engine::Node* parent, engine::Vec2 position, engine::Texture* texture,
                                            const std::string& text, float fontSize, engine::Vec2 anchor,
                                            engine::Color4B fontColor, const std::string& fontName);

    void setText(const std::string& text);
    // Null counts as empty text, since a std::string must not be built from a null pointer.
    void setText(const char* text) { setText(std::string(text ? text : "")); }
    std::string getText() const { return innerLabel ? innerLabel->getString() : std::string(); }
    void setFont(const std::string& fontName);
    void setHorizontalAlignment(engine::TextHAlignment alignment);
    void setAlignment(engine::TextHAlignment horizontal, engine::TextVAlignment vertical);
    void setFontColor(engine::Color4B color);
    // Only the text fades.
    void setOpacity(std::uint8_t opacity) override;

    engine::Label* getInnerLabel() const { return innerLabel; }
    // The size after any shrinking, which can be smaller than the one passed to create.
    float getFontSize() const { return innerLabel ? innerLabel->getFontSize() : 0; }
    bool isTrueType() const { return trueType; }
    MyDrawNode* getBackground() const { return background; }

    const char* kindName() const override { return "TextLabel"; }

protected:
    TextLabel() = default;
    ~TextLabel() override;

private:
    void build(engine::Node* parent, engine::Vec2 position, engine::Texture* texture, const std::string& text,
               engine::Size box, float fontSize, engine::Vec2 anchor, engine::Color4B fontColor,
               std::string fontName, engine::Color4B backgroundColor, int borderWidth, engine::Color4B borderColor,
               bool noShrink);
    // Makes one label for build, either a trial for measuring or the final one; it changes nothing
    // in this object.
    engine::RefPtr<engine::Label> makeInnerLabel(const std::string& text, const std::string& fontName, float fontSize,
                                                 engine::Size box, bool laidOutInBox) const;

    // Not owned through this pointer: the child list keeps the node alive. Null until build has
    // run, which is why the accessors test it.
    engine::Label* innerLabel = nullptr; // a child
    MyDrawNode* background = nullptr;    // a child
    // Set by build from the font name before the first label is made, because makeInnerLabel
    // chooses the font kind by it.
    bool trueType = false;
};
