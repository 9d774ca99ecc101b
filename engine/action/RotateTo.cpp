/*
 * Fixes the signed turn once at start, then each update adds a fraction of it.
 */
#include "engine/action/RotateTo.h"

#include "engine/scene/Node.h"

#include <cmath>

namespace engine {

RefPtr<RotateTo> RotateTo::create(float duration, float degrees) {
    return RefPtr<RotateTo>(new RotateTo(duration, degrees));
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    m_start = target->getRotation();
    // From 350 to 10, fmod gives -340 and the second correction makes it 20.
    float diff = std::fmod(m_end - m_start, 360.0f);
    if (diff > 180) diff -= 360;
    if (diff < -180) diff += 360;
    m_diff = diff;
}

void RotateTo::update(float t) {
    if (m_target) m_target->setRotation(m_start + m_diff * t);
}

} // namespace engine
