/*
 * Builds textured and filled-rectangle buttons and drives them through a press: a touch inside
 * starts it, moves may drag the button or end the press, and lifting the finger fires the released
 * callback. Both touches and click() go through press() and unpress(), which change the look and
 * time the press. State is updated before each callback runs, so a callback sees the finished
 * step.
 */
#include "widgets/Button.h"

#include "widgets/MyDrawNode.h"

#include "utils/Utils.h"
#include "widgets/ScreenTheme.h"

using namespace ScreenTheme;

using namespace engine;

namespace {
constexpr int kLongPressMillis = 500;
} // namespace

RefPtr<Button> Button::create(Node* parent, Vec2 position, Texture* normalTexture, Vec2 anchor) {
    RefPtr<Button> button(new Button());
    button->normalTexture = normalTexture;
    button->initSprite(parent, position, normalTexture, anchor);
    return button;
}

RefPtr<Button> Button::create(Node* parent, Vec2 position, Size size, Color4B fill, int borderWidth,
                              Color4B borderColor, Vec2 anchor) {
    RefPtr<Button> button(new Button());
    // kWhite as the pressed fill means no fill of its own, so press() dims this button instead.
    button->initColorButton(parent, position, size, fill, kWhite, borderWidth, borderColor, anchor);
    return button;
}

RefPtr<Button> Button::create(Node* parent, Vec2 position, Size size, Color4B fill, Vec2 anchor) {
    return create(parent, position, size, fill, 0, Color4B(0, 0, 0, 255), anchor);
}

RefPtr<Button> Button::create(Node* parent, Vec2 position, Size size, Color4B fill, Color4B pressedFill,
                              int borderWidth, Color4B borderColor, Vec2 anchor) {
    RefPtr<Button> button(new Button());
    button->initColorButton(parent, position, size, fill, pressedFill, borderWidth, borderColor, anchor);
    return button;
}

void Button::initColorButton(Node* parent, Vec2 position, Size s, Color4B fill, Color4B pressedFill, int borderWidth,
                             Color4B borderColor, Vec2 anchor) {
    normalColor = fill;
    pressedColor = pressedFill;
    setContentSize(s);
    auto rect = MyDrawNode::create(s, fill, borderWidth, borderColor, Vec2(0.5f, 0.5f));
    rect->setPosition(s.width / 2, s.height / 2);
    // A plain pointer is enough: the child list keeps the node alive once rect goes out of scope.
    backgroundRect = rect.get();
    addChild(backgroundRect);
    initSprite(nullptr, position, nullptr, anchor);
    size = s;
    if (parent) parent->addChild(this);
}

void Button::setBackgroundColor(Color4B color) {
    if (backgroundRect) backgroundRect->setBackgroundColor(color);
}

void Button::updateContentSize(Size s) {
    setContentSize(s);
    if (!backgroundRect) return;
    backgroundRect->setFrameSize(s);
    backgroundRect->setPosition(s.width / 2, s.height / 2);
}

bool Button::checkTouchBegan(Vec2 p) {
    if (!enabled || !getBoundingBox().containsPoint(p)) return false;
    lastTouchPoint = touchStartPoint = p;
    press();
    if (pressedCallback) pressedCallback(this);
    return true;
}

void Button::checkTouchMoved(Vec2 p) {
    if (!enabled || !pressed) return;
    if (touchStartPoint.distance(p) > dragThreshold) movedPastThreshold = true;
    // Leaving the box ends the press without a released callback, and sliding back in does not
    // resume it; with stickToDragMove the press goes on outside.
    if (!getBoundingBox().containsPoint(p) && !stickToDragMove) {
        unpress();
        return;
    }
    // Each move adds only the step since the last one: a touch going from x 100 to 110 to 125
    // shifts the button by 10, then 15. That is why lastTouchPoint is updated afterwards.
    if (canDragHorizontally) setPositionX(getPositionX() + p.x - lastTouchPoint.x);
    if (canDragVertically) setPositionY(getPositionY() + p.y - lastTouchPoint.y);
    lastTouchPoint = p;
    // The offset is start minus current, so a move from x 100 to 130 passes -30.
    if (movedCallback) movedCallback(this, touchStartPoint - p);
}

void Button::checkTouchEnded(Vec2 p) {
    if (!((enabled && pressed) || stickToDragMove)) return;
    unpress();
    lastTouchPoint = p;
    if ((getBoundingBox().containsPoint(p) || stickToDragMove) && releasedCallback) releasedCallback(this);
}

void Button::checkTouchCancelled(Vec2 p) {
    if (!pressed) return;
    unpress();
    lastTouchPoint = p;
}

bool Button::click() {
    if (!enabled || !isVisibleInHierarchy()) return false;
    engine::RefPtr<Button> protector(this); // a callback may drop it
    press();
    if (pressedCallback) pressedCallback(this);
    unpress();
    if (releasedCallback) releasedCallback(this);
    return true;
}

void Button::press() {
    pressed = true;
    if (pressedColor != kWhite) {
        setBackgroundColor(pressedColor);
    } else {
        DimButton();
        dimmedByPress = true;
    }
    pressStartTime = Utils::getTimeMillis();
    pressDuration = 0;
    movedPastThreshold = false;
}

void Button::unpress() {
    pressed = false;
    if (!normalTexture || dimmedByPress) {
        // Undo whatever the press did: the dimming and a changed fill.
        if (dimmedByPress) {
            BrightenButton();
            dimmedByPress = false;
        }
        if (normalColor != kWhite || pressedColor != kWhite) setBackgroundColor(normalColor);
    } else {
        // Reached by a textured button that is not dimmed, such as when unpress() runs twice for
        // one press.
        Sprite::setTexture(normalTexture.get());
    }
    // Worked out before the released callback runs, so that it can tell a long press; exactly 500
    // ms counts as long.
    pressDuration = Utils::getTimeMillis() - pressStartTime;
    longPress = pressDuration >= kLongPressMillis;
}
