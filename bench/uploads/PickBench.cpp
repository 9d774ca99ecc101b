// Picking the next pending upload as the queue drains: 1000 files queued, measured with 1000,
// 750, 500, 250 and 1 left, through the real platform layer (listing the folder in a Java VM)
// and the queue's own ignore-list check. The cost should follow the listing and nothing else:
// flat per file left, and flat however long the ignore list has grown.
#include "bridge/JvmHost.h"
#include "bridge/PlatformBridge.h"
#include "service/PendingUploadName.h"
#include "utils/Utils.h"

#include "engine/base/MainThread.h"
#include "engine/io/FileUtils.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kQueued = 1000;

const std::string& folder() {
    static const std::string path = [] {
        char pattern[] = "/tmp/upload-pick-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        std::string made = std::string(pattern) + "/";
        static std::string cleanup = "rm -rf '" + made + "'";
        std::atexit([] { (void)std::system(cleanup.c_str()); });
        return made;
    }();
    return path;
}

std::string nameOf(int sequence) { return PendingUploadName::make("evt", static_cast<unsigned>(sequence), "21234567890", "a1b2c3"); }

void startPlatform() {
    static const bool started = [] {
        engine::MainThread::setMainThreadToCurrent();
        engine::FileUtils::getInstance().setWritablePath(folder());
        return JvmHost::start(ZEDEZADA_PLATFORM_JAR, {{"writableDir", folder()}, {"headless", "true"}});
    }();
    if (!started) std::abort();
}

// Files 1..kQueued - left already sent (removed), the rest waiting; `ignored` lines in the ignore list.
void prepare(int left, int ignored, std::vector<std::string>& ignoreList) {
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    std::string body(3000, 'x');
    for (int i = kQueued - left + 1; i <= kQueued; ++i) std::ofstream(folder() + nameOf(i)) << body;
    // What an event upload leaves behind: the folder keeps growing with slides as the queue drains.
    for (int i = 1; i <= kQueued - left; ++i) std::ofstream(folder() + "Slideshow_21234567890_full_" + std::to_string(i) + ".jpg") << "j";
    ignoreList.clear();
    std::ofstream list(folder() + "UploadIgnoreList.txt", std::ios::binary);
    for (int i = 0; i < ignored; ++i) {
        ignoreList.push_back("PendingUpload_evt_9" + std::to_string(100000 + i) + "_gone_a1b2c3.jpg");
        list << ignoreList.back() << "\n";
    }
}

void BM_PickNextPendingUpload(benchmark::State& state) {
    startPlatform();
    const int left = static_cast<int>(state.range(0));
    const int ignored = static_cast<int>(state.range(1));
    std::vector<std::string> ignoreList;
    prepare(left, ignored, ignoreList);
    std::string expected = nameOf(kQueued - left + 1);
    for (auto _ : state) {
        std::string name = PlatformBridge::getNextPendingUpload(ignoreList);
        bool skip = std::any_of(ignoreList.begin(), ignoreList.end(),
                                [&](const std::string& entry) { return Utils::isEqual(entry, name); });
        if (name != expected || skip) {
            state.SkipWithError(("picked " + name + ", expected " + expected).c_str());
            break;
        }
        benchmark::DoNotOptimize(name);
    }
    state.counters["filesLeft"] = left;
    state.counters["ignored"] = ignored;
}

} // namespace

BENCHMARK(BM_PickNextPendingUpload)
    ->Args({1000, 0})
    ->Args({750, 0})
    ->Args({500, 0})
    ->Args({250, 0})
    ->Args({1, 0})
    ->Args({1000, 500})
    ->Args({1, 500})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
