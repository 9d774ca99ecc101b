#pragma once

#include "engine/action/ActionInterval.h"

namespace engine {

// Does nothing for its duration (a pause inside a sequence).
class DelayTime : public ActionInterval {
public:
    static RefPtr<DelayTime> create(float duration) { return RefPtr<DelayTime>(new DelayTime(duration)); }
    void update(float t) override { (void)t; }
    RefPtr<Action> clone() const override { return create(m_duration); }

protected:
    explicit DelayTime(float duration) : ActionInterval(duration) {}
};

} // namespace engine
