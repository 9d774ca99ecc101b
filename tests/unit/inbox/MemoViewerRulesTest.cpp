/*
 * Checks the index arithmetic of a picture viewer without a screen or a server. Paging is plain
 * wrap-around; deleting takes the server's JSON reply with the current count and index, and
 * returns the new state plus what the viewer has to do next, remove the picture or fetch another.
 */
#include "scenes/inbox/MemoViewerRules.h"

#include <json/reader.h>

#include <sstream>

#include <gtest/gtest.h>

namespace {
Json::Value parse(const std::string& text) {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in this
    // function. After a failed parse the test goes on with whatever value holds.
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << errors;
    return value;
}
} // namespace

TEST(MemoViewerRulesTest, PagingWrapsAround) {
    EXPECT_EQ(MemoViewerRules::next(0, 3), 1);
    EXPECT_EQ(MemoViewerRules::next(2, 3), 0);
    EXPECT_EQ(MemoViewerRules::previous(0, 3), 2);
    EXPECT_EQ(MemoViewerRules::previous(2, 3), 1);
    EXPECT_EQ(MemoViewerRules::next(0, 1), 0);
    // No pictures: the position stays at the start.
    EXPECT_EQ(MemoViewerRules::next(0, 0), 0);
    EXPECT_EQ(MemoViewerRules::previous(0, 0), 0);
}

TEST(MemoViewerRulesTest, Deleting) {
    // One deletion: the reply, the error flag and the position before it, then the expected
    // outcome. The server's cnt still includes the deleted picture, so cnt 3 leaves 2. The index
    // moves only when it equals cnt: with cnt 2 and index 2, both become 1.
    struct Case {
        const char* what;
        const char* reply;
        bool error;
        int count, index;
        bool applied;
        int countAfter, indexAfter;
        bool removed, fetch;
    };
    const Case cases[] = {
        {"the only picture", R"({"stat":"OK","cnt":1})", false, 1, 0, true, 0, 0, true, false},
        {"the only picture, no cnt", R"({"stat":"ok"})", false, 1, 0, true, 0, 0, true, false},
        {"a middle picture", R"({"stat":"OK","cnt":3})", false, 3, 1, true, 2, 1, false, true},
        {"the last picture: the index is clamped by the next fetch", R"({"stat":"OK","cnt":3})", false, 3, 2, true, 2,
         2, false, true},
        {"cnt equal to the index steps both back", R"({"stat":"OK","cnt":2})", false, 4, 2, true, 1, 1, false, true},
        {"cnt replaces a stale count", R"({"stat":"OK","cnt":5})", false, 2, 0, true, 4, 0, false, true},
        {"FAIL changes nothing", R"({"stat":"FAIL"})", false, 3, 1, false, 3, 1, false, false},
        {"no stat", R"({"cnt":2})", false, 3, 1, false, 3, 1, false, false},
        {"an error reply", R"({"stat":"OK","cnt":1})", true, 3, 1, false, 3, 1, false, false},
    };
    for (const Case& c : cases) {
        auto after = MemoViewerRules::afterDelete(parse(c.reply), c.error, c.count, c.index);
        EXPECT_EQ(after.applied, c.applied) << c.what;
        EXPECT_EQ(after.imageCount, c.countAfter) << c.what;
        EXPECT_EQ(after.currentIndex, c.indexAfter) << c.what;
        EXPECT_EQ(after.removePicture, c.removed) << c.what;
        EXPECT_EQ(after.fetchPicture, c.fetch) << c.what;
    }
}
