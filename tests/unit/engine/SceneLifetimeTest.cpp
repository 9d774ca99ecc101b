/*
 * Checks what happens when nodes, listeners, scenes and captured objects go away or are exchanged
 * in the middle of the work that uses them. The scene tests run on virtual time and advance in
 * fixed steps through frames, so a change can be placed at a chosen point of a slide. Probes log
 * enter and exit, and tick counters show whether scheduled callbacks survive a scene change. The
 * Director is ended while those logs and counters still exist, because ending it makes the probes
 * write once more. The last test needs no scene and checks when a WorkerQueue counts as idle.
 */
#include "GlTestContext.h"
#include "LifecycleProbe.h"

#include "engine/base/Clock.h"
#include "engine/base/WorkerQueue.h"
#include "engine/scene/EditBox.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/TransitionSlideIn.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace engine;

namespace {

class SceneLifetime : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        Clock::useVirtualTime(true);
    }
    void TearDown() override {
        // The base class cleans up while time is still virtual; the real clock comes back only
        // afterwards.
        GlTest::TearDown();
        Clock::useVirtualTime(false);
    }
    // Advances n steps of 0.025 s, so the half-second slides used below take 20 frames.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) Director::getInstance().mainLoop(0.025f);
    }
};

using Probe = LifecycleProbe;

TEST_F(SceneLifetime, ListenerRemovedByAnEarlierListenerIsNotOfferedTheTouch) {
    auto scene = Scene::create();
    Director::getInstance().runWithScene(scene.get());
    auto& touches = Director::getInstance().getTouchDispatcher();
    auto popup = Node::create(scene.get());
    auto top = Node::create(scene.get());
    std::vector<std::string> order;
    // Below the top node: a popup whose button the top listener closes (the node dies).
    auto below = std::make_shared<TouchListener>();
    below->onTouchBegan = [&order](const Touch&) {
        order.push_back("popup.began");
        return true;
    };
    touches.addListener(below, popup.get());
    auto closer = std::make_shared<TouchListener>();
    // The popup was added first and is therefore asked second. Its node dies here in the middle of
    // the delivery, so the dispatcher must not go on to the listener it was about to ask.
    closer->onTouchBegan = [&](const Touch&) {
        order.push_back("top.began");
        popup->removeFromParent();
        popup = nullptr;
        // False leaves the touch unclaimed, so it would go on to the popup's listener if that were
        // still registered.
        return false;
    };
    touches.addListener(closer, top.get());
    touches.touchBegan(1, Vec2(1, 1));
    touches.touchEnded(1, Vec2(1, 1));
    EXPECT_EQ(order, (std::vector<std::string>{"top.began"}));

    // Removed by id inside a callback, the node staying alive.
    order.clear();
    auto other = Node::create(scene.get(), Vec2());
    // Puts the node below top, so its listener is still waiting for its turn when the callback
    // removes it.
    other->setLocalZOrder(-1);
    auto otherListener = std::make_shared<TouchListener>();
    otherListener->onTouchBegan = [&order](const Touch&) {
        order.push_back("other.began");
        return true;
    };
    auto otherId = touches.addListener(otherListener, other.get());
    // Replaces the callback on the listener already registered, so it is not added a second time.
    closer->onTouchBegan = [&](const Touch&) {
        order.push_back("top.began");
        touches.removeListener(otherId);
        return false;
    };
    touches.touchBegan(2, Vec2(1, 1));
    touches.touchEnded(2, Vec2(1, 1));
    EXPECT_EQ(order, (std::vector<std::string>{"top.began"}));
}

TEST_F(SceneLifetime, SceneChangeAskedForInTheFrameASlideEndsIsNotLost) {
    auto& director = Director::getInstance();
    // A tap between frames asks for another screen; whichever frame the slide ends in, it wins.
    for (int before = 16; before <= 24; ++before) {
        auto first = Scene::create();
        director.runWithScene(first.get());
        frames(1);
        auto second = Scene::create();
        director.replaceScene(TransitionSlideIn::create(0.5f, second.get(), TransitionSlideIn::From::Left).get());
        frames(before);
        auto third = Scene::create();
        // While the slide runs, this request competes with the slide's own switch to second, which
        // must not overwrite it.
        director.replaceScene(third.get());
        // Two frames are enough for the change to take effect, whatever point the slide had
        // reached.
        frames(2);
        EXPECT_EQ(director.getRunningScene(), third.get()) << "asked for after " << before << " frames";
        EXPECT_FALSE(second->isRunning()) << before;
        EXPECT_TRUE(third->isRunning()) << before;
        director.end();
    }
}

TEST_F(SceneLifetime, ReplacingWithTheSlidesDestinationEndsTheSlideOnce) {
    auto& director = Director::getInstance();
    std::vector<std::string> log;
    auto first = Scene::create();
    first->addChild(Probe::create(&log, "a").get());
    director.runWithScene(first.get());
    auto second = Scene::create();
    second->addChild(Probe::create(&log, "b").get());
    int ticks = 0;
    director.replaceScene(TransitionSlideIn::create(0.5f, second.get(), TransitionSlideIn::From::Right).get());
    // Four frames are 0.1 s of the 0.5 s slide, so second is on stage but still away from its
    // final position.
    frames(4);
    // Interval 0 runs the callback every frame. The 31 frames that follow must give at least 30
    // ticks, which fails if the change drops the schedule.
    second->schedule([&ticks](float) { ++ticks; }, 0.0f, "tick");
    // Asks for the scene the slide is already bringing in. It has entered, so the slide is cut
    // short and second moves to its end position without leaving and entering again.
    director.replaceScene(second.get());
    frames(1);
    EXPECT_EQ(director.getRunningScene(), second.get());
    EXPECT_FLOAT_EQ(second->getPositionX(), 0) << "the slide stops where it ends";
    frames(30);
    EXPECT_FLOAT_EQ(second->getPositionX(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "b.enter", "a.exit"})) << "b neither left nor came back";
    EXPECT_GE(ticks, 30) << "b's scheduled callback survives";

    // Replacing the running scene by itself changes nothing.
    director.replaceScene(second.get());
    frames(2);
    // An exit and a new entry of second would have added two entries to the log.
    EXPECT_EQ(log.size(), 3u);
    EXPECT_TRUE(second->isScheduled("tick"));
    director.end();
    EXPECT_EQ(log.back(), "b.exit");
}

// A form that takes the field away once editing ends.
struct RemovingDelegate : EditBoxDelegate {
    // Runs while the box is already being removed, so the removal is entered a second time from
    // inside the first.
    void editBoxEditingDidEnd(EditBox* box) override { box->removeFromParent(); }
};

TEST_F(SceneLifetime, FieldRemovedByItsDelegateWhileLeavingKeepsItsSiblings) {
    auto scene = Scene::create();
    Director::getInstance().runWithScene(scene.get());
    auto form = Node::create(scene.get());
    auto box = EditBox::create(Size(40, 10));
    form->addChild(box.get());
    auto sibling = Node::create(form.get());
    RemovingDelegate closesField;
    box->setDelegate(&closesField);
    // Editing must be in progress, because it is the removal that ends it and so calls the
    // delegate.
    box->openKeyboard();
    // The inner removal takes the box out of the list before the outer one is done. If the outer
    // one then went by an old position, it would take the sibling instead.
    form->removeChild(box.get());
    ASSERT_EQ(form->getChildrenCount(), 1);
    EXPECT_EQ(form->getChildren()[0].get(), sibling.get());
    EXPECT_EQ(sibling->getParent(), form.get());
    EXPECT_TRUE(sibling->isRunning());
    EXPECT_FALSE(box->isRunning());
    EXPECT_EQ(box->getParent(), nullptr);
    // Focus has to be released as well, or later typing would go to a field that has left the
    // scene.
    EXPECT_EQ(Director::getInstance().getFocusedEditBox(), nullptr);
}

TEST_F(SceneLifetime, ScrollViewRemovedByItsScrollCallbackIsNotTouchedAgain) {
    auto scene = Scene::create();
    Director::getInstance().runWithScene(scene.get());
    auto& touches = Director::getInstance().getTouchDispatcher();
    // The callback can come from two movers, the slowing down after a fling and the animated
    // offset, and each must cope with the view vanishing.
    for (bool animated : {false, true}) {
        auto view = ScrollView::create(Size(64, 64));
        scene->addChild(view.get());
        view->setDirection(ScrollView::Direction::Vertical);
        // Content ten times the height of the view leaves plenty of room to scroll in both cases.
        view->setInnerSize(Size(64, 640));
        if (animated) {
            view->setContentOffset(Vec2(0, -200), true);
        } else {
            // A fling: the view keeps scrolling after the finger lifts.
            touches.touchBegan(1, Vec2(30, 10));
            touches.touchMoved(1, Vec2(30, 30));
            touches.touchMoved(1, Vec2(30, 50));
            touches.touchEnded(1, Vec2(30, 50));
        }
        int calls = 0;
        // The list is rebuilt from its scroll callback: this view goes away.
        view->onScroll = [&](ScrollView* self) {
            ++calls;
            self->removeFromParent();
            // Together with the removal this drops the last references held here, so the view can
            // die while its own update is still running.
            view = nullptr;
        };
        // The first step reports the scroll; the other two would raise the count if the removed
        // view were still being moved.
        frames(3);
        EXPECT_EQ(calls, 1) << (animated ? "animated offset" : "deceleration");
        EXPECT_EQ(scene->getChildrenCount(), 0);
    }
}

TEST_F(SceneLifetime, GoingBackDuringASlideKeepsTheFirstSceneOnStage) {
    auto& director = Director::getInstance();
    // Goes back either directly or through a second slide; both must give the same log, because
    // first has not left the stage when it is asked for again.
    for (bool slideBack : {false, true}) {
        std::vector<std::string> log;
        auto first = Scene::create();
        first->addChild(Probe::create(&log, "a").get());
        director.runWithScene(first.get());
        int ticks = 0;
        // Counts frames on first from the start. The 4 before the change and 30 after it make the
        // 34 ticks expected, so not one may be missed on the way back.
        first->schedule([&ticks](float) { ++ticks; }, 0.0f, "tick");
        auto second = Scene::create();
        second->addChild(Probe::create(&log, "b").get());
        director.replaceScene(TransitionSlideIn::create(0.5f, second.get(), TransitionSlideIn::From::Right).get());
        frames(4);
        if (slideBack)
            director.replaceScene(TransitionSlideIn::create(0.5f, first.get(), TransitionSlideIn::From::Left).get());
        else
            director.replaceScene(first.get());
        // Longer than the 20 frames of the slide back, so in both cases the change is finished
        // when the checks run.
        frames(30);
        const char* how = slideBack ? "sliding back" : "straight back";
        EXPECT_EQ(director.getRunningScene(), first.get()) << how;
        // There is no exit or second entry of a: first stays on stage throughout, and second alone
        // comes and goes.
        EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "b.enter", "b.exit"})) << how;
        EXPECT_GE(ticks, 34) << how << ": the first scene's timer survives";
        // The slide moves first away from its place, and going back must return it there.
        EXPECT_FLOAT_EQ(first->getPositionX(), 0) << how;
        director.end();
    }
}

// Sets a flag when destroyed, a little late, as a heavy capture would.
struct SlowCapture {
    std::atomic<bool>* destroyed;
    ~SlowCapture() {
        // The pause comes before the flag is set, so a waitIdle that returned while the captures
        // were still being released would find it false.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        destroyed->store(true);
    }
};

TEST(WorkerQueueIdle, WaitIdleReturnsOnlyOnceTheTaskAndItsCapturesAreGone) {
    WorkerQueue queue("test");
    std::atomic<bool> destroyed{false};
    {
        // This block ends the test's own reference before the wait, so the copy inside the task is
        // what can keep the object alive.
        auto capture = std::make_shared<SlowCapture>(&destroyed);
        queue.post([capture] {});
    }
    // An empty task is over at once, so the time spent here goes into releasing its capture.
    queue.waitIdle();
    EXPECT_TRUE(destroyed.load()) << "the task's captures were still being released after waitIdle";
}

} // namespace
