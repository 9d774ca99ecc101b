#pragma once

#include "engine/action/FiniteTimeAction.h"

namespace engine {

// An action that happens at once: its first step applies it and it is done.
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return m_done; }

protected:
    ActionInstant() : FiniteTimeAction(0) {}

private:
    bool m_done = false;
};

} // namespace engine
