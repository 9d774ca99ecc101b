/*
 * Shows the live camera picture in a message box and turns the frame on screen into the photo the
 * bridge asked for. install() gives PlatformBridge a hook, which either declines with false or
 * opens the dialog on a Webcam that already runs. From then on the view polls that camera in
 * update() and keeps the newest frame twice, as a texture to draw and as pixels to save. The
 * dialog's answer closes the camera before the result is posted to the main thread, and g_open
 * lets the outside functions find the view without owning it.
 */
#include "WebcamPreview.h"

#include "Webcam.h"

#include "bridge/AndroidBridge.h"
#include "bridge/PlatformBridge.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Texture.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"

#include <memory>

using engine::Size;
using engine::Vec2;

namespace WebcamPreview {

namespace {
constexpr const char* kStarting = "Starting the camera...";

// The picture area of the dialog: the newest frame, fitted inside it, and a line of status.
class View : public engine::Node {
public:
    static engine::RefPtr<View> create(std::unique_ptr<Webcam> camera, Size size) {
        engine::RefPtr<View> view(new View());
        view->setContentSize(size);
        view->camera = std::move(camera);
        auto backdrop = engine::LayerColor::create(engine::Color4B(0, 0, 0, 255), size.width, size.height);
        view->addChild(backdrop.get());
        view->status = TextLabel::create(view.get(), Vec2(size.width / 2, size.height / 2), kStarting,
                                         Size(0.9f * size.width, 0.2f * size.height), ScreenTheme::kWhite,
                                         0.06f * size.height, Vec2(0.5f, 0.5f), ScreenTheme::kFont, false)
                           .get();
        view->scheduleUpdate();
        return view;
    }

    // Takes a frame without waiting, so a slow camera does not hold up drawing. The error is
    // looked at only when no frame came, so a last frame is still shown before the message. Once
    // stopped() has dropped the camera, the first line ends every later call.
    void update(float) override {
        if (!camera) return;
        if (auto frame = camera->takeFrame(0)) show(std::move(*frame));
        else if (!camera->isRunning() && !camera->error().empty()) stopped(camera->error());
    }

    // The result tells whether a frame was ever shown, so it stays true after the camera has
    // stopped.
    bool waitForFrame(int timeoutMillis) {
        if (shown || !camera || !camera->isRunning()) return shown;
        if (auto frame = camera->takeFrame(timeoutMillis)) show(std::move(*frame));
        return shown;
    }

    // The frame shown, as the photo; false when none has come yet.
    bool capture() {
        if (!shown) return false;
        std::string path = engine::FileUtils::getInstance().getWritablePath() + AndroidBridge::kPictureFileName;
        auto saved = latest.saveFile(path, engine::ImageFormat::JPEG, 92);
        if (!saved) {
            engine::Log::printf(engine::LogLevel::Error, "Error: @WebcamPreview - %s: %s", path.c_str(),
                                saved.error().c_str());
            return false;
        }
        engine::Log::printf(engine::LogLevel::Info, "Camera: captured a still of %dx%d", latest.width, latest.height);
        return true;
    }

    // Lets the camera go at once, while the box or a RefPtr may still hold the view.
    void close() {
        unscheduleUpdate();
        camera.reset();
    }

    bool hasFrame() const { return shown; }
    ~View() override { camera.reset(); }
    const char* kindName() const override { return "WebcamPreview"; }

private:
    View() = default;

    void show(engine::Image frame) {
        if (!picture || !texture || texture->getPixelsWide() != frame.width || texture->getPixelsHigh() != frame.height) {
            texture = engine::Texture::createWithImage(frame);
            // `shown` and `latest` stay as they were, and the null texture makes the next frame
            // try again.
            if (!texture) return;
            if (picture) picture->removeFromParent();
            auto sprite = engine::Sprite::createWithTexture(texture.get());
            Size area = getContentSize();
            // The smaller ratio fits the whole frame: in an area of 860x645 a 1280x720 frame gets
            // min(0.672, 0.896) = 0.672 and is drawn about 860x484, centred.
            float scale = std::min(area.width / frame.width, area.height / frame.height);
            sprite->setScale(scale);
            sprite->setPosition(area.width / 2, area.height / 2);
            addChild(sprite.get());
            picture = sprite.get();
        } else {
            // Only the texture's contents change here and no node does, so the scene has to be
            // marked as changed by hand.
            texture->updateRegion(0, 0, frame.width, frame.height, frame.pixels.data());
            engine::Node::markSceneChanged();
        }
        if (!shown) status->setVisible(false);
        shown = true;
        // Moved last, because the steps above still read the frame's size and pixels.
        latest = std::move(frame);
    }

    void stopped(std::string why) { // a copy: the camera that holds the text goes first
        camera.reset();
        // `shown` and `latest` are left alone, so a frame that came before the stop can still be
        // captured.
        status->setText("The camera stopped: " + why);
        status->setVisible(true);
    }

    std::unique_ptr<Webcam> camera;
    engine::RefPtr<engine::Texture> texture;
    engine::Sprite* picture = nullptr; // a child
    TextLabel* status = nullptr;       // a child
    engine::Image latest;
    bool shown = false;
};

// Weak, so that isOpen() turns false by itself when the dialog lets go of the view.
engine::WeakPtr<View> g_open;
bool g_chosenPicture = false;
bool g_headless = true;

void deliver(bool taken) {
    engine::MainThread::post([taken] { AndroidBridge::deliverPicture(true, taken); });
}
} // namespace

void install(bool headless) {
    g_headless = headless;
    PlatformBridge::setCameraHost([] {
        // A picture the driver chose goes through the platform as it always has.
        if (std::exchange(g_chosenPicture, false)) return false;
        // Looked up at each request, so a change of devices is noticed without a restart.
        std::string source = Webcam::configuredSource(g_headless);
        return !source.empty() && open(source);
    });
}

void noteChosenPicture() { g_chosenPicture = true; }

bool isOpen() { return g_open.get() != nullptr; }

bool open(const std::string& source) {
    auto camera = std::make_unique<Webcam>(source);
    // This waits for the pipeline before any dialog exists, so a failure leaves nothing to take
    // down.
    if (std::string error = camera->start(); !error.empty()) {
        engine::Log::printf(engine::LogLevel::Warning, "Camera unavailable (%s): %s; choosing a file instead",
                            source.c_str(), error.c_str());
        return false;
    }
    Size win = engine::Director::getInstance().getWinSize();
    float width = 0.86f * win.width;
    auto view = View::create(std::move(camera), Size(width, 0.75f * width));
    auto box = UIMessageBox::createMessageBox(nullptr, "Take Photo", view.get(), 2, "Cancel", "Capture");
    View* shown = view.get();
    g_open = shown;
    box->setAnswerHandler([shown](UIMessageBox*, const std::string& option) {
        // Holds the view until the handler returns, whatever close() sets off.
        engine::RefPtr<View> keep(shown);
        if (option == "Capture") {
            if (!shown->capture()) return false; // nothing to hand over yet: the preview stays
            shown->close();
            deliver(true);
            return true;
        }
        // Every answer other than "Capture" ends here, and the request still gets its reply: no
        // picture.
        shown->close();
        deliver(false);
        return true;
    });
    return true;
}

// Without an open preview there is nothing to wait for, which counts as success.
bool awaitFrame(int timeoutMillis) {
    View* view = g_open.get();
    return !view || view->waitForFrame(timeoutMillis);
}

} // namespace WebcamPreview
