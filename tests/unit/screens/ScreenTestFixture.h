/*
 * Gives screen tests a window without a display and lets them step the app frame by frame. The
 * graphics context, assets and scene registrations are made once and shared by the suites, while
 * the folder, settings and running scene belong to a single test. A derived SetUp has to call the
 * base first, and a derived TearDown last.
 */
#pragma once

#include "utils/AssetManager.h"
#include "frame/SceneManager.h"
#include "scenes/SceneRegistry.h"
#include "frame/_UIScene.h"

#include "engine/base/Clock.h"
#include "engine/base/MainThread.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "engine/render/EglHeadlessContext.h"
#include "engine/scene/Director.h"
#include "engine/scene/SceneInspector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

// One offscreen phone-sized window for the program, a fresh writable folder and settings
// store per test, virtual time, and the app's screens registered with the navigator.
class ScreenTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 360, kHeight = 640;
    // 40 frames make one second of virtual time.
    static constexpr float kFrame = 0.025f;

    // GoogleTest calls this for each suite; the static context makes later calls return at once.
    // If creation fails it stays null, so the next suite tries again. The context is set before
    // the assets load.
    static void SetUpTestSuite() {
        static std::unique_ptr<engine::EglHeadlessContext> context;
        if (context) return;
        engine::MainThread::setMainThreadToCurrent();
        auto created = engine::EglHeadlessContext::create(kWidth, kHeight);
        ASSERT_TRUE(created.ok()) << created.error();
        context = std::move(created.value());
        engine::Director::getInstance().setContext(context.get());
        engine::FileUtils::getInstance().setSearchPaths({ZEDEZADA_ASSET_DIR});
        AssetManager::loadAssets();
        registerAppScenes();
    }

    // The process id and test name keep parallel runs apart, and the folder is emptied first in
    // case an earlier run left files under the same name.
    void SetUp() override {
        engine::Clock::useVirtualTime(true);
        folder = std::filesystem::temp_directory_path() /
                 ("zedezada-screens-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        engine::FileUtils::getInstance().setWritablePath(folder.string());
        engine::Settings::getInstance().open((folder / "settings.json").string());
    }

    // One more pass of the main loop, with no time added, follows the end and reset while the
    // folder still exists.
    void TearDown() override {
        engine::Director::getInstance().end();
        SceneManager::getInstance()->reset();
        engine::Director::getInstance().mainLoop(0);
        std::filesystem::remove_all(folder);
    }

    // The clock moves before the loop runs, so code reading it within a frame sees that frame's
    // time. A large dt skips a long wait in one step.
    void frames(int count, float dt = kFrame) {
        for (int i = 0; i < count; ++i) {
            engine::Clock::advance(dt);
            engine::Director::getInstance().mainLoop(dt);
        }
    }

    static bool shows(const std::string& text) {
        return engine::SceneInspector::anyTextContains(engine::Director::getInstance().getRunningScene(),
                                                       text);
    }

    static bool hasPicture(const std::string& name) {
        return engine::FileUtils::getInstance().isFileExist(
            engine::FileUtils::getInstance().fullPathForFilename(name));
    }

    std::filesystem::path folder;
};
