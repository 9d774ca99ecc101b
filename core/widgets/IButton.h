#pragma once

#include "widgets/DataNode.h"
#include "widgets/ITouchObject.h"

#include "engine/scene/Label.h"

#include <string>
#include <vector>

// Base of the button family: drag rules, dimming with saved colours, enabling, a centred label.
class IButton : public ITouchObject, public DataNode {
public:
    virtual bool getCanDragHorizontally() const { return canDragHorizontally; }
    virtual void setCanDragHorizontally(bool on) { canDragHorizontally = on; }
    virtual bool getCanDragVertically() const { return canDragVertically; }
    virtual void setCanDragVertically(bool on) { canDragVertically = on; }
    virtual bool getDimChildren() const { return dimChildren; }
    virtual void setDimChildren(bool on) { dimChildren = on; }
    virtual bool getStickToDragMove() const { return stickToDragMove; }
    virtual void setStickToDragMove(bool on) { stickToDragMove = on; }

    virtual void press() = 0;
    virtual void unpress() = 0;

    // fontSize 0 fits the text to the logical size.
    void setLabel(const std::string& text, float fontSize, engine::Color4B color, const std::string& fontFile);
    void setLabelText(const std::string& text);
    engine::Label* getLabel() const { return label; }
    void setDimOnPress(bool on) { dimOnPress = on; }
    bool getDimOnPress() const { return dimOnPress; }
    void setEnabled(bool on);
    bool isEnabled() const { return enabled; }
    bool isPressed() const { return pressed; }
    float getLabelFontSize() const { return labelFontSize; }

    // Halves the RGB of the button and of its non-text children (colours saved the first time).
    void DimButton();
    void BrightenButton();

    // Set on release: the press lasted 500 ms or more.
    bool longPress = false;

protected:
    IButton() = default;
    ~IButton() override;

    bool canDragHorizontally = false;
    bool canDragVertically = false;
    bool dimChildren = true;
    bool stickToDragMove = false;
    engine::Vec2 lastTouchPoint;
    engine::Vec2 touchStartPoint;
    bool enabled = true;
    bool pressed = false;
    bool dimOnPress = true;
    engine::Label* label = nullptr; // a child, owned by the node tree
    std::vector<engine::Color3B> savedColors;
    float labelFontSize = 0;
};

// Colour of a node as the dimming sees it (a rectangle's colour is its fill).
engine::Color3B widgetColorOf(engine::Node* node);
void setWidgetColorOf(engine::Node* node, engine::Color3B color);
// Number of UTF-8 characters.
int utf8Length(const std::string& text);
