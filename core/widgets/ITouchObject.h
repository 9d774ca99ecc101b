#pragma once

#include "widgets/MySprite.h"

#include "engine/event/TouchDispatcher.h"

#include <memory>

// A sprite that receives one-by-one touches, topmost first in drawing order. It answers a
// touch only while it and all its ancestors are visible, and follows one finger at a time.
class ITouchObject : public MySprite {
public:
    void setSwallowTouches(bool swallow);
    bool isSwallowingTouches() const { return touchListener->swallowTouches; }
    // False as soon as one ancestor is invisible.
    bool hasVisibleParents() const;

    // Locations are in world coordinates. True claims the touch.
    virtual bool checkTouchBegan(engine::Vec2 location) = 0;
    virtual void checkTouchMoved(engine::Vec2 location) = 0;
    virtual void checkTouchEnded(engine::Vec2 location) = 0;
    // The system took the finger away (scene change, gesture of the platform): nothing is
    // reported to the owner, the object only leaves its pressed state.
    virtual void checkTouchCancelled(engine::Vec2 location) { (void)location; }

protected:
    ITouchObject();
    ~ITouchObject() override;

private:
    std::shared_ptr<engine::TouchListener> touchListener;
    engine::TouchDispatcher::ListenerId listenerId = 0;
    int claimedTouchId = -1;
};
