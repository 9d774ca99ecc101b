#include "BookHandlers.h"

#include "BookRenderer.h"
#include "Crypto.h"
#include "Events.h"
#include "FileStore.h"
#include "Replies.h"
#include "ServerLog.h"
#include "Service.h"
#include "Validate.h"

#include <json/json.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace server {

namespace {

ServiceReply submitBookData(Service& service, const ServiceRequest& request, Database& db) {
    auto user = service.authenticate(db, request);
    if (!user) return Replies::badAuth();
    auto access = Events::lookup(db, request.get("EvtID"), user->id);
    if (!access) return Replies::notFound("event");
    if (!access->allows(EventAccess::View)) return Replies::forbidden();
    if (request.get("EvtField") != "EvtBookElements") return Replies::badParam("EvtField");
    const std::string& document = request.get("EvtData");
    if (document.empty() || document.size() > BookHandlers::maxDocumentBytes) return Replies::badParam("EvtData");
    Json::Value root;
    Json::CharReaderBuilder builder;
    // A photobook document nests a few levels; deeper is not one (and JsonCpp throws).
    builder["stackLimit"] = 64;
    std::string errors;
    std::istringstream in(document);
    bool parsed = false;
    try {
        parsed = Json::parseFromStream(builder, in, &root, &errors);
    } catch (const Json::Exception&) {
    }
    if (!parsed || !root.isObject()) return Replies::badParam("EvtData");
    const Json::Value& pages = root["Pages"];
    if (!pages.isArray() || pages.size() < 2 || pages.size() > static_cast<unsigned>(BookRenderer::maxPages))
        return Replies::badParam("EvtData");
    if (root.isMember("EvtID") && root["EvtID"].asString() != access->event.evtID) return Replies::badParam("EvtData");
    // The count of waiting books and the new one in one transaction, so that processes
    // side by side cannot both take the last place.
    Transaction tx(db);
    if (!service.books().hasRoomFor(db, user->id))
        return Replies::fail("[ERR_BUSY]", "Too many photobooks are being made. Please try again in a few minutes.", 429);
    std::string token = Crypto::randomHex(16);
    std::string folder = service.books().folderOf(token);
    std::int64_t id = 0;
    try {
        service.files().put(folder + "/BookPageIndex.txt", "0");
        id = db.prepare("INSERT INTO books (token, event_id, user_id, document, state, created)"
                        " VALUES (?, ?, ?, ?, 'queued', ?) RETURNING id")
                 .bind(1, token).bind(2, access->event.id).bind(3, user->id).bind(4, document).bind(5, Service::now())
                 .insertReturningID();
        tx.commit();
    } catch (...) {
        // Not committed (a busy database is tried again with a new token): leave no folder.
        try {
            service.files().removeFolder(folder);
        } catch (const std::exception& e) {
            ServerLog::error(std::string("book folder left behind: ") + e.what());
        }
        throw;
    }
    service.books().enqueue(id, user->id);
    ServerLog::info("book " + std::to_string(id) + " queued for event " + access->event.evtID);
    JsonWriter w;
    w.beginObject().member("stat", "OK").key("book").beginObject();
    w.member("BookID", std::to_string(id)).member("NumPages", static_cast<std::int64_t>(pages.size()));
    w.member("symlinkurl", service.urls().base + "books/" + token).endObject().endObject();
    return Replies::json(w);
}

// With 12 characters and the first non-digit at index 8, exactly three digits sit between prefix
// and extension. "page_012.jpg" passes, "page_12.jpg" is too short, and no name with a slash gets
// through, so the path stays inside the book's folder.
bool isPageName(const std::string& name) {
    // "page_001.jpg"
    return name.size() == 12 && name.compare(0, 5, "page_") == 0 && name.compare(8, 4, ".jpg") == 0 &&
           name.find_first_not_of("0123456789", 5) == 8;
}

// "svcs/books/<token>/<file>": the progress file, the page list and the pages.
ServiceReply bookFile(Service& service, const ServiceRequest& request, Database& db) {
    std::string rest = request.path.substr(std::string("svcs/books/").size());
    auto slash = rest.find('/');
    std::string token = rest.substr(0, slash);
    std::string name = slash == std::string::npos ? "" : rest.substr(slash + 1);
    auto missing = [] { return Replies::fail("[ERR_NOTFOUND]", "no such book file", 404, 404); };
    if (!BookRenderer::isToken(token)) return missing();
    Statement st = db.prepare("SELECT state, pages FROM books WHERE token = ?");
    st.bind(1, token);
    if (!st.step()) return missing();
    std::string state = st.text(0);
    std::int64_t pages = st.integer(1);
    std::string folder = service.books().folderOf(token);
    if (name == "BookPageURLs.json") {
        if (state != "done") return missing();
        // Built on request, so the addresses follow the service's current address.
        JsonWriter w;
        w.beginObject().member("stat", "OK").key("pages").beginArray();
        for (std::int64_t i = 1; i <= pages; ++i) {
            char page[32];
            std::snprintf(page, sizeof page, "page_%03d.jpg", static_cast<int>(i));
            w.value(service.urls().base + "books/" + token + "/" + page);
        }
        w.endArray().endObject();
        return Replies::json(w);
    }
    // A finished book's state is the database's, whatever the progress file says (its
    // renderer may have stopped between the two).
    if (name == "BookPageIndex.txt" && (state == "done" || state == "fail"))
        return Replies::bytes(state == "done" ? "DONE" : "FAIL", "text/plain");
    std::string contentType;
    if (name == "BookPageIndex.txt") contentType = "text/plain";
    else if (isPageName(name)) contentType = "image/jpeg";
    else return missing();
    auto bytes = service.files().get(folder + "/" + name);
    if (!bytes) return missing();
    return Replies::bytes(std::move(*bytes), contentType);
}

} // namespace

void BookHandlers::install(Service& service) {
    service.add("svcs/book/submitBookData.php", submitBookData);
    // The document travels URI-encoded: up to three bytes for each of its own.
    service.setBodyLimit("svcs/book/submitBookData.php", 3 * BookHandlers::maxDocumentBytes + 64 * 1024);
    // For a document of 1,048,576 bytes the body limit above comes to 3,211,264, which leaves
    // 65,536 for the other fields.
    service.setParameterLimit("EvtData", BookHandlers::maxDocumentBytes);
    service.addPrefix("svcs/books/", bookFile);
}

} // namespace server
