/*
 * Runs posted tasks on several threads that share one queue; tasks start in posting order but may
 * finish in any order.
 */
#include "engine/base/WorkerPool.h"

namespace engine {

WorkerPool::WorkerPool(unsigned threads) {
    // Asking for 0 threads still starts one, otherwise posted tasks would never run.
    for (unsigned i = 0; i < std::max(1u, threads); ++i) m_threads.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (auto& thread : m_threads) thread.join();
}

void WorkerPool::post(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void WorkerPool::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_tasks.empty(); });
            // The stop flag alone does not end a thread: tasks already queued are run first, so
            // the destructor waits for them.
            if (m_tasks.empty()) return; // stopping with nothing left
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

} // namespace engine
