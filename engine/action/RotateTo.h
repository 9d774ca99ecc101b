#pragma once

#include "engine/action/ActionInterval.h"

namespace engine {

// Turns the target to an angle in degrees the short way round (at most 180 degrees); the
// end rotation equals the given angle up to whole turns.
class RotateTo : public ActionInterval {
public:
    static RefPtr<RotateTo> create(float duration, float degrees);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    RefPtr<Action> clone() const override { return create(m_duration, m_end); }

protected:
    RotateTo(float duration, float degrees) : ActionInterval(duration), m_end(degrees) {}

private:
    float m_start = 0;
    float m_diff = 0;
    float m_end;
};

} // namespace engine
