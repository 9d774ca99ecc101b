#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

// One background thread running posted tasks in order. Tasks handle plain data only
// and post results back with MainThread::post.
class WorkerQueue {
public:
    explicit WorkerQueue(std::string name);
    ~WorkerQueue();
    WorkerQueue(const WorkerQueue&) = delete;
    WorkerQueue& operator=(const WorkerQueue&) = delete;

    void post(std::function<void()> task);
    // Blocks until every task posted so far has run.
    void waitIdle();

private:
    void run();
    std::string m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<std::function<void()>> m_tasks;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace engine
