#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace server {

class Service;

// Renders submitted photobooks into print pages on one background thread. Progress is
// published as files in the book's folder: "BookPageIndex.txt" holds the number of pages
// done, then "DONE" or "FAIL". Books still queued when the service stopped (or was
// killed) are rendered again from the start after the next start-up.
//
// The queue is fair between users: the thread renders one page of one user's book, then
// one page for the next user with a book waiting, so a long book does not hold up a
// short one. Each user may have a few books waiting, and the whole queue is bounded.
class BookRenderer {
public:
    explicit BookRenderer(Service& service);
    ~BookRenderer();

    void start();
    void stop();
    // Whether the user may queue another book now.
    bool hasRoomFor(std::int64_t userID);
    void enqueue(std::int64_t bookID, std::int64_t userID);

    static bool isToken(const std::string& token);
    std::string folderOf(const std::string& token) const;
    static constexpr int maxPages = 100;
    static constexpr std::size_t maxBooksPerUser = 3;
    static constexpr std::size_t maxBooks = 200;

private:
    struct Book {
        std::int64_t id = 0;
        int nextPage = 0; // pages done so far
    };
    void run();
    // Renders the book's next page; false when the book is finished (or gone).
    bool renderPage(Book& book);
    void finish(std::int64_t bookID, const std::string& folder, bool ok, int done);

    Service& m_service;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::int64_t, std::deque<Book>> m_queues; // by user
    std::deque<std::int64_t> m_turns;                   // users with books, in turn
    std::size_t m_count = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace server
