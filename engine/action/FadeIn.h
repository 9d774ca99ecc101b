#pragma once

#include "engine/action/FadeTo.h"

namespace engine {

// Fades the target to full opacity.
class FadeIn : public FadeTo {
public:
    static RefPtr<FadeIn> create(float duration) { return RefPtr<FadeIn>(new FadeIn(duration)); }
    RefPtr<Action> clone() const override { return create(m_duration); }

protected:
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
};

} // namespace engine
