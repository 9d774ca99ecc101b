#pragma once

#include <functional>
#include <string>
#include <utility>

namespace engine {

// Test hook for the fallible steps of file access and of big allocations: a test sets a
// function that decides, step by step, whether that step fails as a real fault would
// (a read error, a full disk, a refused rename, memory exhausted). Without a hook nothing
// changes. Set and cleared from the test's own thread; the hook itself may be called from
// worker threads, so it must be thread-safe.
enum class FaultStep { Read, Write, Remove, Rename, Allocate };

using FaultHook = bool (*)(FaultStep step, const std::string& subject); // true: this step fails

void setFaultHook(FaultHook hook);
// False when no hook is set.
bool injectedFault(FaultStep step, const std::string& subject);
const char* faultStepName(FaultStep step);

// A fault scope marks the work done on behalf of one operation under test (one queue tick,
// one card composition), so that a test can fail, say, its Nth allocation and nothing else.
// The scope follows the work: tasks posted to the main thread or to a worker queue and HTTP
// completions run in the scope that was current when they were posted or sent. Outside a
// test no scope is ever entered and nothing is wrapped.
int currentFaultScope(); // 0: none
class FaultScope {
public:
    explicit FaultScope(int scope);
    ~FaultScope();
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;

private:
    int m_previous;
};

// `task`, run later in the scope current now (unchanged when there is none).
template <typename... Args>
std::function<void(Args...)> carryFaultScope(std::function<void(Args...)> task) {
    const int scope = currentFaultScope();
    if (scope == 0 || !task) return task;
    return [scope, task = std::move(task)](Args... args) {
        FaultScope in(scope);
        task(std::forward<Args>(args)...);
    };
}

} // namespace engine
