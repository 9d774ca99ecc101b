/*
 * Drives the shared gallery over HTTP, from making the link to fetching its pages, item lists,
 * thumbnails, pictures and ZIP archive. The fixture's helpers sign users up, upload pictures and
 * share an event; the tests then request addresses below the path of the link they got. References
 * such as "c1" and "p3" number an event's cards and photos in the order of upload and tie page,
 * list and picture addresses together. Pictures are generated in the test, so replies can be
 * compared byte for byte or by SHA-256. The last test feeds the ZIP writer directly, without a
 * server.
 */
#include "ServerFixture.h"

#include "Canvas.h"
#include "Crypto.h"
#include "DecodeBudget.h"
#include "GalleryThumbnail.h"
#include "ImageCodec.h"
#include "PgDatabase.h"
#include "ZipStream.h"

#include "RawConnection.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

// Helpers for the tests below. Those that return a value check with EXPECT, because GoogleTest's
// ASSERT macros can be used only in functions returning void.
class GalleryTest : public ServerFixture {
public:
    // The gallery page's path and the link's token after sharing.
    struct Link {
        // The absolute address as the service returned it, which may be compared with a later
        // reply.
        std::string url;
        std::string path; // "/mem/gallery/<token>/"
        std::string token;
    };

    // Sharing an event that is already shared gives the same link again, so a test may call this
    // repeatedly.
    Link share(const std::string& auth, const std::string& id) {
        Reply r = post("events/shareGallery.php?", "auth=" + auth + "&EvtID=" + id);
        EXPECT_EQ(r.stat(), "OK") << r.body;
        Link link;
        link.url = r.json["gallery"]["GalleryURL"].asString();
        std::string prefix = "http://127.0.0.1:" + std::to_string(host->port());
        EXPECT_EQ(link.url.rfind(prefix + "/mem/gallery/", 0), 0u) << link.url;
        link.path = link.url.substr(prefix.size());
        link.token = link.path.substr(std::string("/mem/gallery/").size());
        // Takes off the closing "/". pop_back on an empty string is undefined, hence the check.
        if (!link.token.empty()) link.token.pop_back();
        return link;
    }

    // Gives the plain HTTP result, for tests that look at status, headers or bytes. For JSON
    // replies the tests use getRaw, which also parses the body.
    httplib::Result fetch(const std::string& path) { return client->Get(path.c_str()); }

    void join(const std::string& creator, const std::string& guest, const std::string& name, const std::string& id, int level) {
        Reply sent = post("invite/sendInvite.php?", "auth=" + creator + "&email=" + name + "%40example.com&fca=true&rtype=evt"
                                                    "&InvMgmtLvl=" + std::to_string(level) + "&InvType=1&EvtID=" + id + "&InvMessage=");
        ASSERT_EQ(sent.stat(), "OK") << sent.body;
        std::string hash = sent.json["invlst"]["invite"][0]["InvHash"].asString();
        ASSERT_EQ(post("invite/acceptInvite.php?", "auth=" + guest + "&InvHash=" + hash).stat(), "OK");
    }

    // Uploads a picture of either kind, a card with rtype "evt" or a photo with "photo", and
    // returns the image ID from the reply.
    std::string card(const std::string& auth, const std::string& id, const std::string& rtype, const std::string& bytes) {
        Reply r = upload("auth=" + auth + "&rtype=" + rtype + "&EvtID=" + id, bytes);
        EXPECT_EQ(r.stat(), "OK") << r.body;
        return r.json["event"]["EvtImageID"].asString();
    }

    // The tiles of a gallery page, as "c1", "p3", ... in page order.
    static std::vector<std::string> tiles(const std::string& html) {
        std::vector<std::string> refs;
        // The pattern is a named variable because the iterator keeps a pointer to it; a temporary
        // would be gone while the loop still runs.
        std::regex tile("class=\"tile\" href=\"pic/([cp][0-9]+)\"");
        for (auto it = std::sregex_iterator(html.begin(), html.end(), tile); it != std::sregex_iterator(); ++it)
            refs.push_back((*it)[1]);
        return refs;
    }

    static std::vector<std::string> refsOf(const Json::Value& items) {
        std::vector<std::string> refs;
        for (const auto& item : items) refs.push_back(item["ref"].asString());
        return refs;
    }
};

// Every entry of a ZIP file as an independent reader (Python's zipfile) sees it, with CRCs checked.
std::vector<std::pair<std::string, std::string>> unzip(const std::string& zipBytes) {
    // The random part keeps tests that run at the same time from writing the same file.
    std::string path = (std::filesystem::temp_directory_path() / ("gallery-" + server::Crypto::randomHex(6) + ".zip")).string();
    {
        std::ofstream out(path, std::ios::binary);
        out.write(zipBytes.data(), static_cast<std::streamsize>(zipBytes.size()));
    }
    // The script prints GOOD or BAD after checking the CRCs, and then one line for each entry with
    // its name, a tab and the SHA-256 of its content. The pairs returned therefore hold hashes,
    // not bytes.
    std::string command = "python3 -c \"import sys, zipfile, hashlib\n"
                          "z = zipfile.ZipFile(sys.argv[1])\n"
                          "bad = z.testzip()\n"
                          "print('BAD' if bad else 'GOOD')\n"
                          "for i in z.infolist(): print(i.filename + '\\t' + hashlib.sha256(z.read(i)).hexdigest())\n\" " + path;
    std::vector<std::pair<std::string, std::string>> entries;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return entries;
    char line[4096];
    bool good = false;
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (text == "GOOD") good = true;
        auto tab = text.find('\t');
        // The GOOD line has no tab and so does not become an entry.
        if (tab != std::string::npos) entries.emplace_back(text.substr(0, tab), text.substr(tab + 1));
    }
    int status = pclose(pipe);
    std::filesystem::remove(path);
    // Python can still fail on an entry after it has printed GOOD, so the exit status must be 0 as
    // well. On failure the list is empty and cannot match an expected one with entries.
    if (!good || status != 0) entries.clear();
    return entries;
}

} // namespace

// Runs six refused callers against the three endpoints that read, make and stop a link, and then
// checks that the refusals changed nothing and that a level 3 member can do it.
TEST_F(GalleryTest, OnlyThoseWhoMayEditTheEventMakeReadOrStopTheLink) {
    std::string alice = registerUser("alice"), bob = registerUser("bob"), carol = registerUser("carol"),
                dave = registerUser("dave");
    std::string id = createEvent(alice);
    join(alice, bob, "bob", id, 2);   // a guest
    join(alice, carol, "carol", id, 3); // may edit the event
    struct Case {
        std::string who, auth, evtID, errtag;
    } cases[] = {
        {"a stranger (level 1)", dave, id, "[ERR_RIGHTS]"},
        {"a guest (level 2)", bob, id, "[ERR_RIGHTS]"},
        {"an unknown auth value", std::string(64, 'a'), id, "[ERR_AUTH]"},
        {"an unknown event", alice, "19999999999", "[ERR_NOTFOUND]"},
        {"a malformed event", alice, "../1", "[ERR_PARAM]"},
        {"nobody may share the demonstration event", alice, "20000000053", "[ERR_RIGHTS]"},
    };
    for (const char* endpoint : {"events/getGalleryLink.php?", "events/shareGallery.php?", "events/stopSharingGallery.php?"}) {
        for (const auto& c : cases) {
            Reply r = post(endpoint, "auth=" + c.auth + "&EvtID=" + c.evtID);
            // These endpoints report a refusal in the body, with HTTP status 200 and an error tag.
            // The gallery's own pages answer with a real 404.
            EXPECT_EQ(r.status, 200) << endpoint << " " << c.who;
            EXPECT_EQ(r.stat(), "FAIL") << endpoint << " " << c.who;
            EXPECT_EQ(r.errtag(), c.errtag) << endpoint << " " << c.who << ": " << r.body;
        }
    }
    // Nothing was shared by the refusals.
    EXPECT_FALSE(post("events/getGalleryLink.php?", "auth=" + alice + "&EvtID=" + id).json["gallery"]["GalleryShared"].asBool());
    // A manager with the edit right makes the link; the creator reads the same one.
    Link made = share(carol, id);
    Reply read = post("events/getGalleryLink.php?", "auth=" + alice + "&EvtID=" + id);
    EXPECT_TRUE(read.json["gallery"]["GalleryShared"].asBool());
    EXPECT_EQ(read.json["gallery"]["GalleryURL"].asString(), made.url);
    EXPECT_EQ(read.json["gallery"]["SlideshowURL"].asString(), made.url + "show");
    EXPECT_EQ(post("events/stopSharingGallery.php?", "auth=" + carol + "&EvtID=" + id).stat(), "OK");
    EXPECT_EQ(fetch(made.path)->status, 404);
}

TEST_F(GalleryTest, TheLinkIsRandomAndStoppingItEndsEveryPageOfIt) {
    std::string alice = registerUser("alice");
    std::string id = createEvent(alice);
    // The short code is read here so that it can be tried as a token further down.
    std::string shortCode = post("events/getEventList.php?", "auth=" + alice + "&EvtID=" + id).json["evlst"]["event"]["EvtShortCode"].asString();
    card(alice, id, "evt", jpeg(64, 48, 1));
    card(alice, id, "photo", jpeg(64, 48, 2));

    Link first = share(alice, id);
    EXPECT_TRUE(std::regex_match(first.token, std::regex("[0-9a-f]{40}"))) << first.token;
    EXPECT_EQ(first.token.find(id), std::string::npos);
    EXPECT_EQ(share(alice, id).url, first.url) << "sharing again keeps the link the guests have";
    // One address of each kind the link opens. The same list is fetched while the event is shared
    // and after stopping, so a new kind of page added here is checked for both. "c1" and "p1" need
    // the two uploads above.
    const std::vector<std::string> pages = {"", "show", "items?after=", "newer?card=0&photo=0", "thumb/c1", "pic/c1", "pic/p1", "all.zip"};
    for (const auto& page : pages) EXPECT_EQ(fetch(first.path + page)->status, 200) << page;
    // The event ID, the short code or a token one digit off open nothing.
    std::string nearly = first.token;
    // Changes the last digit to "0", or to "1" if it was "0" already. The result always differs
    // from the real token but keeps its form, so the 404 is about an unknown token and not a
    // malformed one.
    nearly.back() = nearly.back() == '0' ? '1' : '0';
    for (const std::string& guess : {id, shortCode, nearly}) {
        auto r = fetch("/mem/gallery/" + guess + "/");
        EXPECT_EQ(r->status, 404) << guess;
    }

    ASSERT_EQ(post("events/stopSharingGallery.php?", "auth=" + alice + "&EvtID=" + id).stat(), "OK");
    for (const auto& page : pages) EXPECT_EQ(fetch(first.path + page)->status, 404) << page;
    auto gone = fetch(first.path);
    EXPECT_NE(gone->body.find("<h1>This gallery is no longer shared</h1>"), std::string::npos) << gone->body;
    EXPECT_EQ(gone->body.find("Garden Party"), std::string::npos) << "a stopped link tells nothing of the event";

    Link second = share(alice, id);
    EXPECT_NE(second.token, first.token) << "sharing again after stopping makes a new link";
    EXPECT_EQ(fetch(second.path)->status, 200);
    // The new link must not bring the stopped one back to life.
    EXPECT_EQ(fetch(first.path)->status, 404);
}

TEST_F(GalleryTest, HiddenAndRemovedPicturesAreNeverServedAndTheRestKeepTheirOrder) {
    std::string alice = registerUser("alice"), bob = registerUser("bob");
    std::string id = createEvent(alice);
    join(alice, bob, "bob", id, 2);
    std::vector<std::string> cards, photos;
    // Different numbers give different pictures, 1 to 3 for the cards and 11 to 13 for the photos,
    // so a hash or a body tells which picture was served.
    for (int i = 1; i <= 3; ++i) cards.push_back(jpeg(80, 60, i));
    for (int i = 1; i <= 3; ++i) photos.push_back(jpeg(60, 80, 10 + i));
    card(alice, id, "evt", cards[0]);
    card(bob, id, "evt", cards[1]);
    card(bob, id, "evt", cards[2]);
    for (const auto& p : photos) card(alice, id, "photo", p);
    // Card 2 removed; photo 2 hidden and photo 3 moved before photo 1, as the app saves them.
    ASSERT_EQ(post("events/removeEventImage.php?", "auth=" + alice + "&EvtID=" + id + "&imgID=2&rtype=evt").stat(), "OK");
    // The mask has one digit for each photo, and 101 hides the second. The order then has places
    // for the two shown photos only, and 2,1 swaps them: p3 comes before p1.
    ASSERT_EQ(post("events/modifyDisplayOrder.php?", "auth=" + alice + "&EvtID=" + id + "&rtype=photo&dispOrd=2,1&EvtMask=101").stat(), "OK");
    Link link = share(alice, id);

    // References do not move up when a picture is removed or hidden: the third card stays c3
    // although it is now the second one shown.
    const std::vector<std::string> shown = {"c1", "c3", "p3", "p1"};
    auto page = fetch(link.path);
    EXPECT_EQ(tiles(page->body), shown);
    EXPECT_NE(page->body.find("2 quillets &middot; 2 photos"), std::string::npos);
    Reply items = getRaw(link.path + "items?after=");
    EXPECT_EQ(refsOf(items.json["items"]), shown);
    EXPECT_EQ(items.json["items"][1]["sender"].asString(), "bob");
    Reply newer = getRaw(link.path + "newer?card=0&photo=0");
    // The newer list holds the same pictures, but its order is not part of this check, so it is
    // sorted first.
    std::vector<std::string> arrived = refsOf(newer.json["items"]);
    std::sort(arrived.begin(), arrived.end());
    EXPECT_EQ(arrived, (std::vector<std::string>{"c1", "c3", "p1", "p3"}));
    for (const char* gone : {"c2", "p2"}) {
        for (const char* what : {"pic/", "thumb/"}) {
            // Both the download form and the plain one are asked for, since a hidden picture must
            // not be reachable through either.
            EXPECT_EQ(fetch(link.path + what + gone + "?download=1")->status, 404) << what << gone;
            EXPECT_EQ(fetch(link.path + what + gone)->status, 404) << what << gone;
        }
    }
    EXPECT_EQ(fetch(link.path + "pic/c3")->body, cards[2]);

    auto zip = fetch(link.path + "all.zip");
    ASSERT_EQ(zip->status, 200);
    EXPECT_EQ(zip->get_header_value("Content-Type"), "application/zip");
    // (The client library hands header values over percent-decoded.)
    EXPECT_EQ(zip->get_header_value("Content-Disposition"),
              "attachment; filename=\"Garden Party.zip\"; filename*=UTF-8''Garden Party.zip");
    auto entries = unzip(zip->body);
    using Entry = std::pair<std::string, std::string>;
    // Archive names count the places in the shown order, not the references: c3 becomes
    // Quillets/0002 and p3 becomes Photos/0001. The hashes prove that the right bytes are behind
    // each name.
    std::vector<Entry> expected = {
        {"Quillets/0001 alice.jpg", server::Crypto::sha256Hex(cards[0])},
        {"Quillets/0002 bob.jpg", server::Crypto::sha256Hex(cards[2])},
        {"Photos/0001 alice.jpg", server::Crypto::sha256Hex(photos[2])},
        {"Photos/0002 alice.jpg", server::Crypto::sha256Hex(photos[0])},
    };
    EXPECT_EQ(entries, expected);

    // Shown again by the next save: back at once, pages are never kept by the browser.
    ASSERT_EQ(post("events/modifyDisplayOrder.php?", "auth=" + alice + "&EvtID=" + id + "&rtype=photo&dispOrd=1,2,3&EvtMask=111").stat(), "OK");
    // The mask 111 shows photo 2 again, and 1,2,3 restores the first order, without sharing the
    // event anew.
    EXPECT_EQ(tiles(fetch(link.path)->body), (std::vector<std::string>{"c1", "c3", "p1", "p2", "p3"}));
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
}

// Follows the cursor through 130 cards and 5 photos and compares the whole sequence, so a picture
// left out, repeated or out of place fails the test, also where the cards end and the photos
// begin.
TEST_F(GalleryTest, PagesFollowOneAnotherWithoutGapsOrRepeats) {
    std::string alice = registerUser("alice");
    std::string id = createEvent(alice);
    std::string picture = jpeg(16, 16, 1);
    for (int i = 0; i < 130; ++i) card(alice, id, "evt", picture);
    for (int i = 0; i < 5; ++i) card(alice, id, "photo", picture);
    Link link = share(alice, id);

    std::vector<std::string> seen;
    std::string cursor;
    int pages = 0;
    // The first request has an empty cursor, and an empty "next" marks the last page. The limit of
    // 10 ends the loop if the cursor never runs out.
    do {
        Reply r = getRaw(link.path + "items?after=" + cursor);
        ASSERT_EQ(r.stat(), "OK") << r.body;
        for (const auto& ref : refsOf(r.json["items"])) seen.push_back(ref);
        cursor = r.json["next"].asString();
        ++pages;
    } while (!cursor.empty() && pages < 10);
    std::vector<std::string> expected;
    for (int i = 1; i <= 130; ++i) expected.push_back("c" + std::to_string(i));
    for (int i = 1; i <= 5; ++i) expected.push_back("p" + std::to_string(i));
    EXPECT_EQ(seen, expected);
    // With 60 items to a page, 135 items make 60 + 60 + 15. The last page holds ten cards and the
    // five photos.
    EXPECT_EQ(pages, 3);

    // The page itself carries the first 60 and continues (also without the script) at the 61st.
    auto first = fetch(link.path);
    EXPECT_EQ(tiles(first->body).size(), 60u);
    std::smatch more;
    // The link is taken from the HTML as a browser without the script would follow it, which tests
    // the page's own cursor and not the one from the JSON.
    ASSERT_TRUE(std::regex_search(first->body, more, std::regex("id=\"more\" class=\"button\" href=\"\\?after=([^\"]+)\"")));
    auto second = fetch(link.path + "?after=" + more[1].str());
    EXPECT_EQ(tiles(second->body).front(), "c61");

    // A cursor is "c" or "p", a number, a dot and another number. These break that form by a wrong
    // letter, a missing dot or number, a leading zero, trailing text or too many digits, and each
    // must be refused and not read as some other place.
    for (const char* bad : {"x1.2", "c1", "c.1", "c1.", "c01.1", "c1.2x", "c99999999999999.1"}) {
        EXPECT_EQ(fetch(link.path + "items?after=" + encode(bad))->status, 400) << bad;
    }
    // A limit that is too large is refused, not quietly lowered.
    EXPECT_EQ(fetch(link.path + "items?after=&limit=500")->status, 400);
    EXPECT_EQ(getRaw(link.path + "items?after=&limit=2").json["next"].asString(), "c999999.2");
}

TEST_F(GalleryTest, EveryValueIsEscapedAndEveryPageSendsItsPolicy) {
    // Contains the five characters with a meaning in HTML: both angle brackets, the ampersand and
    // both kinds of quotation mark. It is used as the user name and therefore turns up in the
    // page, the JSON and the archive's file names, which each need their own escaping.
    std::string evil = "<img src=x onerror=alert(1)>&\"'";
    Reply r = post("acct/createAccount.php?", "id=0&uname=" + encode(evil) + "&email=evil%40example.com&pwhash=" +
                                                  hashOf("pw") + "&info=i");
    ASSERT_EQ(r.stat(), "OK") << r.body;
    std::string auth = r.json["auth"].asString();
    Reply made = post("events/insertNewEvent.php?", "auth=" + auth + "&EvtName=" + encode("</title><script>alert(2)</script>") +
                                                        "&EvtDesc=d&EvtLoc=" + encode("<b>Hall</b>") +
                                                        "&EvtType=1&EvtStartTime=2027-06-01%2018:30&EvtTheme=wedding");
    ASSERT_EQ(made.stat(), "OK") << made.body;
    std::string id = made.json["evlst"]["event"]["EvtID"].asString();
    card(auth, id, "evt", jpeg(32, 32, 1));
    Link link = share(auth, id);

    for (const std::string& page : {std::string(""), std::string("show")}) {
        auto html = fetch(link.path + page);
        ASSERT_EQ(html->status, 200) << page;
        // The raw forms must be absent and the escaped title present. Absence alone would also
        // hold for a page that leaves the name out.
        EXPECT_EQ(html->body.find("<script>alert"), std::string::npos) << page;
        EXPECT_EQ(html->body.find("<img src=x"), std::string::npos) << page;
        EXPECT_EQ(html->body.find("<b>Hall"), std::string::npos) << page;
        EXPECT_NE(html->body.find("&lt;/title&gt;&lt;script&gt;alert(2)&lt;/script&gt;"), std::string::npos) << page;
        // Sender and place are looked for on the gallery page only; for the slideshow the title is
        // enough.
        if (page.empty()) {
            EXPECT_NE(html->body.find("data-sender=\"&lt;img src=x onerror=alert(1)&gt;&amp;&quot;&#39;\""), std::string::npos);
            EXPECT_NE(html->body.find("&lt;b&gt;Hall&lt;/b&gt;"), std::string::npos);
        }
    }
    // The script's data is JSON with "<" escaped; the archive's names carry no path or markup.
    EXPECT_NE(fetch(link.path + "items?after=")->body.find("\\u003cimg src=x onerror=alert(1)>&\\\"'"), std::string::npos);
    auto entries = unzip(fetch(link.path + "all.zip")->body);
    ASSERT_EQ(entries.size(), 1u);
    // Angle brackets and the double quotation mark each become "_", while the ampersand and the
    // apostrophe stay.
    EXPECT_EQ(entries[0].first, "Quillets/0001 _img src=x onerror=alert(1)_&_'.jpg");

    // The headers are wanted on every kind of reply, so the list has pages, JSON, a picture, the
    // page for a token nobody was given and the static script.
    const std::vector<std::string> paths = {link.path, link.path + "show", link.path + "items?after=", link.path + "pic/c1",
                                            "/mem/gallery/" + std::string(40, '0') + "/", "/mem/gallery/static/gallery.js"};
    for (const auto& path : paths) {
        auto reply = fetch(path);
        std::string policy = reply->get_header_value("Content-Security-Policy");
        EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << path;
        EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << path;
        EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << path;
        EXPECT_EQ(reply->get_header_value("X-Content-Type-Options"), "nosniff") << path;
        EXPECT_EQ(reply->get_header_value("Referrer-Policy"), "no-referrer") << path;
    }
    // The policy forbids inline code, so the pages carry none.
    auto html = fetch(link.path)->body;
    // Looks for script tags without attributes, style elements, style attributes and event handler
    // attributes. The browser would ignore these under the policy, so a page relying on one would
    // quietly stop working.
    EXPECT_EQ(std::regex_search(html, std::regex("<script>|<style|style=\"| on[a-z]+=\"")), false);
}

TEST_F(GalleryTest, PicturesDownloadWholeAndThumbnailsComeUpright) {
    std::string alice = registerUser("alice");
    std::string id = createEvent(alice);
    // 200 x 100 as stored, red on the left and blue on the right, with EXIF orientation 6
    // ("turn 90 degrees clockwise"): upright it stands 100 x 200, red above blue.
    server::Canvas stored(200, 100, 220, 20, 20);
    stored.fillRect(100, 0, 100, 100, 20, 20, 220);
    std::string plain = server::ImageCodec::encodeJpeg(stored, 90);
    const unsigned char exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00,
                                  0x00, 0x01, 0x00, 0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x00};
    // A JPEG begins with a two-byte start marker, and the EXIF segment has to follow it before the
    // picture's data. The segment is therefore put in after the first two bytes and the rest left
    // as it was.
    std::string turned = plain.substr(0, 2) + std::string(reinterpret_cast<const char*>(exif), sizeof exif) + plain.substr(2);
    // Makes sure that the inserted segment is understood; otherwise both photos would be treated
    // alike and the checks on the turned one would fail for a misleading reason.
    ASSERT_EQ(server::GalleryThumbnail::orientation(turned), 6);
    card(alice, id, "photo", turned);
    card(alice, id, "photo", plain);
    Link link = share(alice, id);

    auto whole = fetch(link.path + "pic/p1?download=1");
    EXPECT_EQ(whole->body, turned) << "the picture goes out as it was sent";
    EXPECT_EQ(whole->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(whole->get_header_value("Content-Disposition"), "attachment; filename=\"photo-1.jpg\"; filename*=UTF-8''photo-1.jpg");
    // A header that was not sent reads as an empty string: without download=1 the browser shows
    // the picture instead of saving it.
    EXPECT_EQ(fetch(link.path + "pic/p1")->get_header_value("Content-Disposition"), "");

    // The flag chooses between two sets of checks on the same two points: false for p1, where both
    // must be red, and true for p2, where the left is red and the right blue.
    struct Case {
        std::string ref;
        bool redAtBottom;
    } cases[] = {{"p1", false}, {"p2", true}};
    for (const auto& c : cases) {
        auto thumb = fetch(link.path + "thumb/" + c.ref);
        ASSERT_EQ(thumb->status, 200) << c.ref;
        auto square = server::ImageCodec::decode(thumb->body);
        ASSERT_TRUE(square) << c.ref;
        // A photo's square is as wide as its shorter edge (here 100, under 0.09 of 1280).
        ASSERT_EQ(square->width(), 100) << c.ref;
        ASSERT_EQ(square->height(), 100) << c.ref;
        // Rows hold three bytes for each pixel, red, green and blue, so + 10 * 3 is the pixel at x
        // = 10. The two points lie at x = 10 and x = 90 in row 90, away from the colour change in
        // the middle.
        const std::uint8_t* low = square->row(90) + 10 * 3;
        const std::uint8_t* lowRight = square->row(90) + 90 * 3;
        if (c.redAtBottom) {
            // Unturned: the centre of the wide picture, red on the left and blue on the right.
            EXPECT_GT(low[0], 150) << c.ref;
            // The centre square of the 200 x 100 picture runs from x = 50 to 149, and blue begins
            // at x = 100, so x = 90 in the square is well inside the blue half.
            EXPECT_GT(lowRight[2], 150) << c.ref;
        } else {
            // Upright: the top square of the tall picture is all red.
            EXPECT_GT(low[0], 150) << c.ref;
            EXPECT_GT(lowRight[0], 150) << c.ref;
            EXPECT_LT(lowRight[2], 100) << c.ref;
        }
    }
    // A card shows the top 40 % of the picture at the app's size: 0.11 x 2048 for the tablet.
    server::Canvas tall(1000, 2000, 20, 200, 20);
    // Magenta starts at row 800, which is 40 % of 2000.
    tall.fillRect(0, 800, 1000, 1200, 200, 20, 200);
    card(alice, id, "evt", server::ImageCodec::encodeJpeg(tall, 90));
    auto cardThumb = server::ImageCodec::decode(fetch(link.path + "thumb/c1?h=2048")->body);
    ASSERT_TRUE(cardThumb);
    // 0.11 x 2048 is 225.28, cut to 225.
    EXPECT_EQ(cardThumb->width(), 225);
    // Row 220 of 225 stands for about row 220 x 800 / 225 = 782 of the picture, just above the
    // magenta. Index 1 is the green value.
    EXPECT_GT(cardThumb->row(220)[1], 150) << "the lower 60 % (magenta) is not in the square";
}

// Takes up the whole decode budget, lets 24 thumbnail requests pile up behind it and checks that
// another request still gets its answer. At half size the photo is 800 x 600 with three bytes a
// pixel, 1,440,000 bytes in all.
TEST_F(GalleryTest, ThumbnailsWaitingForDecodeMemoryLeaveTheTransportThreadsFree) {
    std::string alice = registerUser("alice");
    std::string id = createEvent(alice);
    // Its tablet thumbnail decodes it at half size: 1.4 MB, which takes decode memory.
    card(alice, id, "photo", jpeg(1600, 1200, 7));
    Link link = share(alice, id);
    // Another client's decodes hold all of that memory, so the thumbnails must wait.
    auto elsewhere = std::make_unique<server::DecodeBudget::Hold>(server::DecodeBudget::process(),
                                                                  server::DecodeBudget::processCapacity, "127.0.0.9");
    std::vector<std::unique_ptr<RawConnection>> waiting;
    for (int i = 0; i < 24; ++i) { // more than the transport has threads
        // A raw connection can send its request and leave the reply unread, so one thread can have
        // all 24 requests open at once.
        auto c = std::make_unique<RawConnection>(host->port());
        ASSERT_TRUE(c->send("GET " + link.path + "thumb/p1?h=2048 HTTP/1.1\r\nHost: x\r\n\r\n"));
        waiting.push_back(std::move(c));
    }
    // No header arrives within 300 ms, which shows that the requests are really waiting. Without
    // this check the test would also pass if the thumbnails needed no decode memory.
    EXPECT_EQ(waiting.back()->read("\r\n\r\n", 300), "") << "the thumbnail did not wait for decode memory";
    EXPECT_EQ(post("acct/retrieveAccountData.php?", "auth=" + alice).stat(), "OK") << "a cheap request is still served";
    // Destroying the hold gives the memory back, after which each of the waiting requests must be
    // answered.
    elsewhere.reset();
    for (auto& c : waiting) {
        std::string answer = c->read("\r\n\r\n", 10000);
        EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    }
}

TEST_F(GalleryTest, APictureOfManyPiecesComesBackWholeAndSameBytesAreKeptOnce) {
    // Noise does not compress: well over the 256 KiB pieces files are read and kept in.
    server::Canvas canvas(1000, 800);
    // A fixed start value gives the same noise on each run. The unsigned multiplication wraps
    // around by definition, and the top eight bits of each step become one colour value.
    std::uint32_t seed = 12345;
    for (int y = 0; y < canvas.height(); ++y) {
        std::uint8_t* row = canvas.row(y);
        for (int x = 0; x < canvas.width() * 3; ++x) row[x] = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    }
    std::string picture = server::ImageCodec::encodeJpeg(canvas, 90);
    // More than 600 KiB needs at least three pieces of 256 KiB, so reading has to cross more than
    // one boundary.
    ASSERT_GT(picture.size(), 600u * 1024);
    std::string alice = registerUser("alice");
    std::string id = createEvent(alice);
    std::string other = createEvent(alice, "Second party");
    card(alice, id, "photo", picture);
    card(alice, other, "photo", picture);
    Link link = share(alice, id);
    auto served = fetch(link.path + "pic/p1");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    // Compared inside EXPECT_TRUE so that a failure prints a size and not hundreds of kilobytes of
    // picture.
    EXPECT_TRUE(served->body == picture) << "the picture came back as " << served->body.size() << " other bytes";
    auto zip = fetch(link.path + "all.zip");
    ASSERT_TRUE(zip);
    auto entries = unzip(zip->body);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].second, server::Crypto::sha256Hex(picture));
    // Reads the second event's photo through the endpoint for signed-in users, so both stored
    // names and both ways of serving are covered.
    Reply image = get("images/getMemoImage.php?auth=" + alice + "&EvtID=" + other + "&imgID=1&rtype=photo");
    EXPECT_TRUE(image.body == picture) << image.body.substr(0, 200);
    // Two uploads, two stored names; in the database one copy of the bytes.
    int copies = 0;
    // Adds one for each stored path whose bytes equal the picture. Two are expected even where the
    // database keeps the content once, because the paths remain separate.
    for (const auto& [path, bytes] : TestDatabase::filesUnder(dataDir, database, "files/")) copies += bytes == picture;
    EXPECT_EQ(copies, 2);
    if (TestDatabase::filesInDatabase()) {
        server::PgDatabase db(database);
        server::Statement st = db.prepare("SELECT refs, (SELECT COUNT(*) FROM file_chunks k WHERE k.sha256 = c.sha256)"
                                          " FROM file_contents c WHERE sha256 = ?");
        st.bind(1, server::Crypto::sha256Hex(picture));
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.integer(0), 2);
        // Division rounded up: a picture of 600 KiB would give (600 + 256 - 1) / 256 = 3 pieces.
        EXPECT_EQ(st.integer(1), static_cast<std::int64_t>((picture.size() + 256 * 1024 - 1) / (256 * 1024)));
        EXPECT_FALSE(st.step());
    }
}

TEST(GalleryZip, LargeOffsetsAndSizesTakeTheZip64FormsThatReadersFollow) {
    std::string folder = makeTempDir();
    std::vector<server::ZipStream::Entry> entries;
    std::vector<std::pair<std::string, std::string>> expected;
    for (int i = 0; i < 5; ++i) {
        std::string bytes = server::Crypto::randomBytes(static_cast<std::size_t>(60 + i * 70));
        // The sizes are 60, 130, 0, 270 and 340 bytes, so with the threshold of 100 there are
        // entries on both sides of it and one that is empty.
        if (i == 2) bytes.clear();
        std::string path = folder + "/" + std::to_string(i);
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The letter outside ASCII checks that the independent reader gets the names back as
        // UTF-8.
        std::string name = "Photos/" + std::to_string(i) + " Zoë.jpg";
        entries.push_back({name, path, bytes.size(), 1798740000 + i});
        expected.emplace_back(name, server::Crypto::sha256Hex(bytes));
    }
    // The second argument sets the size from which the ZIP64 forms are used. The first value is
    // the format's own 32-bit limit, which this small archive never reaches; 100 brings the large
    // forms out without gigabytes of data.
    for (std::uint64_t from : {std::uint64_t(0xFFFFFFFFu), std::uint64_t(100)}) {
        server::ZipStream zip(entries, from);
        std::string archive, piece;
        // next() replaces the piece on each call and leaves it empty at the end of the archive.
        for (zip.next(piece); !piece.empty(); zip.next(piece)) archive += piece;
        // size() must name the exact length of what is then sent.
        EXPECT_EQ(archive.size(), zip.size()) << from;
        EXPECT_EQ(unzip(archive), expected) << "ZIP64 from " << from;
        // Offsets past the threshold are what make the ZIP64 end records appear.
        EXPECT_EQ(archive.find("PK\x06\x06") != std::string::npos, from == 100);
    }
    // A file that changed its length breaks the transfer instead of sending a wrong archive.
    std::ofstream(entries[0].path, std::ios::binary | std::ios::app) << "more";
    // The entries still say 60 bytes for the first file, which now has 64, so the very first piece
    // must throw.
    server::ZipStream changed(entries);
    std::string piece;
    EXPECT_THROW(changed.next(piece), std::exception);
    std::filesystem::remove_all(folder);
}
