#pragma once

#include "engine/action/FadeTo.h"

namespace engine {

// Fades the target to full transparency.
class FadeOut : public FadeTo {
public:
    static RefPtr<FadeOut> create(float duration) { return RefPtr<FadeOut>(new FadeOut(duration)); }
    RefPtr<Action> clone() const override { return create(m_duration); }

protected:
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
};

} // namespace engine
