/*
 * Turns a touch inside the sprite's bounds into movement steps for a delegate. A touch that begins
 * inside arms the gesture; moves and the lift store the new point and call evaluate(), which
 * reports the step since the last report.
 */
#include "widgets/SwipeGestureRecognizer.h"

#include <cmath>

using namespace engine;

RefPtr<SwipeGestureRecognizer> SwipeGestureRecognizer::create(Node* parent, Vec2 position, Texture* texture, Size s,
                                                              Vec2 anchor) {
    RefPtr<SwipeGestureRecognizer> recognizer(new SwipeGestureRecognizer());
    if (!texture) recognizer->setContentSize(s);
    recognizer->initSprite(parent, position, texture, anchor);
    return recognizer;
}

bool SwipeGestureRecognizer::checkTouchBegan(Vec2 p) {
    if (!getBoundingBox().containsPoint(p)) return false;
    active = true;
    swipeCount = 0;
    previousPoint = currentPoint = p;
    return true;
}

void SwipeGestureRecognizer::checkTouchMoved(Vec2 p) {
    if (!active) return;
    currentPoint = p;
    // Leaving the area makes evaluate() report the step as ended, and later moves are ignored
    // until a new touch begins.
    if (!getBoundingBox().containsPoint(p)) active = false;
    evaluate();
}

void SwipeGestureRecognizer::checkTouchEnded(Vec2 p) {
    if (!active) return;
    currentPoint = p;
    active = false;
    evaluate();
}

// A lost finger ends the gesture like a lift, so that owners see the end of a fling.
void SwipeGestureRecognizer::checkTouchCancelled(Vec2 p) { checkTouchEnded(p); }

void SwipeGestureRecognizer::evaluate() {
    Vec2 delta = currentPoint - previousPoint;
    if (!delegate) return;
    // A step that is too short leaves previousPoint alone, so short steps add up: with a minimum
    // of 5, two moves of 3 in one direction are reported as one of 6.
    if (active && !(delta.length() > minSwipeDistance)) return;
    if (swipeCount >= swipeTriggerLimit) return;
    ++swipeCount;
    // Target and points are copied first, so a callback that changes the delegate or starts a new
    // touch does not alter the remaining calls.
    SwipeGestureRecognizerDelegate* target = delegate;
    Vec2 from = previousPoint, to = currentPoint;
    previousPoint = currentPoint;
    target->onSwipe(delta, !active, from, to);
    if (std::fabs(delta.x) > minSwipeDistance) {
        if (to.x < from.x) target->onSwipeLeft();
        else target->onSwipeRight();
    }
    if (std::fabs(delta.y) > minSwipeDistance) {
        if (from.y < to.y) target->onSwipeUp();
        else target->onSwipeDown();
    }
}
