/*
 * Applies the inverse of the EaseIn curve: with rate 2, a quarter of the time already gives half
 * the progress.
 */
#pragma once

#include "engine/action/ActionEase.h"

#include <cmath>

namespace engine {

// Starts fast and slows down: t^(1/rate).
class EaseOut : public ActionEase {
public:
    static RefPtr<EaseOut> create(RefPtr<ActionInterval> action, float rate) {
        return RefPtr<EaseOut>(new EaseOut(std::move(action), rate));
    }
    RefPtr<Action> clone() const override {
        // Cloned rather than shared, because the inner action stores its own target and start
        // state.
        RefPtr<Action> copy = m_inner->clone();
        return create(RefPtr<ActionInterval>(static_cast<ActionInterval*>(copy.get())), m_rate);
    }

protected:
    EaseOut(RefPtr<ActionInterval> action, float rate) : ActionEase(std::move(action), rate) {}
    float ease(float t) const override {
        return std::pow(t, 1.0f / m_rate);
    }
};

} // namespace engine
