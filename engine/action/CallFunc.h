#pragma once

#include "engine/action/ActionInstant.h"

#include <functional>

namespace engine {

// Calls a function once (typically the last step of a sequence).
class CallFunc : public ActionInstant {
public:
    static RefPtr<CallFunc> create(std::function<void()> function);

    void update(float t) override;
    RefPtr<Action> clone() const override { return create(m_function); }

protected:
    explicit CallFunc(std::function<void()> function) : m_function(std::move(function)) {}

private:
    std::function<void()> m_function;
};

} // namespace engine
