#pragma once

#include "engine/action/ActionInterval.h"

namespace engine {

// Runs an action a number of times in a row; time left over at the end of one round goes
// to the next.
class Repeat : public ActionInterval {
public:
    static RefPtr<Repeat> create(RefPtr<FiniteTimeAction> action, unsigned times);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    void detachTarget() override;
    RefPtr<Action> clone() const override { return create(m_inner->cloneFinite(), m_times); }

protected:
    Repeat(RefPtr<FiniteTimeAction> action, unsigned times);

private:
    RefPtr<FiniteTimeAction> m_inner;
    unsigned m_times;
    unsigned m_round = 0;
    bool m_innerStarted = false;
};

} // namespace engine
