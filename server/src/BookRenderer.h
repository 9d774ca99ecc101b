#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace server {

class Service;

// Renders submitted photobooks into print pages on one background thread. Progress is
// published as files in the book's folder: "BookPageIndex.txt" holds the number of pages
// done, then "DONE" or "FAIL". Books still queued when the service stopped (or was
// killed) are rendered again from the start after the next start-up.
class BookRenderer {
public:
    explicit BookRenderer(Service& service);
    ~BookRenderer();

    void start();
    void stop();
    void enqueue(std::int64_t bookID);

    static bool isToken(const std::string& token);
    std::string folderOf(const std::string& token) const;
    static constexpr int maxPages = 100;

private:
    void run();
    void render(std::int64_t bookID);

    Service& m_service;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::int64_t> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace server
