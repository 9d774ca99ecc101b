/*
 * Passes touches on to three optional callbacks and keeps no state of the touch itself. A
 * cancelled touch goes to the same callback as a released one, so the receiver cannot tell them
 * apart.
 */
#include "scenes/photobook/PhotobookTouchOverlay.h"

using engine::Vec2;

engine::RefPtr<PhotobookTouchOverlay> PhotobookTouchOverlay::create(engine::Node* parent, engine::Size size) {
    engine::RefPtr<PhotobookTouchOverlay> overlay(new PhotobookTouchOverlay());
    overlay->setContentSize(size);
    overlay->initSprite(parent, Vec2(0, 0), nullptr, Vec2(0, 0));
    overlay->setSwallowTouches(false);
    return overlay;
}

// Returns true even when no callback is set.
bool PhotobookTouchOverlay::checkTouchBegan(Vec2 location) {
    if (pressedCallback) pressedCallback(location);
    return true;
}

void PhotobookTouchOverlay::checkTouchMoved(Vec2 location) {
    if (movedCallback) movedCallback(location);
}

void PhotobookTouchOverlay::checkTouchEnded(Vec2 location) {
    if (releasedCallback) releasedCallback(location);
}

// A finger taken away still ends a drag, so the dragged image is not lost.
void PhotobookTouchOverlay::checkTouchCancelled(Vec2 location) {
    if (releasedCallback) releasedCallback(location);
}
