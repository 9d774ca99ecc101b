#pragma once

#include "engine/action/ActionInterval.h"

namespace engine {

// Multiplies the target's scale (taken when the action starts) by a factor over time.
class ScaleBy : public ActionInterval {
public:
    static RefPtr<ScaleBy> create(float duration, float factor) { return create(duration, factor, factor); }
    static RefPtr<ScaleBy> create(float duration, float factorX, float factorY);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    RefPtr<Action> clone() const override { return create(m_duration, m_factorX, m_factorY); }

protected:
    ScaleBy(float duration, float factorX, float factorY)
        : ActionInterval(duration), m_factorX(factorX), m_factorY(factorY) {}

private:
    float m_startX = 1, m_startY = 1;
    float m_factorX, m_factorY;
};

} // namespace engine
