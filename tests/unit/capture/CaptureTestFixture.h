#pragma once

#include "ScreenTestFixture.h"

#include "frame/Globals.h"
#include "scenes/capture/CameraSceneEvent.h"
#include "scenes/capture/SignatureScene.h"
#include "widgets/MyDrawNode.h"
#include "widgets/TextLabel.h"

#include "engine/base/MainThread.h"
#include "engine/image/Image.h"
#include "engine/render/RenderTexture.h"

#include <chrono>
#include <functional>
#include <thread>

// The event camera on an offscreen window of a chosen size, with the signature pad reached
// through it and touches sent as a finger would.
class CaptureTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        Globals* g = Globals::getInstance();
        g->eventID = "10000000001";
        g->eventName = "";
        g->recipientEmail = "";
        g->authID = "A1";
    }
    void TearDown() override {
        if (camera) camera->homePushed(nullptr); // lets go of its hold on itself
        frames(30);
        camera = nullptr;
        Globals* g = Globals::getInstance();
        g->eventID = g->eventName = g->recipientEmail = g->authID = "";
        ScreenTest::TearDown();
        engine::Director::getInstance().setFrameSize(kWidth, kHeight);
    }

    // The camera as the active screen, the home screen behind it on the back stack.
    void openCamera(int width = kWidth, int height = kHeight) {
        engine::Director::getInstance().setFrameSize(width, height);
        SceneManager::changeToScene(Home_Scene, TRANSITION_NONE, false);
        frames(1);
        camera = engine::RefPtr<CameraSceneEvent>(new CameraSceneEvent());
        SceneManager::changeToScene(camera.get(), TRANSITION_NONE, true);
        frames(2);
    }

    // An opaque picture of one colour as the camera's photo.
    void givePhoto(int width, int height, engine::Color4B colour) {
        engine::Image image;
        image.width = width;
        image.height = height;
        image.pixels.resize(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < image.pixels.size(); i += 4) {
            image.pixels[i] = colour.r;
            image.pixels[i + 1] = colour.g;
            image.pixels[i + 2] = colour.b;
            image.pixels[i + 3] = 255;
        }
        auto texture = engine::Texture::createWithImage(image);
        camera->didTakeCameraShot(texture.get(), nullptr, 0);
    }

    // Opens the pad from the card and waits for its slide to end.
    SignatureScene* openPad() {
        camera->memoPressed(nullptr);
        frames(25);
        auto* pad = dynamic_cast<SignatureScene*>(SceneManager::getActiveScene());
        EXPECT_TRUE(pad) << "the pad is the active screen";
        return pad;
    }
    void closePad(SignatureScene* pad, bool done = true) {
        if (done) pad->donePressed(nullptr);
        else pad->cancelPressed(nullptr);
        frames(25);
        EXPECT_EQ(SceneManager::getActiveScene(), camera.get());
    }

    engine::TouchDispatcher& touches() { return engine::Director::getInstance().getTouchDispatcher(); }
    // A stroke through the points, one frame per point.
    void stroke(std::initializer_list<engine::Vec2> points, int id = 1) {
        auto it = points.begin();
        touches().touchBegan(id, *it);
        frames(1);
        for (++it; it != points.end(); ++it) {
            touches().touchMoved(id, *it);
            frames(1);
        }
        touches().touchEnded(id, *(points.end() - 1));
        frames(1);
    }

    // Frames until `done`, waiting in real time for saves and replies (at most 10 s).
    bool pumpUntil(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (engine::MainThread::pendingCount() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
            frames(1);
        }
        return true;
    }

    std::string writable(const char* name) const { return (folder / name).string(); }

    engine::RefPtr<CameraSceneEvent> camera;
};
