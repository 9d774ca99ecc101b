/*
 * Drives a Scheduler by hand through update() with chosen frame lengths and checks which callbacks
 * ran, how often and with what time. Timers are found by target address plus key string, while
 * per-frame updates belong to a target and carry a priority. Tests keep a local Scheduler so no
 * entry leaks between them, except the last, which goes through the Director singleton and the
 * virtual Clock and has to tidy up afterwards. The later tests change the schedule from inside
 * callbacks or destructors, where the order of entries within a frame decides the result.
 */
#include "engine/scheduler/Scheduler.h"

#include "engine/base/Clock.h"
#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using engine::Scheduler;

namespace {

// The scheduler tells targets apart by pointer, so two distinct addresses are enough and the
// values are not read.
int targetA, targetB; // addresses used as targets

void runFrames(Scheduler& scheduler, int frames, float dt) {
    for (int i = 0; i < frames; ++i) scheduler.update(dt);
}

struct TimingCase {
    const char* name;
    float interval;
    // Counts the calls after the first: 3 allows four calls in total, and 0 makes a one-shot.
    unsigned repeat;
    // Replaces the wait before the first call and is not added to the interval: with delay 2 and
    // interval 1, calls fall at 2, 3, 4 s and so on.
    float delay;
    float dt;
    int frames;
    int expectedCalls;
    // False once the repeat count is used up, because a finished entry is dropped and not kept
    // idle.
    bool stillScheduled;
};

TEST(Scheduler, CallsOncePerIntervalCoveredBoundedByRepeat) {
    const unsigned forever = Scheduler::kRepeatForever;
    // One long frame owes a call for each interval it covers: 10 s with delay 2 gives calls at 2
    // to 10 s, so 9. An interval of 0 means once per update however long the frame is. With delay
    // 0.1 and 0.025 s frames the first call comes on frame 4, then on 5 and 6, making 3. The float
    // 0.01f is slightly below 0.01, so 100 such frames add up to just under 1 s, yet the call is
    // still expected.
    const TimingCase cases[] = {
        {"1 s not yet due after 39 frames", 1.0f, forever, 0, 0.025f, 39, 0, true},
        {"1 s due on the 40th frame", 1.0f, forever, 0, 0.025f, 40, 1, true},
        {"1 s over 100 frames of 0.01", 1.0f, forever, 0, 0.01f, 100, 1, true},
        {"1 s, one 10 s frame", 1.0f, forever, 0, 10.0f, 1, 10, true},
        {"1 s, repeat 3, one 10 s frame", 1.0f, 3, 0, 10.0f, 1, 4, false},
        {"every frame", 0.0f, forever, 0, 0.025f, 5, 5, true},
        {"every frame, repeat 2", 0.0f, 2, 0, 0.025f, 10, 3, false},
        {"delay 2 then every 1 s, one 10 s frame", 1.0f, forever, 2.0f, 10.0f, 1, 9, true},
        {"delay 2 not over", 1.0f, forever, 2.0f, 0.5f, 3, 0, true},
        {"delay 0.1 then every frame", 0.0f, forever, 0.1f, 0.025f, 6, 3, true},
        {"one call after 90 s at 0.025 frames", 0.0f, 0, 90.0f, 0.025f, 3600, 1, false},
        {"one call after 90 s, not at 89.975 s", 0.0f, 0, 90.0f, 0.025f, 3599, 0, true},
        {"one call after 90 s, one 500 s frame", 0.0f, 0, 90.0f, 500.0f, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scheduler for each case, since the same key and target are reused and a leftover
        // entry would be changed instead of created.
        Scheduler scheduler;
        int calls = 0;
        scheduler.schedule([&](float) { ++calls; }, &targetA, c.interval, c.repeat, c.delay, false, "key");
        runFrames(scheduler, c.frames, c.dt);
        EXPECT_EQ(calls, c.expectedCalls);
        EXPECT_EQ(scheduler.isScheduled("key", &targetA), c.stillScheduled);
    }
}

TEST(Scheduler, OneShotFiresExactlyOnceAndIsForgotten) {
    Scheduler scheduler;
    int calls = 0;
    scheduler.scheduleOnce([&](float) { ++calls; }, &targetA, 0.5f, "timeout");
    // 100 frames of 0.025 s cover 2.5 s, five times the delay, so a timer that wrongly repeated
    // would show up.
    runFrames(scheduler, 100, 0.025f);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(scheduler.isScheduled("timeout", &targetA));
    EXPECT_FALSE(scheduler.hasActiveWork());
}

TEST(Scheduler, CallbackIsToldTheTimeItStandsFor) {
    Scheduler scheduler;
    std::vector<float> everyFrame, everySecond, afterDelay;
    scheduler.schedule([&](float dt) { everyFrame.push_back(dt); }, &targetA, 0.0f, false, "frame");
    scheduler.schedule([&](float dt) { everySecond.push_back(dt); }, &targetA, 1.0f, false, "second");
    scheduler.scheduleOnce([&](float dt) { afterDelay.push_back(dt); }, &targetA, 1.5f, "once");
    // The 2.5 s frame is split differently for each entry: the frame timer gets all of it, the 1 s
    // timer gets two calls of 1.0 with 0.5 s carried over, and the one-shot gets its 1.5 s delay.
    // These values are exact in binary, so plain equality works.
    scheduler.update(2.5f);
    EXPECT_EQ(everyFrame, std::vector<float>({2.5f}));
    EXPECT_EQ(everySecond, std::vector<float>({1.0f, 1.0f}));
    EXPECT_EQ(afterDelay, std::vector<float>({1.5f}));
}

TEST(Scheduler, SchedulingAnExistingKeyOnlyChangesItsInterval) {
    Scheduler scheduler;
    int first = 0, second = 0;
    // Repeat 1 allows two calls in all, which the checks below use up one at a time.
    scheduler.schedule([&](float) { ++first; }, &targetA, 1.0f, 1, 0, false, "poll");
    scheduler.update(0.75f);
    // Same key again: callback, repeat count and elapsed time stay; only the interval is new.
    scheduler.schedule([&](float) { ++second; }, &targetA, 0.5f, Scheduler::kRepeatForever, 0, false, "poll");
    // A frame of zero length adds no time, so a call here can come only from the 0.75 s already
    // stored.
    scheduler.update(0.0f);
    EXPECT_EQ(first, 1) << "0.75 s already elapsed counts against the new 0.5 s interval";
    scheduler.update(10.0f);
    EXPECT_EQ(first, 2) << "the original repeat count (1 more call) still applies";
    EXPECT_EQ(second, 0);
    EXPECT_FALSE(scheduler.isScheduled("poll", &targetA));
}

TEST(Scheduler, KeysBelongToTheirTarget) {
    Scheduler scheduler;
    int a = 0, b = 0, aOther = 0;
    scheduler.schedule([&](float) { ++a; }, &targetA, 0.0f, false, "tick");
    scheduler.schedule([&](float) { ++b; }, &targetB, 0.0f, false, "tick");
    scheduler.schedule([&](float) { ++aOther; }, &targetA, 0.0f, false, "other");
    scheduler.update(0.1f);
    scheduler.unschedule("tick", &targetA);
    // In this frame only targetB's "tick" and targetA's "other" still run, so removing a key
    // touches neither the same key on another target nor the target's other keys.
    scheduler.update(0.1f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(aOther, 2);
    scheduler.unscheduleAllForTarget(&targetA);
    scheduler.update(0.1f);
    EXPECT_EQ(aOther, 2);
    EXPECT_EQ(b, 3);
    EXPECT_TRUE(scheduler.isScheduled("tick", &targetB));
    scheduler.unscheduleAll();
    EXPECT_FALSE(scheduler.isScheduled("tick", &targetB));
    EXPECT_FALSE(scheduler.hasActiveWork());
}

TEST(Scheduler, PausedTargetsKeepTheirTimersStill) {
    Scheduler scheduler;
    int calls = 0, updates = 0;
    scheduler.schedule([&](float) { ++calls; }, &targetA, 1.0f, Scheduler::kRepeatForever, 0, true, "tick");
    // Passes no paused flag: the update joins a target that is already paused, and so it waits as
    // well.
    scheduler.scheduleUpdate(&targetA, 0, [&](float) { ++updates; });
    EXPECT_TRUE(scheduler.isTargetPaused(&targetA));
    // Paused entries do not count as active work, although both are still registered.
    EXPECT_FALSE(scheduler.hasActiveWork());
    scheduler.update(5.0f);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(updates, 0);
    scheduler.resumeTarget(&targetA);
    EXPECT_TRUE(scheduler.hasActiveWork());
    scheduler.update(0.5f);
    scheduler.pauseTarget(&targetA);
    // This 5 s frame falls inside the pause. The timer keeps its 0.5 s from before and reaches 1.0
    // s with the next half second, giving one call, while the update runs in the two unpaused
    // frames.
    scheduler.update(5.0f);
    scheduler.resumeTarget(&targetA);
    scheduler.update(0.5f);
    EXPECT_EQ(calls, 1) << "time spent paused does not count";
    EXPECT_EQ(updates, 2);
    // A forgotten target is no longer paused (its address may belong to a new object).
    scheduler.pauseTarget(&targetB);
    // targetB has no entries at all, so this shows that the pause mark is held for the target
    // itself and is cleared with it.
    scheduler.unscheduleAllForTarget(&targetB);
    EXPECT_FALSE(scheduler.isTargetPaused(&targetB));
}

TEST(Scheduler, TimeScaleSpeedsUpEveryCallback) {
    Scheduler scheduler;
    int calls = 0;
    float seen = 0;
    scheduler.schedule([&](float) { ++calls; }, &targetA, 1.0f, false, "tick");
    scheduler.scheduleUpdate(&targetA, 0, [&](float dt) { seen = dt; });
    scheduler.setTimeScale(2.0f);
    // Scaling happens before the time is handed out: 0.5 s times 2 is 1.0 s, enough for the 1 s
    // timer and also the value the update receives.
    scheduler.update(0.5f);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(seen, 1.0f);
}

TEST(Scheduler, CallbackUnschedulingItselfStopsAtOnce) {
    Scheduler scheduler;
    int calls = 0;
    scheduler.schedule(
        [&](float) {
            if (++calls == 3) scheduler.unschedule("tick", &targetA);
        },
        &targetA, 1.0f, false, "tick");
    // The frame owes ten calls, but the third removes the entry, so the scheduler has to look
    // again after each call instead of working off a count fixed beforehand.
    scheduler.update(10.0f);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(scheduler.isScheduled("tick", &targetA));
}

TEST(Scheduler, CallbackUnschedulingItsWholeTargetMidFrame) {
    Scheduler scheduler;
    int first = 0, later = 0, other = 0;
    scheduler.schedule(
        [&](float) {
            ++first;
            scheduler.unscheduleAllForTarget(&targetA);
        },
        &targetA, 0.0f, false, "first");
    // Relies on timers running in the order they were added: "later" is still waiting when "first"
    // removes the whole target.
    scheduler.schedule([&](float) { ++later; }, &targetA, 0.0f, false, "later");
    scheduler.schedule([&](float) { ++other; }, &targetB, 0.0f, false, "other");
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(later, 0) << "an entry removed earlier in the frame must not run";
    EXPECT_EQ(other, 2);
}

TEST(Scheduler, OneShotCanScheduleItselfAgain) {
    Scheduler scheduler;
    int calls = 0;
    // Has to be a named std::function because the body refers to itself, which an auto variable
    // cannot do in its own initializer.
    std::function<void(float)> retry = [&](float) {
        ++calls;
        EXPECT_FALSE(scheduler.isScheduled("retry", &targetA)) << "a one-shot is gone while it runs";
        // The running entry is already gone, so this creates a new one under the same key; if it
        // were still there, only its interval would change.
        if (calls < 3) scheduler.scheduleOnce(retry, &targetA, 1.0f, "retry");
    };
    scheduler.scheduleOnce(retry, &targetA, 1.0f, "retry");
    // 5 s in all: the calls come at 1, 2 and 3 s, leaving 2 s in which a wrong fourth call would
    // be noticed.
    runFrames(scheduler, 10, 0.5f);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(scheduler.isScheduled("retry", &targetA));
}

TEST(Scheduler, EntriesAddedDuringAFrameStartWithTheNextFrame) {
    Scheduler scheduler;
    int added = 0, addedUpdate = 0;
    scheduler.scheduleOnce(
        [&](float) {
            // The inner lambdas refer to the test's own counters, so they stay valid after the
            // one-shot that created them is gone.
            scheduler.schedule([&](float) { ++added; }, &targetB, 0.0f, false, "new");
            scheduler.scheduleUpdate(&targetB, -5, [&](float) { ++addedUpdate; });
        },
        &targetA, 0.0f, "adder");
    scheduler.update(0.1f);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(addedUpdate, 0);
    scheduler.update(0.1f);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(addedUpdate, 1);
}

TEST(Scheduler, UpdatesRunByPriorityBeforeTimersAndMayRemoveEachOther) {
    Scheduler scheduler;
    std::vector<std::string> order;
    int c = 0;
    // Added before the updates, and "b" before "a", so neither order of adding can explain the
    // expected sequence.
    scheduler.schedule([&](float) { order.push_back("timer"); }, &c, 0.0f, false, "timer");
    scheduler.scheduleUpdate(&targetB, 10, [&](float) { order.push_back("b"); });
    // Lower priority runs first, so -1 goes ahead of 10 and can remove "b" before its turn. The
    // replacement "a2" waits for the next frame, giving a, timer, then a2, timer.
    scheduler.scheduleUpdate(&targetA, -1, [&](float) {
        order.push_back("a");
        scheduler.unscheduleUpdate(&targetB);
        // Replacing its own update while it runs.
        scheduler.scheduleUpdate(&targetA, -1, [&](float) { order.push_back("a2"); });
    });
    scheduler.update(0.1f);
    scheduler.update(0.1f);
    EXPECT_EQ(order, std::vector<std::string>({"a", "timer", "a2", "timer"}));
}

// An object that leaves the scheduler when it dies, as nodes do.
struct SelfUnscheduling {
    Scheduler& scheduler;
    // Points to a counter outside the object, so it can be read after the object is gone.
    int* destroyed;
    // Calls back into the scheduler while that is dropping a callback, either in a sweep or in its
    // own destructor, so its containers must tolerate re-entry at that moment.
    ~SelfUnscheduling() {
        scheduler.unscheduleAllForTarget(this);
        ++*destroyed;
    }
};

TEST(Scheduler, DestroyingACallbackMayCallBackIntoTheScheduler) {
    int destroyed = 0;
    {
        Scheduler scheduler;
        auto owned = std::make_shared<SelfUnscheduling>(scheduler, &destroyed);
        // Kept as a lookup address; after the object dies it is compared but not dereferenced.
        SelfUnscheduling* raw = owned.get();
        scheduler.schedule([](float) {}, raw, 0.0f, false, "own");
        // The only owner of `owned` is this one-shot: it dies when the one-shot is swept.
        scheduler.scheduleOnce([owned](float) {}, &targetA, 0.0f, "holder");
        // Leaves the copy inside the lambda as the last reference. Without this the object would
        // outlive the sweep and its destructor would not run inside the scheduler.
        owned.reset();
        scheduler.update(0.1f);
        EXPECT_EQ(destroyed, 1);
        EXPECT_FALSE(scheduler.isScheduled("own", raw));

        auto second = std::make_shared<SelfUnscheduling>(scheduler, &destroyed);
        // No update follows, so this timer stays registered until the scheduler itself is
        // destroyed.
        scheduler.schedule([second](float) {}, &targetA, 1.0f, false, "kept");
        second.reset();
    } // the scheduler's destructor releases the last owner
    EXPECT_EQ(destroyed, 2);
}

TEST(Scheduler, VirtualTimeFastForwardsTheDirectorsTimers) {
    engine::Clock::useVirtualTime(true);
    auto& director = engine::Director::getInstance();
    Scheduler& scheduler = director.getScheduler();
    int timeouts = 0, ticks = 0;
    director.startAnimation();
    director.mainLoop(); // starts the frame clock
    scheduler.scheduleOnce([&](float) { ++timeouts; }, &targetA, 90.0f, "key");
    scheduler.schedule([&](float) { ++ticks; }, &targetB, 1.0f, false, "tick");
    // One frame of 89.5 s must reach the scheduler uncut, giving 89 ticks. The next half second
    // brings tick 90 and the timeout, and 30 more seconds bring the ticks to 120.
    engine::Clock::advance(89.5);
    director.mainLoop();
    EXPECT_EQ(timeouts, 0);
    EXPECT_EQ(ticks, 89);
    engine::Clock::advance(0.5);
    director.mainLoop();
    engine::Clock::advance(30);
    director.mainLoop();
    EXPECT_EQ(timeouts, 1);
    EXPECT_EQ(ticks, 120);
    // The director's scheduler outlives this test and the timer refers to the local `ticks`, so it
    // must go before the function returns. The one-shot has already removed itself.
    scheduler.unscheduleAllForTarget(&targetB);
    // Virtual time is a process-wide switch, so later tests would otherwise run on a clock that
    // stands still.
    engine::Clock::useVirtualTime(false);
}

} // namespace
