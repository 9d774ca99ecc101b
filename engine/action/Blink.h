#pragma once

#include "engine/action/ActionInterval.h"

namespace engine {

// Hides and shows the target `times` times over the duration: each blink is hidden for its
// first half and shown for its second. When the action stops the target gets back the
// visibility it had when the action started.
class Blink : public ActionInterval {
public:
    static RefPtr<Blink> create(float duration, int times);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    RefPtr<Action> clone() const override { return create(m_duration, m_times); }

protected:
    Blink(float duration, int times) : ActionInterval(duration), m_times(times > 0 ? times : 1) {}

private:
    int m_times;
    bool m_originalVisible = true;
};

} // namespace engine
