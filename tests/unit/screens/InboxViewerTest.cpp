/*
 * Checks the memo viewer: following ALT answers, showing and replacing pictures, deleting, and
 * fitting a card to the window. The fixture opens the viewer offline, and the tests set its
 * imageCount, currentIndex and busy by hand before they call the handlers, standing in for the
 * requests that would have set them. busy ties the steps together: it is true while a picture or a
 * deletion is awaited, swipes are ignored meanwhile, and the tests follow how the handlers clear
 * it or keep it.
 */
#include "ScreenTestFixture.h"

#include "frame/Globals.h"
#include "scenes/inbox/InboxScenePIC.h"
#include "scenes/inbox/MemoViewerRules.h"
#include "service/URLConnection.h"
#include "widgets/Button.h"
#include "widgets/ActiveScene.h"
#include "widgets/UIMessageBox.h"

#include <json/reader.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

// mask is pasted into the JSON text as it is, so it must not contain quotes or backslashes. The
// package carries both the text and its parsed form.
ResponsePackage altReply(const std::string& mask) {
    ResponsePackage package;
    package.response = R"({"stat":"ALT","event":{"EvtImageMask":")" + mask + R"("}})";
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(package.response);
    Json::parseFromStream(builder, in, &package.value, &errors);
    return package;
}

// The picture whole inside the area above the bar, its shape kept, touching two opposite sides.
void expectFitted(InboxScenePIC* viewer, float aspect, const std::string& where) {
    // A failed ASSERT leaves only this helper; the calling test goes on after it.
    ASSERT_NE(viewer->pictureSprite, nullptr) << where;
    engine::Rect box = viewer->pictureSprite->getBoundingBox();
    const float areaWidth = viewer->winWidth, areaHeight = viewer->winHeight - viewer->navBarHeight;
    EXPECT_NEAR(box.size.width / box.size.height, aspect, 0.01f) << where << ": the card is stretched";
    EXPECT_GE(box.getMinX(), -0.5f) << where;
    EXPECT_LE(box.getMaxX(), areaWidth + 0.5f) << where;
    EXPECT_GE(box.getMinY(), viewer->navBarHeight - 0.5f) << where;
    EXPECT_LE(box.getMaxY(), viewer->winHeight + 0.5f) << where;
    // The largest fit fills the area in at least one direction. In an area 100 wide and 160 high,
    // a 9:16 card becomes 90 by 160 and touches top and bottom.
    EXPECT_TRUE(std::fabs(box.size.width - areaWidth) < 0.5f || std::fabs(box.size.height - areaHeight) < 0.5f)
        << where << ": the card is smaller than it needs to be";
    EXPECT_NEAR(box.getMidX(), areaWidth / 2, 0.5f) << where;
}

// Searches depth first, the node itself before its children, and returns the first box found or
// null.
UIMessageBox* findMessageBox(engine::Node* node) {
    if (!node) return nullptr;
    if (auto* box = dynamic_cast<UIMessageBox*>(node)) return box;
    for (auto& child : node->getChildren())
        if (auto* box = findMessageBox(child.get())) return box;
    return nullptr;
}

// If the file cannot be read the response stays empty, and the checks on the resulting picture are
// what fail.
ResponsePackage cardBytes(const char* name) {
    auto bytes = engine::FileUtils::getInstance().getDataFromFile(engine::FileUtils::getInstance().fullPathForFilename(name));
    ResponsePackage picture;
    if (bytes.ok()) picture.response.assign(bytes.value().begin(), bytes.value().end());
    return picture;
}

ResponsePackage deletedReply() {
    ResponsePackage deleted;
    deleted.value = Json::Value(Json::objectValue);
    deleted.value["stat"] = "OK";
    return deleted;
}

// The viewer without a network: its requests are refused, so only the replies fed here count.
class InboxViewerTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        URLConnection::setNetworkStateSource([] { return false; });
        Globals::getInstance()->inboxUserName = "Ann Sender";
        SceneManager::changeToScene(Inbox_Pic_Scene, TRANSITION_NONE, false);
        frames(2);
        viewer = dynamic_cast<InboxScenePIC*>(SceneManager::getActiveScene());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // viewer without checking it again.
        ASSERT_NE(viewer, nullptr);
    }
    void TearDown() override {
        URLConnection::setNetworkStateSource({});
        ScreenTest::TearDown();
    }
    InboxScenePIC* viewer = nullptr;
};

} // namespace

TEST_F(InboxViewerTest, AltAnswersAreFollowedAFewTimesInARowThenGivenUp) {
    Globals::updateListOfImageIndices("111");
    viewer->imageCount = 3;
    // The last of three pictures, so that the swipe further down has to wrap around.
    viewer->currentIndex = 2;
    viewer->getEventImage();
    for (int i = 0; i < MemoViewerRules::kMaxAltRetries; ++i) {
        viewer->gotEventImage(altReply("1101"));
        EXPECT_TRUE(viewer->busy) << "retry " << i + 1 << " asks again";
    }
    // One answer more than kMaxAltRetries: the loop used up the retries, so this one must end the
    // asking instead of starting another round.
    viewer->gotEventImage(altReply("1101"));
    EXPECT_FALSE(viewer->busy) << "the viewer stops asking and takes swipes again";
    // The mask is read by position, counted from 1: "1101" has its ones at 1, 2 and 4.
    EXPECT_EQ(Globals::getInstance()->imageIndices, (std::vector<std::int32_t>{1, 2, 4}));
    viewer->onSwipeLeft();
    EXPECT_EQ(viewer->currentIndex, 0);
    EXPECT_TRUE(viewer->busy);
    viewer->onSwipeLeft();
    EXPECT_EQ(viewer->currentIndex, 0) << "a swipe while a picture is on its way is ignored";
}

TEST_F(InboxViewerTest, AnAltMaskWithNothingLeftShowsTheEmptyState) {
    Globals::updateListOfImageIndices("11");
    viewer->imageCount = 2;
    viewer->getEventImage();
    // A mask without a single 1 lists no pictures, so the count drops from 2 to 0 and there is
    // nothing to ask for again.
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
    // No request was sent here, so the waiting state is set by hand; otherwise the check that the
    // reply clears it would prove nothing.
    viewer->busy = true;
    viewer->gotEventImage(picture);
    EXPECT_FALSE(viewer->busy);
    ASSERT_NE(viewer->pictureSprite, nullptr);
    expectFitted(viewer, 720.0f / 1280.0f, "phone");
    engine::Node* shown = viewer->pictureSprite;

    ResponsePackage junk;
    junk.response = "not a picture";
    viewer->busy = true;
    viewer->gotEventImage(junk);
    EXPECT_FALSE(viewer->busy);
    // Compared by address: the very same sprite must still be there, not a new one.
    EXPECT_EQ(viewer->pictureSprite, shown);

    // Deleting the only picture takes it off the screen.
    viewer->imageCount = 1;
    ResponsePackage deleted = altReply("");
    // Only the parsed value is replaced. The text of the package still says ALT, and the deletion
    // must succeed all the same, so it is value that counts.
    deleted.value = Json::Value(Json::objectValue);
    deleted.value["stat"] = "OK";
    viewer->DeleteImage(deleted);
    EXPECT_EQ(viewer->imageCount, 0);
    EXPECT_EQ(viewer->pictureSprite, nullptr);
    // Calls the handler directly, past the button and whether it is enabled.
    viewer->DeletePressed(nullptr);
    frames(1);
    EXPECT_TRUE(shows("There are currently no photos to delete"));
}

TEST_F(InboxViewerTest, DeletingTheLastCardShowsTheEmptyStateAndTheBinTakesNoMore) {
    viewer->imageCount = 1;
    viewer->busy = true;
    viewer->gotEventImage(cardBytes("demoCard1.jpg"));
    ASSERT_NE(viewer->pictureSprite, nullptr);
    viewer->busy = true; // the delete request on its way
    viewer->DeleteImage(deletedReply());
    frames(1);
    EXPECT_EQ(viewer->imageCount, 0);
    EXPECT_EQ(viewer->pictureSprite, nullptr);
    EXPECT_FALSE(viewer->busy) << "no picture request follows the last delete";
    EXPECT_TRUE(shows(InboxScenePIC::kEmptyText)) << "the screen says it is empty";
    ASSERT_NE(viewer->deleteButton, nullptr);
    EXPECT_FALSE(viewer->deleteButton->isEnabled());
    // A tap on the bin asks nothing.
    engine::Rect bin = viewer->deleteButton->getBoundingBox();
    auto& touches = engine::Director::getInstance().getTouchDispatcher();
    // Goes through the dispatcher as a real tap would, so it is the disabled button that has to
    // stop it and not the handler.
    touches.touchBegan(3, engine::Vec2(bin.getMidX(), bin.getMidY()));
    touches.touchEnded(3, engine::Vec2(bin.getMidX(), bin.getMidY()));
    frames(2);
    EXPECT_FALSE(shows("Are you sure you want to delete current photo?"));
}

// A 9:16 card on the phone, the large phone and the tablet (the pictures are kept for a person
// to look at).
TEST_F(InboxViewerTest, ACardKeepsItsShapeAtEverySize) {
    struct WindowSize {
        int width, height;
    };
    for (WindowSize window : {WindowSize{720, 1280}, WindowSize{1080, 1920}, WindowSize{1536, 2048}}) {
        const std::string size = std::to_string(window.width) + "x" + std::to_string(window.height);
        engine::Director::getInstance().setFrameSize(window.width, window.height);
        SceneManager::changeToScene(Inbox_Pic_Scene, TRANSITION_NONE, false);
        frames(2);
        // The scene was changed again, so viewer from SetUp may be gone; only shown is used from
        // here on.
        auto* shown = dynamic_cast<InboxScenePIC*>(SceneManager::getActiveScene());
        ASSERT_NE(shown, nullptr);
        // The no-network notice of the count request goes; only the card is looked at here.
        frames(2);
        // Notices can hang in the overlay or in the scene itself, so both trees are cleared. The
        // search starts from the root again after each removal, because the tree has changed, and
        // ends when it finds no box.
        for (engine::Node* root : {overlayScene(), static_cast<engine::Node*>(shown)})
            while (UIMessageBox* box = findMessageBox(root)) {
                box->finishMessageBoxRemoval(); // its dimmer goes with it
                box->removeFromParent();
            }
        frames(1);
        shown->imageCount = 2;
        shown->busy = true;
        shown->gotEventImage(cardBytes("card21.jpg"));
        frames(2);
        // The expected shape is the same 0.5625 for each window, including the 3:4 tablet, where
        // the card cannot fill the width.
        expectFitted(shown, 720.0f / 1280.0f, size);
        std::filesystem::create_directories(SCREEN_ARTIFACT_DIR);
        EXPECT_TRUE(engine::Director::getInstance()
                        .captureScreen()
                        .saveFile(std::string(SCREEN_ARTIFACT_DIR) + "/memo-viewer-" + size + ".png",
                                  engine::ImageFormat::PNG)
                        .ok());
    }
    engine::Director::getInstance().setFrameSize(kWidth, kHeight);
}
