/*
 * Tracks a press against a stored rectangle and calls back, changing nothing on screen.
 */
#include "widgets/InvisibleButton.h"

using namespace engine;

RefPtr<InvisibleButton> InvisibleButton::create(Node* parent, Vec2 position, Size s, Vec2 anchor) {
    RefPtr<InvisibleButton> button(new InvisibleButton());
    button->setContentSize(s);
    button->initSprite(parent, position, nullptr, anchor);
    // Must follow initSprite, which sets anchor and position: 100 by 40 centred on (200, 100)
    // gives an origin of (150, 80).
    button->hitRect = button->Node::getBoundingBox();
    return button;
}

bool InvisibleButton::checkTouchBegan(Vec2 p) {
    if (!interactable || !hitRect.containsPoint(p)) return false;
    pressed = true;
    touchStartPoint = p;
    if (pressedCallback) pressedCallback(this);
    return true;
}

void InvisibleButton::checkTouchMoved(Vec2 p) {
    if (!interactable || !pressed) return;
    if (!hitRect.containsPoint(p)) {
        // The press is over for good: coming back in or lifting the finger then calls nothing.
        pressed = false;
        return;
    }
    if (movedCallback) movedCallback(this, touchStartPoint - p);
}

void InvisibleButton::checkTouchEnded(Vec2 p) {
    if (!interactable || !pressed) return;
    pressed = false;
    if (hitRect.containsPoint(p) && releasedCallback) releasedCallback(this);
}

void InvisibleButton::checkTouchCancelled(Vec2) { pressed = false; }
