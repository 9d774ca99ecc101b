/*
 * Drives the memo picture viewer by handing it service replies directly and reading its state
 * afterwards. A mask in an ALT reply rebuilds the shared list of image indices in Globals, from
 * which the viewer asks for its next picture. The busy flag ties the steps together: it is up
 * while a picture is awaited, blocks swipes, and falls when a picture, bad bytes or the end of the
 * retries arrives.
 */
#include "ScreenTestFixture.h"

#include "frame/Globals.h"
#include "scenes/inbox/InboxScenePIC.h"
#include "scenes/inbox/MemoViewerRules.h"
#include "service/URLConnection.h"

#include <json/reader.h>

#include <sstream>

namespace {

// The mask goes into both the raw text and the parsed value, because a reply package carries the
// two side by side.
ResponsePackage altReply(const std::string& mask) {
    ResponsePackage package;
    package.response = R"({"stat":"ALT","event":{"EvtImageMask":")" + mask + R"("}})";
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(package.response);
    Json::parseFromStream(builder, in, &package.value, &errors);
    return package;
}

// The viewer without a network: its requests are refused, so only the replies fed here count.
class InboxViewerTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Set before the scene is opened, so that requests made on entering it are refused too.
        URLConnection::setNetworkStateSource([] { return false; });
        Globals::getInstance()->inboxUserName = "Ann Sender";
        SceneManager::changeToScene(Inbox_Pic_Scene, TRANSITION_NONE, false);
        frames(2);
        viewer = dynamic_cast<InboxScenePIC*>(SceneManager::getActiveScene());
        ASSERT_NE(viewer, nullptr);
    }
    void TearDown() override {
        // The source is static and outlives the test, so it is cleared for the tests that follow.
        URLConnection::setNetworkStateSource({});
        ScreenTest::TearDown();
    }
    InboxScenePIC* viewer = nullptr;
};

} // namespace

TEST_F(InboxViewerTest, AltAnswersAreFollowedAFewTimesInARowThenGivenUp) {
    Globals::updateListOfImageIndices("111");
    viewer->imageCount = 3;
    viewer->currentIndex = 2;
    // Opens the request that the replies below answer. Each ALT reply leads to another request
    // until kMaxAltRetries is used up; the one after that lowers the busy flag.
    viewer->getEventImage();
    for (int i = 0; i < MemoViewerRules::kMaxAltRetries; ++i) {
        viewer->gotEventImage(altReply("1101"));
        EXPECT_TRUE(viewer->busy) << "retry " << i + 1 << " asks again";
    }
    viewer->gotEventImage(altReply("1101"));
    EXPECT_FALSE(viewer->busy) << "the viewer stops asking and takes swipes again";
    // The indices are the places of the ones in the mask, counted from 1: "1101" gives 1, 2 and 4.
    EXPECT_EQ(Globals::getInstance()->imageIndices, (std::vector<std::int32_t>{1, 2, 4}));
    viewer->onSwipeLeft();
    // The viewer stood on the last of three pictures, so the swipe wraps to the first.
    EXPECT_EQ(viewer->currentIndex, 0);
    EXPECT_TRUE(viewer->busy);
    viewer->onSwipeLeft();
    EXPECT_EQ(viewer->currentIndex, 0) << "a swipe while a picture is on its way is ignored";
}

TEST_F(InboxViewerTest, AnAltMaskWithNothingLeftShowsTheEmptyState) {
    Globals::updateListOfImageIndices("11");
    viewer->imageCount = 2;
    viewer->getEventImage();
    viewer->gotEventImage(altReply("00"));
    EXPECT_FALSE(viewer->busy);
    EXPECT_EQ(viewer->imageCount, 0);
    EXPECT_TRUE(shows("There are currently no stored memos, check back soon!"));
}

TEST_F(InboxViewerTest, PicturesReplaceEachOtherAndBadBytesLeaveThePictureShown) {
    auto bytes = engine::FileUtils::getInstance().getDataFromFile(
        engine::FileUtils::getInstance().fullPathForFilename("demoCard1.jpg"));
    ASSERT_TRUE(bytes.ok());
    ResponsePackage picture;
    picture.response.assign(bytes.value().begin(), bytes.value().end());
    // Raised by hand as if a request were out, so that seeing it down afterwards is the reply's
    // doing.
    viewer->busy = true;
    viewer->gotEventImage(picture);
    EXPECT_FALSE(viewer->busy);
    ASSERT_NE(viewer->pictureSprite, nullptr);
    // The picture is fitted to the full width and to the height left under the navigation bar,
    // whatever its own shape.
    EXPECT_NEAR(viewer->pictureSprite->getBoundingBox().size.width, kWidth, 0.5f);
    EXPECT_NEAR(viewer->pictureSprite->getBoundingBox().size.height, kHeight - viewer->navBarHeight, 0.5f);
    engine::Node* shown = viewer->pictureSprite;

    ResponsePackage junk;
    junk.response = "not a picture";
    viewer->busy = true;
    viewer->gotEventImage(junk);
    EXPECT_FALSE(viewer->busy);
    // The same node, not merely an equal one: bad bytes must not rebuild the sprite.
    EXPECT_EQ(viewer->pictureSprite, shown);

    // Deleting the only picture takes it off the screen.
    viewer->imageCount = 1;
    ResponsePackage deleted = altReply("");
    // Replaces the ALT content with a plain OK, the answer to a successful deletion.
    deleted.value = Json::Value(Json::objectValue);
    deleted.value["stat"] = "OK";
    viewer->DeleteImage(deleted);
    EXPECT_EQ(viewer->imageCount, 0);
    EXPECT_EQ(viewer->pictureSprite, nullptr);
    viewer->DeletePressed(nullptr);
    frames(1);
    EXPECT_TRUE(shows("There are currently no photos to delete"));
}
