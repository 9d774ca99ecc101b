/*
 * Submits photo books as JSON documents and follows them through the background renderer to the
 * finished page pictures. A submission returns a link to the book's folder; the tests poll
 * BookPageIndex.txt there until it says DONE or FAIL, then read BookPageURLs.json or a page file
 * and check its size and a few pixels. The string builders produce the documents, whose picture
 * numbers refer to uploads made earlier in the same test. Other tests cover refused documents, a
 * restart in the middle of rendering and fair turns between users.
 */
#include "ServerFixture.h"

#include "ImageCodec.h"

#include <chrono>
#include <thread>

using BookTest = ServerFixture;

namespace {

// A four-page soft cover: front cover with picture, label and venue picture, a middle page with
// two pictures, an empty page and a back cover. kImageType_Quillet refers to the evt uploads and
// kImageType_Photo to the photo uploads, both numbered from 1, so the test must upload two of the
// first kind and one of the second. The last picture has an address on another host, and the book
// must still finish.
std::string bookDocument(const std::string& evtID, const std::string& venueURL) {
    return "{\"TemplateID\":1000,\"TemplateVer\":2,\"TemplateType\":\"kBookType_SoftCover\",\"EvtID\":\"" + evtID +
           "\",\"Theme\":\"kBookTheme_Birthday_1\",\"BookType\":\"kBookType_SoftCover\",\"SpineText\":\"Our#&010Party\","
           "\"NumPages\":4,\"Pages\":["
           "{\"PageIndex\":0,\"PageType\":\"kPageType_FrontCover\",\"Layout\":\"kPageLayout_FrontCover\",\"NumAssets\":3,\"Assets\":["
           "{\"AssetIndex\":0,\"AssetType\":\"kAssetType_Image\",\"ImageType\":\"kImageType_Quillet\",\"ImageShape\":\"kAssetShape_Landscape\",\"ServerIndex\":1},"
           "{\"AssetIndex\":1,\"AssetType\":\"kAssetType_Label\",\"Text\":\"Our&#010Party\",\"Font\":\"Thonburi.ttf\",\"Size\":\"90\",\"Color\":\"#ffffff\"},"
           "{\"AssetIndex\":2,\"AssetType\":\"kAssetType_Image\",\"ImageType\":\"kImageType_Custom\",\"ImageURL\":\"" + venueURL + "\"}]},"
           "{\"PageIndex\":1,\"PageType\":\"kPageType_Middle\",\"Layout\":\"kPageLayout_Double_PP\",\"NumAssets\":2,\"Assets\":["
           "{\"AssetIndex\":0,\"AssetType\":\"kAssetType_Image\",\"ImageType\":\"kImageType_Quillet\",\"ImageShape\":\"kAssetShape_Landscape\",\"ServerIndex\":2},"
           "{\"AssetIndex\":1,\"AssetType\":\"kAssetType_Image\",\"ImageType\":\"kImageType_Photo\",\"ImageShape\":\"kAssetShape_Landscape\",\"ServerIndex\":1}]},"
           "{\"PageIndex\":2,\"PageType\":\"kPageType_Middle\",\"Layout\":\"\",\"NumAssets\":0,\"Assets\":[]},"
           "{\"PageIndex\":3,\"PageType\":\"kPageType_BackCover\",\"Layout\":\"kPageLayout_BackCover_No_Venue\",\"NumAssets\":2,\"Assets\":["
           "{\"AssetIndex\":0,\"AssetType\":\"kAssetType_Image\",\"ImageType\":\"kImageType_Quillet\",\"ImageShape\":\"kAssetShape_Landscape\",\"ServerIndex\":1},"
           "{\"AssetIndex\":1,\"AssetType\":\"kAssetType_Image\",\"ImageType\":\"kImageType_Custom\",\"ImageURL\":\"http://example.com/x.png\"}]}]}";
}

} // namespace

TEST_F(BookTest, SubmittedBookIsRenderedAndItsPagesListed) {
    std::string auth = registerUser("alice");
    std::string id = createEvent(auth);
    upload("auth=" + auth + "&rtype=evt&EvtID=" + id, jpeg(200, 150, 1));
    upload("auth=" + auth + "&rtype=evt&EvtID=" + id, jpeg(200, 150, 2));
    upload("auth=" + auth + "&rtype=photo&EvtID=" + id, jpeg(150, 200, 3));
    std::string venue = host->pictureHost() + "venue_" + id + ".png";
    // The document has to be encoded, since it contains & characters that would otherwise split
    // the form body.
    Reply submitted = post("book/submitBookData.php", "auth=" + auth + "&EvtID=" + id + "&EvtField=EvtBookElements&EvtData=" +
                                                          encode(bookDocument(id, venue)) + "&makeBook=true&async=true");
    ASSERT_EQ(submitted.stat(), "OK") << submitted.body;
    std::string link = submitted.json["book"]["symlinkurl"].asString();
    ASSERT_EQ(link.rfind(base + "books/", 0), 0u) << link;
    // Links in replies are absolute, while getRaw takes a path, so the scheme, host and port are
    // cut off. The page address below is treated the same way.
    std::string folder = link.substr(link.find("/mem/"));

    std::string progress;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // While the book is being made the file holds only digits or nothing, then DONE or FAIL. If
    // the deadline passes, progress keeps its last value and the ASSERT after the loop fails.
    while (std::chrono::steady_clock::now() < deadline) {
        progress = getRaw(folder + "/BookPageIndex.txt").body;
        if (progress == "DONE" || progress == "FAIL") break;
        EXPECT_TRUE(progress.find_first_not_of("0123456789") == std::string::npos) << progress;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(progress, "DONE");
    Reply pages = getRaw(folder + "/BookPageURLs.json");
    ASSERT_EQ(pages.json["pages"].size(), 4u) << pages.body;
    std::string first = pages.json["pages"][0].asString();
    Reply page = getRaw(first.substr(first.find("/mem/")));
    auto decoded = server::ImageCodec::decode(page.body);
    ASSERT_TRUE(decoded);
    // The editor's page proportion, 11.5 : 8.5, at the soft cover's print height.
    EXPECT_EQ(decoded->width(), 2614);
    EXPECT_EQ(decoded->height(), 1932);
    // The cover photo was drawn into its frame: the frame's centre is not paper.
    const std::uint8_t* centre = decoded->row(1932 * 3 / 10) + 1307 * 3;
    EXPECT_FALSE(centre[0] > 245 && centre[1] > 230 && centre[2] > 235) << "cover picture missing";
}

TEST_F(BookTest, RefusesBadDocumentsAndUnknownBookFiles) {
    std::string auth = registerUser("alice");
    std::string id = createEvent(auth);
    // Text that is not JSON, a document without pages, and one that names event 20000000053 while
    // the request carries the id from createEvent.
    for (std::string doc : {"not json", "{\"Pages\":[]}", "{\"EvtID\":\"20000000053\",\"Pages\":[{},{}]}"}) {
        Reply r = post("book/submitBookData.php", "auth=" + auth + "&EvtID=" + id + "&EvtField=EvtBookElements&EvtData=" + encode(doc) + "&makeBook=true&async=true");
        EXPECT_EQ(r.errtag(), "[ERR_PARAM]") << doc;
    }
    // The document {} has no pages either, yet the reply is the auth error: who is asking is
    // settled before the document is judged.
    EXPECT_EQ(post("book/submitBookData.php", "auth=bogus&EvtID=" + id + "&EvtField=EvtBookElements&EvtData=%7B%7D").errtag(), "[ERR_AUTH]");
    // A token that was not handed out and a path whose escaped slashes would lead up to the
    // database file must both look like files that do not exist.
    EXPECT_EQ(getRaw(basePath + "books/" + std::string(32, 'a') + "/BookPageIndex.txt").status, 404);
    EXPECT_EQ(getRaw(basePath + "books/..%2F..%2Fservice.db").status, 404);
}

TEST_F(BookTest, BookInterruptedByAStopIsRenderedAfterTheNextStart) {
    std::string auth = registerUser("alice");
    std::string id = createEvent(auth);
    upload("auth=" + auth + "&rtype=evt&EvtID=" + id, jpeg(120, 90, 1));
    // A hard cover of 30 single pages keeps the renderer busy past the stop.
    std::string pages;
    for (int i = 0; i < 30; ++i) {
        if (i) pages += ",";
        pages += "{\"PageIndex\":" + std::to_string(i) + ",\"PageType\":\"kPageType_Middle\",\"Layout\":\"kPageLayout_Single\",\"NumAssets\":1,"
                 "\"Assets\":[{\"AssetIndex\":0,\"AssetType\":\"kAssetType_Image\",\"ImageType\":\"kImageType_Quillet\",\"ImageShape\":\"kAssetShape_Landscape\",\"ServerIndex\":1}]}";
    }
    std::string doc = "{\"TemplateID\":1001,\"EvtID\":\"" + id + "\",\"Theme\":\"kBookTheme_Standard_1\",\"BookType\":\"kBookType_HardCover\",\"NumPages\":30,\"Pages\":[" + pages + "]}";
    Reply submitted = post("book/submitBookData.php", "auth=" + auth + "&EvtID=" + id + "&EvtField=EvtBookElements&EvtData=" + encode(doc) + "&makeBook=true&async=true");
    ASSERT_EQ(submitted.stat(), "OK") << submitted.body;
    std::string link = submitted.json["book"]["symlinkurl"].asString();
    // The token is what identifies the book after the restart. The rest of the link holds the old
    // address, whose port may have changed, so the later requests are built from basePath and the
    // token.
    std::string token = link.substr(link.rfind('/') + 1);
    client.reset();
    host->stop();
    // A new host object on the same data directory, so the unfinished book can only be known from
    // what was stored. It needs configure before start, like the fixture's own host, and the
    // client is rebuilt for the new port.
    host = std::make_unique<server::ServiceHost>();
    configure(*host);
    base = host->start("127.0.0.1", 0, dataDir);
    ASSERT_FALSE(base.empty());
    client = std::make_unique<httplib::Client>("127.0.0.1", host->port());
    std::string progress;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && progress != "DONE" && progress != "FAIL") {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        progress = getRaw(basePath + "books/" + token + "/BookPageIndex.txt").body;
    }
    ASSERT_EQ(progress, "DONE");
    Reply list = getRaw(basePath + "books/" + token + "/BookPageURLs.json");
    ASSERT_EQ(list.json["pages"].size(), 30u);
    // Checks the last of the 30 pages: its address must begin with the new base, although the book
    // was submitted under the old one.
    EXPECT_EQ(list.json["pages"][29].asString().rfind(base, 0), 0u) << "page addresses follow the new address";
}

namespace {

// A book of count pages without layout or pictures. It needs no uploads, so the page count alone
// decides how long it takes to render.
std::string blankBook(const std::string& evtID, int count) {
    std::string pages;
    for (int i = 0; i < count; ++i) {
        if (i) pages += ",";
        pages += "{\"PageIndex\":" + std::to_string(i) + ",\"PageType\":\"kPageType_Middle\",\"Layout\":\"\",\"NumAssets\":0,\"Assets\":[]}";
    }
    return "{\"EvtID\":\"" + evtID + "\",\"Theme\":\"kBookTheme_Standard_1\",\"BookType\":\"kBookType_SoftCover\",\"Pages\":[" + pages + "]}";
}

} // namespace

TEST_F(BookTest, ALongBookDoesNotHoldUpAnotherUsersShortOne) {
    std::string alice = registerUser("alice"), bob = registerUser("bob");
    // Submits a blank book and returns the path of its progress file, so that the two books can be
    // polled side by side.
    auto submit = [&](const std::string& auth, int pages) {
        Reply r = post("book/submitBookData.php", "auth=" + auth + "&EvtID=20000000053&EvtField=EvtBookElements&EvtData=" +
                                                      encode(blankBook("20000000053", pages)) + "&makeBook=true&async=true");
        EXPECT_EQ(r.stat(), "OK") << r.body;
        std::string link = r.json["book"]["symlinkurl"].asString();
        return link.substr(link.find("/mem/")) + "/BookPageIndex.txt";
    };
    std::string longBook = submit(alice, 60);
    // A user has a few books waiting at most; the renderer is busy with the first.
    submit(alice, 60);
    submit(alice, 60);
    // Three books of 60 pages were accepted from alice; a fourth is refused with [ERR_BUSY],
    // however short it is. Bob's book below is accepted all the same, so the limit is per user.
    EXPECT_EQ(post("book/submitBookData.php", "auth=" + alice + "&EvtID=20000000053&EvtField=EvtBookElements&EvtData=" +
                                                  encode(blankBook("20000000053", 2)) + "&makeBook=true&async=true").errtag(),
              "[ERR_BUSY]");
    std::string shortBook = submit(bob, 2);
    std::string longProgress, shortProgress;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && shortProgress != "DONE" && shortProgress != "FAIL") {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The short book is read first. If the long one is still not DONE in the later read, the
        // short one certainly finished before it.
        shortProgress = getRaw(shortBook).body;
        longProgress = getRaw(longBook).body;
    }
    EXPECT_EQ(shortProgress, "DONE");
    EXPECT_NE(longProgress, "DONE") << "the short book waited for the whole long one";
}

TEST_F(BookTest, DeeplyNestedDocumentIsABadParameterNotAnInternalError) {
    std::string auth = registerUser("alice");
    // Balanced and valid JSON, so its depth of 1200 arrays is what is wrong with it. JsonCpp
    // throws when nesting passes its limit, 1000 by default, instead of reporting an ordinary
    // parse error, and the service has to turn that into a parameter error too.
    std::string deep = "{\"Pages\":[{},{}],\"x\":" + std::string(1200, '[') + std::string(1200, ']') + "}";
    Reply r = post("book/submitBookData.php", "auth=" + auth + "&EvtID=20000000053&EvtField=EvtBookElements&EvtData=" +
                                                  encode(deep) + "&makeBook=true&async=true");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.errtag(), "[ERR_PARAM]") << r.body;
}

namespace {
// A three-page hard cover whose front cover has no event picture, so the label and the venue
// picture move up to asset indexes 0 and 1. They reach their frames only if the renderer goes by
// the kind of asset and not by its index. missingIndex becomes the picture number on the middle
// page; a number that was uploaded is allowed as well.
std::string coverOnlyBook(const std::string& evtID, const std::string& picturesHost, int missingIndex) {
    std::string product = picturesHost + "wp-content/plugins/zedezada_cmp/assets/soc/";
    return "{\"TemplateID\":1001,\"TemplateVer\":2,\"TemplateType\":\"kBookType_HardCover\",\"EvtID\":\"" + evtID +
           "\",\"Theme\":\"kBookTheme_Standard_1\",\"BookType\":\"kBookType_HardCover\",\"SpineText\":\"T\","
           "\"NumPages\":3,\"Pages\":["
           // The cover's picture was dragged off: the title and the venue picture keep their frames.
           "{\"PageIndex\":0,\"PageType\":\"kPageType_FrontCover\",\"Layout\":\"kPageLayout_FrontCover\",\"NumAssets\":2,\"Assets\":["
           "{\"AssetIndex\":0,\"AssetType\":\"kAssetType_Label\",\"Text\":\"T\",\"Font\":\"Thonburi.ttf\",\"Size\":\"120\",\"Color\":\"#ffffff\"},"
           "{\"AssetIndex\":1,\"AssetType\":\"kAssetType_Image\",\"ImageType\":\"kImageType_Custom\",\"ImageURL\":\"" + product + "venue_Zedezada.png\"}]},"
           "{\"PageIndex\":1,\"PageType\":\"kPageType_Middle\",\"Layout\":\"kPageLayout_Single\",\"NumAssets\":1,\"Assets\":["
           "{\"AssetIndex\":0,\"AssetType\":\"kAssetType_Image\",\"ImageType\":\"kImageType_Quillet\",\"ImageShape\":\"\",\"ServerIndex\":" +
           std::to_string(missingIndex) + "}]},"
           "{\"PageIndex\":2,\"PageType\":\"kPageType_BackCover\",\"Layout\":\"kPageLayout_BackCover_No_Venue\",\"NumAssets\":1,\"Assets\":["
           "{\"AssetIndex\":0,\"AssetType\":\"kAssetType_Image\",\"ImageType\":\"kImageType_Custom\",\"ImageURL\":\"" + product + "logo_Zedezada.png\"}]}]}";
}
} // namespace

TEST_F(BookTest, CoversPlaceByKindAndAMissingEventPictureFailsTheBook) {
    std::string auth = registerUser("alice");
    std::string id = createEvent(auth);
    upload("auth=" + auth + "&rtype=evt&EvtID=" + id, jpeg(200, 150, 1));
    // Submits the book, waits up to 30 seconds and returns the last progress text with the folder
    // path. It does not judge the result, because one call expects DONE and the other FAIL.
    auto render = [&](int serverIndex) {
        Reply submitted = post("book/submitBookData.php", "auth=" + auth + "&EvtID=" + id +
                                                              "&EvtField=EvtBookElements&EvtData=" +
                                                              encode(coverOnlyBook(id, host->pictureHost(), serverIndex)) +
                                                              "&makeBook=true&async=true");
        EXPECT_EQ(submitted.stat(), "OK") << submitted.body;
        std::string link = submitted.json["book"]["symlinkurl"].asString();
        std::string folder = link.substr(link.find("/mem/"));
        std::string progress;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            progress = getRaw(folder + "/BookPageIndex.txt").body;
            if (progress == "DONE" || progress == "FAIL") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::make_pair(progress, folder);
    };
    auto [done, folder] = render(1);
    ASSERT_EQ(done, "DONE");
    Reply cover = getRaw(folder + "/page_001.jpg");
    auto decoded = server::ImageCodec::decode(cover.body);
    ASSERT_TRUE(decoded);
    // The venue picture is drawn in the bottom frame, not where the cover picture would be.
    const std::uint8_t* bottom = decoded->row(2550 - 2550 / 20) + decoded->width() / 2 * 3;
    // Row 637, a quarter of the way down, where a cover picture would be. The channel sum can
    // reach 765: above 650 is nearly white paper, below 600 at the bottom point means something
    // was drawn.
    const std::uint8_t* top = decoded->row(2550 / 4) + decoded->width() / 2 * 3;
    EXPECT_LT(bottom[0] + bottom[1] + bottom[2], 600) << "no venue picture in its frame";
    EXPECT_GT(top[0] + top[1] + top[2], 650) << "something was drawn into the empty picture frame";

    // Only one evt picture was uploaded. A number without a picture fails the whole book instead
    // of leaving a gap on the page.
    EXPECT_EQ(render(7).first, "FAIL"); // card 7 does not exist
}
