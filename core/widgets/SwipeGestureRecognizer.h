#pragma once

#include "widgets/ITouchObject.h"
#include "widgets/SwipeGestureRecognizerDelegate.h"

// Reports finger movement over its area to a delegate: each movement longer than the
// minimum distance while the finger is down, and the last piece when it lifts or leaves.
class SwipeGestureRecognizer : public ITouchObject {
public:
    // Without a texture the area is `size`.
    static engine::RefPtr<SwipeGestureRecognizer> create(engine::Node* parent, engine::Vec2 position,
                                                         engine::Texture* texture, engine::Size size,
                                                         engine::Vec2 anchor = {0.5f, 0.5f});

    void setDelegate(SwipeGestureRecognizerDelegate* d) { delegate = d; }
    SwipeGestureRecognizerDelegate* getDelegate() const { return delegate; }
    void setSwipeTriggerLimit(int limit) { swipeTriggerLimit = limit; }
    int getSwipeTriggerLimit() const { return swipeTriggerLimit; }
    bool isActive() const { return active; }

    bool checkTouchBegan(engine::Vec2 location) override;
    void checkTouchMoved(engine::Vec2 location) override;
    void checkTouchEnded(engine::Vec2 location) override;
    void checkTouchCancelled(engine::Vec2 location) override;

    const char* kindName() const override { return "SwipeGestureRecognizer"; }

    float minSwipeDistance = 0;

protected:
    SwipeGestureRecognizer() = default;

private:
    void evaluate();

    SwipeGestureRecognizerDelegate* delegate = nullptr;
    bool active = false;
    engine::Vec2 previousPoint;
    engine::Vec2 currentPoint;
    int swipeTriggerLimit = 1000;
    int swipeCount = 0;
};
