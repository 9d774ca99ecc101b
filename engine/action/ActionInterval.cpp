/*
 * Turns frame deltas into progress for update(); startWithTarget() rewinds the clock, so an action
 * can run again.
 */
#include "engine/action/ActionInterval.h"

#include <algorithm>

namespace engine {

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    m_elapsed = 0;
    m_firstTick = true;
}

void ActionInterval::step(float dt) {
    if (m_firstTick) {
        m_firstTick = false;
        m_elapsed = 0;
    } else {
        m_elapsed += std::max(0.0f, dt);
    }
    // A zero duration ends here on the first step, so the division below never sees 0.
    if (isDone()) {
        update(1.0f);
        return;
    }
    update(static_cast<float>(std::clamp(m_elapsed / m_duration, 0.0, 1.0)));
}

bool ActionInterval::isDone() const {
    return !m_firstTick && m_elapsed + kTimeTolerance >= m_duration;
}

} // namespace engine
