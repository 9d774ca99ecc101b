#pragma once

#include "engine/action/ActionInterval.h"

#include <cstdint>

namespace engine {

// Changes the target's opacity from its value when the action starts to the given one.
class FadeTo : public ActionInterval {
public:
    static RefPtr<FadeTo> create(float duration, std::uint8_t opacity);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    RefPtr<Action> clone() const override { return create(m_duration, m_end); }

protected:
    FadeTo(float duration, std::uint8_t opacity) : ActionInterval(duration), m_end(opacity) {}

private:
    std::uint8_t m_start = 255;
    std::uint8_t m_end;
};

} // namespace engine
