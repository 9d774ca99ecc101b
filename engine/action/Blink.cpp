/*
 * Toggles visibility from progress alone, putting back the value saved at start.
 */
#include "engine/action/Blink.h"

#include "engine/scene/Node.h"

#include <cmath>

namespace engine {

RefPtr<Blink> Blink::create(float duration, int times) { return RefPtr<Blink>(new Blink(duration, times)); }

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) m_originalVisible = target->isVisible();
}

void Blink::update(float t) {
    if (!m_target) return;
    if (t >= 1) {
        m_target->setVisible(m_originalVisible);
        return;
    }
    // With 2 blinks a slice is 0.5: t = 0.6 leaves 0.1, not above 0.25, so hidden; t = 0.8 leaves
    // 0.3, so shown.
    float slice = 1.0f / static_cast<float>(m_times);
    float within = std::fmod(t, slice);
    m_target->setVisible(within > slice / 2);
}

void Blink::stop() {
    // Restored before the base call, which clears m_target.
    if (m_target) m_target->setVisible(m_originalVisible);
    ActionInterval::stop();
}

} // namespace engine
