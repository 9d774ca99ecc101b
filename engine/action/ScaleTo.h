#pragma once

#include "engine/action/ActionInterval.h"

namespace engine {

// Scales the target from its scale when the action starts to the given one.
class ScaleTo : public ActionInterval {
public:
    static RefPtr<ScaleTo> create(float duration, float scale) { return create(duration, scale, scale); }
    static RefPtr<ScaleTo> create(float duration, float scaleX, float scaleY);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    RefPtr<Action> clone() const override { return create(m_duration, m_endX, m_endY); }

protected:
    ScaleTo(float duration, float scaleX, float scaleY) : ActionInterval(duration), m_endX(scaleX), m_endY(scaleY) {}

private:
    float m_startX = 1, m_startY = 1;
    float m_endX, m_endY;
};

} // namespace engine
