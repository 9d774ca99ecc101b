// Picking the next pending upload as the queue drains: 1000 files queued, through the real
// platform layer (listing the folder in a Java VM) and the queue's own ignore-list check.
// BM_PickAsTheQueueDrains sends them all in turn (each pick, then its file removed, as a finished
// upload does) and reports the pick's cost with 1000, 750, 500, 250 and 1 left; the fixed cases
// pick again and again from a folder holding only what is left. The cost should follow the files
// left and nothing else, however long the ignore list has grown.
#include "bridge/JvmHost.h"
#include "bridge/PlatformBridge.h"
#include "PendingFolder.h"
#include "service/PendingUploadName.h"
#include "utils/Utils.h"

#include "engine/base/MainThread.h"
#include "engine/io/FileUtils.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kQueued = 1000;

const std::string& folder() {
    static const std::string path = makePendingFolder("/tmp/upload-pick-XXXXXX");
    return path;
}

std::string nameOf(int sequence) { return pendingNameOf(sequence); }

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

void BM_PickAsTheQueueDrains(benchmark::State& state) {
    startPlatform();
    const int ignored = static_cast<int>(state.range(0));
    std::vector<std::string> ignoreList;
    const int marks[] = {1000, 750, 500, 250, 1};
    double seconds[5] = {0, 0, 0, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        prepare(kQueued, ignored, ignoreList);
        state.ResumeTiming();
        for (int sent = 0; sent < kQueued; ++sent) {
            const int left = kQueued - sent;
            auto start = std::chrono::steady_clock::now();
            std::string name = PlatformBridge::getNextPendingUpload(ignoreList);
            bool skip = std::any_of(ignoreList.begin(), ignoreList.end(),
                                    [&](const std::string& entry) { return Utils::isEqual(entry, name); });
            auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            for (int m = 0; m < 5; ++m)
                if (left == marks[m]) seconds[m] += took;
            if (name != nameOf(sent + 1) || skip) {
                state.SkipWithError(("picked " + name + ", expected " + nameOf(sent + 1)).c_str());
                return;
            }
            std::filesystem::remove(folder() + name); // sent
        }
    }
    const auto runs = static_cast<double>(state.iterations());
    for (int m = 0; m < 5; ++m) state.counters["pick_us_" + std::to_string(marks[m]) + "_left"] = 1e6 * seconds[m] / runs;
    state.counters["ignored"] = ignored;
}

} // namespace

BENCHMARK(BM_PickAsTheQueueDrains)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PickNextPendingUpload)
    ->Args({1000, 0})
    ->Args({750, 0})
    ->Args({500, 0})
    ->Args({250, 0})
    ->Args({1, 0})
    ->Args({1000, 500})
    ->Args({1, 500})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_MAIN();
