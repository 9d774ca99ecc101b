#pragma once

#include "BenchContext.h"

#include "utils/AssetManager.h"
#include "scenes/SceneRegistry.h"

#include "engine/base/Clock.h"
#include "engine/base/MainThread.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "engine/render/Renderer.h"

#include <filesystem>
#include <string>
#include <unistd.h>

// An offscreen window of the given size with the app's pictures and a scratch writable folder.
inline void captureBenchSetup(int width, int height) {
    static bool once = false;
    benchContext(width, height);
    // Later calls still pass their size to benchContext(), but settings, assets and scenes are set
    // up once.
    if (once) return;
    once = true;
    engine::MainThread::setMainThreadToCurrent();
    engine::Clock::useVirtualTime(true);
    auto folder = std::filesystem::temp_directory_path() / ("zz-capture-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    engine::FileUtils::getInstance().setWritablePath(folder.string());
    engine::FileUtils::getInstance().setSearchPaths({ZEDEZADA_ASSET_DIR});
    engine::Settings::getInstance().open((folder / "settings.json").string());
    AssetManager::loadAssets();
    registerAppScenes();
}

// One frame, finished: the pixels are done when it returns (the rasteriser works on threads of
// its own behind the GL's queue).
inline void benchFrame() {
    engine::Clock::advance(0.025);
    engine::Director::getInstance().mainLoop(0.025f);
    engine::Renderer::finish();
}
