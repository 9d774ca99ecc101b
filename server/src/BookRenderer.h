#pragma once

#include <condition_variable>
#include <cstdint>

#include "Database.h"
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
//
// On SQLite the queue is kept in this process (the only one on its database). On
// PostgreSQL it is the books table itself, shared by every process: each page is one job,
// taken with FOR UPDATE SKIP LOCKED in a transaction that stays open while the page
// renders, the user served longest ago first (render_turns). A process that dies drops
// its connection, which releases the book to the next process at its last finished page.
class BookRenderer {
public:
    // shared: the queue lives in the database (PostgreSQL).
    BookRenderer(Service& service, bool shared);
    ~BookRenderer();

    void start();
    void stop();
    // Whether the user may queue another book now; call inside the write transaction that
    // inserts it.
    bool hasRoomFor(Database& db, std::int64_t userID);
    void enqueue(std::int64_t bookID, std::int64_t userID);

    static bool isToken(const std::string& token);
    // The book's folder among the service's files: "books/<token>".
    std::string folderOf(const std::string& token) const;
    static constexpr int maxPages = 100;
    static constexpr std::size_t maxBooksPerUser = 3;
    static constexpr std::size_t maxBooks = 200;

private:
    struct Book {
        std::int64_t id = 0;
        int nextPage = 0; // pages done so far
    };
    enum class Outcome { More, Done, Failed, Gone };
    void run();
    void runShared();
    // Takes one page of the user served longest ago from the shared queue and renders it;
    // false when there was none to take.
    bool renderSharedPage();
    // Renders the book's next page (book.nextPage counts the pages done).
    Outcome renderPage(Database& db, Book& book, std::string& folder);
    void finish(std::int64_t bookID, const std::string& folder, bool ok, int done);

    Service& m_service;
    bool m_shared;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::int64_t, std::deque<Book>> m_queues; // by user
    std::deque<std::int64_t> m_turns;                   // users with books, in turn
    std::size_t m_count = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace server
