/*
 * Turns a touch that begins and ends inside the button into a change of state, a change of texture
 * and a callback. The pressed flag links the touch methods: began sets it, and leaving the button,
 * ending or cancelling clears it. Sliding back in does not set it again, so such a touch toggles
 * nothing.
 */
#include "widgets/ToggleButton.h"

using namespace engine;

RefPtr<ToggleButton> ToggleButton::create(Node* parent, Vec2 position, Texture* offTexture, Texture* onTexture,
                                          Vec2 anchor) {
    RefPtr<ToggleButton> button(new ToggleButton());
    button->offTexture = offTexture;
    button->onTexture = onTexture;
    button->initSprite(parent, position, offTexture, anchor);
    return button;
}

void ToggleButton::setToggledOn(bool on) {
    toggledOn = on;
    Texture* texture = on ? onTexture.get() : offTexture.get();
    // With no texture for the new state the old picture stays, though the state has changed.
    if (texture) Sprite::setTexture(texture);
}

bool ToggleButton::checkTouchBegan(Vec2 p) {
    if (!enabled || !getBoundingBox().containsPoint(p)) return false;
    pressed = true;
    DimButton();
    return true;
}

void ToggleButton::checkTouchMoved(Vec2 p) {
    if (!enabled || !pressed || getBoundingBox().containsPoint(p)) return;
    pressed = false;
    BrightenButton();
}

void ToggleButton::checkTouchEnded(Vec2 p) {
    if (!enabled || !pressed) return;
    pressed = false;
    if (!getBoundingBox().containsPoint(p)) {
        BrightenButton();
        return;
    }
    setToggledOn(!toggledOn);
    BrightenButton();
    // Called last, so the callback sees the new state and texture and may itself call
    // setToggledOn.
    if (toggledCallback) toggledCallback(this, toggledOn);
}

void ToggleButton::checkTouchCancelled(Vec2) {
    if (!pressed) return;
    pressed = false;
    BrightenButton();
}
