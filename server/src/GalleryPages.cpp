/*
 * Turns an event, its picture counts and a page of items into complete HTML documents and JSON
 * texts, each built up in one pass. The HTML pages start from head(), and gallery() writes its
 * pictures through tile(), while the JSON replies write theirs through writeItem(). Both paths
 * take thumbnail addresses from thumbnailSources() and wording from timeText() and altText(), so a
 * picture is described alike whether it comes with the page or later as JSON. Names and other free
 * text stay raw until they are put into markup, where escape() is applied. Nothing is kept between
 * calls.
 */
#include "GalleryPages.h"

#include "GalleryThumbnail.h"
#include "JsonWriter.h"

#include <ctime>

namespace server {

namespace {

// The title comes in raw and is escaped here, so callers must not escape it first. The script name
// goes in as it stands, and null leaves the script out. "defer" runs the script once the document
// is parsed, when the elements of the body exist.
std::string head(const std::string& title, const char* script) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<meta name=\"robots\" content=\"noindex, nofollow\"><meta name=\"referrer\" content=\"no-referrer\">"
        "<title>" + GalleryPages::escape(title) + "</title>"
        "<link rel=\"stylesheet\" href=\"../static/gallery.css\">";
    if (script) out += std::string("<script src=\"../static/") + script + "\" defer></script>";
    out += "</head>";
    return out;
}

// Only exactly 1 takes the singular, so an empty gallery reads "0 photos".
std::string plural(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "2016-05-21 14:30:00" as "2016-05-21 14:30".
std::string startText(const std::string& start) { return start.size() >= 16 ? start.substr(0, 16) : start; }

// The two thumbnails a tile offers, by the width they have for a large picture; the browser
// takes the one that fits the cell on its screen.
std::string thumbnailSources(const GalleryItem& item, int& phoneSide) {
    auto kind = item.kind == 'c' ? GalleryThumbnail::Kind::Card : GalleryThumbnail::Kind::Photo;
    std::string ref = item.ref();
    std::string out;
    for (int height : {GalleryThumbnail::phoneHeight, GalleryThumbnail::tabletHeight}) {
        // The widths are worked out for a nominal 4000 x 3000 picture, not for the item's own
        // size. A photo gets 230w and 368w (0.18 of 1280 and of 2048, rounded down), a card 140w
        // and 225w. The real thumbnail of a small picture can be narrower than announced.
        int side = GalleryThumbnail::side(kind, 4000, 3000, height);
        if (height == GalleryThumbnail::phoneHeight) phoneSide = side;
        if (!out.empty()) out += ", ";
        out += "thumb/" + ref + "?h=" + std::to_string(height) + " " + std::to_string(side) + "w";
    }
    return out;
}

void tile(std::string& out, const GalleryItem& item) {
    std::string ref = item.ref();
    int side = 0;
    // This call also sets side, so it must come before the img element that uses it as width and
    // height. Those attributes let the browser reserve the square before the lazily loaded picture
    // arrives.
    std::string sources = thumbnailSources(item, side);
    out += "<li><a class=\"tile\" href=\"pic/" + ref + "\" data-ref=\"" + ref + "\" data-sender=\"" +
           GalleryPages::escape(item.sender) + "\" data-time=\"" + std::to_string(item.created) + "\">";
    out += "<img src=\"thumb/" + ref + "?h=" + std::to_string(GalleryThumbnail::phoneHeight) + "\" srcset=\"" + sources +
           "\" sizes=\"" + GalleryPages::tileSizes + "\" width=\"" + std::to_string(side) + "\" height=\"" +
           std::to_string(side) + "\" loading=\"lazy\" decoding=\"async\" alt=\"" +
           GalleryPages::escape(GalleryPages::altText(item)) + "\"></a>";
    out += "<p class=\"meta\">";
    if (!item.sender.empty()) out += "<span class=\"sender\">" + GalleryPages::escape(item.sender) + "</span> ";
    out += "<time datetime=\"" + GalleryPages::isoTime(item.created) + "\">" + GalleryPages::escape(GalleryPages::timeText(item.created)) +
           "</time></p></li>";
}

// The fields carry what tile() puts into markup, so a change to one usually calls for a change to
// the other. Texts go in without escape(), as they are bound for JSON and not for HTML.
void writeItem(JsonWriter& w, const GalleryItem& item) {
    w.beginObject()
        .member("ref", item.ref())
        .member("kind", item.kind == 'c' ? "card" : "photo")
        .member("sender", item.sender)
        .member("time", item.created)
        .member("when", GalleryPages::timeText(item.created))
        .member("alt", GalleryPages::altText(item));
    int side = 0;
    // Since C++17 the first member() call is complete before the argument of the second is
    // evaluated, so side already holds the phone width, 230 for a photo, when it is written.
    w.member("srcset", thumbnailSources(item, side)).member("side", side).endObject();
}

} // namespace

// A single pass, so the ampersands it inserts are not escaped again; a second call on the result
// would do just that. Both quote characters are covered, which makes the result fit quoted
// attributes as well as element text. The bytes of multi-byte UTF-8 characters lie above 0x7F and
// pass through unchanged.
std::string GalleryPages::escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

// gmtime_r fills the caller's own tm, whereas gmtime returns shared storage that parallel requests
// could overwrite. 0 gives "01 Jan 1970, 00:00 UTC".
std::string GalleryPages::timeText(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm {};
    gmtime_r(&t, &tm);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%d %b %Y, %H:%M UTC", &tm);
    return buffer;
}

// The machine-readable counterpart of timeText() for the datetime attribute, with seconds: 0 gives
// "1970-01-01T00:00:00Z".
std::string GalleryPages::isoTime(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm {};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

// The result is raw: tile() escapes it, writeItem() passes it on as it is. A kind other than 'c'
// counts as a photo, and without a sender "Photo from Ann" shrinks to "Photo".
std::string GalleryPages::altText(const GalleryItem& item) {
    std::string what = item.kind == 'c' ? "Quillet" : "Photo";
    return item.sender.empty() ? what : what + " from " + item.sender;
}

std::string GalleryPages::gallery(const EventRow& event, const Gallery::Counts& counts, const Gallery::Page& page,
                                  bool firstPage) {
    std::string out = head(event.name + " - Zedezada", "gallery.js");
    out.reserve(4096 + page.items.size() * 600);
    out += "<body class=\"gallery\"><a class=\"skip\" href=\"#gallery\">Skip to the pictures</a>";
    out += "<header class=\"top\"><p class=\"brand\">Zedezada</p><h1>" + escape(event.name) + "</h1><p class=\"where\">";
    if (!event.loc.empty()) out += "<span>Where: " + escape(event.loc) + "</span> ";
    out += "<span>Starts: " + escape(startText(event.startTime)) + "</span></p>";
    out += "<p class=\"count\">" + plural(counts.cards, "quillet", "quillets") + " &middot; " +
           plural(counts.photos, "photo", "photos") + "</p>";
    out += "<nav class=\"actions\" aria-label=\"Gallery\"><a class=\"button\" href=\"show\">Slideshow</a>";
    if (counts.cards + counts.photos > 0)
        out += "<a class=\"button\" href=\"all.zip\" download>Download All</a>";
    out += "</nav></header>";
    out += "<main id=\"gallery\" data-next=\"" + escape(page.next) + "\" data-total=\"" +
           std::to_string(counts.cards + counts.photos) + "\">";
    if (!firstPage) out += "<p class=\"back\"><a href=\"./\">Back to the first pictures</a></p>";
    // A section opens whenever the kind changes; 0 means none is open yet. Items of one kind must
    // therefore stand together: card, card, photo gives two sections, but card, photo, card would
    // write the "cards" ids twice. A page that begins among the photos gets the photo section
    // alone.
    char section = 0;
    for (const GalleryItem& item : page.items) {
        if (item.kind != section) {
            if (section) out += "</ul></section>";
            section = item.kind;
            const char* id = section == 'c' ? "cards" : "photos";
            out += std::string("<section id=\"") + id + "\" aria-labelledby=\"" + id + "-title\"><h2 id=\"" + id +
                   "-title\">" + (section == 'c' ? "Quillets" : "Photos") + "</h2><ul class=\"grid\" id=\"" + id +
                   "-grid\">";
        }
        tile(out, item);
    }
    if (section) out += "</ul></section>";
    // An empty later page does not mean an empty gallery, so only the first page says so.
    if (page.items.empty() && firstPage) out += "<p class=\"empty\">There are no signed images.</p>";
    // An empty next marks the last page. The plain link lets a browser without scripts page on
    // too.
    if (!page.next.empty())
        out += "<p class=\"more\"><a id=\"more\" class=\"button\" href=\"?after=" + escape(page.next) + "\">More pictures</a></p>";
    out += "</main>";
    // A dialog without the open attribute stays hidden, and its caption and image are empty until
    // a script fills them.
    out += "<dialog id=\"viewer\" aria-labelledby=\"viewer-caption\">"
           "<div class=\"viewer-bar\"><p id=\"viewer-caption\"></p>"
           "<a id=\"viewer-download\" class=\"button\" href=\"#\" download>Download</a>"
           "<button id=\"viewer-close\" class=\"button\" type=\"button\">Close</button></div>"
           "<div class=\"stage\"><button id=\"viewer-prev\" class=\"step\" type=\"button\" aria-label=\"Previous picture\">&#8249;</button>"
           "<img id=\"viewer-image\" alt=\"\">"
           "<button id=\"viewer-next\" class=\"step\" type=\"button\" aria-label=\"Next picture\">&#8250;</button></div>"
           "<p id=\"viewer-position\" class=\"position\" aria-live=\"polite\"></p></dialog>";
    out += "<footer><p>Shared with Zedezada. Only people with this link can see these pictures.</p></footer></body></html>";
    return out;
}

// The page names no picture itself: both img elements lack a source, so slideshow.js has to supply
// them. The newest numbers are kept apart for cards and photos, as in newerJson().
std::string GalleryPages::slideshow(const EventRow& event, std::int64_t newestCard, std::int64_t newestPhoto) {
    std::string out = head(event.name + " - Slideshow - Zedezada", "slideshow.js");
    out += "<body class=\"slideshow\" data-newest-card=\"" + std::to_string(newestCard) + "\" data-newest-photo=\"" +
           std::to_string(newestPhoto) + "\"><main class=\"show\"><h1 class=\"show-title\">" + escape(event.name) + "</h1>";
    out += "<div class=\"frame\"><img class=\"slide\" id=\"slide-a\" alt=\"\"><img class=\"slide\" id=\"slide-b\" alt=\"\"></div>";
    out += "<p id=\"caption\" class=\"caption\" aria-live=\"polite\"></p>";
    out += "<p id=\"waiting\" class=\"waiting\">There are no signed images.</p>";
    out += "<div class=\"controls\"><button id=\"fullscreen\" class=\"button\" type=\"button\">Full Screen</button>"
           "<a class=\"button\" href=\"./\">Gallery</a></div></main></body></html>";
    return out;
}

std::string GalleryPages::noLongerShared() {
    std::string out = head("This gallery is no longer shared - Zedezada", nullptr);
    out += "<body class=\"gone\"><main><p class=\"brand\">Zedezada</p><h1>This gallery is no longer shared</h1>"
           "<p>Ask the event's host for a new link.</p></main></body></html>";
    return out;
}

// "next" is written even when it is empty, so the reader can tell the last page by its value.
std::string GalleryPages::itemsJson(const Gallery::Page& page) {
    JsonWriter w;
    w.beginObject().member("stat", "OK").key("items").beginArray();
    for (const GalleryItem& item : page.items) writeItem(w, item);
    w.endArray().member("next", page.next).endObject();
    return w.take();
}

// With no new items the array is empty, but both numbers are still sent.
std::string GalleryPages::newerJson(const std::vector<GalleryItem>& items, std::int64_t card, std::int64_t photo) {
    JsonWriter w;
    w.beginObject().member("stat", "OK").key("items").beginArray();
    for (const GalleryItem& item : items) writeItem(w, item);
    w.endArray().member("card", card).member("photo", photo).endObject();
    return w.take();
}

} // namespace server
