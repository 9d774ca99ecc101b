/*
 * Exercises named events: listeners are registered under a name, optionally with an owner, and
 * dispatching the name runs them in order of registration. Each test uses its own dispatcher and
 * counts or records calls through captured locals. The later tests change the listener list while
 * a dispatch is walking it, which is where order and lifetime matter most.
 */
#include "engine/event/EventDispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using engine::EventDispatcher;

namespace {

// Only the addresses serve, as two distinct owner keys; the values are not read.
int ownerA, ownerB;

TEST(EventDispatcher, DeliversToListenersOfThatNameInOrderWithUserData) {
    EventDispatcher events;
    std::vector<std::string> calls;
    int payload = 7;
    events.addCustomEventListener("upload_done", [&](void* data) { calls.push_back("1:" + std::to_string(*static_cast<int*>(data))); });
    events.addCustomEventListener("upload_done", [&](void*) { calls.push_back("2"); });
    events.addCustomEventListener("other", [&](void*) { calls.push_back("other"); });
    events.dispatchCustomEvent("upload_done", &payload);
    events.dispatchCustomEvent("nobody_listens");
    EXPECT_EQ(calls, std::vector<std::string>({"1:7", "2"}));
    EXPECT_EQ(events.listenerCount("upload_done"), 2);
    EXPECT_EQ(events.listenerCount("nobody_listens"), 0);
}

// Each way of removing is followed by a dispatch, so a counter that stays put proves the listener
// is gone. Removing by owner reaches across names: ownerB loses its listeners for both e and f.
TEST(EventDispatcher, RemovesByIdOwnerAndName) {
    EventDispatcher events;
    int a = 0, b = 0, c = 0;
    auto idA = events.addCustomEventListener("e", [&](void*) { ++a; }, &ownerA);
    events.addCustomEventListener("e", [&](void*) { ++b; }, &ownerB);
    events.addCustomEventListener("f", [&](void*) { ++c; }, &ownerB);
    events.removeListener(idA);
    events.dispatchCustomEvent("e");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    events.removeListenersForOwner(&ownerB);
    events.dispatchCustomEvent("e");
    events.dispatchCustomEvent("f");
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(events.listenerCount("f"), 0);
    events.addCustomEventListener("g", [&](void*) { ++c; });
    events.removeCustomEventListeners("g");
    events.dispatchCustomEvent("g");
    EXPECT_EQ(c, 0);
    EXPECT_EQ(events.addCustomEventListener("g", nullptr), 0u) << "an empty listener is refused";
    EXPECT_EQ(events.listenerCount("g"), 0);
}

TEST(EventDispatcher, RemovalDuringDispatchSkipsRemovedListeners) {
    EventDispatcher events;
    std::vector<std::string> calls;
    // Declared first because the first listener captures it by reference; the real id is assigned
    // before the dispatch reads it.
    EventDispatcher::ListenerId second = 0;
    events.addCustomEventListener("e", [&](void*) {
        calls.push_back("first");
        events.removeListener(second);
    });
    second = events.addCustomEventListener("e", [&](void*) { calls.push_back("second"); });
    events.addCustomEventListener("e", [&](void*) { calls.push_back("third"); }, &ownerA);
    events.dispatchCustomEvent("e");
    EXPECT_EQ(calls, std::vector<std::string>({"first", "third"}));
}

TEST(EventDispatcher, ListenerMayRemoveItselfAndEveryoneElse) {
    EventDispatcher events;
    int self = 0, later = 0;
    // The closure being run is destroyed by its own removal: it must survive until it returns.
    auto tracked = std::make_shared<int>(0);
    events.addCustomEventListener("e", [&, tracked](void*) {
        events.removeCustomEventListeners("e");
        ++self;
        ++*tracked;
    });
    events.addCustomEventListener("e", [&](void*) { ++later; });
    std::weak_ptr<int> watch = tracked;
    // This leaves the listener's captured copy as the sole owner, so the weak pointer expires
    // exactly when the closure is destroyed.
    tracked.reset();
    events.dispatchCustomEvent("e");
    EXPECT_EQ(self, 1);
    EXPECT_EQ(later, 0);
    EXPECT_TRUE(watch.expired()) << "removed listeners are released once the dispatch is over";
}

TEST(EventDispatcher, ListenersAddedDuringDispatchWaitForTheNextEvent) {
    EventDispatcher events;
    int added = 0, nested = 0;
    events.addCustomEventListener("e", [&](void*) {
        // The condition holds only in the first dispatch, since the next listener raises nested to
        // 1 before it ends. The second dispatch therefore adds nothing and runs the new listener
        // once.
        if (added == 0 && nested == 0) events.addCustomEventListener("e", [&](void*) { ++added; });
    });
    events.addCustomEventListener("e", [&](void*) {
        // A nested dispatch of another event works while this one runs.
        events.dispatchCustomEvent("inner");
    });
    events.addCustomEventListener("inner", [&](void*) { ++nested; });
    events.dispatchCustomEvent("e");
    EXPECT_EQ(added, 0);
    EXPECT_EQ(nested, 1);
    events.dispatchCustomEvent("e");
    EXPECT_EQ(added, 1);
}

} // namespace
