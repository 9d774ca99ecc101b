/*
 * Interpolates opacity from the value read at start, so each run fades from whatever the target
 * then has.
 */
#include "engine/action/FadeTo.h"

#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

namespace engine {

RefPtr<FadeTo> FadeTo::create(float duration, std::uint8_t opacity) {
    return RefPtr<FadeTo>(new FadeTo(duration, opacity));
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) m_start = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!m_target) return;
    // From 255 to 0 at t = 0.5 the value is 127.5, which lround makes 128.
    float value = m_start + (static_cast<float>(m_end) - m_start) * std::clamp(t, 0.0f, 1.0f);
    m_target->setOpacity(static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)));
}

} // namespace engine
