/*
 * Renders queued photobooks one page at a time on a background thread, alternating between users
 * so that a long book does not hold up the others. Without sharing, the queues live in memory
 * under m_mutex and are refilled from the books table on start. With sharing, the table itself is
 * the queue, and row locks divide the books between processes. Both loops call renderPage for the
 * drawing and then record its outcome. A submitter asks hasRoomFor first, inserts and commits the
 * row, and calls enqueue last.
 */
#include "BookRenderer.h"

#include "BookPage.h"
#include "DatabaseError.h"
#include "Events.h"
#include "FileStore.h"
#include "ImageCodec.h"
#include "Pictures.h"
#include "ServerLog.h"
#include "Service.h"
#include "TextPainter.h"
#include "Validate.h"

#include <json/json.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>

namespace server {

BookRenderer::BookRenderer(Service& service, bool shared) : m_service(service), m_shared(shared) {}

// The thread works on this object's members, so it has to be joined before they are destroyed.
BookRenderer::~BookRenderer() { stop(); }

// The token becomes a folder name and part of a URL; 32 lower-case hex digits, as 16 random bytes
// give, leave no room for slashes or dots.
bool BookRenderer::isToken(const std::string& token) {
    return token.size() == 32 && token.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string BookRenderer::folderOf(const std::string& token) const {
    return "books/" + token;
}

void BookRenderer::start() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second call while the thread exists does nothing; after stop() has joined it, the renderer
    // can be started again.
    if (m_thread.joinable()) return;
    m_stopping = false;
    if (m_shared) {
        m_thread = std::thread([this] { runShared(); });
        return;
    }
    {
        // Books left queued by an earlier run start over at page 0, because without sharing the
        // progress is kept only in memory. The thread is created after this, so it finds the
        // queues filled.
        auto db = m_service.pool().borrow();
        Statement st = db->prepare("SELECT id, user_id FROM books WHERE state = 'queued' ORDER BY id");
        while (st.step()) {
            std::int64_t user = st.integer(1);
            auto& queue = m_queues[user];
            if (queue.empty()) m_turns.push_back(user);
            queue.push_back(Book{st.integer(0), 0});
            ++m_count;
        }
    }
    m_thread = std::thread([this] { run(); });
}

// Empties only the memory queues; the rows stay queued for the next start. The lock is released
// before the join, since the thread needs it to see m_stopping. A page being drawn is finished
// first, so this can take as long as one page.
void BookRenderer::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_queues.clear();
        m_turns.clear();
        m_count = 0;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

bool BookRenderer::hasRoomFor(Database& db, std::int64_t userID) {
    // Counts through the caller's connection, so that the count and the caller's insert belong to
    // one transaction.
    if (m_shared) {
        Statement st = db.prepare("SELECT COUNT(*), COUNT(*) FILTER (WHERE user_id = ?) FROM books WHERE state = 'queued'");
        st.bind(1, userID);
        if (!st.step()) return false;
        return st.integer(0) < static_cast<std::int64_t>(maxBooks) &&
               st.integer(1) < static_cast<std::int64_t>(maxBooksPerUser);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // The book being rendered is still in its queue and takes up a place until its last page is
    // done.
    if (m_count >= maxBooks) return false;
    auto it = m_queues.find(userID);
    return it == m_queues.end() || it->second.size() < maxBooksPerUser;
}

// Call only after the row is committed: the thread reads it through another connection, would not
// find it earlier, and would drop the book as gone.
void BookRenderer::enqueue(std::int64_t bookID, std::int64_t userID) {
    if (m_shared) {
        // Committed already: this process's thread looks at once, the others at their next look.
        m_wake.notify_one();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto& queue = m_queues[userID];
        // A user has at most one turn. While run() renders for a user the turn is out of m_turns,
        // but the book is still at the front of the queue, so a new book adds no second turn here.
        if (queue.empty()) m_turns.push_back(userID);
        queue.push_back(Book{bookID, 0});
        ++m_count;
    }
    m_wake.notify_one();
}

// Each round draws one page for the user at the front of m_turns, who then goes to the back. With
// a three-page book of A and a one-page book of B, the order is A1, B1, A2, A3.
void BookRenderer::run() {
    while (true) {
        std::int64_t user = 0;
        Book book;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_turns.empty(); });
            if (m_stopping) return;
            user = m_turns.front();
            m_turns.pop_front();
            // Copied rather than popped, so that the page renders without the lock while the book
            // keeps its place and still counts towards the limits.
            book = m_queues[user].front();
        }
        // Stays false after an exception, so the book leaves the memory queue below while its row
        // is still queued.
        bool more = false;
        try {
            auto db = m_service.pool().borrow();
            std::string folder;
            Outcome outcome = renderPage(*db, book, folder);
            more = outcome == Outcome::More;
            if (outcome == Outcome::Done || outcome == Outcome::Failed)
                finish(book.id, folder, outcome == Outcome::Done, book.nextPage);
        } catch (const std::exception& e) {
            // The database is out of reach: the book stays queued for the next start.
            ServerLog::error("book " + std::to_string(book.id) + " not rendered: " + e.what());
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) return; // a book not finished stays queued in the database
        auto it = m_queues.find(user);
        if (it == m_queues.end() || it->second.empty()) continue;
        if (more) {
            // Stores the advanced nextPage. Books enqueued in the meantime went to the back, so
            // the front is still this one.
            it->second.front() = book;
        } else {
            it->second.pop_front();
            --m_count;
        }
        if (it->second.empty()) m_queues.erase(it);
        else m_turns.push_back(user); // the next user's turn first
    }
}

namespace {

// Quillets are numbered by their position among the event's remaining cards; gallery
// photos by their own number.
std::optional<std::string> assetFile(Database& db, std::int64_t eventID, const std::string& type, std::int64_t index) {
    // Card positions start at 1 and become an offset: with cards idx 1, 2, 5 and 7 left, position
    // 3 gives OFFSET 2 and so the card with idx 5. Any type other than kImageType_Photo is looked
    // up as a card.
    if (index < 1) return std::nullopt;
    Statement st = db.prepare(
        type == "kImageType_Photo"
            ? "SELECT file FROM event_images WHERE event_id = ? AND kind = 'photo' AND idx = ? AND deleted = 0"
            : "SELECT file FROM event_images WHERE event_id = ? AND kind = 'evt' AND deleted = 0 ORDER BY idx LIMIT 1 OFFSET ?");
    st.bind(1, eventID).bind(2, type == "kImageType_Photo" ? index : index - 1);
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

} // namespace

// Draws the page at the zero-based book.nextPage, stores it and moves nextPage on. The book's
// state is left to the caller. The folder is set only once the row and its token have been
// accepted, so it stays empty on Gone.
BookRenderer::Outcome BookRenderer::renderPage(Database& database, Book& book, std::string& folder) {
    Database* db = &database;
    std::string token, document;
    std::int64_t eventID = 0;
    {
        Statement st = db->prepare("SELECT token, document, event_id FROM books WHERE id = ? AND state = 'queued'");
        st.bind(1, book.id);
        if (!st.step()) return Outcome::Gone;
        token = st.text(0);
        document = st.text(1);
        eventID = st.integer(2);
    }
    if (!isToken(token)) return Outcome::Gone;
    folder = folderOf(token);
    try {
        // The document is read again for every page rather than kept, so that books
        // waiting their turn hold no memory.
        Json::Value root;
        Json::CharReaderBuilder builder;
        // The same nesting limit as at submission, so a document accepted there is not refused
        // here for its depth.
        builder["stackLimit"] = 64;
        std::string errors;
        std::istringstream in(document);
        if (!Json::parseFromStream(builder, in, &root, &errors)) throw std::runtime_error("unreadable document");
        const Json::Value& pages = root["Pages"];
        if (!pages.isArray() || pages.size() > static_cast<Json::ArrayIndex>(maxPages)) throw std::runtime_error("bad page list");
        // With pages already drawn there is nothing left to do and the book is done; at page 0
        // this means an empty list, which fails.
        if (static_cast<Json::ArrayIndex>(book.nextPage) >= pages.size())
            return book.nextPage > 0 ? Outcome::Done : Outcome::Failed;
        bool hard = root.get("BookType", "").asString() == "kBookType_HardCover";
        int side = hard ? 2550 : 1932; // print heights of a page in pixels
        std::string theme = root.get("Theme", "").asString();
        std::optional<EventRow> event;
        {
            Statement st = db->prepare("SELECT evt_id FROM events WHERE id = ?");
            st.bind(1, eventID);
            if (st.step()) event = Events::find(*db, st.text(0));
        }
        if (!event) throw std::runtime_error("event is gone");
        const std::string venueURL = m_service.urls().pictureHost + "venue_" + event->evtID + ".png";
        TextPainter text;
        // Turns an asset into a picture, or nothing if it cannot be found; BookPage decides
        // whether that fails the page. It captures locals by reference and must not outlive this
        // call.
        BookPage::Resolver resolve = [&](const Json::Value& asset, int maxSide) -> std::optional<Canvas> {
            std::string type = asset.get("ImageType", "").asString();
            if (type == "kImageType_Custom") {
                // Only pictures of this service are used; nothing is fetched from elsewhere.
                const std::string url = asset.get("ImageURL", "").asString();
                const std::string& host = m_service.urls().pictureHost;
                if (url == venueURL) return ImageCodec::decode(Pictures::venuePng(*event));
                if (url == host + Pictures::kProductVenuePath) return ImageCodec::decode(Pictures::productVenuePng());
                if (url == host + Pictures::kProductLogoPath) return ImageCodec::decode(Pictures::productLogoPng());
                return std::nullopt;
            }
            const Json::Value& index = asset["ServerIndex"];
            // A missing ServerIndex reads as null and ends here too.
            if (!index.isIntegral()) return std::nullopt;
            auto file = assetFile(*db, eventID, type, index.asInt64());
            if (!file) return std::nullopt;
            auto bytes = m_service.files().read(*file);
            if (!bytes) return std::nullopt;
            return ImageCodec::decode(*bytes, maxSide);
        };
        Json::ArrayIndex i = static_cast<Json::ArrayIndex>(book.nextPage);
        Canvas canvas = BookPage::render(pages[i], side, theme, text, resolve);
        std::string jpeg = ImageCodec::encodeJpeg(canvas, 88);
        if (jpeg.empty()) throw std::runtime_error("page encoding failed");
        char name[32];
        // File names count from 1 with three digits: nextPage 0 gives page_001.jpg, the form that
        // the book file handler accepts and lists.
        std::snprintf(name, sizeof name, "/page_%03d.jpg", static_cast<int>(i + 1));
        m_service.files().put(folder + name, jpeg);
        book.nextPage = static_cast<int>(i + 1);
        // Written after the page itself, so a client that reads 3 here can already fetch pages 1
        // to 3.
        m_service.files().put(folder + "/BookPageIndex.txt", std::to_string(book.nextPage));
        // The last page reports Done at once, so the book needs no further turn to be closed.
        if (static_cast<Json::ArrayIndex>(book.nextPage) < pages.size()) return Outcome::More;
        return Outcome::Done;
    } catch (const DatabaseError& e) {
        // On the shared queue this is no fault of the book: it stays queued for another try.
        if (m_shared) throw;
        ServerLog::error("book " + std::to_string(book.id) + " failed: " + e.what());
        return Outcome::Failed;
    } catch (const std::exception& e) {
        ServerLog::error("book " + std::to_string(book.id) + " failed: " + e.what());
        return Outcome::Failed;
    }
}

// Goes straight on after a page and waits only when no book was free or an error occurred, which
// also spaces out retries while the database is down.
void BookRenderer::runShared() {
    while (true) {
        bool rendered = false;
        try {
            rendered = renderSharedPage();
        } catch (const std::exception& e) {
            ServerLog::error("photobook queue: " + std::string(e.what()));
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        // Checked before the wait as well, because a notification sent by stop() during rendering
        // is not kept for later.
        if (m_stopping) return;
        // Books queued by other processes are seen within this wait.
        if (!rendered) m_wake.wait_for(lock, std::chrono::milliseconds(500));
        if (m_stopping) return;
    }
}

// Claims a book, draws one page and saves the progress in a single transaction; returns false if
// no book was free. If anything throws before the commit, the rollback leaves next_page and the
// turn as they were, and the same page is drawn again later, by this process or another.
bool BookRenderer::renderSharedPage() {
    auto db = m_service.pool().borrow();
    // Declared after db, so it rolls back before the connection returns to the pool. Errors are
    // swallowed because an exception leaving a destructor during unwinding would end the process.
    struct Rollback {
        Database& db;
        bool open = true;
        ~Rollback() {
            if (!open) return;
            try {
                db.rollback();
            } catch (...) {
            }
        }
    } guard{*db};
    // Not a write transaction of the handlers' kind: the row lock alone keeps the other
    // processes off this book while its page renders.
    db->exec("BEGIN");
    Book book;
    std::int64_t user = 0;
    {
        // The user with the lowest turn comes first, and one without a turn row counts as 0: with
        // A at 7, B at 5 and C without a row, the order is C, B, A. SKIP LOCKED passes over books
        // that other processes are drawing. The lock names b alone, as PostgreSQL refuses to lock
        // the optional side of an outer join.
        Statement st = db->prepare(
            "SELECT b.id, b.user_id, b.next_page FROM books b LEFT JOIN render_turns t ON t.user_id = b.user_id"
            " WHERE b.state = 'queued' ORDER BY COALESCE(t.turn, 0), b.id LIMIT 1 FOR UPDATE OF b SKIP LOCKED");
        if (!st.step()) {
            guard.open = false;
            db->rollback();
            return false;
        }
        book.id = st.integer(0);
        user = st.integer(1);
        book.nextPage = static_cast<int>(st.integer(2));
    }
    std::string folder;
    Outcome outcome = renderPage(*db, book, folder);
    // The row was selected as queued and is locked, so Gone here comes from a malformed token.
    // Marking it failed keeps it from being picked again and again.
    if (outcome == Outcome::Gone) {
        db->prepare("UPDATE books SET state = 'fail' WHERE id = ?").bind(1, book.id).run();
    } else if (outcome == Outcome::More) {
        // With the progress in the row, any process can draw the next page, and a restart does not
        // begin the book anew.
        db->prepare("UPDATE books SET next_page = ? WHERE id = ?").bind(1, book.nextPage).bind(2, book.id).run();
    } else {
        // nextPage equals the number of pages drawn, so for a failed book it counts those before
        // the failure.
        db->prepare("UPDATE books SET state = ?, pages = ?, next_page = ? WHERE id = ?")
            .bind(1, outcome == Outcome::Done ? "done" : "fail").bind(2, book.nextPage).bind(3, book.nextPage)
            .bind(4, book.id).run();
    }
    // The turn is used up whatever the outcome. The sequence gives a higher number each time,
    // which puts this user behind those served earlier.
    db->prepare("INSERT INTO render_turns (user_id, turn) VALUES (?, nextval('render_turn'))"
                " ON CONFLICT (user_id) DO UPDATE SET turn = excluded.turn")
        .bind(1, user).run();
    guard.open = false;
    db->commit();
    db->noteCommittedWrite();
    if (outcome == Outcome::Done || outcome == Outcome::Failed) {
        // Only after the commit, so that a client reading DONE finds the page list available.
        if (!folder.empty())
            m_service.files().put(folder + "/BookPageIndex.txt", outcome == Outcome::Done ? "DONE" : "FAIL");
        ServerLog::info("book " + std::to_string(book.id) + (outcome == Outcome::Done ? " rendered" : " failed"));
    }
    return true;
}

// Closes a book of the memory queue; done is the number of pages drawn. Errors are logged and not
// passed on, so run() still takes the book out of its queue. If the update itself failed, the row
// is still queued and the next start renders it from the first page.
void BookRenderer::finish(std::int64_t bookID, const std::string& folder, bool ok, int done) {
    try {
        // The state first: a client that reads "DONE" may ask for the page list at once.
        auto db = m_service.pool().borrow();
        db->prepare("UPDATE books SET state = ?, pages = ? WHERE id = ?")
            .bind(1, ok ? "done" : "fail").bind(2, done).bind(3, bookID).run();
        m_service.files().put(folder + "/BookPageIndex.txt", ok ? "DONE" : "FAIL");
        ServerLog::info("book " + std::to_string(bookID) + (ok ? " rendered" : " failed"));
    } catch (const std::exception& e) {
        ServerLog::error("book " + std::to_string(bookID) + " state not saved: " + e.what());
    }
}

} // namespace server
