#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Node;

// Base of every action. An action runs on one target node through the ActionManager.
class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    virtual void startWithTarget(Node* target) { m_target = target; }
    // Advances by dt seconds.
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    virtual void stop() { m_target = nullptr; }
    // The ActionManager removed the action: forget the target without touching it (it may
    // be dying). Composite actions pass it on, so a step in progress stops advancing.
    virtual void detachTarget() { m_target = nullptr; }
    // A fresh copy that can run on another target.
    virtual RefPtr<Action> clone() const = 0;

    Node* getTarget() const { return m_target; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    Action() = default;
    Node* m_target = nullptr;
    int m_tag = kInvalidTag;
};

} // namespace engine
