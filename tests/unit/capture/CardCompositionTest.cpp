/*
 * Drives the event camera from photo to saved card and compares the written files with sizes and
 * pixels worked out from the card's geometry. The first test goes through the whole path for each
 * window size: open the camera, give a photo, sign and erase on the pad, send, then share. The
 * card file has to exist before the social picture is measured, because the expected social size
 * is derived from the card's. The second test covers the photo scale and the messages shown when
 * the photo or the signature is missing.
 */
#include "CaptureTestFixture.h"

#include "media/SidebarManager.h"

#include "engine/io/FileUtils.h"

#include <filesystem>

using engine::Vec2;

namespace {

// Sum of red, green and blue, from 0 to 765, with alpha left out. Ink of 18, 26, 60 gives 104,
// well under the limit of 250, while white gives 765, well over 550.
int brightness(const engine::Image& image, int x, int y) {
    const auto* p = image.pixel(x, y);
    return p[0] + p[1] + p[2];
}

} // namespace

// The composed card at tablet and phone widths: its size, the photo, the ink and the eraser.
TEST_F(CaptureTest, TheCardIsComposedAtMost1080WideWithPhotoInkAndErasedInk) {
    struct Case {
        int width, height;
        int fileWidth, fileHeight;
    };
    // Height: H - 0.052 H, cut to whole pixels; then scaled by 1080 / W when wider than 1080.
    const Case cases[] = {{1536, 2048, 1080, 1364}, {1080, 1920, 1080, 1820}};
    // 2048 less 5.2 % is 1941.5, cut to 1941, and times 1080 / 1536 that is 1364.8, cut to 1364.
    // At 1080 wide nothing is scaled: 1920 less 5.2 % is 1820.16, cut to 1820.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        openCamera(c.width, c.height);
        EXPECT_TRUE(shows("Zedezada")) << "the title without an event name";
        EXPECT_NEAR(engine::Settings::getInstance().getFloatForKey(CameraSceneBase::kAspectRatioKey, 0),
                    camera->photoAreaHeight / c.width, 1e-5f);
        givePhoto(400, 300, engine::Color4B(220, 30, 30, 255));
        EXPECT_TRUE(camera->hasPhoto);

        // A horizontal ink stroke, and the eraser across its middle.
        SignatureScene* pad = openPad();
        ASSERT_TRUE(pad);
        const float W = static_cast<float>(c.width), H = static_cast<float>(c.height), D = pad->bottomBarOffset;
        // 45 % of the way up the pad's writing area, which begins above the bottom bar at D.
        const float y = D + 0.45f * (H - D);
        stroke({{0.2f * W, y}, {0.35f * W, y}, {0.5f * W, y}, {0.65f * W, y}, {0.8f * W, y}});
        pad->ErasePressed(nullptr);
        // The eraser crosses the ink at 0.5 W only, so the ink at 0.3 W, sampled below, stays
        // untouched.
        stroke({{0.5f * W, y - 0.1f * H}, {0.5f * W, y}, {0.5f * W, y + 0.1f * H}});
        closePad(pad);
        ASSERT_TRUE(camera->hasSignature);

        // An earlier card file would let the checks below pass without a new save.
        std::filesystem::remove(writable(CameraSceneBase::kCardFile));
        camera->SendPressed(nullptr);
        EXPECT_TRUE(shows("Preparing Quillet"));
        ASSERT_TRUE(pumpUntil([&] { return shows("Send Quillet"); })) << "the send dialog follows the save";
        EXPECT_FALSE(shows("Preparing Quillet"));
        EXPECT_FLOAT_EQ(camera->cardLayer->getPositionY(), camera->navBarHeight) << "the card is back in place";

        auto image = engine::Image::loadFile(writable(CameraSceneBase::kCardFile));
        ASSERT_TRUE(image.ok());
        EXPECT_EQ(image->width, c.fileWidth);
        EXPECT_EQ(image->height, c.fileHeight);
        std::filesystem::create_directories(CAPTURE_ARTIFACT_DIR);
        image->saveFile(std::string(CAPTURE_ARTIFACT_DIR) + "/card-" + std::to_string(c.width) + ".png",
                        engine::ImageFormat::PNG);

        // From the pad's screen point to the file: the canvas fills the signature box of the card.
        const CardGeometry& g = camera->geometry();
        const float s = static_cast<float>(c.fileWidth) / W;
        // Scales the point about the centre of the canvas into the signature box, then by s into
        // file pixels. Card heights run upwards and file rows downwards, hence cardHeight - cy.
        // The stroke at 45 % of the canvas height lands at cy = 0.45 signatureHeight.
        auto filePoint = [&](float px, float py) {
            float cx = W / 2 + (px - W / 2) * g.boxWidth / W;
            float cy = g.signatureHeight / 2 + ((py - D) - (H - D) / 2) * g.signatureHeight / (H - D);
            float cardHeight = g.photoHeight + g.signatureHeight;
            return std::pair<int, int>(static_cast<int>(cx * s), static_cast<int>((cardHeight - cy) * s));
        };
        const auto* photo = image->pixel(image->width / 2, image->height / 6);
        EXPECT_GT(photo[0], 180);
        EXPECT_LT(photo[1], 80) << "the photo fills the top of the card";
        auto [inkX, inkY] = filePoint(0.3f * W, y);
        EXPECT_LT(brightness(*image, inkX, inkY), 250) << "ink at " << inkX << "," << inkY;
        auto [erasedX, erasedY] = filePoint(0.5f * W, y);
        EXPECT_GT(brightness(*image, erasedX, erasedY), 550) << "the background shows where the ink was erased";
        auto [blankX, blankY] = filePoint(0.3f * W, y + 0.08f * H);
        EXPECT_GT(brightness(*image, blankX, blankY), 550) << "no ink where nothing was written";

        // The social picture: the card shrunk so that the sidebar picture, as high as it, fits
        // beside it; a little narrower than the card.
        std::filesystem::remove(writable(CameraSceneEvent::kSocialFile));
        camera->shareWithFriends(nullptr);
        ASSERT_TRUE(pumpUntil([&] { return camera->socialImageReady; }));
        auto social = engine::Image::loadFile(writable(CameraSceneEvent::kSocialFile));
        ASSERT_TRUE(social.ok());
        engine::Texture* sidebar = AssetManager::getTexture(SidebarManager::kFallbackTexture);
        ASSERT_TRUE(sidebar);
        const float Wc = static_cast<float>(c.fileWidth), Hc = static_cast<float>(c.fileHeight);
        const float k = Hc / static_cast<float>(sidebar->getPixelsHigh());
        const float sideWidth = k * static_cast<float>(sidebar->getPixelsWide());
        // Shrinking the card by f = (Wc - sideWidth) / Wc leaves it Wc - sideWidth wide, and the
        // sidebar shrinks to sideWidth * f; the sum is (Wc² - sideWidth²) / Wc. With Wc = 1000 and
        // a sidebar of 200, f is 0.8 and the width 800 + 160 = 960. The tolerance allows for
        // cutting to whole pixels.
        EXPECT_NEAR(social->width, (Wc * Wc - sideWidth * sideWidth) / Wc, 1.01f);
        EXPECT_NEAR(social->height, Hc * (Wc - sideWidth) / Wc, 1.01f);
        social->saveFile(std::string(CAPTURE_ARTIFACT_DIR) + "/social-" + std::to_string(c.width) + ".png",
                         engine::ImageFormat::PNG);

        // The next case builds its own camera.
        camera->homePushed(nullptr);
        frames(30);
        // After the last case TearDown finds no camera and so doesn't push home a second time.
        camera = nullptr;
    }
}

TEST_F(CaptureTest, PhotosAreScaledByTheirSourceAndSendingNeedsPhotoAndSignature) {
    // A 4000 x 3000 photo on a 1536 x 2048 window: Hp = 0.4 (2048 - 106.496) = 776.6.
    const float Hp = 0.4f * (2048 - 0.052f * 2048);
    // With true the width decides: 1536 / 4000 = 0.384, and 1536 / 1000 = 1.536 makes the tall
    // photo 4608 high. With false the height decides: 776.6 / 3000 * 4000 = 1035.5.
    EXPECT_FLOAT_EQ(CameraSceneEvent::photoScale(4000, 3000, 1536, Hp, true), 0.384f) << "covers the width";
    EXPECT_NEAR(CameraSceneEvent::photoScale(4000, 3000, 1536, Hp, false) * 4000, 1035.5f, 0.1f) << "as high as the area";
    EXPECT_NEAR(CameraSceneEvent::photoScale(1000, 3000, 1536, Hp, true) * 3000, 4608, 0.5f) << "a tall photo";

    openCamera();
    // Photo and signature are both missing here, and the message names the photo: it is asked for
    // first.
    camera->SendPressed(nullptr);
    frames(1);
    EXPECT_TRUE(shows("Please select a photo before sending the Quillet"));
    givePhoto(40, 30, engine::Color4B(0, 0, 255, 255));
    EXPECT_FALSE(shows("Tap here to take photo")) << "the hint goes with the first photo";
    camera->SendPressed(nullptr);
    frames(1);
    EXPECT_TRUE(shows("Please sign a message before sending the Quillet"));
}
