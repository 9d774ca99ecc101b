#include "engine/action/RepeatForever.h"

#include "engine/action/DelayTime.h"
#include "engine/base/Log.h"

namespace engine {

namespace {
// Bound on rounds per frame, so a very short action under a huge fast-forward cannot hang.
constexpr unsigned kMaxRoundsPerStep = 10000;
} // namespace

RefPtr<RepeatForever> RepeatForever::create(RefPtr<ActionInterval> action) {
    if (!action) {
        Log::printf(LogLevel::Error, "Error: @RepeatForever::create() - null action");
        action = DelayTime::create(1);
    }
    return RefPtr<RepeatForever>(new RepeatForever(std::move(action)));
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    if (!m_target) return;
    m_inner->step(dt);
    for (unsigned rounds = 0; m_target && m_inner->isDone(); ++rounds) {
        double leftover = m_inner->getElapsed() - m_inner->getDuration();
        m_inner->stop();
        m_inner->startWithTarget(m_target);
        // A round of no length runs once per frame: its next first step applies it.
        if (m_inner->getDuration() <= FiniteTimeAction::kTimeTolerance || rounds >= kMaxRoundsPerStep) return;
        m_inner->step(0); // the new round starts at t = 0
        if (leftover <= 0 || !m_target) return;
        m_inner->step(static_cast<float>(leftover));
    }
}

void RepeatForever::stop() {
    m_inner->stop();
    Action::stop();
}

void RepeatForever::detachTarget() {
    m_inner->detachTarget();
    Action::detachTarget();
}

RefPtr<Action> RepeatForever::clone() const {
    RefPtr<Action> copy = m_inner->clone();
    return create(RefPtr<ActionInterval>(static_cast<ActionInterval*>(copy.get())));
}

} // namespace engine
