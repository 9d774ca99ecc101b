/*
 * Reshapes the progress of one inner action: the outer action keeps the clock, while the inner one
 * is started, updated, stopped and detached along with it but not stepped.
 */
#include "engine/action/ActionEase.h"

#include "engine/action/DelayTime.h"
#include "engine/base/Log.h"

namespace engine {

namespace {
RefPtr<ActionInterval> orDelay(RefPtr<ActionInterval> action) {
    if (action) return action;
    Log::printf(LogLevel::Error, "Error: @ActionEase::create() - null action");
    return DelayTime::create(0);
}
} // namespace

// The base is initialised before m_inner, so the duration is read before action is moved from.
ActionEase::ActionEase(RefPtr<ActionInterval> action, float rate)
    : ActionInterval(action ? action->getDuration() : 0), m_inner(orDelay(std::move(action))), m_rate(rate) {}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void ActionEase::update(float t) {
    if (m_target) m_inner->update(t >= 1 ? 1.0f : ease(t));
}

void ActionEase::stop() {
    m_inner->stop();
    ActionInterval::stop();
}

void ActionEase::detachTarget() {
    m_inner->detachTarget();
    ActionInterval::detachTarget();
}

} // namespace engine
