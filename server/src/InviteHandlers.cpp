/*
 * Creates, renews, lists, answers and withdraws invitations, either to an event or to the
 * application, and keeps the opt-out list and a record of e-mails. An invitation is found by its
 * hash and moves by status: 0 when sent or renewed, 2 accepted, 3 declined, 4 withdrawn; 0 and 1
 * count as open until the expiry time. Handlers that change an invitation do so in a transaction,
 * after checking that the caller is its sender or recipient and that its state allows the step.
 * Answering an event invitation also writes to the members table, which holds the level granted.
 */
#include "InviteHandlers.h"

#include "Accounts.h"
#include "Crypto.h"
#include "Events.h"
#include "Memos.h"
#include "Replies.h"
#include "ServerLog.h"
#include "Service.h"
#include "Validate.h"

#include <algorithm>
#include <ctime>

namespace server {

namespace {

// Formats as UTC, so 86400 gives "1970-01-02 00:00:00". gmtime_r fills the local tm, whereas
// gmtime would use a buffer shared between threads.
std::string formatTime(std::int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return buffer;
}

// The common part of the list queries; callers append their own WHERE, hence the space at the end.
// The left joins keep invitations whose recipient has no account, where the address stands in for
// the name and the id is 0, and those without an event, where the event id reads '0'. writeInvite
// reads the columns by position, so the two must change together.
const char* const kInviteSelect =
    "SELECT i.hash, i.status, i.inv_type, i.level, i.message, i.expires, i.recipient_email,"
    " s.uname, s.email, COALESCE(r.uname, i.recipient_email), COALESCE(r.id, 0),"
    " COALESCE(e.evt_id, '0'), COALESCE(e.name, ''), COALESCE(e.loc, '')"
    " FROM invites i JOIN users s ON s.id = i.sender_id"
    " LEFT JOIN users r ON r.email = i.recipient_email"
    " LEFT JOIN events e ON e.id = i.event_id ";

// st must stand on a row of kInviteSelect. The recipient id is sent as a string, and "0" means
// that no account has that address.
void writeInvite(JsonWriter& w, Statement& st) {
    w.beginObject()
        .member("InvHash", st.text(0))
        .member("InvStatus", st.integer(1))
        .member("InvType", st.integer(2))
        .member("InvMgmtLvl", st.integer(3))
        .member("InvMessage", st.text(4))
        .member("InvExpireTime", formatTime(st.integer(5)))
        .member("InvRecipEmail", st.text(6))
        .member("InvUserName", st.text(7))
        .member("InvUserEmail", st.text(8))
        .member("InvRecipName", st.text(9))
        .member("InvRecipID", std::to_string(st.integer(10)))
        .member("InvTargetID", st.text(11))
        .member("InvEvtName", st.text(12))
        .member("InvEvtLoc", st.text(13))
        .endObject();
}

ServiceReply getInviteList(Service& service, const ServiceRequest& request, Database& db) {
    auto user = service.authenticate(db, request);
    if (!user) return Replies::badAuth();
    std::string rtype = Validate::lower(request.get("rtype"));
    if (rtype != "ibx" && rtype != "snt") return Replies::badParam("rtype");
    bool received = rtype == "ibx";
    // Both variants take two parameters in the same order, so only the first bind differs. The
    // sender also sees accepted invitations (status 2), while the recipient sees just the open
    // ones; expired ones are in neither list.
    Statement st = db.prepare(std::string(kInviteSelect) +
                              (received ? "WHERE i.recipient_email = ? AND i.status IN (0, 1) AND i.expires > ?"
                                        : "WHERE i.sender_id = ? AND i.status IN (0, 1, 2) AND i.expires > ?") +
                              " ORDER BY i.id");
    // Received invitations are matched by address, not by user id, so one sent before the
    // recipient had an account is found once an account has that address.
    if (received) st.bind(1, user->email);
    else st.bind(1, user->id);
    st.bind(2, Service::now());
    JsonWriter w;
    w.beginObject().member("stat", "OK").key("invlst").beginObject().key("invite").beginArray();
    while (st.step()) writeInvite(w, st);
    w.endArray().endObject().endObject();
    return Replies::json(w);
}

struct InviteRow {
    std::int64_t id = 0;
    std::int64_t sender = 0;
    std::string recipientEmail;
    std::int64_t eventID = 0; // 0: an application invitation
    int type = 0;
    int level = 0;
    int status = 0;
    std::int64_t expires = 0;
};

std::optional<InviteRow> findInvite(Database& db, const std::string& hash) {
    // Text that is not 32 hex digits cannot be a hash made by sendInvite, so it is treated as
    // unknown without a query.
    if (!Validate::isHex(hash, 32)) return std::nullopt;
    Statement st = db.prepare("SELECT id, sender_id, recipient_email, COALESCE(event_id, 0), inv_type, level, status,"
                              " expires FROM invites WHERE hash = ?");
    st.bind(1, Validate::lower(hash));
    if (!st.step()) return std::nullopt;
    // Values are assigned by position, so the SELECT columns, this list and the fields of
    // InviteRow must keep the same order.
    return InviteRow{st.integer(0), st.integer(1), st.text(2), st.integer(3), static_cast<int>(st.integer(4)),
                     static_cast<int>(st.integer(5)), static_cast<int>(st.integer(6)), st.integer(7)};
}

// Open means status 0 or 1 with the expiry still ahead; in the very second of expires the
// invitation is already closed.
bool pending(const InviteRow& row) { return (row.status == 0 || row.status == 1) && row.expires > Service::now(); }

// Handles both answers: declineFlag "true", in any letter case, declines, and every other value
// accepts.
ServiceReply acceptInvite(Service& service, const ServiceRequest& request, Database& db) {
    auto user = service.authenticate(db, request);
    if (!user) return Replies::badAuth();
    bool decline = Validate::lower(request.get("declineFlag")) == "true";
    Transaction tx(db);
    auto invite = findInvite(db, request.get("InvHash"));
    if (!invite) return Replies::notFound("invitation");
    // Knowing the hash is not enough: the account's address must be the invited one, apart from
    // letter case.
    if (Validate::lower(invite->recipientEmail) != Validate::lower(user->email)) return Replies::forbidden();
    if (!pending(*invite)) return Replies::fail("[ERR_STATE]", "the invitation is no longer open", 409);
    db.prepare("UPDATE invites SET status = ? WHERE id = ?").bind(1, decline ? 3 : 2).bind(2, invite->id).run();
    // An application invitation ends here with its own status changed; only event invitations
    // touch other rows and the members table.
    if (invite->eventID != 0) {
        // One answer settles every open invitation to that event, as the app shows it; the
        // highest level among them is the one granted.
        Statement highest = db.prepare(
            "SELECT MAX(level) FROM invites WHERE event_id = ? AND recipient_email = ? AND status IN (0, 1) AND expires > ?");
        highest.bind(1, invite->eventID).bind(2, invite->recipientEmail).bind(3, Service::now());
        // The row being answered has already left the open state, so the query sees only the
        // others and std::max brings its own level back in. Answering a level 1 invitation while a
        // level 3 one is open grants level 3. MAX over no rows still returns one row, holding
        // null, hence the isNull test.
        if (highest.step() && !highest.isNull(0)) invite->level = std::max(invite->level, static_cast<int>(highest.integer(0)));
        // Has no expiry test, so invitations that have run out are closed as well, although their
        // level was not counted above.
        db.prepare("UPDATE invites SET status = ? WHERE event_id = ? AND recipient_email = ? AND status IN (0, 1)")
            .bind(1, decline ? 3 : 2)
            .bind(2, invite->eventID)
            .bind(3, invite->recipientEmail)
            .run();
        if (decline) {
            // A declined event is kept off the user's list (state -1, level 0) unless
            // the user already belongs to it.
            db.prepare("INSERT INTO members (event_id, user_id, level, status, joined) VALUES (?, ?, 0, -1, ?)"
                       " ON CONFLICT DO NOTHING")
                .bind(1, invite->eventID).bind(2, user->id).bind(3, Service::now()).run();
        } else {
            // For someone already in members the level can only rise: a level 4 member who accepts
            // level 2 stays at 4. Status 0 is kept, and any other status becomes 2, including the
            // -1 left by an earlier refusal, so a declined event can still be joined later.
            db.prepare("INSERT INTO members (event_id, user_id, level, status, joined) VALUES (?, ?, ?, 2, ?)"
                       " ON CONFLICT (user_id, event_id) DO UPDATE SET level = CASE WHEN excluded.level > members.level"
                       " THEN excluded.level ELSE members.level END,"
                       " status = CASE WHEN members.status = 0 THEN 0 ELSE 2 END")
                .bind(1, invite->eventID).bind(2, user->id).bind(3, invite->level).bind(4, Service::now()).run();
        }
    }
    tx.commit();
    return Replies::ok();
}

// Only the sender may withdraw, and only while the invitation is open. Status 4 is in neither of
// getInviteList's filters, so the invitation leaves both lists.
ServiceReply withdrawInvite(Service& service, const ServiceRequest& request, Database& db) {
    auto user = service.authenticate(db, request);
    if (!user) return Replies::badAuth();
    Transaction tx(db);
    auto invite = findInvite(db, request.get("InvHash"));
    if (!invite) return Replies::notFound("invitation");
    if (invite->sender != user->id) return Replies::forbidden();
    if (!pending(*invite)) return Replies::fail("[ERR_STATE]", "the invitation is no longer open", 409);
    db.prepare("UPDATE invites SET status = 4 WHERE id = ?").bind(1, invite->id).run();
    tx.commit();
    return Replies::ok();
}

bool optedOut(Database& db, const std::string& email) {
    Statement st = db.prepare("SELECT 1 FROM optouts WHERE email = ?");
    st.bind(1, email);
    return st.step();
}

// Replies in the order of the hashes given and skips any without a row. There is no test of status
// or expiry. Both callers commit first, so the reply shows what was stored.
ServiceReply listByHashes(Database& db, const std::vector<std::string>& hashes) {
    JsonWriter w;
    w.beginObject().member("stat", "OK").key("invlst").beginObject().key("invite").beginArray();
    for (const auto& hash : hashes) {
        Statement st = db.prepare(std::string(kInviteSelect) + "WHERE i.hash = ?");
        st.bind(1, hash);
        if (st.step()) writeInvite(w, st);
    }
    w.endArray().endObject().endObject();
    return Replies::json(w);
}

// Renews an invitation under its existing hash, so the hash the recipient was given stays valid.
ServiceReply resendInvite(Database& db, const User& user, const ServiceRequest& request) {
    Transaction tx(db);
    auto invite = findInvite(db, request.get("InvHash"));
    if (!invite) return Replies::notFound("invitation");
    if (invite->sender != user.id) return Replies::forbidden();
    // Looks at the status alone instead of calling pending(), because an invitation that has
    // merely expired may be renewed; an accepted, declined or withdrawn one may not.
    if (invite->status > 1) return Replies::fail("[ERR_STATE]", "the invitation is no longer open", 409);
    std::string email = Validate::trim(request.get("email"));
    // The address is optional and serves as a cross-check: it cannot redirect the invitation to
    // somebody else.
    if (!email.empty() && Validate::lower(email) != Validate::lower(invite->recipientEmail)) return Replies::badParam("email");
    // Renewing sends nothing: the app mails the recipient itself and asks recordEmailMsg first,
    // which refuses an address on the opt-out list.
    std::string message = request.get("InvMessage");
    if (!Validate::isText(message, 1000, true)) return Replies::badParam("InvMessage");
    // Status goes back to 0 and the lifetime counts from now, not from the old expiry. The message
    // is replaced too, even by an empty one if that passes isText.
    db.prepare("UPDATE invites SET status = 0, message = ?, expires = ? WHERE id = ?")
        .bind(1, message)
        .bind(2, Service::now() + InviteHandlers::lifetimeDays * 86400LL)
        .bind(3, invite->id)
        .run();
    tx.commit();
    return listByHashes(db, {Validate::lower(request.get("InvHash"))});
}

// A non-empty InvHash turns the request into a renewal. Otherwise type 1 invites to an event at a
// given level, type 2 has no event and level 0, and each address gets its own row and hash.
ServiceReply sendInvite(Service& service, const ServiceRequest& request, Database& db) {
    auto user = service.authenticate(db, request);
    if (!user) return Replies::badAuth();
    if (request.has("InvHash") && !request.get("InvHash").empty()) return resendInvite(db, *user, request);
    auto type = Validate::toInt(request.get("InvType"), 1, 2);
    if (!type) return Replies::badParam("InvType");
    std::string message = request.get("InvMessage");
    if (!Validate::isText(message, 1000, true)) return Replies::badParam("InvMessage");
    std::int64_t eventRow = 0;
    int level = 0;
    if (*type == 1) {
        auto access = Events::lookup(db, request.get("EvtID"), user->id);
        if (!access) return Replies::notFound("event");
        auto lvl = Validate::toInt(request.get("InvMgmtLvl"), 1, 5);
        if (!lvl) return Replies::badParam("InvMgmtLvl");
        level = static_cast<int>(*lvl);
        // Guests need the invite-guest right; anything above a guest needs the manager right,
        // and nobody hands out more than they hold.
        int needed = level <= 2 ? EventAccess::InviteGuest : EventAccess::InviteManager;
        // Both conditions must hold. Level 2 asks for InviteGuest and level 3 for InviteManager,
        // and a member at level 3 cannot hand out level 4 whatever rights they have.
        if (!access->allows(needed) || level > access->level) return Replies::forbidden();
        eventRow = access->event.id;
    }
    std::vector<std::string> emails;
    const std::string& joined = request.get("email");
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t bar = joined.find('|', start);
        std::string one = Validate::trim(joined.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (!one.empty()) {
            if (!Validate::isEmail(one)) return Replies::badParam("email");
            emails.push_back(one);
        }
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    // The limit applies before opted-out addresses are dropped. Repeated addresses are not merged,
    // so each counts and gets its own invitation.
    if (emails.empty() || emails.size() > InviteHandlers::maxRecipients) return Replies::badParam("email");
    std::vector<std::string> hashes;
    Transaction tx(db);
    for (const auto& email : emails) {
        if (optedOut(db, email)) continue; // never mail an address that opted out
        std::string hash = Crypto::randomHex(16);
        Statement insert = db.prepare(
            "INSERT INTO invites (hash, sender_id, recipient_email, event_id, inv_type, level, status, message, created, expires)"
            " VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?)");
        insert.bind(1, hash).bind(2, user->id).bind(3, email);
        // Stored as null without an event; findInvite reads that back as 0, which acceptInvite
        // takes for an application invitation.
        if (eventRow) insert.bind(4, eventRow);
        else insert.bindNull(4);
        insert.bind(5, *type).bind(6, level).bind(7, message).bind(8, Service::now())
            .bind(9, Service::now() + InviteHandlers::lifetimeDays * 86400LL)
            .run();
        // The reply is built from these hashes, so an address that was skipped shows only by its
        // absence.
        hashes.push_back(hash);
    }
    // No row was inserted if this is reached, so returning without a commit loses nothing.
    if (hashes.empty()) return Replies::fail("[ERR_OPTOUT]", "every recipient opted out of e-mail", 403);
    tx.commit();
    ServerLog::info("user " + std::to_string(user->id) + " sent " + std::to_string(hashes.size()) + " invitations");
    return listByHashes(db, hashes);
}

ServiceReply recordEmailMsg(Service& service, const ServiceRequest& request, Database& db) {
    auto user = service.authenticate(db, request);
    if (!user) return Replies::badAuth();
    std::string email = Validate::trim(request.get("EERecipEmail"));
    if (!Validate::isEmail(email)) return Replies::badParam("EERecipEmail");
    auto type = Validate::toInt(request.get("EEInvType"), 1, 3);
    if (!type) return Replies::badParam("EEInvType");
    // An empty EEImageID counts as 0, so the value may be left blank, but text that is not a
    // number is still refused.
    auto image = Validate::toInt(request.get("EEImageID").empty() ? "0" : request.get("EEImageID"), 0, 100000000);
    if (!image) return Replies::badParam("EEImageID");
    std::int64_t eventRow = 0;
    const std::string& evtID = request.get("EvtID");
    // Both an empty EvtID and "0" mean that the message concerns no event, matching the '0' that
    // kInviteSelect gives for such invitations.
    if (!evtID.empty() && evtID != "0") {
        auto row = Events::find(db, evtID);
        if (!row) return Replies::notFound("event");
        eventRow = row->id;
    }
    // Tested before the insert, so a refused message leaves no record.
    if (optedOut(db, email)) {
        return Replies::fail("[ERR_OPTOUT]", "this recipient is on the e-mail opt-out list", 403);
    }
    Statement insert = db.prepare(
        "INSERT INTO email_msgs (user_id, event_id, image_id, inv_type, recipient_email, created) VALUES (?, ?, ?, ?, ?, ?)");
    insert.bind(1, user->id);
    if (eventRow) insert.bind(2, eventRow);
    else insert.bindNull(2);
    insert.bind(3, *image).bind(4, *type).bind(5, email).bind(6, Service::now()).run();
    return Replies::ok();
}

} // namespace

// Opting out: the recipient of an invitation (by its hash, from the invitation page) or
// a signed-in user for the account's own address.
ServiceReply optOutHandler(Service& service, const ServiceRequest& request, Database& db) {
    std::string email;
    // With a hash no sign-in is needed, and status and expiry are not looked at, so an old
    // invitation can still be used to opt out. An InvHash that is present but empty takes this
    // branch too and ends as not found, unlike in sendInvite, where it counts as absent.
    if (request.has("InvHash")) {
        auto invite = findInvite(db, request.get("InvHash"));
        if (!invite) return Replies::notFound("invitation");
        email = invite->recipientEmail;
    } else {
        auto user = service.authenticate(db, request);
        if (!user) return Replies::badAuth();
        email = user->email;
    }
    // Opting out again is answered with OK as well; on a conflict the existing entry stays, with
    // its original time.
    db.prepare("INSERT INTO optouts (email, created) VALUES (?, ?) ON CONFLICT DO NOTHING").bind(1, email).bind(2, Service::now()).run();
    return Replies::ok();
}

// optOutHandler is the one handler here outside the unnamed namespace, so its name is visible to
// the linker and must stay unique in the program.
void InviteHandlers::install(Service& service) {
    service.add("svcs/invite/getInviteList.php", getInviteList);
    service.add("svcs/invite/acceptInvite.php", acceptInvite);
    service.add("svcs/invite/withdrawInvite.php", withdrawInvite);
    service.add("svcs/invite/sendInvite.php", sendInvite);
    service.add("svcs/msg/recordEmailMsg.php", recordEmailMsg);
    service.add("svcs/msg/optOut.php", optOutHandler);
}

} // namespace server
