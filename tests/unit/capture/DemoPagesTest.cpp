/*
 * Opens the camera for the demonstration event and pages through its pictures with simulated
 * swipes, checking the page index after each one. The steps build on one another: every expected
 * index assumes the page the step before left behind, so reordering or inserting a step changes
 * those after it.
 */
#include "CaptureTestFixture.h"

using engine::Vec2;

// The demonstration event: no Send button, five pictures above the card paged by where a
// vertical swipe starts (top 35 % forward, bottom 35 % above the navigation bar back).
TEST_F(CaptureTest, TheDemonstrationEventPagesThroughFivePicturesBySwipes) {
    // Replaces the event ID from SetUp and has to come before openCamera(), because the missing
    // Send button and the pages are checked on the camera it builds.
    Globals::getInstance()->eventID = CameraSceneEvent::kDemoEventID;
    openCamera();
    EXPECT_FALSE(camera->sendButton);
    // The card itself is index 0, and the five pictures are 1 to 5.
    ASSERT_EQ(camera->screens.size(), 6u);
    const float H = kHeight;
    auto swipe = [&](float fromY, float toY) {
        touches().touchBegan(3, Vec2(180, fromY));
        frames(1);
        touches().touchMoved(3, Vec2(180, (fromY + toY) / 2));
        frames(1);
        touches().touchMoved(3, Vec2(180, toY));
        frames(1);
        touches().touchEnded(3, Vec2(180, toY));
        frames(25); // the 0.5 s move
    };
    struct Step {
        float fromY, toY;
        int index;
        const char* what;
    };
    const Step steps[] = {
        {0.5f * H, 0.2f * H, 0, "a swipe from the middle does nothing"},
        {0.8f * H, 0.5f * H, 1, "from the top: forward"},
        {0.7f * H, 0.95f * H, 2, "upwards from the top: forward too"},
        {0.7f * H, 0.72f * H, 2, "too short"},
        {0.8f * H, 0.5f * H, 3, ""},
        {0.8f * H, 0.5f * H, 4, ""},
        {0.8f * H, 0.5f * H, 5, "the fifth picture"},
        {0.8f * H, 0.5f * H, 5, "not beyond it"},
        {0.3f * H, 0.6f * H, 4, "from the bottom: back"},
    };
    for (const Step& s : steps) {
        swipe(s.fromY, s.toY);
        EXPECT_EQ(camera->currentScreenIndex, s.index) << s.what;
    }
    // The table ends on index 4, and the layer sits one screen height lower for each page.
    EXPECT_NEAR(camera->previewRootLayer->getPositionY(), -4 * H, 0.5f) << "the card moved away with the pages";

    // While a picture shows, the card's controls do nothing.
    camera->picturePressed(nullptr);
    camera->BackPressed(nullptr);
    frames(1);
    EXPECT_FALSE(shows("Photo Options"));
    EXPECT_FALSE(shows("Are you sure you want to leave this screen?"));

    // Two swipes more than the four needed from index 4, to try the lower limit.
    for (int i = 0; i < 6; ++i) swipe(0.3f * H, 0.6f * H);
    EXPECT_EQ(camera->currentScreenIndex, 0) << "not below the card";
    EXPECT_NEAR(camera->previewRootLayer->getPositionY(), 0, 0.5f);
    camera->BackPressed(nullptr);
    frames(1);
    EXPECT_TRUE(shows("Are you sure you want to leave this screen?"));
}
