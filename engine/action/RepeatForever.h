#pragma once

#include "engine/action/ActionInterval.h"

namespace engine {

// Runs an action again and again until it is stopped; time left over at the end of one
// round goes to the next.
class RepeatForever : public Action {
public:
    static RefPtr<RepeatForever> create(RefPtr<ActionInterval> action);

    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    void stop() override;
    void detachTarget() override;
    RefPtr<Action> clone() const override;

protected:
    explicit RepeatForever(RefPtr<ActionInterval> action) : m_inner(std::move(action)) {}

private:
    RefPtr<ActionInterval> m_inner;
};

} // namespace engine
