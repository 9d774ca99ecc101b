/*
 * Runs posted tasks one at a time on a single thread, in posting order. The queue, m_running and
 * m_stop share one mutex; m_wake tells the thread about work or stopping, m_idle tells waitIdle
 * that a task is finished.
 */
#include "engine/base/WorkerQueue.h"

#include "engine/base/FaultHook.h"
#include "engine/base/Log.h"

#include <exception>

namespace engine {

// The thread is the last member declared, so the mutex, conditions and flags exist before run uses
// them.
WorkerQueue::WorkerQueue(std::string name) : m_name(std::move(name)), m_thread([this] { run(); }) {}

WorkerQueue::~WorkerQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void WorkerQueue::post(std::function<void()> task) {
    task = carryFaultScope(std::move(task));
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void WorkerQueue::waitIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_tasks.empty() && !m_running; });
}

void WorkerQueue::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
            // Reached only when stopping, after the remaining tasks have run.
            if (m_tasks.empty()) return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
            // Set under the same lock as the pop, so waitIdle cannot see an empty queue while the
            // task is still to run.
            m_running = true;
        }
        try {
            task();
        } catch (const std::exception& e) {
            Log::printf(LogLevel::Error, "Error: @WorkerQueue::run() - %s task threw: %s", m_name.c_str(), e.what());
        }
        // Its captures go before the queue reports idle: waitIdle means nothing of the task is left.
        task = nullptr;
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
        }
        m_idle.notify_all();
    }
}

} // namespace engine
