#pragma once

#include "engine/action/ActionInterval.h"
#include "engine/math/Geometry.h"

namespace engine {

// Moves the target from where it is when the action starts to a position.
class MoveTo : public ActionInterval {
public:
    static RefPtr<MoveTo> create(float duration, Vec2 position);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    RefPtr<Action> clone() const override { return create(m_duration, m_end); }

protected:
    MoveTo(float duration, Vec2 position) : ActionInterval(duration), m_end(position) {}

private:
    Vec2 m_start;
    Vec2 m_end;
};

} // namespace engine
