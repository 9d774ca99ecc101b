/*
 * Plays child actions in order on one shared clock. Starting only rewinds the position; update()
 * then starts each child when its turn comes, drives it with its own 0 to 1 progress, and stops it
 * after its final state. Children must not be null, which create() ensures by dropping such
 * entries.
 */
#include "engine/action/Sequence.h"

#include "engine/base/Log.h"

#include <algorithm>

namespace engine {

RefPtr<Sequence> Sequence::create(std::initializer_list<RefPtr<FiniteTimeAction>> actions) {
    return create(std::vector<RefPtr<FiniteTimeAction>>(actions));
}

RefPtr<Sequence> Sequence::create(const std::vector<RefPtr<FiniteTimeAction>>& actions) {
    std::vector<RefPtr<FiniteTimeAction>> present;
    for (const auto& action : actions) {
        if (action)
            present.push_back(action);
        else
            Log::printf(LogLevel::Error, "Error: @Sequence::create() - null action skipped");
    }
    return RefPtr<Sequence>(new Sequence(std::move(present)));
}

float Sequence::totalDuration(const std::vector<RefPtr<FiniteTimeAction>>& actions) {
    float total = 0;
    for (const auto& action : actions) total += action->getDuration();
    return total;
}

// The base is initialised first, so the durations are summed before the vector is moved into the
// member.
Sequence::Sequence(std::vector<RefPtr<FiniteTimeAction>> actions)
    : ActionInterval(totalDuration(actions)), m_actions(std::move(actions)) {
    // Durations 1, 2 and 3 give starts 0, 1 and 3.
    double start = 0;
    for (const auto& action : m_actions) {
        m_starts.push_back(start);
        start += action->getDuration();
    }
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_current = 0;
    m_currentStarted = false;
}

void Sequence::update(float t) {
    double time = t >= 1 ? m_duration : static_cast<double>(t) * m_duration;
    while (m_target && m_current < m_actions.size()) {
        FiniteTimeAction* action = m_actions[m_current].get();
        if (!m_currentStarted) {
            action->startWithTarget(m_target);
            m_currentStarted = true;
        }
        double start = m_starts[m_current];
        double duration = action->getDuration();
        // With durations 1 and 2, time 1.5 finishes the first child and updates the second at
        // 0.25. At t = 1 this branch is skipped, so rounding in the starts cannot leave a child
        // unfinished.
        if (t < 1 && time + kTimeTolerance < start + duration) {
            action->update(static_cast<float>(std::clamp((time - start) / duration, 0.0, 1.0)));
            return;
        }
        action->update(1.0f);
        // The action may have removed this sequence (and its target) from the stage.
        if (!m_target) return;
        action->stop();
        ++m_current;
        m_currentStarted = false;
    }
}

void Sequence::stop() {
    // Earlier children were stopped by update() and later ones have not started, so only the
    // current one can need stopping.
    if (m_currentStarted && m_current < m_actions.size()) m_actions[m_current]->stop();
    m_currentStarted = false;
    ActionInterval::stop();
}

void Sequence::detachTarget() {
    for (auto& action : m_actions) action->detachTarget();
    ActionInterval::detachTarget();
}

RefPtr<Action> Sequence::clone() const {
    std::vector<RefPtr<FiniteTimeAction>> copies;
    for (const auto& action : m_actions) copies.push_back(action->cloneFinite());
    return RefPtr<Sequence>(new Sequence(std::move(copies)));
}

} // namespace engine
