/*
 * Exercises a keyed pool of worker threads through its public calls, with small lambdas as the
 * work. A shared log, counters and time stamps record what ran, and the test thread waits on them
 * before it compares. Where a test needs a queue to build up, it parks the single worker on a
 * locked mutex first, so the pieces submitted next have to wait and their order or refusal can be
 * observed.
 */
#include "WorkPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Records the order pieces of work run in.
struct Log {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> order;
    void add(const std::string& s) {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(s);
        changed.notify_all();
    }
    // Tests the count under the lock before it sleeps, so pieces logged before the call count too.
    // The result is false when the limit passes with fewer than n entries.
    bool waitFor(std::size_t n, std::chrono::milliseconds limit = 5000ms) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return order.size() >= n; });
    }
};

} // namespace

TEST(WorkPool, KeysTakeTurnsSoOnePileDoesNotHoldUpAnother) {
    Log log;
    std::mutex gate;
    gate.lock();
    // One thread, one piece at a time for a key, no spacing and room for 100 waiting pieces.
    server::WorkPool pool({"test", 1, 1, nullptr, 100});
    // The only thread is held while a pile of "a" and one "b" queue up.
    pool.submit("hold", false, [&] { std::lock_guard<std::mutex> wait(gate); });
    for (int i = 0; i < 5; ++i) pool.submit("a", false, [&, i] { log.add("a" + std::to_string(i)); });
    pool.submit("b", false, [&] { log.add("b"); });
    gate.unlock();
    ASSERT_TRUE(log.waitFor(6));
    // Taking turns gives a0, b, a1, a2, a3, a4, although all five of "a" were submitted before
    // "b".
    EXPECT_EQ(log.order[0], "a0");
    EXPECT_EQ(log.order[1], "b") << "b comes second, not after every a";
}

TEST(WorkPool, AKeyRunsAtMostItsShareAtOnce) {
    std::atomic<int> running{0}, most{0};
    server::WorkPool pool({"test", 4, 2, nullptr, 100});
    Log log;
    for (int i = 0; i < 8; ++i) {
        pool.submit("one", false, [&] {
            int now = ++running;
            int seen = most.load();
            // A failed exchange reloads seen, so the loop ends once this thread has stored its
            // count or another has stored one at least as high.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {}
            std::this_thread::sleep_for(20ms);
            --running;
            // Logged after the count went down, so eight entries mean that all eight pieces are
            // done with both counters.
            log.add("x");
        });
    }
    ASSERT_TRUE(log.waitFor(8));
    // Equality checks both sides: four threads must not push one key past 2, yet the key must
    // reach 2.
    EXPECT_EQ(most.load(), 2);
}

TEST(WorkPool, SpacingDelaysAKeyWithoutRefusingAndUrgentWorkGoesFirst) {
    Log log;
    auto started = server::WorkPool::Clock::now();
    server::WorkPool pool({"test", 2, 2, [](const std::string& key) {
                               return key == "slow" ? server::WorkPool::Clock::duration(200ms) : server::WorkPool::Clock::duration(0);
                           }, 100});
    std::vector<server::WorkPool::Clock::time_point> starts;
    std::mutex mutex;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(pool.submit("slow", false, [&] {
            {
                // The start is stored before the log entry, so five entries imply three stored
                // starts.
                std::lock_guard<std::mutex> lock(mutex);
                starts.push_back(server::WorkPool::Clock::now());
            }
            log.add("slow");
        }));
    }
    pool.submit("slow", true, [&] { log.add("urgent"); });
    pool.submit("other", false, [&] { log.add("other"); });
    ASSERT_TRUE(log.waitFor(5));
    ASSERT_EQ(starts.size(), 3u);
    // The spacing is 200 ms; 10 ms are left as tolerance.
    EXPECT_GE(starts[1] - starts[0], 190ms);
    EXPECT_GE(starts[2] - starts[1], 190ms);
    // Neither the urgent piece nor another key waited for the spacing.
    auto at = [&](const std::string& what) { return std::find(log.order.begin(), log.order.end(), what) - log.order.begin(); };
    // The second "slow" has to wait, so the first one, "urgent" and "other" share positions 0 to 2
    // in some order.
    EXPECT_LT(at("urgent"), 3);
    EXPECT_LT(at("other"), 3);
    EXPECT_LT(server::WorkPool::Clock::now() - started, 2s);
}

TEST(WorkPool, AFullQueueRefusesAndDiscardDropsWhatWaits) {
    std::mutex gate;
    gate.lock();
    std::atomic<int> ran{0};
    server::WorkPool pool({"test", 1, 1, nullptr, 2});
    ASSERT_TRUE(pool.submit("hold", false, [&] { std::lock_guard<std::mutex> wait(gate); }));
    std::this_thread::sleep_for(50ms); // taken by the thread, so no longer queued
    EXPECT_TRUE(pool.submit("k", false, [&] { ++ran; }));
    EXPECT_TRUE(pool.submit("k", false, [&] { ++ran; }));
    EXPECT_FALSE(pool.submit("k", false, [&] { ++ran; }));
    std::thread opener([&] {
        std::this_thread::sleep_for(50ms);
        gate.unlock();
    });
    // Both accepted "k" pieces still wait behind "hold" here.
    pool.discardQueued();
    opener.join();
    // Time for a piece that survived the discard to run and be counted; without it a zero would
    // prove little.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ran.load(), 0);
}
