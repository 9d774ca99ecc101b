#pragma once

#include "engine/action/ActionInterval.h"

namespace engine {

// Runs an action with its progress reshaped by an easing curve of some rate.
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    void detachTarget() override;
    float getRate() const { return m_rate; }

protected:
    ActionEase(RefPtr<ActionInterval> action, float rate);
    // Maps progress 0..1 to eased progress (0 -> 0, 1 -> 1).
    virtual float ease(float t) const = 0;

    RefPtr<ActionInterval> m_inner;
    float m_rate;
};

} // namespace engine
