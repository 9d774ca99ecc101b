/*
 * Connects a sprite to the touch dispatcher for its whole lifetime. A began event is offered to
 * the subclass and, if accepted, its touch id is stored. Later events pass only when their id
 * matches, until an ended or cancelled event frees the slot.
 */
#include "widgets/ITouchObject.h"

#include "engine/scene/Director.h"

using namespace engine;

ITouchObject::ITouchObject() {
    touchListener = std::make_shared<TouchListener>();
    touchListener->swallowTouches = true;
    touchListener->onTouchBegan = [this](const Touch& touch) {
        // A second finger is not ours while the first one is down.
        if (claimedTouchId >= 0) return false;
        if (!isVisible() || !hasVisibleParents()) return false;
        // A callback may drop the last outside reference to this object; the extra one keeps it
        // alive until the handler returns.
        RefPtr<ITouchObject> protector(this);
        if (!checkTouchBegan(touch.location)) return false;
        claimedTouchId = touch.id;
        return true;
    };
    touchListener->onTouchMoved = [this](const Touch& touch) {
        if (touch.id != claimedTouchId) return;
        RefPtr<ITouchObject> protector(this);
        checkTouchMoved(touch.location);
    };
    touchListener->onTouchEnded = [this](const Touch& touch) {
        if (touch.id != claimedTouchId) return;
        // Freed before the handler runs; -1 is what lets a new touch in.
        claimedTouchId = -1;
        RefPtr<ITouchObject> protector(this);
        checkTouchEnded(touch.location);
    };
    touchListener->onTouchCancelled = [this](const Touch& touch) {
        if (touch.id != claimedTouchId) return;
        claimedTouchId = -1;
        RefPtr<ITouchObject> protector(this);
        checkTouchCancelled(touch.location);
    };
    listenerId = Director::getInstance().getTouchDispatcher().addListener(touchListener, this);
}

// The handlers hold a plain this, so they must be unregistered before the object goes.
ITouchObject::~ITouchObject() { Director::getInstance().getTouchDispatcher().removeListener(listenerId); }

void ITouchObject::setSwallowTouches(bool swallow) { touchListener->swallowTouches = swallow; }

bool ITouchObject::hasVisibleParents() const {
    for (const Node* ancestor = getParent(); ancestor; ancestor = ancestor->getParent())
        if (!ancestor->isVisible()) return false;
    return true;
}
