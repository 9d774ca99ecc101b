/*
 * Runs widget tests against a real engine that draws offscreen, so a test can press, wait, draw
 * and then read pixels. The drawing context is made once and kept for later suites, while each
 * test gets its own running scene and a clock that moves when the test moves it. Input goes
 * straight to the director's touch dispatcher, and frames() then lets the scene react. Director,
 * clock and SceneManager are shared by the whole process, so TearDown has to leave them ready for
 * the next test.
 */
#pragma once

#include "frame/SceneManager.h"

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/render/EglHeadlessContext.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// One offscreen window for the whole test program (a phone-like 320x480), a fresh running
// scene per test, virtual time, and synthetic fingers.
class WidgetTest : public ::testing::Test {
protected:
    static constexpr float kWidth = 320, kHeight = 480;
    static constexpr float kFrame = 0.025f;

    // Called once per suite, but just the first successful call creates anything. If creation
    // fails, the assertion leaves this function with the context still null, so the next suite
    // tries again.
    static void SetUpTestSuite() {
        if (context()) return;
        engine::MainThread::setMainThreadToCurrent();
        auto created = engine::EglHeadlessContext::create(static_cast<int>(kWidth), static_cast<int>(kHeight));
        ASSERT_TRUE(created.ok()) << created.error();
        context() = std::move(created.value());
        engine::Director::getInstance().setContext(context().get());
    }

    void SetUp() override {
        engine::Clock::useVirtualTime(true);
        auto& director = engine::Director::getInstance();
        director.setFrameSize(static_cast<int>(kWidth), static_cast<int>(kHeight));
        scene = engine::Scene::create();
        director.runWithScene(scene.get());
        // A pass of zero length runs the main loop on the new scene before the test body starts,
        // without moving the clock.
        director.mainLoop(0);
    }

    void TearDown() override {
        engine::Director::getInstance().end();
        SceneManager::getInstance()->reset();
        // The fixture lets go of its scene before the final pass, so that pass runs without this
        // reference keeping the scene alive.
        scene = nullptr;
        engine::Director::getInstance().mainLoop(0);
    }

    // A static inside a function is built on first use and shared by every suite, and the returned
    // reference lets SetUpTestSuite fill it.
    static std::unique_ptr<engine::EglHeadlessContext>& context() {
        static std::unique_ptr<engine::EglHeadlessContext> instance;
        return instance;
    }

    // Frames of 25 ms with the clock moved along.
    void frames(int count, float dt = kFrame) {
        for (int i = 0; i < count; ++i) {
            // The clock moves before the loop runs, so code that reads the clock and code that
            // uses dt agree within the frame. frames(4) gives four steps of 0.025 s, 0.1 s in
            // total.
            engine::Clock::advance(dt);
            engine::Director::getInstance().mainLoop(dt);
        }
    }
    // Moves time without running a frame, so the main loop first runs at the new time on the next
    // frames() call.
    void advance(double seconds) { engine::Clock::advance(seconds); }

    static engine::TouchDispatcher& touches() { return engine::Director::getInstance().getTouchDispatcher(); }
    void down(engine::Vec2 p, int id = 1) { touches().touchBegan(id, p); }
    void move(engine::Vec2 p, int id = 1) { touches().touchMoved(id, p); }
    void up(engine::Vec2 p, int id = 1) { touches().touchEnded(id, p); }
    // Press and release happen at the same virtual moment with no frame between them. For a long
    // press, call down(), frames() and up() instead.
    void tap(engine::Vec2 p, int id = 1) {
        down(p, id);
        up(p, id);
    }

    // A texture of one colour (needs the context).
    static engine::RefPtr<engine::Texture> solidTexture(int w, int h, engine::Color4B c) {
        engine::Image image;
        image.width = w;
        image.height = h;
        image.pixels.resize(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < image.pixels.size(); i += 4) {
            image.pixels[i] = c.r;
            image.pixels[i + 1] = c.g;
            image.pixels[i + 2] = c.b;
            image.pixels[i + 3] = c.a;
        }
        return engine::Texture::createWithImage(image);
    }

    // Draws the scene and keeps the picture as a PNG artifact; returns it (top row first).
    static engine::Image screenshot(const std::string& name) {
        auto& director = engine::Director::getInstance();
        director.drawScene();
        engine::Image image = context()->readPixels();
        std::filesystem::create_directories(WIDGET_ARTIFACT_DIR);
        auto saved = image.saveFile(std::string(WIDGET_ARTIFACT_DIR) + "/" + name + ".png", engine::ImageFormat::PNG);
        // A failed save marks the test as failed but does not stop it, so the caller still gets
        // the pixels.
        EXPECT_TRUE(saved.ok()) << "could not save " << name;
        return image;
    }
    static engine::Color4B pixelAt(const engine::Image& image, int x, int yFromBottom) {
        // Rows are stored from the top, so the height is turned round: in a 480 high image,
        // yFromBottom 0 reads row 479. Both coordinates must lie inside the image.
        const std::uint8_t* p = image.pixel(x, image.height - 1 - yFromBottom);
        return engine::Color4B(p[0], p[1], p[2], p[3]);
    }

    // Collects log lines while alive.
    struct LogCapture {
        LogCapture();
        ~LogCapture();
        bool contains(const std::string& text) const;
        std::vector<std::string> lines;
        int sinkId = 0;
    };

    engine::RefPtr<engine::Scene> scene;
};
