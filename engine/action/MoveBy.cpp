/*
 * Computes each position from the saved start, not the current one, so rounding does not build up
 * and other moves made meanwhile are overwritten.
 */
#include "engine/action/MoveBy.h"

#include "engine/scene/Node.h"

namespace engine {

RefPtr<MoveBy> MoveBy::create(float duration, Vec2 delta) { return RefPtr<MoveBy>(new MoveBy(duration, delta)); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) m_start = target->getPosition();
}

void MoveBy::update(float t) {
    if (m_target) m_target->setPosition(t >= 1 ? m_start + m_delta : m_start + m_delta * t);
}

} // namespace engine
