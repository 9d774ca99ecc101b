// One tick of the upload queue that picks and starts a card, with 1,000 cards queued: none of
// them waiting out a back-off, or the 100 oldest waiting (so the pick must pass over them). The
// tick lists the folder, picks the oldest due card, reads it, hashes it and hands it to the
// request layer (which finds no network here, so nothing leaves and the same card is picked
// each time). Goal: 100 backing off costs at most 1.2 times none. BM_TickPair runs the two
// alternately in one loop and reports both and their ratio.
#include "PendingFolder.h"
#include "service/PendingUploadName.h"
#include "service/SecretRedaction.h"
#include "service/URLConnection.h"
#include "service/UploadQueue.h"
#include "utils/Utils.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/io/FileUtils.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kQueued = 1000;
constexpr int kBackingOff = 100;

const std::string& folder() {
    static const std::string path = makePendingFolder("/tmp/upload-tick-XXXXXX");
    return path;
}

std::string nameOf(int sequence) { return pendingNameOf(sequence); }

// The queue as the app has it after its first tick, over 1,000 cards and as many slides left by sent ones.
UploadQueue& preparedQueue() {
    static UploadQueue* queue = [] {
        engine::MainThread::setMainThreadToCurrent();
        engine::Log::setEchoToStderr(false);
        installSecretRedaction();
        engine::FileUtils::getInstance().setWritablePath(folder());
        URLConnection::setNetworkStateSource([] { return false; });
        std::string body(3000, 'x');
        for (int i = 1; i <= kQueued; ++i) std::ofstream(folder() + nameOf(i)) << body;
        for (int i = 1; i <= kQueued; ++i) std::ofstream(folder() + "Slideshow_21234567890_full_" + std::to_string(i) + ".jpg") << "j";
        auto* made = new UploadQueue();
        made->retain();
        made->update(0); // reads the (absent) ignore list and state file
        return made;
    }();
    return *queue;
}

std::map<std::string, UploadQueue::CardRecord> backingOff() {
    std::map<std::string, UploadQueue::CardRecord> records;
    const std::int64_t now = UploadQueue::wallClockMillis();
    for (int i = 1; i <= kBackingOff; ++i) {
        UploadQueue::CardRecord& record = records[nameOf(i)];
        record.failures = 3;
        record.firstFailure = now;
        record.retryAt = now + 600000;
    }
    return records;
}

// One tick that is due to pick a card; fails the benchmark when it picked another.
bool tick(UploadQueue& queue, const std::string& expected, std::string& picked) {
    queue.uploadWaitTime = UploadQueue::kUploadWaitStart;
    queue.lastUploadAttempt = Utils::getTimeMillis() - UploadQueue::kUploadWaitStart - 1;
    queue.update(1.0f);
    picked = queue.currentUploadFile;
    return picked == expected;
}

void BM_Tick(benchmark::State& state) {
    UploadQueue& queue = preparedQueue();
    const bool someBackOff = state.range(0) > 0;
    queue.cards = someBackOff ? backingOff() : std::map<std::string, UploadQueue::CardRecord>{};
    const std::string expected = nameOf(someBackOff ? kBackingOff + 1 : 1);
    std::string picked;
    for (auto _ : state) {
        if (!tick(queue, expected, picked)) {
            state.SkipWithError(("picked " + picked + ", expected " + expected).c_str());
            break;
        }
    }
    state.counters["backingOff"] = static_cast<double>(state.range(0));
}

void BM_TickPair(benchmark::State& state) {
    UploadQueue& queue = preparedQueue();
    std::map<std::string, UploadQueue::CardRecord> none, some = backingOff();
    using Clock = std::chrono::steady_clock;
    double noneSeconds = 0, someSeconds = 0;
    std::string picked;
    for (auto _ : state) {
        queue.cards.swap(none);
        auto start = Clock::now();
        bool ok = tick(queue, nameOf(1), picked);
        auto middle = Clock::now();
        queue.cards.swap(none);
        queue.cards.swap(some);
        ok = tick(queue, nameOf(kBackingOff + 1), picked) && ok;
        auto end = Clock::now();
        queue.cards.swap(some);
        if (!ok) {
            state.SkipWithError(("picked " + picked).c_str());
            break;
        }
        noneSeconds += std::chrono::duration<double>(middle - start).count();
        someSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && noneSeconds > 0) {
        state.counters["noneUs"] = 1e6 * noneSeconds / n;
        state.counters["backingOffUs"] = 1e6 * someSeconds / n;
        state.counters["ratio"] = someSeconds / noneSeconds;
    }
}

} // namespace

BENCHMARK(BM_Tick)->Arg(0)->Arg(kBackingOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickPair)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
