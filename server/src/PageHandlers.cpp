/*
 * Answers browser requests with HTML pages, a JSON list of picture addresses and PNG pictures.
 * install() ties request paths to free functions that take the service, the request and a database
 * and return a finished reply. The HTML functions assemble a body string, run outside text through
 * escapeHtml() and let page() wrap the result. emailSidebar() hands out addresses whose file names
 * picture() later takes apart, so the two must agree on the name format. Opening an invitation can
 * also write: it moves the invitation from sent to seen, and a posted opt-out stores the address.
 */
#include "PageHandlers.h"

#include "Events.h"
#include "Pictures.h"
#include "Replies.h"
#include "Service.h"
#include "Validate.h"

#include <ctime>

namespace server {

// Looks at each input character once, so the ampersands it writes are not escaped again: "A & B"
// grows from 5 to 9 characters. Both kinds of quote are replaced, which lets the result stand
// inside an attribute value as well as between elements. Line breaks turn into break elements, so
// a message keeps its lines.
std::string PageHandlers::escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '\n': out += "<br>"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

namespace {

// Escapes the title in both places but inserts the body as it stands, since the body carries
// markup; callers must escape the outside text in it first.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
           "<title>" + PageHandlers::escapeHtml(title) + "</title><style>body{font-family:sans-serif;background:#1d2b44;"
           "color:#fff;max-width:40em;margin:2em auto;padding:0 1em}.box{background:#2c3e60;padding:1em;border-radius:8px}"
           "button{padding:.5em 1em}</style></head><body><h1>" + PageHandlers::escapeHtml(title) + "</h1>" + body +
           "</body></html>";
}

ServiceReply invitePage(Service&, const ServiceRequest& request, Database& db) {
    const std::string& hash = request.get("InvHash");
    // Beyond refusing malformed links before any query, this check leaves only hex digits in the
    // hash, which is why the form below can insert it unescaped.
    if (!Validate::isHex(hash, 32)) {
        return Replies::html(404, page("Invitation not found", "<p>This invitation link is not valid.</p>"));
    }
    std::string lowerHash = Validate::lower(hash);
    std::int64_t id = 0;
    int status = 0;
    bool eventInvite = false, expired = false;
    std::string message, email, sender, eventName, loc, start, code;
    {
        // Read and let go before the writes below: a read left open would keep them
        // from taking the write lock while others write.
        Statement st = db.prepare(
            "SELECT i.id, i.status, i.inv_type, i.message, i.expires, i.recipient_email, s.uname,"
            " COALESCE(e.name, ''), COALESCE(e.loc, ''), COALESCE(e.start_time, ''), COALESCE(e.short_code, '')"
            " FROM invites i JOIN users s ON s.id = i.sender_id LEFT JOIN events e ON e.id = i.event_id WHERE i.hash = ?");
        st.bind(1, lowerHash);
        if (!st.step()) {
            return Replies::html(404, page("Invitation not found", "<p>This invitation link is not valid.</p>"));
        }
        id = st.integer(0);
        status = static_cast<int>(st.integer(1));
        eventInvite = st.integer(2) == 1;
        message = st.text(3), email = st.text(5), sender = st.text(6);
        // The left join keeps an invitation that has no event, and COALESCE turns its missing
        // columns into empty strings, so the empty() tests below can leave those parts out.
        eventName = st.text(7), loc = st.text(8), start = st.text(9), code = st.text(10);
        // The moment of expiry itself counts as expired: with expires 1000, a request at 1000 is
        // too late and one at 999 is in time.
        expired = st.integer(4) <= Service::now();
    }

    // Handled before the status is looked at, so unsubscribing works for expired, declined or
    // withdrawn invitations too. The address comes from the invitation row, not from the form.
    if (request.method == "POST" && request.get("action") == "optout") {
        db.prepare("INSERT INTO optouts (email, created) VALUES (?, ?) ON CONFLICT DO NOTHING").bind(1, email).bind(2, Service::now()).run();
        return Replies::html(200, page("Unsubscribed", "<p>" + PageHandlers::escapeHtml(email) +
                                                           " will receive no more invitation e-mails from Zedezada.</p>"));
    }
    if (status == 0 && !expired) {
        // The status is tested again in the UPDATE because it may have changed since the read: an
        // invitation accepted in between stays at 2 instead of falling back to 1.
        db.prepare("UPDATE invites SET status = 1 WHERE id = ? AND status = 0").bind(1, id).run();
    }
    std::string body = "<div class=\"box\"><p><b>" + PageHandlers::escapeHtml(sender) + "</b> invited " +
                       PageHandlers::escapeHtml(email) + " to ";
    if (eventInvite) {
        body += "the event <b>" + PageHandlers::escapeHtml(eventName) + "</b>";
        if (!loc.empty()) body += " at " + PageHandlers::escapeHtml(loc);
        if (!start.empty()) body += ", starting " + PageHandlers::escapeHtml(start);
        body += ".</p>";
    } else {
        body += "Zedezada, the app for sharing the cards and photos of your events.</p>";
    }
    if (!message.empty()) body += "<p><i>" + PageHandlers::escapeHtml(message) + "</i></p>";
    body += "</div>";
    // A settled state goes before expiry, so an invitation accepted in time still reads as
    // accepted after its last day. The final branch is left with states 0 and 1 that have not
    // expired.
    if (status == 2) body += "<p>This invitation has been accepted.</p>";
    else if (status == 3) body += "<p>This invitation was declined.</p>";
    else if (status == 4) body += "<p>This invitation was withdrawn.</p>";
    else if (expired) body += "<p>This invitation has expired.</p>";
    else {
        body += "<p>To accept, open Zedezada and log in (or create an account) with the address " +
                PageHandlers::escapeHtml(email) + "; the invitation waits in your Inbox under Invites.</p>";
        if (eventInvite && !code.empty())
            body += "<p>You can also find the event with its short code <b>" + PageHandlers::escapeHtml(code) + "</b>.</p>";
    }
    // The form names no target, so the browser posts back to the address the page was opened at,
    // whichever of the two registered paths that was.
    body += "<form method=\"post\"><input type=\"hidden\" name=\"InvHash\" value=\"" + lowerHash +
            "\"><input type=\"hidden\" name=\"action\" value=\"optout\"><p>Don't want these e-mails? "
            "<button type=\"submit\">Unsubscribe</button></p></form>";
    return Replies::html(200, page(eventInvite ? "You're invited!" : "Join Zedezada", body));
}

ServiceReply emailSidebar(Service& service, const ServiceRequest& request, Database& db) {
    auto user = service.authenticate(db, request);
    if (!user) return Replies::badAuth();
    auto access = Events::lookup(db, request.get("EvtID"), user->id);
    if (!access) return Replies::notFound("event");
    if (!access->allows(EventAccess::View)) return Replies::forbidden();
    const std::string& host = service.urls().pictureHost;
    JsonWriter w;
    w.beginObject().member("stat", "OK");
    // The host string is joined directly to the file name, so it must already end with its
    // separator.
    w.key("imageurls").beginArray().value(host + "sidebar_" + access->event.evtID + ".png").endArray();
    w.key("booklogourls").beginArray().value(host + "venue_" + access->event.evtID + ".png").endArray();
    w.endObject();
    return Replies::json(w);
}

// "pics/sidebar_<event ID>.png" and "pics/venue_<event ID>.png".
ServiceReply picture(Service&, const ServiceRequest& request, Database& db) {
    std::string name = request.path.substr(std::string("pics/").size());
    bool sidebar = name.rfind("sidebar_", 0) == 0;
    bool venue = name.rfind("venue_", 0) == 0;
    // 8 and 6 are the lengths of the two prefixes. A name with neither leaves the ID empty and
    // fails the length test next.
    std::string id = sidebar ? name.substr(8) : venue ? name.substr(6) : "";
    // 15 is an 11-character event ID plus the 4 characters of ".png". Testing the size first also
    // keeps compare() from starting beyond the end of a short name, which would throw.
    if (id.size() != 15 || id.compare(11, 4, ".png") != 0) return Replies::fail("[ERR_NOTFOUND]", "no such picture", 404, 404);
    id.resize(11);
    auto event = Validate::isEventID(id) ? Events::find(db, id) : std::nullopt;
    if (!event) return Replies::fail("[ERR_NOTFOUND]", "no such picture", 404, 404);
    return Replies::bytes(sidebar ? Pictures::sidebarPng(*event) : Pictures::venuePng(*event), "image/png");
}

// The page the app's "Contact Support" opens on the embedded service.
ServiceReply supportPage(Service&, const ServiceRequest&, Database&) {
    return Replies::html(200, page("Zedezada support",
        "<div class=\"box\"><p>Questions about events, cards, invitations or photobook orders?</p>"
        "<p>Every account is a guest of the demonstration event, code <b>DEMO0053</b>: find it from the home screen "
        "to try cards and photobooks at once.</p>"
        "<p>Forgot your password? Use \"Forgot password?\" on the sign-in screen; this service writes the reset "
        "e-mail to the <code>outbox</code> folder of its data folder.</p></div>"));
}

} // namespace

void PageHandlers::install(Service& service) {
    service.add("support.html", supportPage);
    service.add("invitePage.php", invitePage);
    service.add("svcs/invitePage.php", invitePage);
    service.add("svcs/apps/derirude_doz/email/getEmailSidebar.php", emailSidebar);
    // Registered as a prefix because the rest of the path differs for each event; picture() relies
    // on it when it cuts off "pics/".
    service.addPrefix("pics/", picture);
}

} // namespace server
