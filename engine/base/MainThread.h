#pragma once

#include <functional>

namespace engine {

// Work handed to the main thread from any thread. The director drains the queue
// once per frame; tests and the headless driver may drain it themselves.
class MainThread {
public:
    static void post(std::function<void()> task);
    // Runs the tasks queued so far (not those they queue in turn). Returns how many ran.
    static int drain();
    static bool isMainThread();
    // Marks the calling thread as the main thread (the host does this at start-up).
    static void setMainThreadToCurrent();
    static int pendingCount();
};

inline void runOnMainThread(std::function<void()> task) { MainThread::post(std::move(task)); }

} // namespace engine
