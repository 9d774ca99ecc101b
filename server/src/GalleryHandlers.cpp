/*
 * Serves event galleries over HTTP in two groups. Three app endpoints, open to those who may edit
 * the event, read, create or delete the share token and answer with its links. Requests under
 * gallery/ go through web, which answers static assets directly and otherwise resolves the token
 * in the path to an event before choosing a page, list, thumbnail, picture or archive handler.
 * Those handlers take their rows from Gallery and reply with the common security headers. Pictures
 * and the archive are streamed, while thumbnails are made on demand and cached.
 */
#include "GalleryHandlers.h"

#include "Crypto.h"
#include "FileStream.h"
#include "FileStore.h"
#include "Gallery.h"
#include "GalleryPages.h"
#include "GalleryThumbnail.h"
#include "Replies.h"
#include "ServerLog.h"
#include "Service.h"
#include "StorageError.h"
#include "Validate.h"
#include "WebAssets.h"
#include "ZipStream.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace server {

namespace {

constexpr int kPageSize = 60;
constexpr int kMaxPageSize = 120;

// Sent with everything below gallery/: no framing, no sniffing, no outside resources, and
// no referrer (the link itself is the key).
void secure(ServiceReply& reply, const char* cache) {
    // With default-src at 'none', a new kind of resource, such as a font, needs its own directive
    // here before a page can load it. Inline scripts and styles are blocked too, so both have to
    // be served as files of their own.
    reply.headers.emplace_back("Content-Security-Policy",
                               "default-src 'none'; img-src 'self'; style-src 'self'; script-src 'self'; "
                               "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    reply.headers.emplace_back("X-Frame-Options", "DENY");
    reply.headers.emplace_back("Referrer-Policy", "no-referrer");
    reply.headers.emplace_back("X-Robots-Tag", "noindex, nofollow");
    reply.headers.emplace_back("Cache-Control", cache);
}

// Pages and lists are never kept: a stopped share or a hidden picture is gone at once.
constexpr const char* kNoStore = "no-store";
// Shared caches may not keep a picture, but the browser that fetched it may reuse it for an hour
// without asking, even if it has been hidden since.
constexpr const char* kPictureCache = "private, max-age=3600";

ServiceReply page(int status, std::string html) {
    ServiceReply reply = Replies::html(status, std::move(html));
    secure(reply, kNoStore);
    return reply;
}

ServiceReply json(int status, std::string body) {
    ServiceReply reply;
    reply.status = status;
    reply.body = std::move(body);
    secure(reply, kNoStore);
    return reply;
}

ServiceReply refusal(int status, const char* errtag, const std::string& message) {
    ServiceReply reply = Replies::fail(errtag, message, status, status);
    secure(reply, kNoStore);
    return reply;
}

// Someone opening a page gets a readable one; the data and picture paths get the same JSON refusal
// as their other errors.
ServiceReply notShared(bool html) {
    if (html) return page(404, GalleryPages::noLongerShared());
    return refusal(404, "[ERR_NOTFOUND]", "This gallery is no longer shared");
}

// "c12" or "p3"; none when malformed.
std::optional<std::pair<char, std::int64_t>> parseRef(std::string_view ref) {
    if (ref.size() < 2 || (ref[0] != 'c' && ref[0] != 'p')) return std::nullopt;
    auto idx = Validate::toInt(ref.substr(1), 1, 100000000);
    // Turning the number back into text refuses any other spelling of it, such as 007, so each
    // picture has exactly one ref.
    if (!idx || std::to_string(*idx) != ref.substr(1)) return std::nullopt;
    return std::make_pair(ref[0], *idx);
}

const char* extensionOf(const std::string& mime) { return mime == "image/png" ? "png" : "jpg"; }

// Gives the name twice: an ASCII form for clients that do not know filename*, and the
// percent-encoded UTF-8 bytes for those that do. An é, bytes C3 A9, becomes two underscores in the
// first and %C3%A9 in the second. Quotes, backslashes and line breaks also turn into underscores
// in the ASCII form, so the name cannot end the quoted string or the header line.
std::string contentDisposition(const std::string& name) {
    std::string ascii;
    std::string encoded;
    static const char digits[] = "0123456789ABCDEF";
    for (unsigned char c : name) {
        ascii.push_back(c < 0x80 && c >= 0x20 && c != '"' && c != '\\' && c != '%' ? static_cast<char>(c) : '_');
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(digits[c >> 4]);
            encoded.push_back(digits[c & 15]);
        }
    }
    return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded;
}

// ---- the app's endpoints -------------------------------------------------------------

std::string galleryURL(Service& service, const std::string& token) {
    // The host is joined on without a separator, so invitationHost has to end in a slash. The
    // final slash matters too: without it web answers with a redirect first.
    return service.urls().invitationHost + "gallery/" + token + "/";
}

// Without a token GalleryShared is false and both URLs are present but empty, so the reply has the
// same members in either state.
ServiceReply linkReply(Service& service, const EventRow& event, const std::optional<std::string>& token) {
    JsonWriter w;
    w.beginObject().member("stat", "OK").key("gallery").beginObject();
    w.member("EvtID", event.evtID)
        .member("GalleryShared", token.has_value())
        .member("GalleryURL", token ? galleryURL(service, *token) : std::string())
        .member("SlideshowURL", token ? galleryURL(service, *token) + "show" : std::string());
    w.endObject().endObject();
    return Replies::json(w);
}

// The link belongs to those who may edit the event, as in the app's options.
template <typename Action>
ServiceReply withEditRight(Service& service, const ServiceRequest& request, Database& db, Action action) {
    // The action runs only after sign-in, event lookup and the Edit check have passed, in that
    // order, so the endpoints below carry no checks of their own.
    auto user = service.authenticate(db, request);
    if (!user) return Replies::badAuth();
    const std::string& evtID = request.get("EvtID");
    auto access = Events::lookup(db, evtID, user->id);
    if (!access) {
        // The form of the id is examined only when the lookup found nothing, to tell a malformed
        // id from an unknown event.
        if (!Validate::isEventID(evtID) && !Validate::isShortCode(Validate::upper(evtID))) return Replies::badParam("EvtID");
        return Replies::notFound("event");
    }
    if (!access->allows(EventAccess::Edit)) return Replies::forbidden();
    return action(*user, access->event);
}

ServiceReply getGalleryLink(Service& service, const ServiceRequest& request, Database& db) {
    return withEditRight(service, request, db, [&](const User&, const EventRow& event) {
        return linkReply(service, event, Gallery::tokenOf(db, event.id));
    });
}

ServiceReply shareGallery(Service& service, const ServiceRequest& request, Database& db) {
    return withEditRight(service, request, db, [&](const User& user, const EventRow& event) {
        std::string token = Gallery::share(db, event.id, user.id);
        ServerLog::info("event " + event.evtID + " gallery shared");
        return linkReply(service, event, token);
    });
}

ServiceReply stopSharingGallery(Service& service, const ServiceRequest& request, Database& db) {
    return withEditRight(service, request, db, [&](const User&, const EventRow& event) {
        // Stopping a gallery that is not shared gives the same OK reply; only the log line is left
        // out.
        if (Gallery::stopSharing(db, event.id)) ServerLog::info("event " + event.evtID + " gallery no longer shared");
        return linkReply(service, event, std::nullopt);
    });
}

// ---- thumbnails ------------------------------------------------------------------------

// Made on first request and kept under thumbs/ (a cache: a damaged or missing file is made
// again, so it is written without the stored pictures' durability).
class ThumbnailCache {
public:
    explicit ThumbnailCache(FileStore& files) : m_files(files) {}

    std::optional<std::string> get(Service& service, const Gallery::Stored& stored, int screenHeight, const std::string& client) {
        if (!FileStore::isStoredName(stored.file)) return std::nullopt;
        std::string stem = stored.file.substr(0, 32);
        // Kind and height are part of the name, so each size of a picture has its own file: a card
        // at height 1000 ends in -c1000.jpg.
        std::string path = "thumbs/" + stem + "-" + stored.item.kind + std::to_string(screenHeight) + ".jpg";
        if (auto cached = readWhole(path)) return cached;
        auto source = service.files().read(stored.file);
        // A row without its file is a storage failure and throws, whereas a picture no thumbnail
        // can be made from returns none, which the caller turns into a 404.
        if (!source) throw StorageError("stored picture is missing");
        auto kind = stored.item.kind == 'c' ? GalleryThumbnail::Kind::Card : GalleryThumbnail::Kind::Photo;
        auto made = GalleryThumbnail::make(kind, *source, screenHeight, client);
        // Nothing is kept for a failed attempt, so the next request tries again.
        if (!made) return std::nullopt;
        keep(path, *made);
        return made;
    }

private:
    std::optional<std::string> readWhole(const std::string& path) {
        auto bytes = m_files.get(path);
        if (!bytes) return std::nullopt;
        std::string data = std::move(*bytes);
        // A JPEG begins with FF D8 and ends with FF D9. A file cut short lacks the end marker and
        // counts as absent, which makes get build it anew. The size test comes first, because the
        // index arithmetic below would wrap on an empty string.
        bool whole = data.size() > 4 && static_cast<unsigned char>(data[0]) == 0xFF &&
                     static_cast<unsigned char>(data[1]) == 0xD8 &&
                     static_cast<unsigned char>(data[data.size() - 2]) == 0xFF &&
                     static_cast<unsigned char>(data[data.size() - 1]) == 0xD9;
        if (!whole) return std::nullopt;
        return data;
    }

    void keep(const std::string& path, const std::string& bytes) {
        try {
            m_files.put(path, bytes, false);
        } catch (const StorageError& e) {
            // Served all the same; made again next time.
            ServerLog::error(std::string("gallery thumbnail not kept: ") + e.what());
        }
    }

    FileStore& m_files;
};

// ---- the web pages -----------------------------------------------------------------------

struct WebRoute {
    std::string token;
    std::string rest; // what follows "<token>/", e.g. "show", "thumb/c3"
    bool slash = false;
};

ServiceReply galleryPage(Service&, const ServiceRequest& request, Database& db, const EventRow& event) {
    auto cursor = GalleryCursor::parse(request.get("after"));
    // A malformed cursor falls back to the start here, so the visitor still gets a page; itemsPage
    // refuses the same input with a 400.
    if (!cursor) cursor = GalleryCursor{};
    bool first = request.get("after").empty();
    Gallery::Page items = Gallery::page(db, event.id, *cursor, kPageSize);
    return page(200, GalleryPages::gallery(event, Gallery::counts(db, event.id), items, first));
}

ServiceReply itemsPage(const ServiceRequest& request, Database& db, const EventRow& event) {
    auto cursor = GalleryCursor::parse(request.get("after"));
    if (!cursor) return refusal(400, "[ERR_PARAM]", "missing or malformed parameter: after");
    int limit = kPageSize;
    if (request.has("limit")) {
        // A limit outside 1 to 120 is refused, not clamped: 121 gives a 400.
        auto v = Validate::toInt(request.get("limit"), 1, kMaxPageSize);
        if (!v) return refusal(400, "[ERR_PARAM]", "missing or malformed parameter: limit");
        limit = static_cast<int>(*v);
    }
    return json(200, GalleryPages::itemsJson(Gallery::page(db, event.id, *cursor, limit)));
}

ServiceReply newer(const ServiceRequest& request, Database& db, const EventRow& event) {
    // Zero is allowed, since it is what Gallery::newest reports for a kind with no pictures yet.
    auto card = Validate::toInt(request.get("card"), 0, 100000000);
    auto photo = Validate::toInt(request.get("photo"), 0, 100000000);
    if (!card || !photo) return refusal(400, "[ERR_PARAM]", "missing or malformed parameter: card, photo");
    auto items = Gallery::newerThan(db, event.id, *card, *photo, 50);
    std::int64_t c = *card, p = *photo;
    // Raises the caller's own marks to the highest index returned of each kind, ready to be sent
    // with the next poll. From card 10 and photo 4, the items c11, c13 and p5 give 13 and 5; with
    // no items the marks stay 10 and 4.
    for (const auto& item : items) (item.kind == 'c' ? c : p) = std::max(item.kind == 'c' ? c : p, item.idx);
    return json(200, GalleryPages::newerJson(items, c, p));
}

ServiceReply thumbnail(Service& service, const ServiceRequest& request, Database& db, const EventRow& event,
                       std::string_view ref) {
    auto which = parseRef(ref);
    if (!which) return refusal(404, "[ERR_NOTFOUND]", "no such picture");
    int screenHeight = GalleryThumbnail::phoneHeight;
    // Any other value of h falls back to the phone height, so a request can choose between two
    // sizes only and the cache holds at most two files per picture and kind.
    if (request.get("h") == std::to_string(GalleryThumbnail::tabletHeight)) screenHeight = GalleryThumbnail::tabletHeight;
    // Looked up on each request before the cache is touched, so a hidden picture's thumbnail is
    // not served from thumbs/. The event id in the query also keeps a ref from reaching another
    // event's pictures.
    auto stored = Gallery::picture(db, event.id, which->first, which->second);
    if (!stored) return refusal(404, "[ERR_NOTFOUND]", "no such picture");
    auto bytes = ThumbnailCache(service.files()).get(service, *stored, screenHeight, request.remoteAddress);
    if (!bytes) return refusal(404, "[ERR_NOTFOUND]", "no such picture");
    ServiceReply reply = Replies::bytes(std::move(*bytes), "image/jpeg");
    secure(reply, kPictureCache);
    return reply;
}

ServiceReply picture(Service& service, const ServiceRequest& request, Database& db, const EventRow& event,
                     std::string_view ref) {
    auto which = parseRef(ref);
    if (!which) return refusal(404, "[ERR_NOTFOUND]", "no such picture");
    auto stored = Gallery::picture(db, event.id, which->first, which->second);
    if (!stored) return refusal(404, "[ERR_NOTFOUND]", "no such picture");
    // Opening the file here brings a missing one to light before any of the reply has been sent.
    auto file = service.files().open(stored->file);
    if (!file) throw StorageError("stored picture is missing");
    ServiceReply reply;
    reply.contentType = stored->mime;
    // The stream takes over the open file and reads it after this function has returned.
    reply.stream = std::make_shared<FileStream>(std::move(file));
    secure(reply, kPictureCache);
    if (request.get("download") == "1") {
        // The index is unique within a kind, and the prefix tells the kinds apart: photo 3 stored
        // as JPEG is saved as photo-3.jpg.
        std::string name = std::string(which->first == 'c' ? "quillet-" : "photo-") + std::to_string(which->second) + "." +
                           extensionOf(stored->mime);
        reply.headers.emplace_back("Content-Disposition", contentDisposition(name));
    }
    return reply;
}

ServiceReply archive(Service& service, Database& db, const EventRow& event) {
    std::vector<Gallery::Stored> all = Gallery::everything(db, event.id);
    std::int64_t cards = 0;
    // Both totals are needed before the first name is built, because they decide how many digits
    // the numbers get.
    for (const auto& s : all) cards += s.item.kind == 'c';
    std::int64_t photos = static_cast<std::int64_t>(all.size()) - cards;
    std::vector<ZipStream::Entry> entries;
    entries.reserve(all.size());
    std::int64_t position[2] = {0, 0};
    for (const auto& s : all) {
        // Opened only to learn the size and closed again at the end of this turn, so a large
        // gallery does not hold one open file per picture. The archive stream opens each file
        // again by name when it needs it.
        auto file = service.files().open(s.file);
        if (!file) throw StorageError("stored picture is missing");
        bool card = s.item.kind == 'c';
        // Numbers count from 1 within each folder by display order, so hidden or removed pictures
        // leave no gaps as their indices would.
        std::int64_t n = ++position[card ? 0 : 1];
        std::string number = std::to_string(n);
        // At least four digits, more when the total needs them, so that sorting by name keeps the
        // display order: the third of 12 cards is 0003, the third of 12000 is 00003. A position
        // never exceeds its total, so the subtraction below cannot wrap.
        std::size_t width = std::max<std::size_t>(4, std::to_string(card ? cards : photos).size());
        number.insert(0, width - number.size(), '0');
        std::string sender = ZipStream::safeName(s.item.sender, 40);
        // The number alone makes a name unique within its folder; the sender is an addition for
        // the reader and is left out with its space when empty, as in Photos/0007.jpg.
        std::string name = std::string(card ? "Quillets/" : "Photos/") + number + (sender.empty() ? "" : " " + sender) +
                           "." + extensionOf(s.mime);
        entries.push_back(ZipStream::Entry{name, s.file, file->size(), s.item.created});
    }
    std::string base = ZipStream::safeName(event.name, 60);
    // An event name with nothing usable left in it would otherwise give a file called just .zip.
    if (base.empty()) base = "Gallery";
    ServiceReply reply;
    reply.contentType = "application/zip";
    FileStore& files = service.files();
    // The callback is kept by the stream and holds a reference to the service's file store, so the
    // store has to outlive the reply.
    reply.stream = std::make_shared<ZipStream>(std::move(entries), 0xFFFFFFFFu,
                                               [&files](const std::string& name) { return files.open(name); });
    secure(reply, kNoStore);
    reply.headers.emplace_back("Content-Disposition", contentDisposition(base + ".zip"));
    return reply;
}

ServiceReply asset(std::string_view name) {
    const WebAsset* found = WebAssets::find(name);
    if (!found) return refusal(404, "[ERR_NOTFOUND]", "no such file");
    ServiceReply reply = Replies::bytes(std::string(found->content), std::string(found->contentType));
    secure(reply, "max-age=300");
    return reply;
}

ServiceReply web(Service& service, const ServiceRequest& request, Database& db) {
    if (request.method != "GET" && request.method != "HEAD") return refusal(405, "[ERR_HTTP]", "method not allowed");
    // The views below point into request.path, so they are valid only as long as the request is.
    // Cutting off the prefix relies on this handler being registered for gallery/ alone.
    std::string_view path = std::string_view(request.path).substr(std::string_view("gallery/").size());
    // Answered before any token is looked up, so assets load without a valid share. A token cannot
    // be mistaken for this word, being 40 hex characters.
    if (path.rfind("static/", 0) == 0) return asset(path.substr(7));
    std::size_t slash = path.find('/');
    std::string_view token = path.substr(0, slash);
    // For gallery/<token>/thumb/c3 the rest is thumb/c3. Without a slash the whole path is the
    // token and the rest is empty, just as for the gallery page; the slash test further down
    // separates the two.
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    bool html = rest.empty() || rest == "show";
    // Resolved anew on each request, so once sharing stops, the pages, lists, pictures and archive
    // under the old link are all refused.
    auto event = Gallery::eventForToken(db, token);
    if (!event) return notShared(html);
    if (slash == std::string_view::npos) {
        // The link is ".../gallery/<token>/": its pages name everything relative to it.
        ServiceReply reply = page(301, std::string());
        // Relative to .../gallery/<token>, this resolves to .../gallery/<token>/ whatever host or
        // path lies in front. The redirect goes out with no-store, so browsers do not remember it.
        reply.headers.emplace_back("Location", std::string(token) + "/");
        return reply;
    }
    if (rest.empty()) return galleryPage(service, request, db, *event);
    if (rest == "show") {
        // The highest indices, hidden pictures included, mark where the gallery stands now, in the
        // form that newer takes as card and photo.
        return page(200, GalleryPages::slideshow(*event, Gallery::newest(db, event->id, 'c'), Gallery::newest(db, event->id, 'p')));
    }
    if (rest == "items") return itemsPage(request, db, *event);
    if (rest == "newer") return newer(request, db, *event);
    if (rest == "all.zip") return archive(service, db, *event);
    if (rest.rfind("thumb/", 0) == 0) return thumbnail(service, request, db, *event, rest.substr(6));
    if (rest.rfind("pic/", 0) == 0) return picture(service, request, db, *event, rest.substr(4));
    return refusal(404, "[ERR_NOTFOUND]", "no such page");
}

} // namespace

void GalleryHandlers::install(Service& service) {
    service.add("svcs/events/getGalleryLink.php", getGalleryLink);
    service.add("svcs/events/shareGallery.php", shareGallery);
    service.add("svcs/events/stopSharingGallery.php", stopSharingGallery);
    // The same prefix is cut off in web and written into links by galleryURL, so the three have to
    // change together.
    service.addPrefix("gallery/", web);
    // A thumbnail may have to be made, which decodes the picture and may wait for decode
    // memory: on the decoding threads, taking turns by client, never on the transport's.
    service.setPrefixPlacement("gallery/", [](Service& s, const ServiceRequest& r) {
        // Matches gallery/<token>/thumb/c3 but not gallery/<token>/pic/c3, which streams the
        // stored file without decoding and keeps the default placement.
        if (r.path.find("/thumb/") == std::string::npos) return WorkPlacement{};
        return WorkPlacement{&s.decodePool(), r.remoteAddress, false};
    });
}

} // namespace server
