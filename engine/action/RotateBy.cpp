/*
 * Adds a fixed angle to the rotation read at start; each update computes from that start value, so
 * rounding errors do not build up.
 */
#include "engine/action/RotateBy.h"

#include "engine/scene/Node.h"

namespace engine {

RefPtr<RotateBy> RotateBy::create(float duration, float degrees) {
    return RefPtr<RotateBy>(new RotateBy(duration, degrees));
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) m_start = target->getRotation();
}

void RotateBy::update(float t) {
    if (m_target) m_target->setRotation(t >= 1 ? m_start + m_degrees : m_start + m_degrees * t);
}

} // namespace engine
