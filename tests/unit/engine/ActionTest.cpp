/*
 * Checks the action system by running actions on nodes and stepping the shared ActionManager by
 * hand, so elapsed time comes from the test. Typically a test gives an on-stage node a start
 * state, calls runAction and spends one frames(1) on the starting frame, which applies time 0.
 * Later frames advance the action, and the assertions read the node's properties or count callback
 * runs. The manager is reached through the Director singleton and outlives each test, so the
 * fixture clears it afterwards.
 */
#include "engine/action/ActionManager.h"
#include "engine/action/Blink.h"
#include "engine/action/CallFunc.h"
#include "engine/action/DelayTime.h"
#include "engine/action/EaseIn.h"
#include "engine/action/EaseInOut.h"
#include "engine/action/EaseOut.h"
#include "engine/action/FadeIn.h"
#include "engine/action/FadeOut.h"
#include "engine/action/FadeTo.h"
#include "engine/action/MoveBy.h"
#include "engine/action/MoveTo.h"
#include "engine/action/Repeat.h"
#include "engine/action/RepeatForever.h"
#include "engine/action/RotateBy.h"
#include "engine/action/RotateTo.h"
#include "engine/action/ScaleBy.h"
#include "engine/action/ScaleTo.h"
#include "engine/action/Sequence.h"
#include "engine/action/Spawn.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A node that reports its destruction.
class Probe : public Node {
public:
    // The constructor is private, so a probe starts out owned by a RefPtr and dies with its last
    // reference. The flag must outlive the probe, because the destructor writes through it.
    static RefPtr<Probe> create(bool* destroyed) {
        return RefPtr<Probe>(new Probe(destroyed));
    }
    ~Probe() override {
        if (m_destroyed) *m_destroyed = true;
    }

private:
    explicit Probe(bool* destroyed) : m_destroyed(destroyed) {}
    bool* m_destroyed;
};

class ActionTest : public ::testing::Test {
protected:
    // Entering puts the node on stage; without this its actions would wait instead of advancing.
    void SetUp() override {
        node = Node::create();
        node->onEnter();
    }
    // Tests also run actions on nodes of their own, so the manager is emptied as a whole, not just
    // for this node.
    void TearDown() override {
        node->onExit();
        node->cleanup();
        manager().removeAllActions();
    }
    static ActionManager& manager() { return Director::getInstance().getActionManager(); }
    // At the default 0.025 s, frames(20) is half a second and frames(40) a full one.
    static void frames(int count, float dt = 0.025f) {
        for (int i = 0; i < count; ++i) manager().update(dt);
    }
    RefPtr<Node> node;
};

// A 0.5 s move needs the starting frame plus 0.5 / 0.025 = 20 more. After 19 of those it must
// still be short of x = 10 + 100 = 110 and running; the next lands on the target and retires the
// action.
TEST_F(ActionTest, FirstStepAppliesStartThenTwentyFramesReachTheTargetExactly) {
    node->setPosition(10, 20);
    node->runAction(MoveBy::create(0.5f, Vec2(100, -40)));
    frames(1); // the frame it starts in applies t = 0
    EXPECT_EQ(node->getPosition(), Vec2(10, 20));
    frames(19);
    EXPECT_LT(node->getPositionX(), 110);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    frames(1);
    EXPECT_EQ(node->getPosition(), Vec2(110, -20));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

// One row of the table test: setUp gives a fresh node its start state, make builds a new action,
// and read picks the one number compared at the midpoint and at the end.
struct IntervalCase {
    const char* name;
    std::function<void(Node&)> setUp;
    std::function<RefPtr<Action>()> make;
    std::function<float(const Node&)> read;
    float atHalf;
    float atEnd;
};

// The rows' actions last 1 s. After the starting frame, five steps of 0.1 s reach the middle and
// five more the end. The middle is compared with a tolerance, but the end must equal the target
// exactly, with no float rounding left over.
TEST_F(ActionTest, IntervalActionsInterpolateAndEndExactly) {
    // Some expected values need working out. ScaleBy multiplies: 4 * 3 = 12, with 8 halfway.
    // RotateTo from 350 to 10 turns +20 rather than -340 and does not wrap, giving 360 and then
    // 370. Both full fades pass 127.5, which becomes 128. EaseIn at rate 2 gives 0.5 squared =
    // 0.25 of the way, EaseOut gives the square root, 0.7071. In the Spawn row the fade lasts only
    // 0.5 s, so opacity already adds 0 at the middle and the sum is 5 + 0.
    const IntervalCase cases[] = {
        {"MoveTo", [](Node& n) { n.setPosition(0.1f, 0); }, [] { return MoveTo::create(1, Vec2(0.3f, 5)); },
         [](const Node& n) { return n.getPositionX(); }, 0.2f, 0.3f},
        {"MoveBy", [](Node& n) { n.setPosition(4, 0); }, [] { return MoveBy::create(1, Vec2(0, 8)); },
         [](const Node& n) { return n.getPositionY(); }, 4, 8},
        {"ScaleTo", [](Node& n) { n.setScale(2); }, [] { return ScaleTo::create(1, 0.5f, 3); },
         [](const Node& n) { return n.getScaleX(); }, 1.25f, 0.5f},
        {"ScaleBy", [](Node& n) { n.setScale(2, 4); }, [] { return ScaleBy::create(1, 3); },
         [](const Node& n) { return n.getScaleY(); }, 8, 12},
        {"RotateBy", [](Node& n) { n.setRotation(10); }, [] { return RotateBy::create(1, -90); },
         [](const Node& n) { return n.getRotation(); }, -35, -80},
        {"RotateTo the short way", [](Node& n) { n.setRotation(350); }, [] { return RotateTo::create(1, 10); },
         [](const Node& n) { return n.getRotation(); }, 360, 370},
        {"FadeTo", [](Node& n) { n.setOpacity(200); }, [] { return FadeTo::create(1, 100); },
         [](const Node& n) { return float(n.getOpacity()); }, 150, 100},
        {"FadeIn", [](Node& n) { n.setOpacity(0); }, [] { return FadeIn::create(1); },
         [](const Node& n) { return float(n.getOpacity()); }, 128, 255},
        {"FadeOut", [](Node& n) { n.setOpacity(255); }, [] { return FadeOut::create(1); },
         [](const Node& n) { return float(n.getOpacity()); }, 128, 0},
        {"EaseIn rate 2", [](Node& n) { n.setPosition(0, 0); }, [] { return EaseIn::create(MoveBy::create(1, Vec2(100, 0)), 2); },
         [](const Node& n) { return n.getPositionX(); }, 25, 100},
        {"EaseOut rate 2", [](Node& n) { n.setPosition(0, 0); }, [] { return EaseOut::create(MoveBy::create(1, Vec2(100, 0)), 2); },
         [](const Node& n) { return n.getPositionX(); }, 70.71068f, 100},
        {"EaseInOut rate 3", [](Node& n) { n.setPosition(0, 0); }, [] { return EaseInOut::create(MoveBy::create(1, Vec2(100, 0)), 3); },
         [](const Node& n) { return n.getPositionX(); }, 50, 100},
        {"Spawn", [](Node& n) { n.setPosition(0, 0); },
         [] { return Spawn::create({MoveBy::create(1, Vec2(10, 0)), FadeOut::create(0.5f)}); },
         [](const Node& n) { return n.getPositionX() + n.getOpacity(); }, 5, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new node for each row keeps one row's position, scale or opacity out of the next.
        auto target = Node::create();
        target->onEnter();
        c.setUp(*target);
        target->runAction(c.make());
        frames(1);
        frames(5, 0.1f);
        EXPECT_NEAR(c.read(*target), c.atHalf, 0.001f);
        frames(5, 0.1f);
        EXPECT_EQ(c.read(*target), c.atEnd);
        EXPECT_EQ(target->getNumberOfRunningActions(), 0);
        target->onExit();
    }
}

// The sequence lasts 0.25 + 3 + 0.25 = 3.5 s. The call must come at frame 3.5 / 0.025 = 140, at
// frame 12 for 0.3 s steps (11 steps reach only 3.3 s), and at frame 1 for a 5 s step, which
// crosses all the actions at once. If the time left over at each boundary were dropped, the call
// would come late.
TEST_F(ActionTest, SequenceCarriesEachFramesLeftoverToTheNextAction) {
    // The toast's life: fade in, stay, fade out, then go.
    struct Run {
        float dt;
        int framesToCall; // frames after the first one
    };
    for (Run run : {Run{0.025f, 140}, Run{0.3f, 12}, Run{5.0f, 1}}) {
        SCOPED_TRACE(run.dt);
        int calledAtFrame = -1, frame = 0;
        // The previous round left the opacity at 0 as well, but the first round starts from a new
        // node, so the value is set explicitly.
        node->setOpacity(0);
        node->runAction(Sequence::create({FadeIn::create(0.25f), DelayTime::create(3), FadeOut::create(0.25f),
                                          CallFunc::create([&] { calledAtFrame = frame; })}));
        // The starting frame is not counted: frame is still 0 after it, which matches
        // framesToCall.
        frames(1);
        // The limit of 1000 frames turns a call that never comes into a failed expectation instead
        // of an endless loop.
        while (calledAtFrame < 0 && frame < 1000) {
            ++frame;
            manager().update(run.dt);
            if (run.dt == 0.3f && frame == 1) {
                EXPECT_EQ(node->getOpacity(), 255) << "fade-in over within the first 0.3 s";
            }
            // The fade-out begins at 3.25 s, so at 3.3 s it has run 0.05 of its 0.25 s, and 255 *
            // 0.8 = 204.
            if (run.dt == 0.3f && frame == 11) {
                EXPECT_EQ(node->getOpacity(), 204) << "3.3 s: fade-out 20 % along";
            }
        }
        EXPECT_EQ(calledAtFrame, run.framesToCall);
        EXPECT_EQ(node->getOpacity(), 0);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    }
}

// An instant action does not run inside runAction but in the first update, and the frames after
// that must not repeat it.
TEST_F(ActionTest, SequenceOfOneCallRunsOnTheNextFrame) {
    int calls = 0;
    node->runAction(Sequence::create({CallFunc::create([&] { ++calls; })}));
    EXPECT_EQ(calls, 0);
    frames(1);
    frames(3);
    EXPECT_EQ(calls, 1);
}

// Two blinks in 0.25 s give 0.125 s, or five frames, per blink. Samples at 0, 0.025 and 0.05 s are
// in the hidden half, those at 0.075 and 0.1 s in the visible one. The tenth frame after the start
// is the end, where the node is visible again.
TEST_F(ActionTest, BlinkTogglesVisibilityAndRestoresIt) {
    node->runAction(Blink::create(0.25f, 2));
    std::string seen;
    for (int i = 0; i < 11; ++i) {
        frames(1);
        seen += node->isVisible() ? 'V' : '-';
    }
    // Each 0.125 s blink is hidden for its first half; the end restores visibility.
    EXPECT_EQ(seen, "---VV---VVV");
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);

    // Restoring means going back to the visibility from before the action, not simply showing the
    // node. Twenty frames are 0.5 s, well past the end.
    node->setVisible(false);
    node->runAction(Blink::create(0.25f, 2));
    frames(20);
    EXPECT_FALSE(node->isVisible()) << "a hidden node stays hidden after blinking";
}

// One 10 s frame has to complete ten 1 s rounds of the endless action, while the counted one stops
// at 3 and drops the rest of the time. Four quarter-second frames then add exactly one more round.
TEST_F(ActionTest, RepeatsCarryLeftoverAcrossRounds) {
    int forever = 0, counted = 0;
    auto other = Node::create();
    other->onEnter();
    node->runAction(RepeatForever::create(Sequence::create({DelayTime::create(1), CallFunc::create([&] { ++forever; })})));
    other->runAction(Repeat::create(Sequence::create({DelayTime::create(1), CallFunc::create([&] { ++counted; })}), 3));
    frames(1);
    frames(1, 10.0f);
    EXPECT_EQ(forever, 10);
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(other->getNumberOfRunningActions(), 0);
    frames(4, 0.25f);
    EXPECT_EQ(forever, 11);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    other->onExit();
}

// Stopping by tag removes just the tagged move: x stays 0 while the rotation finishes its 1 s in
// 40 frames.
TEST_F(ActionTest, StopByTagAndPausedTargets) {
    auto move = MoveBy::create(1, Vec2(10, 0));
    move->setTag(7);
    node->runAction(move);
    node->runAction(RotateBy::create(1, 90));
    EXPECT_EQ(node->getActionByTag(7), move.get());
    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    frames(1);
    frames(40);
    EXPECT_EQ(node->getPositionX(), 0);
    EXPECT_EQ(node->getRotation(), 90);

    // Off stage, actions wait; on stage again they go on.
    auto offStage = Node::create();
    offStage->runAction(MoveBy::create(0.5f, Vec2(0, 10)));
    // The waiting action is still registered, yet it does not count as active work until its node
    // enters the stage.
    EXPECT_FALSE(manager().hasActiveWork());
    frames(30);
    EXPECT_EQ(offStage->getPositionY(), 0);
    offStage->onEnter();
    EXPECT_TRUE(manager().hasActiveWork());
    // Time spent off stage is not made up: the move still needs its starting frame and a full 20
    // frames for 0.5 s.
    frames(1);
    frames(20);
    EXPECT_EQ(offStage->getPositionY(), 10);
    offStage->onExit();
}

// The call fires in the middle of an update, on the fourth frame after the start (0.1 s), with one
// action of the same node registered before its sequence and one after. All three must end there,
// while the move started inside the call survives and the other node is unaffected.
TEST_F(ActionTest, CallStoppingAllActionsOfItsTargetEndsTheRestAndMayStartNewOnes) {
    auto bystander = Node::create();
    bystander->onEnter();
    bystander->runAction(MoveBy::create(1, Vec2(10, 0)));
    node->runAction(RotateBy::create(1, 90));
    node->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] {
                                          node->stopAllActions();
                                          node->runAction(MoveTo::create(0.15f, Vec2(0, 50)));
                                      }),
                                      MoveBy::create(1, Vec2(1000, 0))}));
    node->runAction(ScaleTo::create(1, 2));
    frames(1);
    frames(4);
    float rotationWhenStopped = node->getRotation(), scaleWhenStopped = node->getScaleX();
    EXPECT_GT(rotationWhenStopped, 0);
    EXPECT_GT(scaleWhenStopped, 1);
    // These 50 frames cover 1.25 s, enough for any stopped 1 s action to show itself had it kept
    // running.
    frames(50);
    EXPECT_EQ(node->getRotation(), rotationWhenStopped);
    EXPECT_EQ(node->getScaleX(), scaleWhenStopped) << "actions after the call were stopped too";
    EXPECT_EQ(node->getPosition(), Vec2(0, 50)) << "only the action started by the call ran";
    EXPECT_EQ(bystander->getPositionX(), 10);
    bystander->onExit();
}

// Leaving the inner scope drops the local reference, so the parent's child list keeps the probe
// alive until the call removes it. The call is the first step, so this happens within the starting
// frame.
TEST_F(ActionTest, TargetDestroyedByItsOwnActionIsNotTouchedAgain) {
    auto parent = Node::create();
    parent->onEnter();
    bool destroyed = false, laterCall = false;
    {
        auto probe = Probe::create(&destroyed);
        parent->addChild(probe.get());
        // The call drops the last reference in the middle of a nested sequence; what follows
        // (inside and outside) must not run on the dead node.
        probe->runAction(Sequence::create({Sequence::create({CallFunc::create([p = probe.get()] {
                                                                p->removeFromParentAndCleanup(false);
                                                            }),
                                                            MoveBy::create(1, Vec2(5, 5))}),
                                           CallFunc::create([&] { laterCall = true; })}));
        // A second action on the same node shows that the manager also skips separate actions
        // whose target died earlier in the frame.
        probe->runAction(FadeOut::create(1));
    }
    auto survivor = Node::create(parent.get());
    survivor->runAction(MoveBy::create(0.1f, Vec2(1, 0)));
    EXPECT_FALSE(destroyed);
    frames(1);
    EXPECT_TRUE(destroyed);
    frames(10);
    EXPECT_FALSE(laterCall);
    EXPECT_EQ(survivor->getPositionX(), 1) << "other targets are stepped as usual";
    EXPECT_EQ(manager().getNumberOfRunningActions(), 0);
    parent->onExit();
}

TEST_F(ActionTest, ActionRemovingItselfAndClonesRunIndependently) {
    // Declared before it is filled, because the lambda refers to this variable and reads it only
    // when the call runs.
    RefPtr<Sequence> sequence;
    int calls = 0;
    sequence = Sequence::create({CallFunc::create([&] {
                                     ++calls;
                                     node->stopAction(sequence.get());
                                 }),
                                 MoveBy::create(1, Vec2(100, 0))});
    // The copy is taken before the original runs, so it starts with no progress of its own.
    auto copy = sequence->clone();
    node->runAction(sequence);
    frames(1);
    frames(50);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getPositionX(), 0);

    // The clone's call stops the original's target's action, not the clone.
    auto other = Node::create();
    other->onEnter();
    // The copied call shares the same captures, so calls rises to 2 and stopAction again names the
    // original. The clone's own move is not stopped and reaches 100.
    other->runAction(copy);
    frames(1);
    frames(50);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(other->getPositionX(), 100);
    other->onExit();
}

} // namespace
