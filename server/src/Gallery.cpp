/*
 * Answers what an event's web gallery holds by querying gallery_shares and event_images through
 * the database the caller passes in. A token leads to its event through eventForToken, and that
 * event's id then selects the pictures for paging, polling, counting, single lookup and the
 * archive. Cards come before photos in display order, and page hands back a cursor text that parse
 * turns into the starting point of the next call. The only state kept between calls is the table
 * of counts, guarded by a mutex and tied to the database's write generation.
 */
#include "Gallery.h"

#include "Crypto.h"
#include "Service.h"
#include "Validate.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <unordered_map>

namespace server {

namespace {

// The row comparison continues strictly after the (order, index) pair, so pictures sharing a
// display order are neither repeated nor skipped: after (5, 12) comes (5, 13), then (6, 1). The
// LEFT JOIN keeps pictures whose sender has no user row, with an empty name.
const char* const kShown =
    "SELECT ei.idx, ei.disp_order, ei.created, COALESCE(u.uname, '') FROM event_images ei"
    " LEFT JOIN users u ON u.id = ei.sender_id"
    " WHERE ei.event_id = ? AND ei.kind = ? AND ei.deleted = 0 AND (ei.disp_order, ei.idx) > (?, ?)"
    " ORDER BY ei.disp_order, ei.idx LIMIT ?";

// Relies on the first four columns being index, display order, creation time and sender name;
// wider queries append theirs behind them.
GalleryItem readItem(Statement& st, char kind) {
    return GalleryItem{kind, st.integer(0), st.integer(1), st.integer(2), st.text(3)};
}

// Twelve characters fit 64 bits with room to spare. Leading zeros and trailing characters are
// refused: 0 and 7 pass, 07 and 7x do not.
bool parseNumber(std::string_view text, std::int64_t& out) {
    if (text.empty() || text.size() > 12 || (text.size() > 1 && text[0] == '0')) return false;
    auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

} // namespace

std::optional<GalleryCursor> GalleryCursor::parse(std::string_view text) {
    if (text.empty()) return GalleryCursor{};
    if (text[0] != 'c' && text[0] != 'p') return std::nullopt;
    std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    GalleryCursor c;
    c.kind = text[0];
    // In c5.12 the dot is at 2, so the order is the one character from position 1 and the index is
    // the rest, giving (5, 12).
    if (!parseNumber(text.substr(1, dot - 1), c.order) || !parseNumber(text.substr(dot + 1), c.idx)) return std::nullopt;
    return c;
}

std::string GalleryCursor::text() const { return std::string(1, kind) + std::to_string(order) + "." + std::to_string(idx); }

bool Gallery::isToken(std::string_view text) {
    return text.size() == tokenBytes * 2 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<std::string> Gallery::tokenOf(Database& db, std::int64_t eventID) {
    Statement st = db.prepare("SELECT token FROM gallery_shares WHERE event_id = ?");
    st.bind(1, eventID);
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

std::string Gallery::share(Database& db, std::int64_t eventID, std::int64_t userID) {
    Transaction tx(db);
    // Sharing twice returns the same token, so links already handed out keep working. Nothing has
    // been written on this path, so it leaves without a commit.
    if (auto existing = tokenOf(db, eventID)) return *existing;
    std::string token = Crypto::randomHex(tokenBytes);
    db.prepare("INSERT INTO gallery_shares (event_id, token, created_by, created) VALUES (?, ?, ?, ?)")
        .bind(1, eventID)
        .bind(2, token)
        .bind(3, userID)
        .bind(4, Service::now())
        .run();
    tx.commit();
    return token;
}

bool Gallery::stopSharing(Database& db, std::int64_t eventID) {
    return db.prepare("DELETE FROM gallery_shares WHERE event_id = ?").bind(1, eventID).run() > 0;
}

std::optional<EventRow> Gallery::eventForToken(Database& db, std::string_view token) {
    if (!isToken(token)) return std::nullopt;
    Statement st = db.prepare(
        "SELECT e.id, e.evt_id, e.short_code, e.name, e.descr, e.loc, e.start_time, e.type, e.theme"
        " FROM gallery_shares g JOIN events e ON e.id = g.event_id WHERE g.token = ?");
    st.bind(1, token);
    if (!st.step()) return std::nullopt;
    // Positional, so the select list above and this list have to change together.
    return EventRow{st.integer(0), st.text(1), st.text(2), st.text(3), st.text(4),
                    st.text(5),    st.text(6), st.integer(7), st.text(8)};
}

Gallery::Page Gallery::page(Database& db, std::int64_t eventID, const GalleryCursor& after, int limit) {
    Page page;
    GalleryCursor from = after;
    for (char kind : {'c', 'p'}) {
        if (from.kind == 'p' && kind == 'c') continue;
        // Once the cards run out, the photos start from (-1, -1), not from the last card's place.
        if (from.kind != kind) from = GalleryCursor{kind, -1, -1};
        // With a limit of 60 and 45 cards left, the photos fill the remaining 15.
        int left = limit - static_cast<int>(page.items.size());
        Statement st = db.prepare(kShown);
        st.bind(1, eventID).bind(2, kindColumn(kind)).bind(3, from.order).bind(4, from.idx).bind(5, left);
        while (st.step()) page.items.push_back(readItem(st, kind));
        // A page that is exactly full gets a cursor even if nothing follows; the next call then
        // returns no items and no cursor. The limit must be at least 1, since back() needs an
        // item.
        if (static_cast<int>(page.items.size()) >= limit) {
            page.next = GalleryCursor::after(page.items.back()).text();
            return page;
        }
    }
    return page;
}

std::vector<GalleryItem> Gallery::newerThan(Database& db, std::int64_t eventID, std::int64_t card, std::int64_t photo,
                                            int limit) {
    std::vector<GalleryItem> items;
    for (char kind : {'c', 'p'}) {
        Statement st = db.prepare(
            "SELECT ei.idx, ei.disp_order, ei.created, COALESCE(u.uname, '') FROM event_images ei"
            " LEFT JOIN users u ON u.id = ei.sender_id"
            " WHERE ei.event_id = ? AND ei.kind = ? AND ei.idx > ? AND ei.deleted = 0 ORDER BY ei.idx LIMIT ?");
        // Either kind may supply all of the oldest pictures, so both are read up to the limit and
        // the cut comes after the merge.
        st.bind(1, eventID).bind(2, kindColumn(kind)).bind(3, kind == 'c' ? card : photo).bind(4, limit);
        while (st.step()) items.push_back(readItem(st, kind));
    }
    // Oldest first, so the slideshow shows them in the order they came.
    std::stable_sort(items.begin(), items.end(), [](const GalleryItem& a, const GalleryItem& b) { return a.created < b.created; });
    if (items.size() > static_cast<std::size_t>(limit)) items.resize(static_cast<std::size_t>(limit));
    return items;
}

std::int64_t Gallery::newest(Database& db, std::int64_t eventID, char kind) {
    // The aggregate yields one row even without pictures, and COALESCE turns its NULL into 0.
    Statement st = db.prepare("SELECT COALESCE(MAX(idx), 0) FROM event_images WHERE event_id = ? AND kind = ?");
    st.bind(1, eventID).bind(2, kindColumn(kind));
    return st.step() ? st.integer(0) : 0;
}

// Counting reads every shown picture's index entry; the counts are kept until the next
// committed write of any kind, so a large gallery costs no more to open than a small one.
Gallery::Counts Gallery::counts(Database& db, std::int64_t eventID) {
    static std::mutex mutex;
    static std::unordered_map<std::int64_t, std::pair<std::uint64_t, Counts>> kept;
    // Read before counting: a write that lands during the count leaves the entry under the older
    // number, so the next call counts again.
    std::uint64_t generation = db.writeGeneration();
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = kept.find(eventID);
        if (it != kept.end() && it->second.first == generation) return it->second.second;
    }
    Counts c;
    for (char kind : {'c', 'p'}) {
        Statement st = db.prepare("SELECT COUNT(*) FROM event_images WHERE event_id = ? AND kind = ? AND deleted = 0");
        st.bind(1, eventID).bind(2, kindColumn(kind));
        (kind == 'c' ? c.cards : c.photos) = st.step() ? st.integer(0) : 0;
    }
    // The lock is not held during the queries, so two threads may count the same event at once;
    // the later one simply overwrites the entry.
    std::lock_guard<std::mutex> lock(mutex);
    if (kept.size() >= 4096) kept.clear();
    kept[eventID] = {generation, c};
    return c;
}

std::optional<Gallery::Stored> Gallery::picture(Database& db, std::int64_t eventID, char kind, std::int64_t idx) {
    Statement st = db.prepare(
        "SELECT ei.idx, ei.disp_order, ei.created, COALESCE(u.uname, ''), ei.file, ei.mime FROM event_images ei"
        " LEFT JOIN users u ON u.id = ei.sender_id"
        " WHERE ei.event_id = ? AND ei.kind = ? AND ei.idx = ? AND ei.deleted = 0");
    st.bind(1, eventID).bind(2, kindColumn(kind)).bind(3, idx);
    if (!st.step()) return std::nullopt;
    return Stored{st.text(4), st.text(5), readItem(st, kind)};
}

std::vector<Gallery::Stored> Gallery::everything(Database& db, std::int64_t eventID) {
    std::vector<Stored> all;
    for (char kind : {'c', 'p'}) {
        Statement st = db.prepare(
            "SELECT ei.idx, ei.disp_order, ei.created, COALESCE(u.uname, ''), ei.file, ei.mime FROM event_images ei"
            " LEFT JOIN users u ON u.id = ei.sender_id"
            " WHERE ei.event_id = ? AND ei.kind = ? AND ei.deleted = 0 ORDER BY ei.disp_order, ei.idx");
        st.bind(1, eventID).bind(2, kindColumn(kind));
        while (st.step()) all.push_back(Stored{st.text(4), st.text(5), readItem(st, kind)});
    }
    return all;
}

} // namespace server
