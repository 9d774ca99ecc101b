#include "engine/action/CallFunc.h"

namespace engine {

RefPtr<CallFunc> CallFunc::create(std::function<void()> function) {
    return RefPtr<CallFunc>(new CallFunc(std::move(function)));
}

void CallFunc::update(float t) {
    (void)t;
    // The function may stop this action or destroy its target; the caller holds a
    // reference to this action while it steps, and nothing here touches the target.
    if (m_function) m_function();
}

} // namespace engine
