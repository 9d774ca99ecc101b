#pragma once

#include "engine/action/ActionInterval.h"

namespace engine {

// Turns the target by an angle in degrees (clockwise positive) from its rotation when the
// action starts.
class RotateBy : public ActionInterval {
public:
    static RefPtr<RotateBy> create(float duration, float degrees);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    RefPtr<Action> clone() const override { return create(m_duration, m_degrees); }

protected:
    RotateBy(float duration, float degrees) : ActionInterval(duration), m_degrees(degrees) {}

private:
    float m_start = 0;
    float m_degrees;
};

} // namespace engine
