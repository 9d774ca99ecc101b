// The webcam: frames from GStreamer's test source, a camera that is not there, and "Take Photo"
// through the bridge with the live preview in a dialog.
#include "Webcam.h"
#include "WebcamPreview.h"
#include "WidgetTestFixture.h"

#include "bridge/CameraCaptureDelegate.h"
#include "bridge/PlatformBridge.h"
#include "widgets/Button.h"
#include "widgets/UIMessageBox.h"

#include <cstdlib>

using namespace engine;

namespace {
// Near enough: the converter's rounding moves a channel by a step or two.
bool near(const std::uint8_t* p, int r, int g, int b) {
    // Each colour channel may be off by up to 8 either way, so an expected 191 accepts 183 to 199.
    // Alpha has no tolerance and must be exactly 255.
    return std::abs(p[0] - r) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[2] - b) <= 8 && p[3] == 255;
}

// Keeps the last answer and counts them all. Every field but calls is overwritten on each answer,
// so a zero size after a second call means that call brought no texture.
struct Shots : CameraCaptureDelegate {
    void didTakeCameraShot(Texture* texture, const unsigned char* bytes, std::size_t length) override {
        ++calls;
        size = texture ? texture->getContentSize() : Size();
        // A JPEG stream starts with the bytes FF D8. The length test comes before the bytes are
        // read.
        jpeg = bytes && length > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
        // Bytes that fail to decode leave an empty Image, so a test that finds picture filled
        // knows the decoding worked too. If no bytes come at all, the earlier picture stays.
        if (bytes && length) picture = Image::decode(bytes, length).ok() ? *Image::decode(bytes, length) : Image();
    }
    int calls = 0;
    Size size;
    bool jpeg = false;
    Image picture;
};

// The destructor removes the variable and does not put back an earlier value, so these scopes must
// follow one another and not nest.
class ScopedCamera {
public:
    explicit ScopedCamera(const char* source) { setenv("ZEDEZADA_CAMERA", source, 1); }
    ~ScopedCamera() { unsetenv("ZEDEZADA_CAMERA"); }
};
} // namespace

TEST(Webcam, FramesComeFromTheSourceAtItsSizeAndColours) {
    Webcam camera("videotestsrc pattern=red ! video/x-raw,width=64,height=48");
    ASSERT_EQ(camera.start(), "");
    auto frame = camera.takeFrame(3000);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 64);
    EXPECT_EQ(frame->height, 48);
    EXPECT_TRUE(frame->opaque);
    EXPECT_TRUE(near(frame->pixel(0, 0), 255, 0, 0));
    // The pixel diagonally opposite the first, at 63, 47 in a 64x48 frame, also shows that the
    // rows are addressed with the right stride.
    EXPECT_TRUE(near(frame->pixel(63, 47), 255, 0, 0));

    // Colour bars: rows top first, the first bar white, the last blue, never mirrored.
    Webcam bars("videotestsrc pattern=smpte ! video/x-raw,width=140,height=100");
    // An empty string from start means success. The pattern has seven bars across 140 pixels, 20
    // each, so x = 5 falls in the first and x = 134 in the last.
    ASSERT_EQ(bars.start(), "");
    auto barFrame = bars.takeFrame(3000);
    ASSERT_TRUE(barFrame);
    // The bars may be drawn at full intensity or at 75 %, and 0.75 * 255 is about 191, so both
    // levels pass.
    EXPECT_TRUE(near(barFrame->pixel(5, 5), 255, 255, 255) || near(barFrame->pixel(5, 5), 191, 191, 191));
    EXPECT_TRUE(near(barFrame->pixel(134, 5), 0, 0, 255) || near(barFrame->pixel(134, 5), 0, 0, 191));
    const std::uint8_t* bottomLeft = barFrame->pixel(5, 95);
    EXPECT_LT(bottomLeft[0], 40) << "the dark strip is at the bottom";

    bars.stop();
    EXPECT_FALSE(bars.isRunning());
    // After stop no earlier frame may be handed out, even though one was taken just before.
    EXPECT_FALSE(bars.takeFrame(0));
}

TEST(Webcam, ACameraThatIsNotThereOrAnUnknownSourceSaysWhy) {
    Webcam missing("v4l2src device=/dev/video-not-there");
    EXPECT_NE(missing.start(500), "");
    EXPECT_FALSE(missing.isRunning());
    EXPECT_FALSE(missing.takeFrame(0));

    Webcam unknown("no-such-element-here");
    EXPECT_NE(unknown.start(500), "");
    EXPECT_FALSE(unknown.isRunning());
}

TEST(Webcam, TheConfiguredSource) {
    {
        // The word off wins even with the argument false, where a real device could otherwise be
        // picked.
        ScopedCamera camera("off");
        EXPECT_EQ(Webcam::configuredSource(false), "");
    }
    {
        // A named source comes back word for word, also when the argument says headless.
        ScopedCamera camera("videotestsrc pattern=ball");
        EXPECT_EQ(Webcam::configuredSource(true), "videotestsrc pattern=ball");
    }
    EXPECT_EQ(Webcam::configuredSource(true), "") << "headless, only a named camera is used";
    std::string windowed = Webcam::configuredSource(false);
    // The result depends on the machine running the test: either no camera, or a source that
    // begins with the device prefix. rfind with position 0 tests only the start of the string.
    EXPECT_TRUE(windowed.empty() || windowed.rfind("v4l2src device=/dev/video", 0) == 0) << windowed;
}

class TakePhotoTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The process id keeps test programs running side by side out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("webcam-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        FileUtils::getInstance().setWritablePath(folder.string() + "/");
        WebcamPreview::install(true);
    }
    void TearDown() override {
        // The host is set on the bridge and not on the fixture, so it would outlive this test if
        // it were not cleared.
        PlatformBridge::setCameraHost(nullptr);
        WidgetTest::TearDown();
        std::filesystem::remove_all(folder);
    }
    UIMessageBox* preview() { return UIMessageBox::topmostOn(scene.get()); }
    // A dialog must be open, and at throws if it has no such option. The tap goes to the middle of
    // the button in world coordinates, then two frames let the dialog act on it.
    void answer(const std::string& option) {
        Button* button = preview()->getOptionButtons().at(option);
        Vec2 at = button->convertToWorldSpace(Vec2(button->getContentSize().width / 2, button->getContentSize().height / 2));
        tap(at);
        frames(2);
    }
    std::filesystem::path folder;
    Shots shots;
};

TEST_F(TakePhotoTest, CaptureHandsTheFrameShownToTheScreenAsTheCameraWould) {
    ScopedCamera camera("videotestsrc pattern=smpte ! video/x-raw,width=160,height=120");
    PlatformBridge::bringUpCamera(&shots);
    ASSERT_TRUE(WebcamPreview::isOpen());
    ASSERT_NE(preview(), nullptr);
    EXPECT_EQ(preview()->getTitle(), "Take Photo");
    // The source delivers in its own time, so a frame must have arrived before the screenshot and
    // the capture.
    ASSERT_TRUE(WebcamPreview::awaitFrame(3000));
    frames(2);
    screenshot("webcam-preview");
    answer("Capture");
    EXPECT_FALSE(WebcamPreview::isOpen());
    ASSERT_EQ(shots.calls, 1);
    EXPECT_TRUE(shots.jpeg);
    EXPECT_EQ(shots.size.width, 160);
    EXPECT_EQ(shots.size.height, 120);
    ASSERT_FALSE(shots.picture.empty());
    // Upright: white bar top left, the dark strip at the bottom.
    EXPECT_GT(shots.picture.pixel(4, 4)[0], 180);
    EXPECT_LT(shots.picture.pixel(4, 115)[0], 60);
    EXPECT_FALSE(std::filesystem::exists(folder / "Profile_Image.jpg")) << "the bridge takes the file it reads";
}

TEST_F(TakePhotoTest, CancelOrEscapeHandOverNothing) {
    ScopedCamera camera("videotestsrc");
    PlatformBridge::bringUpCamera(&shots);
    ASSERT_TRUE(WebcamPreview::isOpen());
    answer("Cancel");
    EXPECT_FALSE(WebcamPreview::isOpen());
    // Cancelling is still an answer: the delegate is called once, with a null texture, which Shots
    // records as size zero.
    EXPECT_EQ(shots.calls, 1);
    EXPECT_EQ(shots.size.width, 0) << "no picture";

    PlatformBridge::bringUpCamera(&shots);
    ASSERT_TRUE(WebcamPreview::isOpen());
    preview()->answerCancel(); // what Escape does
    frames(2);
    EXPECT_FALSE(WebcamPreview::isOpen());
    // The same Shots serves both rounds, so the count goes on to two.
    EXPECT_EQ(shots.calls, 2);
    EXPECT_EQ(shots.size.width, 0);
}

TEST_F(TakePhotoTest, WithoutACameraOrWithAChosenPictureThePlatformIsAsked) {
    {
        ScopedCamera camera("v4l2src device=/dev/video-not-there");
        LogCapture log;
        PlatformBridge::bringUpCamera(&shots);
        EXPECT_FALSE(WebcamPreview::isOpen());
        EXPECT_EQ(preview(), nullptr);
        EXPECT_TRUE(log.contains("choosing a file instead"));
    }
    // The scope above has ended by now, so its destructor cannot remove this source.
    ScopedCamera camera("videotestsrc");
    // The note is used up by the next request: the first call below opens no dialog, the second
    // one does.
    WebcamPreview::noteChosenPicture();
    PlatformBridge::bringUpCamera(&shots);
    EXPECT_FALSE(WebcamPreview::isOpen()) << "the driver's picture goes through the platform";
    PlatformBridge::bringUpCamera(&shots);
    EXPECT_TRUE(WebcamPreview::isOpen()) << "only once";
    // Closes the dialog while the camera variable and shots still exist.
    preview()->answerCancel();
    frames(2);
}
