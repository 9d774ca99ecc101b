/*
 * Finds events and a user's standing in them, writes an event as JSON, and draws identifiers for
 * new events. A lookup picks the column from the form of the typed key, reads the event row and
 * then the user's member row; the level found there becomes a bit mask when a right is tested.
 * Nothing is kept between calls: all state is in the database handed in.
 */
#include "Events.h"

#include "Crypto.h"
#include "Validate.h"

namespace server {

namespace {
// readRow() reads these columns by position, so the two must change together.
const char* const kSelect =
    "SELECT id, evt_id, short_code, name, descr, loc, start_time, type, theme FROM events ";

EventRow readRow(Statement& st) {
    return EventRow{st.integer(0), st.text(1), st.text(2), st.text(3), st.text(4),
                    st.text(5),    st.text(6), st.integer(7), st.text(8)};
}
}

// A level keeps the bits of the one below: level 3 gives 7, which is View, AddCard and Edit. Level
// 5 adds two bits at once (15 to 63). A level outside 0 to 5 gets no rights.
int Events::maskForLevel(int level) {
    static const int masks[] = {0, 1, 3, 7, 15, 63};
    return level >= 0 && level <= 5 ? masks[level] : 0;
}

// With several bits in flag one match is enough: level 2 has mask 3, so Edit | AddCard (6) passes.
bool EventAccess::allows(int flag) const { return (Events::maskForLevel(level) & flag) != 0; }

std::optional<EventRow> Events::find(Database& db, const std::string& idOrCode) {
    std::string key = Validate::upper(Validate::trim(idOrCode));
    std::string column;
    // The column is one of two literals and the key is bound, so typed text stays out of the SQL.
    if (Validate::isEventID(key)) column = "evt_id";
    else if (Validate::isShortCode(key)) column = "short_code";
    else return std::nullopt;
    Statement st = db.prepare(std::string(kSelect) + "WHERE " + column + " = ?");
    st.bind(1, key);
    if (!st.step()) return std::nullopt;
    return readRow(st);
}

EventAccess Events::access(Database& db, const EventRow& event, std::int64_t userID) {
    EventAccess a;
    a.event = event;
    Statement st = db.prepare("SELECT level, status FROM members WHERE event_id = ? AND user_id = ?");
    st.bind(1, event.id).bind(2, userID);
    if (st.step()) {
        a.level = static_cast<int>(st.integer(0));
        a.status = static_cast<int>(st.integer(1));
        a.member = true;
    } else {
        a.level = 1; // anyone who knows the ID or short code may look
        a.status = -2;
    }
    return a;
}

std::optional<EventAccess> Events::lookup(Database& db, const std::string& idOrCode, std::int64_t userID) {
    auto row = find(db, idOrCode);
    if (!row) return std::nullopt;
    return access(db, *row, userID);
}

void Events::write(JsonWriter& w, const EventRow& e, int level, int status) {
    w.beginObject()
        .member("EvtID", e.evtID)
        .member("EvtShortCode", e.shortCode)
        .member("EvtName", e.name)
        .member("EvtDesc", e.descr)
        .member("EvtLoc", e.loc)
        .member("EvtStartTime", e.startTime)
        .member("EvtType", std::to_string(e.type))
        .member("EvtTheme", e.theme)
        .member("EvtInvStatus", status)
        .member("EvtMgmtLvl", level)
        .endObject();
}

std::string Events::imageMask(Database& db, std::int64_t eventID, const char* kind) {
    Statement st = db.prepare("SELECT idx, deleted FROM event_images WHERE event_id = ? AND kind = ? ORDER BY idx");
    st.bind(1, eventID).bind(2, kind);
    std::string mask;
    while (st.step()) {
        auto idx = static_cast<std::size_t>(st.integer(0));
        // Slots count from 1 and a gap in the rows reads as '0': live rows 1 and 3 give "101".
        if (mask.size() < idx) mask.resize(idx, '0');
        mask[idx - 1] = st.integer(1) ? '0' : '1';
    }
    return mask;
}

// Removed photos are skipped, so a position here is not a slot number: orders 2, 1, 3 with slot 2
// removed give "2,3".
std::string Events::photoDisplayOrder(Database& db, std::int64_t eventID) {
    Statement st = db.prepare(
        "SELECT disp_order FROM event_images WHERE event_id = ? AND kind = 'photo' AND deleted = 0 ORDER BY idx");
    st.bind(1, eventID);
    std::string out;
    while (st.step()) {
        if (!out.empty()) out += ",";
        out += std::to_string(st.integer(0));
    }
    return out;
}

std::string Events::newEventID(Database& db) {
    while (true) {
        std::string id(1, static_cast<char>('1' + Crypto::randomBelow(4)));
        for (int i = 0; i < 10; ++i) id.push_back(static_cast<char>('0' + Crypto::randomBelow(10)));
        Statement st = db.prepare("SELECT 1 FROM events WHERE evt_id = ?");
        st.bind(1, id);
        if (!st.step()) return id;
    }
}

std::string Events::newShortCode(Database& db) {
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    while (true) {
        // The leading letter keeps a short code from looking like an all-digit event ID.
        std::string code(1, static_cast<char>('A' + Crypto::randomBelow(4)));
        // The alphabet leaves out I, O, 0 and 1, which are easily confused; the -1 drops the
        // terminating NUL.
        for (int i = 0; i < 7; ++i) code.push_back(alphabet[Crypto::randomBelow(sizeof alphabet - 1)]);
        Statement st = db.prepare("SELECT 1 FROM events WHERE short_code = ?");
        st.bind(1, code);
        if (!st.step()) return code;
    }
}

} // namespace server
