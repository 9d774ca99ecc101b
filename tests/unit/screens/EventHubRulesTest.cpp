/*
 * Checks the rules behind the event screens on plain values, with no scene and no network. A
 * privilege level becomes a bit mask, and that mask decides which entries the options dialog
 * offers, so the first table here explains the label lists further down. The remaining tests cover
 * how event data is worded, ordered and resized for display or upload, and how a gallery reply
 * becomes a link or is refused. Replies are JSON literals parsed on the spot.
 */
#include "scenes/events/EventOptions.h"
#include "scenes/events/PrivilegeLevel.h"
#include "service/GalleryLink.h"

#include "engine/base/LogRecorder.h"

#include <gtest/gtest.h>
#include <json/reader.h>

namespace {

TEST(PrivilegeLevelTest, LevelsMapToMasksAndTheActionsTheyAllow) {
    struct Case {
        int level;
        int mask;
        const char* allowed; // one letter per flag 1, 2, 4, 8, 16, 32 and the options button (60)
    } cases[] = {
        {0, 0, "-------"}, {1, 1, "T------"}, {2, 3, "TC-----"}, {3, 7, "TCE---O"},
        {4, 15, "TCEG--O"}, {5, 63, "TCEGMDO"},
    };
    // The last flag, 60, is 4 + 8 + 16 + 32, and sharing a single bit with it is enough. Level 3
    // has mask 7, which shares the 4, so it gets the options button; level 2 has mask 3, which
    // shares nothing.
    const int flags[] = {1, 2, 4, 8, 16, 32, 60};
    for (const auto& c : cases) {
        PrivilegeLevel privilege;
        privilege.setPrivilegeLevel(c.level);
        EXPECT_EQ(privilege.getMask(), c.mask) << "level " << c.level;
        std::string allowed;
        // The letter is picked by the flag's position, so the string and `flags` must stay in the
        // same order.
        for (int i = 0; i < 7; ++i) allowed += privilege.hasPrivilege(flags[i]) ? "TCEGMDO"[i] : '-';
        EXPECT_EQ(allowed, c.allowed) << "level " << c.level;
    }
}

TEST(PrivilegeLevelTest, ALevelOutsideTheTableKeepsTheMaskAndIsLogged) {
    engine::LogRecorder log;
    PrivilegeLevel privilege;
    privilege.setPrivilegeLevel(3);
    // Starting from level 3 makes a kept mask, 7, differ from an emptied one. 63 is a mask the
    // table holds but not a level, so it is refused as well.
    for (int level : {6, -1, 63}) {
        privilege.setPrivilegeLevel(level);
        EXPECT_EQ(privilege.getMask(), 7) << level;
    }
    EXPECT_EQ(log.count("Error: Invalid Privilege Level!"), 3);
}

TEST(EventHubRulesTest, OptionsDialogEntriesByLevel) {
    using Labels = std::vector<std::string>;
    // The entries build up with the level: editing and sharing at 3, inviting guests at 4,
    // inviting managers at 5. A demo event adds the wish list at the end. "Close" stands in only
    // when the list would be empty, so level 1 in a demo does not get it.
    auto labels = [](int level, bool demo) {
        PrivilegeLevel privilege;
        privilege.setPrivilegeLevel(level);
        return EventOptions::optionLabels(privilege, demo);
    };
    // A guest (level 2) may not edit the event, so is offered no gallery link either.
    EXPECT_EQ(labels(2, false), (Labels{"Close"}));
    EXPECT_EQ(labels(3, false), (Labels{"Edit Event", "Share Gallery"}));
    EXPECT_EQ(labels(4, false), (Labels{"Invite Guest", "Edit Event", "Share Gallery"}));
    EXPECT_EQ(labels(5, false), (Labels{"Invite Guest", "Edit Event", "Invite Manager", "Share Gallery"}));
    EXPECT_EQ(labels(1, true), (Labels{"Wish List"}));
    EXPECT_EQ(labels(5, true), (Labels{"Invite Guest", "Edit Event", "Invite Manager", "Share Gallery", "Wish List"}));
}

TEST(EventHubRulesTest, DatesNamesAndIDs) {
    EXPECT_EQ(EventOptions::FormatDate("2016-05-21 14:30:00"), " 05-21-2016     14:30");
    EXPECT_EQ(EventOptions::FormatDate("2016-05-21 14:30"), " ") << "17 characters are not enough";
    EXPECT_EQ(EventOptions::FormatDate(""), " ");

    const std::string name26 = "Twenty Six Characters Long";
    ASSERT_EQ(name26.size(), 26u);
    EXPECT_EQ(EventOptions::shortenedName(name26), name26);
    // 27 characters are one over the limit, so 23 are kept and three dots bring the result back to
    // 26.
    EXPECT_EQ(EventOptions::shortenedName(name26 + "!"), "Twenty Six Characters L...");
    // Counted in characters, and never cut inside one.
    std::string accented;
    // Each of these characters takes two bytes, so cutting after 23 bytes would split the twelfth
    // one.
    for (int i = 0; i < 27; ++i) accented += "\xC3\xA9";
    std::string expected;
    for (int i = 0; i < 23; ++i) expected += "\xC3\xA9";
    EXPECT_EQ(EventOptions::shortenedName(accented), expected + "...");

    // The code is shown only when it has its full eight characters; a shorter or empty one gives
    // way to the numeric ID.
    EXPECT_EQ(EventOptions::idLabelText("ABCD1234", "10000000001"), "ID :  ABCD1234");
    EXPECT_EQ(EventOptions::idLabelText("ABCD123", "10000000001"), "ID :  10000000001");
    EXPECT_EQ(EventOptions::idLabelText("", "10000000001"), "ID :  10000000001");
}

TEST(EventHubRulesTest, ViewerPagesWrapAround) {
    EXPECT_EQ(EventOptions::wrappedPosition(4, 1, 5), 0);
    // Stepping back from the first page needs care, as -1 % 5 is -1 in C++, not 4.
    EXPECT_EQ(EventOptions::wrappedPosition(0, -1, 5), 4);
    EXPECT_EQ(EventOptions::wrappedPosition(2, 1, 5), 3);
    EXPECT_EQ(EventOptions::wrappedPosition(0, 1, 1), 0);
    // An empty gallery has to be handled before any remainder is taken, since dividing by zero is
    // undefined.
    EXPECT_EQ(EventOptions::wrappedPosition(0, -1, 0), 0);
}

TEST(EventHubRulesTest, GalleryCellsAreTheVisiblePhotosByDisplayOrder) {
    std::vector<UploadGalleryImage> gallery = {
        {"E", 1, 3, false}, {"E", 2, 1, false}, {"E", 3, 2, true}, {"E", 4, UploadGalleryImage::kNoDisplayOrder, false},
        {"E", 5, 2, false},
    };
    // The results are positions in `gallery`, not the image numbers. Display orders 1, 2 and 3 are
    // found at positions 1, 4 and 0; the hidden photo at position 2 is left out, and the one
    // without an order goes last.
    EXPECT_EQ(EventOptions::visibleGalleryIndices(gallery), (std::vector<int>{1, 4, 0, 3}));
}

TEST(EventHubRulesTest, UploadedPhotosAreCappedAndKeptUpright) {
    // Only one side is held to 1080 and the other follows in proportion. The 4000x3000 camera
    // photo is scaled by 1080 / 3000 = 0.36, so its width of 1440 may exceed 1080. The picked
    // 1080x2000 photo is not scaled, because its width is already at the cap.
    struct Case {
        float width, height;
        bool camera;
        int savedWidth, savedHeight;
    } cases[] = {
        {3000, 4000, true, 810, 1080},   // a camera photo is capped by its height
        {4000, 3000, false, 1080, 810},  // a picked one by its width
        {4000, 3000, true, 1440, 1080},
        {800, 600, true, 800, 600},      // small ones keep their size
        {1080, 2000, false, 1080, 2000},
    };
    for (const auto& c : cases) {
        auto shape = EventOptions::uploadShape(engine::Size(c.width, c.height), c.camera);
        EXPECT_FALSE(shape.turned) << "the platform delivers pictures upright";
        EXPECT_EQ(shape.width, c.savedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(shape.height, c.savedHeight) << c.width << "x" << c.height;
    }
}

} // namespace

TEST(EventHubRulesTest, GalleryLinkReplies) {
    auto parse = [](const std::string& body, RequestError error) {
        ResponsePackage package;
        package.error = error;
        package.response = body;
        Json::Reader().parse(body, package.value);
        return GalleryLink::fromReply(package);
    };
    const std::string url = "http://127.0.0.1:8080/mem/gallery/0123456789abcdef0123456789abcdef01234567/";
    auto shared = parse(R"({"stat":"OK","gallery":{"EvtID":"10000000001","GalleryShared":true,"GalleryURL":")" + url +
                            R"(","SlideshowURL":")" + url + R"(show"}})",
                        REQUEST_ERROR_NONE);
    ASSERT_TRUE(shared);
    EXPECT_TRUE(shared->shared);
    EXPECT_EQ(shared->url, url);
    EXPECT_EQ(shared->slideshowURL, url + "show");
    auto stopped = parse(R"({"stat":"OK","gallery":{"EvtID":"1","GalleryShared":false,"GalleryURL":"","SlideshowURL":""}})",
                         REQUEST_ERROR_NONE);
    // A gallery no longer shared is still a valid answer, with empty addresses; only a refused
    // reply gives no value at all.
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(stopped->shared);
    EXPECT_EQ(stopped->url, "");
    EXPECT_FALSE(parse(R"({"stat":"FAIL","error":{"errtag":"[ERR_RIGHTS]","code":403}})", REQUEST_ERROR_SERVER));
    EXPECT_FALSE(parse("", REQUEST_ERROR_TRANSFER_FAILED));
    EXPECT_FALSE(parse(R"({"stat":"OK","gallery":{"GalleryShared":"yes","GalleryURL":"x"}})", REQUEST_ERROR_NONE));
    // The j in the raw string's delimiter is needed because the text contains a closing bracket
    // followed by a quote, which would end a plain raw string early.
    EXPECT_FALSE(parse(R"j({"stat":"OK","gallery":{"GalleryShared":true,"GalleryURL":"javascript:alert(1)"}})j",
                       REQUEST_ERROR_NONE))
        << "only a web address is shown and opened";
    EXPECT_EQ(GalleryLink::params("AUTH", "10000000001").toQueryText(), "&auth=AUTH&EvtID=10000000001");
}
