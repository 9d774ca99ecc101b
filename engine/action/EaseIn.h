/*
 * Feeds the inner action t^rate, so with rate 2 half the time gives a quarter of the progress.
 */
#pragma once

#include "engine/action/ActionEase.h"

#include <cmath>

namespace engine {

// Starts slowly and speeds up: t^rate.
class EaseIn : public ActionEase {
public:
    static RefPtr<EaseIn> create(RefPtr<ActionInterval> action, float rate) {
        return RefPtr<EaseIn>(new EaseIn(std::move(action), rate));
    }
    RefPtr<Action> clone() const override {
        // The cast relies on the clone of an interval action being an interval action as well.
        RefPtr<Action> copy = m_inner->clone();
        return create(RefPtr<ActionInterval>(static_cast<ActionInterval*>(copy.get())), m_rate);
    }

protected:
    EaseIn(RefPtr<ActionInterval> action, float rate) : ActionEase(std::move(action), rate) {}
    float ease(float t) const override {
        return std::pow(t, m_rate);
    }
};

} // namespace engine
