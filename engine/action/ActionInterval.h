#pragma once

#include "engine/action/FiniteTimeAction.h"

namespace engine {

// An action that runs over its duration. Its first step applies t = 0 whatever the dt
// (that frame's time passed before the action started); later steps add dt, and the step
// that reaches the duration applies exactly t = 1.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    // Seconds since the first step (may pass the duration by the last step's overshoot).
    double getElapsed() const { return m_elapsed; }

protected:
    explicit ActionInterval(float duration) : FiniteTimeAction(duration) {}

private:
    double m_elapsed = 0;
    bool m_firstTick = true;
};

} // namespace engine
