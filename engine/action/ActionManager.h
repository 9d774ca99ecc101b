#pragma once

#include "engine/action/Action.h"

#include <memory>

namespace engine {

class Node;

// Runs the actions of every node; updated once per frame by the director.
class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    void addAction(RefPtr<Action> action, Node* target, bool paused);
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, Node* target) const;
    int getNumberOfRunningActionsInTarget(Node* target) const;
    int getNumberOfRunningActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(Node* target) const;
    // True while an action runs on a target that is not paused (the director's idle check).
    bool hasActiveWork() const;

    // Steps every unpaused action; finished ones are stopped and removed. Actions may add and
    // remove actions (their own included) and remove their target while running; actions
    // added during the frame get their first step (t = 0) in it. Removing an action does not
    // call its stop() and never touches the target, which may be dying.
    // A paused target's actions wait; pausing holds for actions added later too, and
    // removeAllActionsFromTarget forgets the pause with the rest.
    void update(float dt);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine
