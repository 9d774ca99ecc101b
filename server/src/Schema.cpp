/*
 * Creates the SQLite database and brings older ones up to date. migrate() reads the stored version
 * number, then runs each script above it in ascending order; a script, its new number and, in the
 * first step, the seeded rows are committed together. A step that fails therefore leaves the
 * number of the last finished one, and the next start resumes from there. PostgreSQL databases
 * branch off to their own steps at once.
 */
#include "Schema.h"

#include "Database.h"
#include "ServerLog.h"

#include <ctime>
#include <string>

namespace server {

namespace {

// Runs once for each database, so a later edit here never reaches one that already exists; changes
// to these tables belong in a new step. NOCASE on uname and email makes the UNIQUE rule ignore the
// case of ASCII letters: "Ann" and "ann" cannot both register. The members key starts with
// user_id, so the events of one user are found by the front of the key.
const char* const kVersion1 = R"SQL(
CREATE TABLE users (
    id INTEGER PRIMARY KEY,
    uname TEXT NOT NULL UNIQUE COLLATE NOCASE,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    salt BLOB NOT NULL,
    pwkey BLOB NOT NULL,
    iterations INTEGER NOT NULL,
    first_name TEXT NOT NULL DEFAULT '',
    last_name TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    birthday TEXT NOT NULL DEFAULT '',
    gender TEXT NOT NULL DEFAULT '',
    created INTEGER NOT NULL
);
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    created INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE event_types (
    code INTEGER PRIMARY KEY,
    name TEXT NOT NULL
);
CREATE TABLE events (
    id INTEGER PRIMARY KEY,
    evt_id TEXT NOT NULL UNIQUE,
    short_code TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    descr TEXT NOT NULL,
    loc TEXT NOT NULL,
    start_time TEXT NOT NULL,
    type INTEGER NOT NULL REFERENCES event_types(code),
    theme TEXT NOT NULL,
    pic_url TEXT NOT NULL DEFAULT '',
    creator_id INTEGER REFERENCES users(id),
    created INTEGER NOT NULL
);
CREATE TABLE members (
    event_id INTEGER NOT NULL REFERENCES events(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    level INTEGER NOT NULL CHECK (level BETWEEN 0 AND 5),
    status INTEGER NOT NULL,
    joined INTEGER NOT NULL,
    PRIMARY KEY (user_id, event_id)
) WITHOUT ROWID;
CREATE TABLE event_images (
    event_id INTEGER NOT NULL REFERENCES events(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('evt', 'photo')),
    idx INTEGER NOT NULL,
    file TEXT NOT NULL,
    mime TEXT NOT NULL,
    sender_id INTEGER REFERENCES users(id),
    deleted INTEGER NOT NULL DEFAULT 0,
    disp_order INTEGER NOT NULL DEFAULT 999999,
    created INTEGER NOT NULL,
    PRIMARY KEY (event_id, kind, idx)
) WITHOUT ROWID;
CREATE TABLE memos (
    id INTEGER PRIMARY KEY,
    sender_id INTEGER NOT NULL REFERENCES users(id),
    recipient_id INTEGER NOT NULL REFERENCES users(id),
    seq INTEGER NOT NULL,
    file TEXT NOT NULL,
    mime TEXT NOT NULL,
    sender_deleted INTEGER NOT NULL DEFAULT 0,
    recipient_deleted INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL,
    UNIQUE (sender_id, recipient_id, seq)
);
CREATE INDEX memos_recipient ON memos(recipient_id, sender_id);
CREATE TABLE invites (
    id INTEGER PRIMARY KEY,
    hash TEXT NOT NULL UNIQUE,
    sender_id INTEGER NOT NULL REFERENCES users(id),
    recipient_email TEXT NOT NULL COLLATE NOCASE,
    event_id INTEGER REFERENCES events(id) ON DELETE CASCADE,
    inv_type INTEGER NOT NULL,
    level INTEGER NOT NULL,
    status INTEGER NOT NULL,
    message TEXT NOT NULL,
    created INTEGER NOT NULL,
    expires INTEGER NOT NULL
);
CREATE INDEX invites_recipient ON invites(recipient_email);
CREATE INDEX invites_sender ON invites(sender_id);
CREATE TABLE optouts (
    email TEXT PRIMARY KEY COLLATE NOCASE,
    created INTEGER NOT NULL
);
CREATE TABLE email_msgs (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id),
    event_id INTEGER,
    image_id INTEGER NOT NULL,
    inv_type INTEGER NOT NULL,
    recipient_email TEXT NOT NULL,
    created INTEGER NOT NULL
);
CREATE TABLE books (
    id INTEGER PRIMARY KEY,
    token TEXT NOT NULL UNIQUE,
    event_id INTEGER NOT NULL REFERENCES events(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users(id),
    document TEXT NOT NULL,
    state TEXT NOT NULL CHECK (state IN ('queued', 'done', 'fail')),
    pages INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL
);
CREATE TABLE card_tokens (
    nonce_hash TEXT PRIMARY KEY,
    brand TEXT NOT NULL,
    last4 TEXT NOT NULL,
    created INTEGER NOT NULL,
    used INTEGER NOT NULL DEFAULT 0
) WITHOUT ROWID;
CREATE TABLE print_orders (
    order_id TEXT PRIMARY KEY,
    client_order_id TEXT NOT NULL UNIQUE,
    product_id TEXT NOT NULL,
    quantity INTEGER NOT NULL,
    shipping_id INTEGER NOT NULL,
    amount_cents INTEGER NOT NULL,
    client_total TEXT NOT NULL,
    pages TEXT NOT NULL,
    page_count INTEGER NOT NULL,
    ship_address TEXT NOT NULL,
    bill_address TEXT NOT NULL,
    created INTEGER NOT NULL
) WITHOUT ROWID;
)SQL";

// Cards keep the digest the app sent with them, so a retried upload finds the card it already made.
const char* const kVersion2 = R"SQL(
ALTER TABLE event_images ADD COLUMN img_hash TEXT;
ALTER TABLE memos ADD COLUMN img_hash TEXT;
CREATE UNIQUE INDEX event_images_hash ON event_images(event_id, kind, img_hash)
    WHERE img_hash IS NOT NULL AND deleted = 0;
CREATE UNIQUE INDEX memos_hash ON memos(sender_id, recipient_id, img_hash)
    WHERE img_hash IS NOT NULL AND sender_deleted = 0 AND recipient_deleted = 0;
)SQL";

// A reset password waits here until it is first used; the old one keeps working till then.
const char* const kVersion3 = R"SQL(
CREATE TABLE password_resets (
    user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
    salt BLOB NOT NULL,
    pwkey BLOB NOT NULL,
    iterations INTEGER NOT NULL,
    created INTEGER NOT NULL
);
)SQL";

// An event's web gallery is shared through one random token at a time; stopping the share
// deletes it, and sharing again makes a new one. The index serves the gallery's pages in
// display order without reading the whole event.
const char* const kVersion4 = R"SQL(
CREATE TABLE gallery_shares (
    event_id INTEGER PRIMARY KEY REFERENCES events(id) ON DELETE CASCADE,
    token TEXT NOT NULL UNIQUE,
    created_by INTEGER REFERENCES users(id),
    created INTEGER NOT NULL
);
CREATE INDEX event_images_shown ON event_images(event_id, kind, deleted, disp_order, idx);
)SQL";

} // namespace

// Uses plain INSERTs and opens no transaction of its own: the caller supplies one, and a second
// run would collide with the event type codes already there. The types go in first because the
// demonstration event refers to one of them.
void Schema::seed(Database& db) {
    // The position in this list fixes the stored code, counted from 1: Birthday is 1, Party is 6
    // and Other is 9. The demonstration event below binds 6, so it is a party. Reordering the
    // names would give new databases other codes than existing ones hold.
    const char* types[] = {"Birthday", "Wedding", "Memorial", "Anniversary", "Graduation",
                           "Party", "Holiday", "Reunion", "Other"};
    int code = 1;
    for (const char* name : types) {
        db.prepare("INSERT INTO event_types (code, name) VALUES (?, ?)").bind(1, code++).bind(2, name).run();
    }
    // The demonstration event belongs to no account; every account sees it as a guest.
    db.prepare("INSERT INTO events (evt_id, short_code, name, descr, loc, start_time, type, theme, creator_id, created)"
               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, NULL, ?)")
        .bind(1, Schema::demoEventID)
        .bind(2, "DEMO0053")
        .bind(3, "Zedezada Demo Party")
        .bind(4, "A demonstration event: look around, sign a card, see the wish list.")
        .bind(5, "Central Park")
        .bind(6, "2016-05-21 14:30:00")
        .bind(7, 6)
        .bind(8, "birthday")
        .bind(9, static_cast<std::int64_t>(std::time(nullptr)))
        .run();
}

// The version is read once and not updated between steps, which works because each test compares
// it with a fixed number: a new database at 0 passes all four, while one at 2 skips the first two
// and runs steps 3 and 4. It must run before anything else queries the tables, as the Service
// constructor does.
void Schema::migrate(Database& db) {
    if (db.kind() == Database::Kind::PostgreSQL) return migratePostgres(db);
    // SQLite reports user_version 0 for a new file, so 0 also stands for an empty database.
    int current = 0;
    {
        Statement st = db.prepare("PRAGMA user_version");
        if (st.step()) current = static_cast<int>(st.integer(0));
    }
    // With version at 4, a database at 5 is refused before anything is changed, and one at 4
    // passes and runs no step. The exception leaves the Service constructor, so the service does
    // not start.
    if (current > version) {
        throw std::runtime_error("database schema " + std::to_string(current) + " is newer than this service");
    }
    if (current < 1) {
        Transaction tx(db);
        db.exec(kVersion1);
        // Needs the tables just made, and stays inside the transaction so that no database at
        // schema 1 lacks the fixed rows.
        seed(db);
        // SQLite keeps this number in the database file under the same transaction, so it is
        // undone together with the tables if the step does not commit.
        db.exec("PRAGMA user_version = 1");
        tx.commit();
        ServerLog::info("database created at schema 1");
    }
    if (current < 2) {
        Transaction tx(db);
        // Cards that exist already get a NULL img_hash, which the partial indexes leave out, so
        // old rows cannot break the new uniqueness. Deleting a card takes it out of its index too,
        // and the same picture can then be stored again.
        db.exec(kVersion2);
        db.exec("PRAGMA user_version = 2");
        tx.commit();
        ServerLog::info("database at schema 2");
    }
    if (current < 3) {
        Transaction tx(db);
        // The user_id is the primary key, so a user has at most one reset waiting.
        db.exec(kVersion3);
        db.exec("PRAGMA user_version = 3");
        tx.commit();
        ServerLog::info("database at schema 3");
    }
    if (current < 4) {
        Transaction tx(db);
        // The index puts the columns compared for equality first and disp_order and idx last, so
        // rows come out already sorted; cards that share the default disp_order of 999999 follow
        // by idx.
        db.exec(kVersion4);
        // A further step goes after this one and needs Schema::version raised with it: a database
        // left at 5 while version is still 4 would be refused at the next start.
        db.exec("PRAGMA user_version = 4");
        tx.commit();
        ServerLog::info("database at schema 4");
    }
}

} // namespace server
