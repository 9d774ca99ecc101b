/*
 * Collects closures from any thread in one mutex-guarded list and runs them, in posting order, on
 * whichever thread calls drain.
 */
#include "engine/base/MainThread.h"

#include "engine/base/FaultHook.h"
#include "engine/base/Log.h"

#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_tasks;
// Starts as the thread that runs static initialisation, until setMainThreadToCurrent names
// another.
std::thread::id g_mainThread = std::this_thread::get_id();
} // namespace

void MainThread::post(std::function<void()> task) {
    if (!task) return;
    task = carryFaultScope(std::move(task));
    std::lock_guard lock(g_mutex);
    g_tasks.push_back(std::move(task));
}

int MainThread::drain() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(g_mutex);
        // Swapping the list out lets the tasks run without the lock, so a task can call post
        // without deadlock; what it posts waits for the next drain.
        tasks.swap(g_tasks);
    }
    for (auto& task : tasks) {
        try {
            task();
        } catch (const std::exception& e) {
            Log::printf(LogLevel::Error, "Error: @MainThread::drain() - task threw: %s", e.what());
        }
    }
    return static_cast<int>(tasks.size());
}

bool MainThread::isMainThread() { return std::this_thread::get_id() == g_mainThread; }

void MainThread::setMainThreadToCurrent() { g_mainThread = std::this_thread::get_id(); }

int MainThread::pendingCount() {
    std::lock_guard lock(g_mutex);
    return static_cast<int>(g_tasks.size());
}

} // namespace engine
