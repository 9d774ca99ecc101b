/*
 * Answers requests about event cards, gallery photos and person-to-person memos, from counting and
 * downloading to removal, ordering and upload. Handlers for existing pictures start with a common
 * step that authenticates the caller, reads rtype and loads either the event with the caller's
 * rights or the other person of a memo exchange; a refusal from it is returned as it stands. Cards
 * and photos share the event_images table and differ by kind, while memos go through Memos.
 * Removing an event image only sets a flag, and a mask of 0s and 1s tells the client which numbers
 * still show. Picture bytes live in the file store and rows hold the file name.
 */
#include "ImageHandlers.h"

#include "Crypto.h"
#include "Events.h"
#include "ImageCodec.h"
#include "Memos.h"
#include "Replies.h"
#include "Schema.h"
#include "ServerLog.h"
#include "StorageError.h"
#include "Service.h"
#include "Validate.h"

namespace server {

namespace {

// Event and Photo need an EvtID, while Inbox and Sent need another person. Bad stands for every
// other rtype and has to be refused by the caller.
enum class Target { Event, Photo, Inbox, Sent, Bad };

Target targetOf(const ServiceRequest& request) {
    std::string rtype = Validate::lower(request.get("rtype"));
    if (rtype == "evt") return Target::Event;
    if (rtype == "photo") return Target::Photo;
    if (rtype == "ibx") return Target::Inbox;
    if (rtype == "snt") return Target::Sent;
    return Target::Bad;
}

// Gives the value of the kind column. Only Photo is told apart, so Inbox or Sent would also come
// out as "evt"; call it for event targets alone, as the callers here do.
const char* kindOf(Target t) { return t == Target::Photo ? "photo" : "evt"; }

// An empty evtID leaves the EvtID member out, which is how memo replies are built, since a memo
// belongs to no event.
ServiceReply maskReply(const char* stat, const std::string& evtID, const std::string& mask) {
    JsonWriter w;
    w.beginObject().member("stat", stat).key("event").beginObject();
    if (!evtID.empty()) w.member("EvtID", evtID);
    w.member("EvtImageMask", mask).endObject().endObject();
    return Replies::json(w);
}

// The picture bytes, or "ALT" with the current mask when the index is out of date, or a
// refusal when there is nothing at all to show (so that a client cannot loop on "ALT").
ServiceReply pictureOrAlt(Service& service, const std::optional<std::string>& file, const std::string& mime,
                          const std::string& evtID, const std::string& mask) {
    // A set file means a row that may be shown. If its bytes cannot be read the fault is on the
    // server, so it is thrown instead of being answered as "not found", which would tell the
    // client that there is no such picture.
    if (file) {
        auto bytes = service.files().read(*file);
        if (!bytes) throw StorageError("stored picture is missing");
        return Replies::bytes(std::move(*bytes), mime);
    }
    // With mask "101", asking for picture 2 gives "ALT" and the client can move to 1 or 3. With
    // "000" or an empty mask there is nothing to move to, so the answer is not found.
    if (mask.find('1') != std::string::npos) return maskReply("ALT", evtID, mask);
    return Replies::notFound("image");
}

// Filled by resolve. Once that succeeds, exactly one of event and peer is set, in step with
// target, so handlers test event to choose the branch and then use peer without a further check.
struct Context {
    User user;
    Target target = Target::Bad;
    std::optional<EventAccess> event; // Event and Photo targets
    std::optional<User> peer;         // Inbox and Sent targets
};

// Authenticates and resolves the target of an image request; returns a refusal or none.
std::optional<ServiceReply> resolve(Service& service, const ServiceRequest& request, Database& db, Context& c,
                                    int eventFlag) {
    // Comes before any lookup, so an unknown caller gets the same answer whether or not the event
    // or user exists.
    auto user = service.authenticate(db, request);
    if (!user) return Replies::badAuth();
    c.user = *user;
    c.target = targetOf(request);
    switch (c.target) {
    case Target::Event:
    case Target::Photo:
        // The lookup is made for the caller, so the result carries that user's rights, which
        // allows() tests below.
        c.event = Events::lookup(db, request.get("EvtID"), c.user.id);
        if (!c.event) {
            return Validate::isEventID(request.get("EvtID")) ? Replies::notFound("event") : Replies::badParam("EvtID");
        }
        // eventFlag matters for event targets only. Inbox and Sent ignore it, because the memo
        // calls are given the caller's own id together with the peer's.
        if (!c.event->allows(eventFlag)) return Replies::forbidden();
        return std::nullopt;
    case Target::Inbox:
    case Target::Sent: {
        std::string uname = Validate::trim(request.get("uname"));
        if (!Validate::isUserName(uname)) return Replies::badParam("uname");
        c.peer = Memos::userByName(db, uname);
        if (!c.peer) return Replies::notFound("user");
        return std::nullopt;
    }
    case Target::Bad:
        break;
    }
    return Replies::badParam("rtype");
}

// Empty when imgID is not a whole number from 0 to 100000000. Zero is let through here, though
// uploads number event images from 1.
std::optional<std::int64_t> imageID(const ServiceRequest& request) {
    return Validate::toInt(request.get("imgID"), 0, 100000000);
}

// The View right is enough. Photo has its own reply because its members have other names and
// include the display order; the other targets share maskReply.
ServiceReply getImageCount(Service& service, const ServiceRequest& request, Database& db) {
    Context c;
    if (auto refusal = resolve(service, request, db, c, EventAccess::View)) return *refusal;
    if (c.target == Target::Photo) {
        JsonWriter w;
        w.beginObject().member("stat", "OK").key("event").beginObject();
        w.member("EvtID", c.event->event.evtID)
            .member("EvtPhotoMask", Events::imageMask(db, c.event->event.id, "photo"))
            .member("EvtPhotoDisplayOrder", Events::photoDisplayOrder(db, c.event->event.id));
        w.endObject().endObject();
        return Replies::json(w);
    }
    if (c.target == Target::Event) return maskReply("OK", c.event->event.evtID, Events::imageMask(db, c.event->event.id, "evt"));
    // The last argument picks the side: true for memos the caller received from the peer, false
    // for those the caller sent.
    return maskReply("OK", "", Memos::mask(db, c.user.id, c.peer->id, c.target == Target::Inbox));
}

// Cards and photos are numbered separately, so the same idx can exist under both kinds and kind
// has to be part of the key.
ServiceReply eventPicture(Service& service, Database& db, const Context& c, std::int64_t idx) {
    const char* kind = kindOf(c.target);
    Statement st = db.prepare("SELECT file, mime FROM event_images WHERE event_id = ? AND kind = ? AND idx = ? AND deleted = 0");
    st.bind(1, c.event->event.id).bind(2, kind).bind(3, idx);
    std::optional<std::string> file;
    std::string mime;
    // Without a visible row file stays empty, and pictureOrAlt decides between "ALT" and not
    // found.
    if (st.step()) {
        file = st.text(0);
        mime = st.text(1);
    }
    return pictureOrAlt(service, file, mime, c.event->event.evtID, Events::imageMask(db, c.event->event.id, kind));
}

ServiceReply memoPicture(Service& service, Database& db, const Context& c, std::int64_t idx) {
    bool received = c.target == Target::Inbox;
    auto memo = Memos::find(db, c.user.id, c.peer->id, received, idx);
    std::optional<std::string> file;
    // A memo hidden on the caller's side is handled like one that does not exist, so the client is
    // sent the current mask if other memos remain.
    if (memo && !memo->hidden) file = memo->file;
    return pictureOrAlt(service, file, memo ? memo->mime : "", "", Memos::mask(db, c.user.id, c.peer->id, received));
}

// Registered under two paths. The rtype, not the path, decides whether an event picture or a memo
// is sent.
ServiceReply getPicture(Service& service, const ServiceRequest& request, Database& db) {
    Context c;
    if (auto refusal = resolve(service, request, db, c, EventAccess::View)) return *refusal;
    auto idx = imageID(request);
    if (!idx) return Replies::badParam("imgID");
    if (c.event) return eventPicture(service, db, c, *idx);
    return memoPicture(service, db, c, *idx);
}

// Every account may add cards to the demonstration event, which nobody manages: there the
// uploader of a card may take it away again.
bool ownDemonstrationCard(Database& db, const Context& c, std::int64_t idx) {
    // The exception covers cards only; photos in the gallery of the same event still need the
    // managing right.
    if (c.target != Target::Event || c.event->event.evtID != Schema::demoEventID) return false;
    Statement st = db.prepare("SELECT sender_id FROM event_images WHERE event_id = ? AND kind = 'evt' AND idx = ?");
    st.bind(1, c.event->event.id).bind(2, idx);
    // A row without a sender belongs to nobody, so null must not reach the comparison with the
    // caller's id.
    return st.step() && !st.isNull(0) && st.integer(0) == c.user.id;
}

ServiceReply removeEventImage(Service& service, const ServiceRequest& request, Database& db) {
    Context c;
    // Asks for View only, since the uploader of a demonstration card need not hold the managing
    // right. The stricter test follows once the number is known.
    if (auto refusal = resolve(service, request, db, c, EventAccess::View)) return *refusal;
    auto idx = imageID(request);
    // Rights are judged before a bad imgID is reported, so an event caller without them gets
    // "forbidden" either way. The idx test must stay in front of *idx, which has no value when
    // parsing failed.
    if (c.event && !c.event->allows(EventAccess::ManageImages) && !(idx && ownDemonstrationCard(db, c, *idx)))
        return Replies::forbidden();
    if (!idx) return Replies::badParam("imgID");
    if (c.event) {
        const char* kind = kindOf(c.target);
        Transaction tx(db);
        // The row is kept, so its number stays taken. The condition does not look at deleted, so
        // removing the same image twice succeeds both times.
        int changed = db.prepare("UPDATE event_images SET deleted = 1 WHERE event_id = ? AND kind = ? AND idx = ?")
                          .bind(1, c.event->event.id).bind(2, kind).bind(3, *idx).run();
        if (changed == 0) return Replies::notFound("image");
        std::string mask = Events::imageMask(db, c.event->event.id, kind);
        tx.commit();
        ServerLog::info("event " + c.event->event.evtID + " image " + std::to_string(*idx) + " removed");
        JsonWriter w;
        // Here cnt is the count after the removal, unlike the memo branch below: removing image 2
        // from "1101" leaves "1001" and a cnt of 2.
        w.beginObject().member("stat", "OK").member("cnt", static_cast<std::int64_t>(std::count(mask.begin(), mask.end(), '1')));
        w.key("event").beginObject().member("EvtID", c.event->event.evtID).member("EvtImageMask", mask).endObject();
        w.endObject();
        return Replies::json(w);
    }
    bool received = c.target == Target::Inbox;
    Transaction tx(db);
    // The viewer counts down from the number it was showing, so "cnt" is the count before
    // this deletion.
    std::int64_t before = Memos::visibleCount(db, c.user.id, c.peer->id, received);
    auto memo = Memos::find(db, c.user.id, c.peer->id, received, *idx);
    // A memo that is already hidden is refused, so a repeated request does not report a count as
    // if it had removed something.
    if (!memo || memo->hidden || !Memos::hide(db, c.user.id, c.peer->id, received, *idx)) return Replies::notFound("memo");
    tx.commit();
    JsonWriter w;
    w.beginObject().member("stat", "OK").member("cnt", before);
    w.key("event").beginObject().member("EvtImageMask", Memos::mask(db, c.user.id, c.peer->id, received)).endObject();
    w.endObject();
    return Replies::json(w);
}

// Sets visibility and order of the gallery together. EvtMask has one digit per photo, starting at
// photo 1, and dispOrd has one number for each '1', in the same sequence. Mask "101" with "2,1"
// puts photo 1 in place 2, hides photo 2 and puts photo 3 in place 1.
ServiceReply modifyDisplayOrder(Service& service, const ServiceRequest& request, Database& db) {
    Context c;
    if (auto refusal = resolve(service, request, db, c, EventAccess::ManageImages)) return *refusal;
    if (c.target != Target::Photo) return Replies::badParam("rtype");
    const std::string& mask = request.get("EvtMask");
    // An empty mask passes; dispOrd must then hold no numbers either, and the request changes
    // nothing.
    if (mask.size() > 100000 || mask.find_first_not_of("01") != std::string::npos) return Replies::badParam("EvtMask");
    std::vector<std::int64_t> orders;
    const std::string& text = request.get("dispOrd");
    std::size_t start = 0;
    // Empty pieces are skipped, so "3,,5," gives 3 and 5. After a trailing comma start equals
    // text.size(), which substr still accepts and answers with an empty piece.
    while (start <= text.size() && !text.empty()) {
        std::size_t comma = text.find(',', start);
        std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty()) {
            auto v = Validate::toInt(piece, 1, 999999);
            if (!v) return Replies::badParam("dispOrd");
            orders.push_back(*v);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // The loop below takes one entry per '1', so this equality is what keeps orders[next++] inside
    // the vector.
    if (orders.size() != static_cast<std::size_t>(std::count(mask.begin(), mask.end(), '1'))) return Replies::badParam("dispOrd");
    Transaction tx(db);
    // A photo uploaded after the caller read the gallery keeps its state: the mask may be
    // shorter than the gallery, never longer.
    std::string current = Events::imageMask(db, c.event->event.id, "photo");
    if (mask.size() > current.size()) return Replies::badParam("EvtMask");
    std::size_t next = 0;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        bool visible = mask[i] == '1';
        // Position i in the mask is photo i + 1. A '1' also clears the deleted flag, so a photo
        // removed earlier can be brought back this way. Hidden photos get 999999 in place of an
        // order.
        db.prepare("UPDATE event_images SET deleted = ?, disp_order = ? WHERE event_id = ? AND kind = 'photo' AND idx = ?")
            .bind(1, visible ? 0 : 1)
            .bind(2, visible ? orders[next++] : 999999)
            .bind(3, c.event->event.id)
            .bind(4, static_cast<std::int64_t>(i + 1))
            .run();
    }
    tx.commit();
    JsonWriter w;
    w.beginObject().member("stat", "OK").key("event").beginObject();
    // Read again after the commit, so the reply covers the whole gallery, including photos beyond
    // the end of the caller's mask.
    w.member("EvtID", c.event->event.evtID)
        .member("EvtPhotoMask", Events::imageMask(db, c.event->event.id, "photo"))
        .member("EvtPhotoDisplayOrder", Events::photoDisplayOrder(db, c.event->event.id));
    w.endObject().endObject();
    return Replies::json(w);
}

// Adds a card, a gallery photo or a memo. Identity, target, rights, size and digest are checked
// before the picture is decoded, so a request that fails on those costs no decoding. The file is
// stored before its row is written, so a committed row does not name a file that is still to come.
ServiceReply uploadMemo(Service& service, const ServiceRequest& request, Database& db) {
    auto user = service.authenticate(db, request);
    if (!user) return Replies::badAuth();
    Target target = targetOf(request);
    std::optional<EventAccess> event;
    std::optional<User> recipient;
    if (target == Target::Event || target == Target::Photo) {
        event = Events::lookup(db, request.get("EvtID"), user->id);
        if (!event) return Validate::isEventID(request.get("EvtID")) ? Replies::notFound("event") : Replies::badParam("EvtID");
        // The right depends on the target: cards ask for AddCard, gallery photos for
        // InviteManager.
        if (!event->allows(target == Target::Event ? EventAccess::AddCard : EventAccess::InviteManager))
            return Replies::forbidden();
    } else if (target == Target::Inbox) {
        // An upload names the recipient by e-mail address, whereas the other memo requests use
        // uname. Sent is not accepted here: a memo is always put into somebody's inbox.
        std::string email = Validate::trim(request.get("email"));
        if (!Validate::isEmail(email)) return Replies::badParam("email");
        recipient = Memos::userByEmail(db, email);
        if (!recipient) return Replies::notFound("recipient");
    } else {
        return Replies::badParam("rtype");
    }
    if (request.body.empty()) return Replies::fail("[ERR_IMAGE]", "no picture in the request body", 400);
    if (request.body.size() > ImageHandlers::maxUploadBytes)
        return Replies::fail("[ERR_TOOBIG]", "the picture is too large", 413);
    const std::string& imgHash = request.get("imgHash");
    // imgHash is optional. Without it, neither the damage check nor the search for an earlier copy
    // takes place.
    if (!imgHash.empty()) {
        if (!Validate::isHex(imgHash, 12)) return Replies::badParam("imgHash");
        // A digest mismatch means the bytes were damaged on the way: worth sending again.
        if (Crypto::sha256Hex(request.body).compare(0, 12, Validate::lower(imgHash)) != 0)
            return Replies::fail("[ERR_UPFAIL]", "the picture arrived damaged, please retry", 400);
    }
    ImageCodec::Refusal why = ImageCodec::Refusal::None;
    auto info = ImageCodec::probe(request.body, &why, request.remoteAddress);
    // Sorted out before the general refusal so that the client learns the reason. The text repeats
    // ImageCodec::maxPixels by hand and has to change with it.
    if (why == ImageCodec::Refusal::TooLarge)
        return Replies::fail("[ERR_TOOBIG]", "the picture has more than 40 megapixels", 413);
    if (!info) return Replies::fail("[ERR_IMAGE]", "the body is not a whole JPEG or PNG picture", 415);

    // The digest names the card: an upload retried after an uncertain failure finds the one it made.
    const std::string digest = Validate::lower(imgHash);
    // The extension comes from what probe found in the bytes, not from anything the client says.
    // The file is written even when the search below finds an earlier copy.
    std::string file = service.files().store(request.body, info->extension);
    std::int64_t idx = 0;
    bool existing = false;
    try {
        Transaction tx(db);
        if (event) {
            const char* kind = kindOf(target);
            if (!digest.empty()) {
                // Only visible rows count as copies: a picture that was removed can be uploaded
                // again and gets a new number.
                Statement same = db.prepare("SELECT idx FROM event_images WHERE event_id = ? AND kind = ?"
                                            " AND img_hash = ? AND deleted = 0");
                same.bind(1, event->event.id).bind(2, kind).bind(3, digest);
                if (same.step()) {
                    idx = same.integer(0);
                    existing = true;
                }
            }
        } else if (!digest.empty()) {
            idx = Memos::findByDigest(db, user->id, recipient->id, digest);
            // A result of 0 from findByDigest is read as "no such memo".
            existing = idx != 0;
        }
        if (existing) {
            // nothing new to store
        } else if (event) {
            const char* kind = kindOf(target);
            // Deleted rows are counted too, so a removed number is not handed out again: with 1, 2
            // and 3 stored and 3 removed, the next is 4. The first image of a kind gets 1.
            Statement next = db.prepare("SELECT COALESCE(MAX(idx), 0) + 1 FROM event_images WHERE event_id = ? AND kind = ?");
            next.bind(1, event->event.id).bind(2, kind);
            next.step();
            idx = next.integer(0);
            // Cards keep this value; only photos are given a real place.
            std::int64_t order = 999999;
            if (target == Target::Photo) {
                // A new photo goes behind the visible ones: places 1, 2 and 7 give 8, and an empty
                // gallery gives 1. Leaving out 999999 keeps a row with that filler value from
                // pushing the result to 1000000.
                Statement highest = db.prepare(
                    "SELECT COALESCE(MAX(disp_order), 0) + 1 FROM event_images"
                    " WHERE event_id = ? AND kind = 'photo' AND deleted = 0 AND disp_order < 999999");
                highest.bind(1, event->event.id);
                highest.step();
                order = highest.integer(0);
            }
            Statement insert = db.prepare(
                "INSERT INTO event_images (event_id, kind, idx, file, mime, sender_id, disp_order, created, img_hash)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            insert.bind(1, event->event.id).bind(2, kind).bind(3, idx).bind(4, file).bind(5, info->mime)
                .bind(6, user->id).bind(7, order).bind(8, Service::now());
            // Null, unlike an empty string, matches no equality test in SQL, so uploads without a
            // digest are not taken for copies of each other.
            if (digest.empty()) insert.bindNull(9);
            else insert.bind(9, digest);
            insert.run();
        } else {
            idx = Memos::add(db, user->id, recipient->id, file, info->mime, digest);
        }
        tx.commit();
    } catch (...) {
        // The transaction did not complete, so no row names the new file; without this it would
        // stay in the store for good. The error itself is passed on.
        service.files().remove(file);
        throw;
    }
    // The earlier row names the file of the first upload, so the one stored by this request is not
    // needed.
    if (existing) service.files().remove(file);
    JsonWriter w;
    w.beginObject().member("stat", "OK").key("event").beginObject();
    if (event) w.member("EvtID", event->event.evtID);
    // A retried upload gets the number of the first one, in the same form as a new upload.
    w.member("EvtImageID", std::to_string(idx)).endObject().endObject();
    return Replies::json(w);
}

// Lists the people the caller has exchanged memos with in one direction. Each query tests only the
// flag of the caller's own side, so a memo deleted by the other person still counts here.
ServiceReply getMemoList(Service& service, const ServiceRequest& request, Database& db) {
    auto user = service.authenticate(db, request);
    if (!user) return Replies::badAuth();
    Target target = targetOf(request);
    if (target != Target::Inbox && target != Target::Sent) return Replies::badParam("rtype");
    bool received = target == Target::Inbox;
    Statement st = db.prepare(
        received ? "SELECT u.uname, COUNT(*) FROM memos m JOIN users u ON u.id = m.sender_id"
                   " WHERE m.recipient_id = ? AND m.recipient_deleted = 0 GROUP BY u.id, u.uname ORDER BY u.uname"
                 : "SELECT u.uname, COUNT(*) FROM memos m JOIN users u ON u.id = m.recipient_id"
                   " WHERE m.sender_id = ? AND m.sender_deleted = 0 GROUP BY u.id, u.uname ORDER BY u.uname");
    st.bind(1, user->id);
    std::int64_t total = 0;
    JsonWriter people;
    people.beginArray();
    while (st.step()) {
        people.beginObject().member(received ? "Sender" : "Recipient", st.text(0)).member("cnt", st.integer(1)).endObject();
        // The outer cnt counts memos, not people: 2 from one sender and 3 from another give 5.
        total += st.integer(1);
    }
    people.endArray();
    // people already holds finished JSON, so the outer object is joined around it as text; adding
    // it as a string member would quote it.
    std::string body = "{\"stat\":\"OK\",\"usrlst\":{\"cnt\":" + std::to_string(total) + ",\"user\":" + people.str() + "}}";
    ServiceReply reply;
    reply.body = std::move(body);
    return reply;
}

} // namespace

void ImageHandlers::install(Service& service) {
    service.add("svcs/events/getImageCount.php", getImageCount);
    service.add("svcs/events/getEventImage.php", getPicture);
    service.add("svcs/images/getMemoImage.php", getPicture);
    service.add("svcs/events/removeEventImage.php", removeEventImage);
    service.add("svcs/events/modifyDisplayOrder.php", modifyDisplayOrder);
    service.add("svcs/images/uploadMemo.php", uploadMemo);
    // The auth value is in the query: a stranger's body is refused before it is read.
    service.setScreenedBeforeBody("svcs/images/uploadMemo.php");
    // Decoding takes turns by client, on the decoding threads.
    service.setPlacement("svcs/images/uploadMemo.php", [](Service& s, const ServiceRequest& r) {
        // The same address is passed to ImageCodec::probe as the client, so turns and decode
        // memory are shared out by one key.
        return WorkPlacement{&s.decodePool(), r.remoteAddress, false};
    });
    // Slightly over the picture limit, so that a picture just over it gets the app's refusal.
    service.setBodyLimit("svcs/images/uploadMemo.php", maxUploadBytes + 1024 * 1024);
    // The gallery's order of a large event.
    service.setParameterLimit("EvtMask", 100000);
    // Matches the mask limit: 100000 photos with up to six digits and a comma each need just under
    // 700000 characters.
    service.setParameterLimit("dispOrd", 800000);
    service.add("svcs/images/getMemoList.php", getMemoList);
}

} // namespace server
