#pragma once

#include "engine/action/ActionInterval.h"

#include <initializer_list>
#include <vector>

namespace engine {

// Runs actions one after another. The sequence keeps one clock for all of them, so the
// time a frame carries past the end of one action goes to the next ones: a long frame can
// finish several actions, each of which gets its final state applied in order.
class Sequence : public ActionInterval {
public:
    static RefPtr<Sequence> create(std::initializer_list<RefPtr<FiniteTimeAction>> actions);
    static RefPtr<Sequence> create(const std::vector<RefPtr<FiniteTimeAction>>& actions);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    void detachTarget() override;
    RefPtr<Action> clone() const override;
    int getActionCount() const { return static_cast<int>(m_actions.size()); }

protected:
    explicit Sequence(std::vector<RefPtr<FiniteTimeAction>> actions);

private:
    static float totalDuration(const std::vector<RefPtr<FiniteTimeAction>>& actions);

    std::vector<RefPtr<FiniteTimeAction>> m_actions;
    std::vector<double> m_starts; // start of each action on the sequence's clock
    std::size_t m_current = 0;
    bool m_currentStarted = false;
};

} // namespace engine
