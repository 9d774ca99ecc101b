/*
 * Manages the weak block's lifetime: whichever goes last, the object or its final weak handle,
 * frees it.
 */
#include "engine/base/Ref.h"

namespace engine {

std::atomic<std::int64_t> Ref::s_liveObjects{0};

Ref::~Ref() {
    --s_liveObjects;
    if (m_weak) {
        m_weak->object = nullptr;
        if (m_weak->weakCount == 0) delete m_weak;
    }
}

void WeakControl::releaseWeak(WeakControl* control) {
    // While the object lives, the block stays for later handles.
    if (--control->weakCount == 0 && !control->object) delete control;
}

WeakControl* Ref::weakControl() {
    if (!m_weak) m_weak = new WeakControl{this, 0};
    return m_weak;
}

} // namespace engine
