/*
 * Plays the inner action several times in a row, driven by progress alone. The round number and
 * the started flag carry over between updates. One update can finish several rounds, so a long
 * frame skips none.
 */
#include "engine/action/Repeat.h"

#include "engine/action/DelayTime.h"
#include "engine/base/Log.h"

#include <algorithm>

namespace engine {

RefPtr<Repeat> Repeat::create(RefPtr<FiniteTimeAction> action, unsigned times) {
    if (!action) {
        Log::printf(LogLevel::Error, "Error: @Repeat::create() - null action");
        action = DelayTime::create(0);
        times = 0;
    }
    return RefPtr<Repeat>(new Repeat(std::move(action), times));
}

Repeat::Repeat(RefPtr<FiniteTimeAction> action, unsigned times)
    : ActionInterval(action->getDuration() * static_cast<float>(times)), m_inner(std::move(action)), m_times(times) {}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_round = 0;
    m_innerStarted = false;
}

void Repeat::update(float t) {
    double time = t >= 1 ? m_duration : static_cast<double>(t) * m_duration;
    double roundLength = m_inner->getDuration();
    // With 3 rounds of 1 s, a jump from t = 0 to 0.5 gives time 1.5: round 0 is finished, then
    // round 1 starts and gets 0.5.
    while (m_target && m_round < m_times) {
        if (!m_innerStarted) {
            m_inner->startWithTarget(m_target);
            m_innerStarted = true;
        }
        double roundStart = m_round * roundLength;
        // A zero-length round fails this test, so the division below never sees 0.
        if (t < 1 && time + kTimeTolerance < roundStart + roundLength) {
            m_inner->update(static_cast<float>(std::clamp((time - roundStart) / roundLength, 0.0, 1.0)));
            return;
        }
        m_inner->update(1.0f);
        // The update may have removed this action, which clears m_target through detachTarget().
        if (!m_target) return;
        m_inner->stop();
        ++m_round;
        m_innerStarted = false;
    }
}

void Repeat::stop() {
    if (m_innerStarted) m_inner->stop();
    m_innerStarted = false;
    ActionInterval::stop();
}

void Repeat::detachTarget() {
    m_inner->detachTarget();
    ActionInterval::detachTarget();
}

} // namespace engine
