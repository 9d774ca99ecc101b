/*
 * Blends each axis from the scale read at start to that scale times its factor.
 */
#include "engine/action/ScaleBy.h"

#include "engine/scene/Node.h"

namespace engine {

RefPtr<ScaleBy> ScaleBy::create(float duration, float factorX, float factorY) {
    return RefPtr<ScaleBy>(new ScaleBy(duration, factorX, factorY));
}

void ScaleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    m_startX = target->getScaleX();
    m_startY = target->getScaleY();
}

void ScaleBy::update(float t) {
    if (!m_target) return;
    // A start of 2 and a factor of 3 end at 6, so t = 0.5 gives 4.
    float endX = m_startX * m_factorX, endY = m_startY * m_factorY;
    m_target->setScaleX(m_startX * (1 - t) + endX * t);
    m_target->setScaleY(m_startY * (1 - t) + endY * t);
}

} // namespace engine
