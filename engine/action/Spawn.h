#pragma once

#include "engine/action/ActionInterval.h"

#include <initializer_list>
#include <vector>

namespace engine {

// Runs actions at the same time; it lasts as long as the longest. Each action gets its
// final state once, when its own duration is over.
class Spawn : public ActionInterval {
public:
    static RefPtr<Spawn> create(std::initializer_list<RefPtr<FiniteTimeAction>> actions);
    static RefPtr<Spawn> create(const std::vector<RefPtr<FiniteTimeAction>>& actions);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    void detachTarget() override;
    RefPtr<Action> clone() const override;

protected:
    explicit Spawn(std::vector<RefPtr<FiniteTimeAction>> actions);

private:
    static float longestDuration(const std::vector<RefPtr<FiniteTimeAction>>& actions);

    std::vector<RefPtr<FiniteTimeAction>> m_actions;
    std::vector<bool> m_started;
    std::vector<bool> m_finished;
};

} // namespace engine
