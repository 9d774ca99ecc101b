#pragma once

#include "engine/action/ActionInterval.h"
#include "engine/math/Geometry.h"

namespace engine {

// Moves the target by an offset from where it is when the action starts.
class MoveBy : public ActionInterval {
public:
    static RefPtr<MoveBy> create(float duration, Vec2 delta);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    RefPtr<Action> clone() const override { return create(m_duration, m_delta); }

protected:
    MoveBy(float duration, Vec2 delta) : ActionInterval(duration), m_delta(delta) {}

private:
    Vec2 m_start;
    Vec2 m_delta;
};

} // namespace engine
