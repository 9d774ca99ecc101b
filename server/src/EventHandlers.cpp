/*
 * Serves the event requests: listing types, listing or looking up events, creating and editing.
 * Each handler authenticates against the database first, checks its parameters, runs its SQL and
 * answers with JSON whose stat is OK. Create and edit share readEventFields, so both accept the
 * same values, and the event replies share Events::write. The user's full list goes through a
 * cache owned by the service and keyed by user and write generation.
 */
#include "EventHandlers.h"

#include "Events.h"
#include "Replies.h"
#include "ServerLog.h"
#include "Service.h"
#include "Validate.h"

namespace server {

namespace {

ServiceReply getEventTypeList(Service& service, const ServiceRequest& request, Database& db) {
    if (!service.authenticate(db, request)) return Replies::badAuth();
    std::int64_t only = 0;
    if (request.has("EvtType")) {
        auto v = Validate::toInt(request.get("EvtType"), 0, 1000000);
        if (!v) return Replies::badParam("EvtType");
        only = *v;
    }
    // A missing EvtType leaves only at 0, which makes the first condition true for every row;
    // EvtType=3 leaves just code 3. A code that does not exist gives an empty array with stat OK,
    // not an error.
    Statement st = db.prepare("SELECT code, name FROM event_types WHERE ? = 0 OR code = ? ORDER BY code");
    st.bind(1, only).bind(2, only);
    JsonWriter w;
    w.beginObject().member("stat", "OK").key("evtypelst").beginObject().key("evtype").beginArray();
    while (st.step()) {
        w.beginObject().member("ETName", st.text(1)).member("EvtType", std::to_string(st.integer(0))).endObject();
    }
    w.endArray().endObject().endObject();
    return Replies::json(w);
}

ServiceReply getEventList(Service& service, const ServiceRequest& request, Database& db) {
    auto user = service.authenticate(db, request);
    if (!user) return Replies::badAuth();
    const std::string& evtID = request.get("EvtID");
    JsonWriter w;
    // No ID, or "0", asks for the whole list, where "event" is an array; any other value asks for
    // one event, where "event" is a single object.
    if (evtID.empty() || evtID == "0") {
        // The list is the busiest request; it is served from the cache until anything changes.
        std::uint64_t generation = db.writeGeneration();
        if (auto cached = service.eventLists().find(user->id, generation)) {
            ServiceReply reply;
            reply.body = std::move(*cached);
            return reply;
        }
        // The join starts from the user's rows in members, so an event appears only if the user
        // has one there. The id breaks ties between events created at the same time, which keeps
        // the order stable.
        Statement st = db.prepare(
            "SELECT e.id, e.evt_id, e.short_code, e.name, e.descr, e.loc, e.start_time, e.type, e.theme,"
            " m.level, m.status FROM members m JOIN events e ON e.id = m.event_id"
            " WHERE m.user_id = ? ORDER BY e.created DESC, e.id DESC");
        st.bind(1, user->id);
        w.reserve(32 * 1024);
        w.beginObject().member("stat", "OK").key("evlst").beginObject().key("event").beginArray();
        while (st.step()) {
            // The values fill EventRow by position, so the first nine columns must stay in the
            // order of its fields; columns 9 and 10 are the level and status.
            EventRow e{st.integer(0), st.text(1), st.text(2), st.text(3), st.text(4),
                       st.text(5),    st.text(6), st.integer(7), st.text(8)};
            Events::write(w, e, static_cast<int>(st.integer(9)), static_cast<int>(st.integer(10)));
        }
        w.endArray().endObject().endObject();
        // Stored under the generation read before the query: if a write lands in between, the list
        // is filed under the older number, not under one that would claim to include that write.
        service.eventLists().store(user->id, generation, w.str());
        return Replies::json(w);
    }
    // One event by ID or short code ("allusers" search or the hub's own lookup): a single object.
    auto access = Events::lookup(db, evtID, user->id);
    if (!access) {
        // The lookup gives nothing for malformed and unknown values alike, so the form is checked
        // only here, to choose the error. The short code is put in upper case first, so its letter
        // case does not make it a bad parameter.
        if (!Validate::isEventID(evtID) && !Validate::isShortCode(Validate::upper(evtID))) return Replies::badParam("EvtID");
        return Replies::notFound("event");
    }
    w.beginObject().member("stat", "OK").key("evlst").beginObject().key("event");
    Events::write(w, access->event, access->level, access->status);
    w.endObject().endObject();
    return Replies::json(w);
}

// Reads and checks the editable fields shared by create and edit; returns the name of
// the first bad parameter, or "".
std::string readEventFields(Database& db, const ServiceRequest& request, EventRow& e) {
    // Fields go into e as they are checked, so after a failure e can hold a mix of old and new
    // values; both callers then return without using it.
    e.name = Validate::trim(request.get("EvtName"));
    e.descr = Validate::trim(request.get("EvtDesc"));
    e.loc = Validate::trim(request.get("EvtLoc"));
    if (e.name.empty() || !Validate::isText(e.name, 64, false)) return "EvtName";
    if (e.descr.empty() || !Validate::isText(e.descr, 400, true)) return "EvtDesc";
    if (e.loc.empty() || !Validate::isText(e.loc, 64, false)) return "EvtLoc";
    auto type = Validate::toInt(request.get("EvtType"), 1, 1000000);
    if (!type) return "EvtType";
    // The range check only bounds the number; the type must also exist in event_types. Here 0 is
    // refused, though the type list accepts it as "all".
    Statement st = db.prepare("SELECT 1 FROM event_types WHERE code = ?");
    st.bind(1, *type);
    if (!st.step()) return "EvtType";
    e.type = *type;
    std::string start = request.get("EvtStartTime");
    if (!Validate::isDateTime(start)) return "EvtStartTime";
    // A 16-character time has no seconds: one ending in 18:30 is kept as 18:30:00.
    e.startTime = start.size() == 16 ? start + ":00" : start;
    e.theme = Validate::lower(request.get("EvtTheme"));
    // An empty theme means "standard" for an edit too, so it replaces the theme the event had.
    if (e.theme.empty()) e.theme = "standard";
    if (e.theme != "standard" && e.theme != "birthday" && e.theme != "wedding" && e.theme != "memorial") return "EvtTheme";
    return "";
}

ServiceReply insertNewEvent(Service& service, const ServiceRequest& request, Database& db) {
    auto user = service.authenticate(db, request);
    if (!user) return Replies::badAuth();
    EventRow e;
    std::string bad = readEventFields(db, request, e);
    if (!bad.empty()) return Replies::badParam(bad);
    std::string picURL = request.get("EvtPicURL");
    if (!Validate::isText(picURL, 200, false)) return Replies::badParam("EvtPicURL");
    // The event and its creator's membership commit together; without the members row the event
    // would be missing from the creator's own list.
    Transaction tx(db);
    e.evtID = Events::newEventID(db);
    e.shortCode = Events::newShortCode(db);
    e.id = db.prepare("INSERT INTO events (evt_id, short_code, name, descr, loc, start_time, type, theme, pic_url,"
                      " creator_id, created) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id")
        .bind(1, e.evtID).bind(2, e.shortCode).bind(3, e.name).bind(4, e.descr).bind(5, e.loc)
        .bind(6, e.startTime).bind(7, e.type).bind(8, e.theme).bind(9, picURL).bind(10, user->id)
        .bind(11, Service::now())
        .insertReturningID();
    // Needs the id returned by the insert above. Level 5 and status 0 mark the creator, and the
    // reply below writes the same pair without reading the row back.
    db.prepare("INSERT INTO members (event_id, user_id, level, status, joined) VALUES (?, ?, 5, 0, ?)")
        .bind(1, e.id).bind(2, user->id).bind(3, Service::now()).run();
    tx.commit();
    ServerLog::info("event " + e.evtID + " created by user " + std::to_string(user->id));
    JsonWriter w;
    w.beginObject().member("stat", "OK").key("evlst").beginObject().key("event");
    Events::write(w, e, 5, 0);
    w.endObject().endObject();
    return Replies::json(w);
}

ServiceReply editFullEventInfo(Service& service, const ServiceRequest& request, Database& db) {
    auto user = service.authenticate(db, request);
    if (!user) return Replies::badAuth();
    auto access = Events::lookup(db, request.get("EvtID"), user->id);
    if (!access) return Replies::notFound("event");
    // Rights are checked before the fields, so a user without them learns nothing about which
    // values would pass.
    if (!access->allows(EventAccess::Edit)) return Replies::forbidden();
    // Starting from the stored row keeps the id, event ID and short code, which readEventFields
    // does not set and the reply needs.
    EventRow e = access->event;
    std::string bad = readEventFields(db, request, e);
    if (!bad.empty()) return Replies::badParam(bad);
    db.prepare("UPDATE events SET name = ?, descr = ?, loc = ?, start_time = ?, type = ?, theme = ? WHERE id = ?")
        .bind(1, e.name).bind(2, e.descr).bind(3, e.loc).bind(4, e.startTime).bind(5, e.type).bind(6, e.theme)
        .bind(7, e.id)
        .run();
    JsonWriter w;
    w.beginObject().member("stat", "OK").key("evlst").beginObject().key("event");
    Events::write(w, e, access->level, access->status);
    w.endObject().endObject();
    return Replies::json(w);
}

} // namespace

// The handlers are local to this file, so these registrations are how requests reach them.
void EventHandlers::install(Service& service) {
    service.add("svcs/events/getEventTypeList.php", getEventTypeList);
    service.add("svcs/events/getEventList.php", getEventList);
    service.add("svcs/events/insertNewEvent.php", insertNewEvent);
    service.add("svcs/events/editFullEventInfo.php", editFullEventInfo);
}

} // namespace server
