/*
 * Holds one process-wide hook and a scope number for each thread. A scope object sets its thread's
 * number and puts the old one back when destroyed, so scopes nest and must end in reverse order.
 */
#include "engine/base/FaultHook.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<FaultHook> g_hook{nullptr};
thread_local int t_scope = 0;
} // namespace

int currentFaultScope() { return t_scope; }

FaultScope::FaultScope(int scope) : m_previous(t_scope) { t_scope = scope; }

FaultScope::~FaultScope() { t_scope = m_previous; }

void setFaultHook(FaultHook hook) { g_hook.store(hook); }

bool injectedFault(FaultStep step, const std::string& subject) {
    // The pointer is loaded once, so the null check and the call see the same hook.
    FaultHook hook = g_hook.load(std::memory_order_relaxed);
    return hook != nullptr && hook(step, subject);
}

const char* faultStepName(FaultStep step) {
    switch (step) {
    case FaultStep::Read:
        return "read";
    case FaultStep::Write:
        return "write";
    case FaultStep::Remove:
        return "remove";
    case FaultStep::Rename:
        return "rename";
    case FaultStep::Allocate:
        break;
    }
    return "allocate";
}

} // namespace engine
