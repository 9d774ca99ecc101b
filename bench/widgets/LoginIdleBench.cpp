// The real login screen idling at phone size: a frame in which nothing changes, so the
// director runs the scheduler, actions and the screen's own update but draws nothing.
#include "utils/AssetManager.h"
#include "frame/SceneManager.h"
#include "scenes/SceneRegistry.h"
#include "service/URLConnection.h"

#include "engine/base/Clock.h"
#include "engine/base/MainThread.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "engine/render/EglHeadlessContext.h"
#include "engine/scene/Director.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace engine;

namespace {

void BM_LoginScreenIdleFrame(benchmark::State& state) {
    MainThread::setMainThreadToCurrent();
    auto context = EglHeadlessContext::create(720, 1280);
    if (!context) {
        state.SkipWithError("no headless GL context");
        return;
    }
    auto& director = Director::getInstance();
    director.setContext(context.value().get());
    Clock::useVirtualTime(true);
    auto folder = std::filesystem::temp_directory_path() / ("zedezada-idle-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    FileUtils::getInstance().setWritablePath(folder.string());
    FileUtils::getInstance().setSearchPaths({ZEDEZADA_ASSET_DIR});
    Settings::getInstance().open((folder / "settings.json").string());
    URLConnection::setNetworkStateSource([] { return false; }); // nothing is sent
    AssetManager::loadAssets();
    registerAppScenes();
    SceneManager::changeToScene(Login_Scene, TRANSITION_NONE, false);
    // Past the first frames and any start-up animation.
    for (int i = 0; i < 120; ++i) director.mainLoop(0.025f);
    if (!director.getRunningScene()) {
        state.SkipWithError("the login screen did not start");
        return;
    }
    int drawn = director.framesDrawn();
    for (auto _ : state) director.mainLoop(0.025f);
    state.counters["frames_drawn"] = director.framesDrawn() - drawn;
    director.end();
    SceneManager::getInstance()->reset();
    director.mainLoop(0);
    director.setContext(nullptr);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoginScreenIdleFrame)->Unit(benchmark::kMicrosecond)->Iterations(200000);

} // namespace
