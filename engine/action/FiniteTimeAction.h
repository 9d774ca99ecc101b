#pragma once

#include "engine/action/Action.h"

namespace engine {

// An action with a known duration that can be driven by progress alone, which is how
// sequences, spawns, repeats and eases drive the actions they hold.
class FiniteTimeAction : public Action {
public:
    // Frame deltas are floats that sum to a hair less than the decimal duration they stand
    // for; an action this close to its end counts as finished.
    static constexpr double kTimeTolerance = 1e-5;

    float getDuration() const { return m_duration; }
    // Applies progress t (0 = start, 1 = end) to the target.
    virtual void update(float t) = 0;
    // clone() typed for composites.
    RefPtr<FiniteTimeAction> cloneFinite() const {
        RefPtr<Action> copy = clone();
        return RefPtr<FiniteTimeAction>(static_cast<FiniteTimeAction*>(copy.get()));
    }

protected:
    explicit FiniteTimeAction(float duration) : m_duration(duration > 0 ? duration : 0) {}
    float m_duration;
};

} // namespace engine
