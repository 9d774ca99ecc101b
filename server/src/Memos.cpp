/*
 * Reads and writes the memos table, where a memo is named by sender, recipient and seq. Most calls
 * speak of me, peer and a received flag; senderOf, recipientOf and hiddenColumn turn these into
 * the stored direction and that side's own flag column. Hiding sets the flag and keeps the row, so
 * a hidden memo still holds its number when add picks the next one.
 */
#include "Memos.h"

namespace server {

namespace {
// Column names are fixed text chosen here, never taken from a request.
const char* hiddenColumn(bool received) { return received ? "recipient_deleted" : "sender_deleted"; }
// With me 5 and peer 9, the inbox reads the rows from 9 to 5 and the sent box those from 5 to 9.
std::int64_t senderOf(std::int64_t me, std::int64_t peer, bool received) { return received ? peer : me; }
std::int64_t recipientOf(std::int64_t me, std::int64_t peer, bool received) { return received ? me : peer; }
}

std::optional<User> Memos::userByName(Database& db, const std::string& uname) {
    Statement st = db.prepare("SELECT id, uname, email FROM users WHERE uname = ?");
    st.bind(1, uname);
    if (!st.step()) return std::nullopt;
    return User{st.integer(0), st.text(1), st.text(2)};
}

std::optional<User> Memos::userByEmail(Database& db, const std::string& email) {
    Statement st = db.prepare("SELECT id, uname, email FROM users WHERE email = ?");
    st.bind(1, email);
    if (!st.step()) return std::nullopt;
    return User{st.integer(0), st.text(1), st.text(2)};
}

// Character seq - 1 is '1' for a visible memo and '0' for a hidden one or a missing number. With 1
// and 3 visible and 4 hidden, the mask grows from "1" through "101" to "1010". A pair without
// memos gives an empty string.
std::string Memos::mask(Database& db, std::int64_t me, std::int64_t peer, bool received) {
    Statement st = db.prepare(std::string("SELECT seq, ") + hiddenColumn(received) +
                              " FROM memos WHERE sender_id = ? AND recipient_id = ? ORDER BY seq");
    st.bind(1, senderOf(me, peer, received)).bind(2, recipientOf(me, peer, received));
    std::string mask;
    while (st.step()) {
        auto seq = static_cast<std::size_t>(st.integer(0));
        if (mask.size() < seq) mask.resize(seq, '0');
        mask[seq - 1] = st.integer(1) ? '0' : '1';
    }
    return mask;
}

// A hidden memo is still returned, with hidden set, so testing that flag is up to the caller.
std::optional<Memos::Stored> Memos::find(Database& db, std::int64_t me, std::int64_t peer, bool received,
                                         std::int64_t seq) {
    Statement st = db.prepare(std::string("SELECT file, mime, ") + hiddenColumn(received) +
                              " FROM memos WHERE sender_id = ? AND recipient_id = ? AND seq = ?");
    st.bind(1, senderOf(me, peer, received)).bind(2, recipientOf(me, peer, received)).bind(3, seq);
    if (!st.step()) return std::nullopt;
    return Stored{st.text(0), st.text(1), st.integer(2) != 0};
}

// The WHERE clause does not test the flag, so hiding a memo a second time also returns true.
bool Memos::hide(Database& db, std::int64_t me, std::int64_t peer, bool received, std::int64_t seq) {
    Statement st = db.prepare(std::string("UPDATE memos SET ") + hiddenColumn(received) +
                              " = 1 WHERE sender_id = ? AND recipient_id = ? AND seq = ?");
    st.bind(1, senderOf(me, peer, received)).bind(2, recipientOf(me, peer, received)).bind(3, seq);
    return st.run() > 0;
}

std::int64_t Memos::visibleCount(Database& db, std::int64_t me, std::int64_t peer, bool received) {
    Statement st = db.prepare(std::string("SELECT COUNT(*) FROM memos WHERE sender_id = ? AND recipient_id = ? AND ") +
                              hiddenColumn(received) + " = 0");
    st.bind(1, senderOf(me, peer, received)).bind(2, recipientOf(me, peer, received));
    return st.step() ? st.integer(0) : 0;
}

std::int64_t Memos::findByDigest(Database& db, std::int64_t sender, std::int64_t recipient,
                                 const std::string& digest) {
    Statement st = db.prepare("SELECT seq FROM memos WHERE sender_id = ? AND recipient_id = ? AND img_hash = ?"
                              " AND sender_deleted = 0 AND recipient_deleted = 0");
    st.bind(1, sender).bind(2, recipient).bind(3, digest);
    return st.step() ? st.integer(0) : 0;
}

std::int64_t Memos::add(Database& db, std::int64_t sender, std::int64_t recipient, const std::string& file,
                        const std::string& mime, const std::string& digest) {
    // Gives 1 for a pair without memos and 4 after 1 to 3. This read and the insert need the
    // caller's transaction around them, or two uploads could pick the same number.
    Statement next = db.prepare("SELECT COALESCE(MAX(seq), 0) + 1 FROM memos WHERE sender_id = ? AND recipient_id = ?");
    next.bind(1, sender).bind(2, recipient);
    next.step();
    std::int64_t seq = next.integer(0);
    Statement insert = db.prepare(
        "INSERT INTO memos (sender_id, recipient_id, seq, file, mime, created, img_hash) VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, sender).bind(2, recipient).bind(3, seq).bind(4, file).bind(5, mime).bind(6, Service::now());
    // NULL equals nothing in SQL, so findByDigest never matches a memo stored without a digest.
    if (digest.empty()) insert.bindNull(7);
    else insert.bind(7, digest);
    insert.run();
    return seq;
}

} // namespace server
