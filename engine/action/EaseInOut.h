/*
 * Joins two power curves at the midpoint, the second a mirror image of the first.
 */
#pragma once

#include "engine/action/ActionEase.h"

#include <cmath>

namespace engine {

// Slow at both ends, fast in the middle.
class EaseInOut : public ActionEase {
public:
    static RefPtr<EaseInOut> create(RefPtr<ActionInterval> action, float rate) {
        return RefPtr<EaseInOut>(new EaseInOut(std::move(action), rate));
    }
    RefPtr<Action> clone() const override {
        RefPtr<Action> copy = m_inner->clone();
        return create(RefPtr<ActionInterval>(static_cast<ActionInterval*>(copy.get())), m_rate);
    }

protected:
    EaseInOut(RefPtr<ActionInterval> action, float rate) : ActionEase(std::move(action), rate) {}
    float ease(float t) const override {
        // With rate 2, t = 0.25 gives u = 0.5 and 0.125, while t = 0.75 gives u = 1.5 and 0.875;
        // the halves meet at 0.5.
        float u = t * 2;
        if (u < 1) return 0.5f * std::pow(u, m_rate);
        return 1.0f - 0.5f * std::pow(2 - u, m_rate);
    }
};

} // namespace engine
