/*
 * Plays child actions side by side on one clock, with two flags per child that record whether it
 * has started and finished. Starting clears the flags; update() starts children on the first pass,
 * gives each its own progress, and stops each as its duration ends. The longest child sets the
 * total length.
 */
#include "engine/action/Spawn.h"

#include "engine/base/Log.h"

#include <algorithm>

namespace engine {

RefPtr<Spawn> Spawn::create(std::initializer_list<RefPtr<FiniteTimeAction>> actions) {
    return create(std::vector<RefPtr<FiniteTimeAction>>(actions));
}

RefPtr<Spawn> Spawn::create(const std::vector<RefPtr<FiniteTimeAction>>& actions) {
    std::vector<RefPtr<FiniteTimeAction>> present;
    for (const auto& action : actions) {
        if (action)
            present.push_back(action);
        else
            Log::printf(LogLevel::Error, "Error: @Spawn::create() - null action skipped");
    }
    return RefPtr<Spawn>(new Spawn(std::move(present)));
}

float Spawn::longestDuration(const std::vector<RefPtr<FiniteTimeAction>>& actions) {
    float longest = 0;
    for (const auto& action : actions) longest = std::max(longest, action->getDuration());
    return longest;
}

// The flag vectors take their size from the member, which is declared before them and so already
// holds the moved actions.
Spawn::Spawn(std::vector<RefPtr<FiniteTimeAction>> actions)
    : ActionInterval(longestDuration(actions)), m_actions(std::move(actions)), m_started(m_actions.size()),
      m_finished(m_actions.size()) {}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    std::fill(m_started.begin(), m_started.end(), false);
    std::fill(m_finished.begin(), m_finished.end(), false);
}

void Spawn::update(float t) {
    double time = t >= 1 ? m_duration : static_cast<double>(t) * m_duration;
    for (std::size_t i = 0; i < m_actions.size() && m_target; ++i) {
        // Without this skip, a short child would have its final state applied again on every frame
        // until the longest ends.
        if (m_finished[i]) continue;
        FiniteTimeAction* action = m_actions[i].get();
        if (!m_started[i]) {
            action->startWithTarget(m_target);
            m_started[i] = true;
        }
        double duration = action->getDuration();
        if (t < 1 && time + kTimeTolerance < duration) {
            // With durations 1 and 4, time 2 has finished the first child and puts the second at
            // 0.5.
            action->update(static_cast<float>(std::clamp(time / duration, 0.0, 1.0)));
            continue;
        }
        action->update(1.0f);
        // The update may have cleared the target, in which case the child is not stopped here and
        // the remaining ones are left alone.
        if (!m_target) return;
        action->stop();
        m_finished[i] = true;
    }
}

void Spawn::stop() {
    for (std::size_t i = 0; i < m_actions.size(); ++i)
        if (m_started[i] && !m_finished[i]) m_actions[i]->stop();
    ActionInterval::stop();
}

void Spawn::detachTarget() {
    for (auto& action : m_actions) action->detachTarget();
    ActionInterval::detachTarget();
}

RefPtr<Action> Spawn::clone() const {
    std::vector<RefPtr<FiniteTimeAction>> copies;
    for (const auto& action : m_actions) copies.push_back(action->cloneFinite());
    return RefPtr<Spawn>(new Spawn(std::move(copies)));
}

} // namespace engine
