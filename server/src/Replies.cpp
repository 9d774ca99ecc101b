/*
 * Builds the replies that handlers return. The JSON refusals all pass through fail(), which opens
 * the envelope, lets writeError() fill in the error object and hands the writer to json(); ok(),
 * html() and bytes() set their bodies directly. Nothing is kept between calls.
 */
#include "Replies.h"

namespace server {

ServiceReply Replies::json(JsonWriter& writer, int status) {
    ServiceReply reply;
    reply.status = status;
    reply.body = writer.take();
    return reply;
}

ServiceReply Replies::ok() {
    ServiceReply reply;
    reply.body = "{\"stat\":\"OK\"}";
    return reply;
}

// Writes a key, so the caller must have an object open in w, as fail() does, and close it
// afterwards.
void Replies::writeError(JsonWriter& w, const std::string& errtag, const std::string& message, int code) {
    w.key("error").beginObject().member("errtag", errtag).member("msg", message).member("code", code).endObject();
}

// The code goes into the body and the status onto the wire: notFound("event") carries code 404 but
// leaves as HTTP 200, the default status.
ServiceReply Replies::fail(const std::string& errtag, const std::string& message, int code, int status) {
    JsonWriter w;
    w.beginObject().member("stat", "FAIL");
    writeError(w, errtag, message, code);
    w.endObject();
    return json(w, status);
}

ServiceReply Replies::badParam(const std::string& name) {
    return fail("[ERR_PARAM]", "missing or malformed parameter: " + name, 400);
}

ServiceReply Replies::badAuth() { return fail("[ERR_AUTH]", "unknown or expired auth value", 401); }

ServiceReply Replies::forbidden() { return fail("[ERR_RIGHTS]", "not allowed for this user", 403); }

ServiceReply Replies::notFound(const std::string& what) { return fail("[ERR_NOTFOUND]", what + " not found", 404); }

ServiceReply Replies::html(int status, std::string body) {
    ServiceReply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = std::move(body);
    // The pages carry text other people typed: no script runs, nothing loads from
    // elsewhere, forms post only here, and no other site may frame them.
    reply.headers = {
        {"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; form-action 'self';"
                                    " base-uri 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
    };
    return reply;
}

// Both strings come by value and are moved on, so a caller that gives up its picture data pays for
// no copy.
ServiceReply Replies::bytes(std::string body, std::string contentType) {
    ServiceReply reply;
    reply.contentType = std::move(contentType);
    reply.body = std::move(body);
    return reply;
}

} // namespace server
