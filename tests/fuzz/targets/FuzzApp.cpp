/*
 * Brings the app up once per process without a window or network, then lets a fuzz target run it
 * frame by frame. Time is virtual and moves only through frames(), so start() has to come first.
 */
#include "FuzzApp.h"

#include "utils/AssetManager.h"
#include "scenes/SceneRegistry.h"
#include "service/URLConnection.h"

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "engine/render/EglHeadlessContext.h"
#include "engine/scene/Director.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

void FuzzApp::start(int*, char***) {
    static std::unique_ptr<engine::EglHeadlessContext> context;
    // Later calls find the context and return, so each input can call this.
    if (context) return;
    engine::MainThread::setMainThreadToCurrent();
    engine::Clock::useVirtualTime(true);
    auto created = engine::EglHeadlessContext::create(360, 640);
    if (!created.ok()) {
        std::fprintf(stderr, "fuzz: no headless GL context: %s\n", created.error().c_str());
        std::exit(1);
    }
    context = std::move(created.value());
    engine::Director::getInstance().setContext(context.get());
    const char* assets = std::getenv("ZEDEZADA_ASSETS");
    engine::FileUtils::getInstance().setSearchPaths({assets ? assets : ZEDEZADA_FUZZ_ASSET_DIR});
    // Static so that the exit handler, which captures nothing, can use it. It is built before the
    // handler is registered, so it is destroyed only after the handler has run.
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("zedezada-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::atexit([] { std::filesystem::remove_all(folder); });
    engine::FileUtils::getInstance().setWritablePath(folder.string());
    engine::Settings::getInstance().open((folder / "settings.json").string());
    engine::Log::setEchoToStderr(false); // millions of inputs: keep the output readable
    URLConnection::setNetworkStateSource([] { return false; });
    AssetManager::loadAssets();
    registerAppScenes();
}

// Clock and main loop advance by the same 0.025 s, so 40 frames make one virtual second.
void FuzzApp::frames(int count) {
    for (int i = 0; i < count; ++i) {
        engine::Clock::advance(0.025);
        engine::Director::getInstance().mainLoop(0.025f);
    }
}
