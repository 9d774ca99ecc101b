#pragma once

#include <string>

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

} // namespace engine
