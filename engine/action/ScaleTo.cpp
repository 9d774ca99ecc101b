/*
 * Blends each axis from the scale read at start to a fixed end scale.
 */
#include "engine/action/ScaleTo.h"

#include "engine/scene/Node.h"

namespace engine {

RefPtr<ScaleTo> ScaleTo::create(float duration, float scaleX, float scaleY) {
    return RefPtr<ScaleTo>(new ScaleTo(duration, scaleX, scaleY));
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    m_startX = target->getScaleX();
    m_startY = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (!m_target) return;
    // From 1 to 3, t = 0.25 gives 0.75 + 0.75 = 1.5.
    m_target->setScaleX(m_startX * (1 - t) + m_endX * t);
    m_target->setScaleY(m_startY * (1 - t) + m_endY * t);
}

} // namespace engine
