#include "engine/action/MoveTo.h"

#include "engine/scene/Node.h"

namespace engine {

RefPtr<MoveTo> MoveTo::create(float duration, Vec2 position) { return RefPtr<MoveTo>(new MoveTo(duration, position)); }

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) m_start = target->getPosition();
}

void MoveTo::update(float t) {
    // Weighted form, so t = 1 lands exactly on the end position.
    if (m_target) m_target->setPosition(m_start * (1 - t) + m_end * t);
}

} // namespace engine
