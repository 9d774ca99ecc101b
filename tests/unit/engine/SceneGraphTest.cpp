/*
 * Checks the scene graph's behaviour without reading pixels: coordinate conversion, child order
 * and ownership, touch delivery, scene changes, text editing, label sizes and inherited opacity.
 * Where order matters, callbacks or lifecycle probes append names to a vector that is compared as
 * a whole, so extra, missing and swapped events all fail the test. Tests that need a running scene
 * hand it to the Director and drive it by direct calls to mainLoop, the touch dispatcher or the
 * input handlers.
 */
#include "GlTestContext.h"
#include "LifecycleProbe.h"

#include "engine/base/Clock.h"
#include "engine/scene/EditBox.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TransitionSlideIn.h"

#include <vector>

using namespace engine;

namespace {

class SceneGraph : public GlTest {};

using Probe = LifecycleProbe;

TEST_F(SceneGraph, TransformsBetweenNodeAndWorld) {
    auto root = Node::create();
    root->setPosition(10, 20);
    root->setScale(2);
    auto child = Node::create(root.get(), Vec2(5, 5));
    child->setContentSize(Size(10, 10));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    // (5, 5) is the middle of the 10x10 child and so lands on its position (5, 5) in the root.
    // Scale 2 and offset (10, 20) then give 10 + 5 * 2 = 20 and 20 + 5 * 2 = 30.
    Vec2 world = child->convertToWorldSpace(Vec2(5, 5)); // the anchor point
    EXPECT_FLOAT_EQ(world.x, 20);
    EXPECT_FLOAT_EQ(world.y, 30);
    Vec2 back = child->convertToNodeSpace(world);
    // The way back goes through an inverted transform, so rounding is allowed for.
    EXPECT_NEAR(back.x, 5, 1e-4);
    EXPECT_NEAR(back.y, 5, 1e-4);
    // The box is in the parent's coordinates: the left edge is 5 - 0.5 * 10 = 0, and the width
    // stays 10 because the root's scale does not enter into it.
    Rect box = child->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 0);
    EXPECT_FLOAT_EQ(box.size.width, 10);
}

TEST_F(SceneGraph, ChildrenDrawInZOrderThenArrivalAndParentsOwnThem) {
    auto parent = Node::create();
    auto a = Node::create(parent.get());
    auto b = Node::create(parent.get());
    auto c = Node::create();
    // Added last but with z -1, so it must come first; a and b share z 0 and keep the order in
    // which they were added.
    parent->addChild(c.get(), -1);
    parent->sortAllChildren();
    ASSERT_EQ(parent->getChildrenCount(), 3);
    EXPECT_EQ(parent->getChildren()[0].get(), c.get());
    EXPECT_EQ(parent->getChildren()[1].get(), a.get());
    // Raises a above its siblings, giving c, b, a after the sort.
    a->setLocalZOrder(5);
    parent->sortAllChildren();
    EXPECT_EQ(parent->getChildren()[2].get(), a.get());

    WeakPtr<Node> weak(b.get());
    // Drops the test's own reference, leaving the parent as the owner. The weak pointer then shows
    // that removeChild frees the node.
    b = nullptr;
    EXPECT_TRUE(weak) << "the parent keeps its child alive";
    parent->removeChild(weak.get());
    EXPECT_FALSE(weak);
}

TEST_F(SceneGraph, TouchesGoToTheTopmostListenerAndSwallowingStopsThem) {
    auto scene = Scene::create();
    Director::getInstance().runWithScene(scene.get());
    auto bottom = Node::create(scene.get());
    // Both nodes have the same z, so the one added later counts as the topmost.
    auto top = Node::create(scene.get());
    std::vector<std::string> order;
    // Registers a listener that logs its events under the given name and returns the id needed to
    // remove it. The name is captured by value because the callbacks outlive this call.
    auto listen = [&](Node* node, std::string name, bool claim, bool swallow) {
        auto l = std::make_shared<TouchListener>();
        l->swallowTouches = swallow;
        l->onTouchBegan = [&order, name, claim](const Touch&) {
            order.push_back(name + ".began");
            // True claims the touch, and a claimed touch brings its later ended or cancelled event
            // to the same listener.
            return claim;
        };
        l->onTouchEnded = [&order, name](const Touch&) { order.push_back(name + ".ended"); };
        l->onTouchCancelled = [&order, name](const Touch&) { order.push_back(name + ".cancelled"); };
        return Director::getInstance().getTouchDispatcher().addListener(l, node);
    };
    auto& touches = Director::getInstance().getTouchDispatcher();
    auto topId = listen(top.get(), "top", true, true);
    listen(bottom.get(), "bottom", true, false);
    touches.touchBegan(1, Vec2(1, 1));
    touches.touchEnded(1, Vec2(1, 1));
    EXPECT_EQ(order, (std::vector<std::string>{"top.began", "top.ended"}));

    // Not swallowing: both claim; raising the bottom node's z puts it first.
    order.clear();
    // The swallowing listener has to go first, or it would keep the touch from the bottom node
    // again.
    touches.removeListener(topId);
    listen(top.get(), "top", true, false);
    bottom->setLocalZOrder(3);
    touches.touchBegan(2, Vec2(1, 1));
    touches.touchCancelled(2, Vec2(1, 1));
    EXPECT_EQ(order, (std::vector<std::string>{"bottom.began", "top.began", "bottom.cancelled", "top.cancelled"}));

    // A node that dies takes its listeners with it.
    order.clear();
    scene->removeChild(bottom.get());
    // The test's reference must go too, otherwise the node would live on after leaving the scene.
    bottom = nullptr;
    touches.touchBegan(3, Vec2(1, 1));
    touches.touchEnded(3, Vec2(1, 1));
    EXPECT_EQ(order, (std::vector<std::string>{"top.began", "top.ended"}));
}

TEST_F(SceneGraph, SlideInEntersTheNewSceneAtOnceAndExitsTheOldAfterHalfASecond) {
    // Lets the 0.025 s steps passed to mainLoop set the pace, so the frame counts below do not
    // depend on the machine's speed.
    Clock::useVirtualTime(true);
    std::vector<std::string> log;
    auto& director = Director::getInstance();
    RefPtr<Scene> first = Scene::create();
    first->addChild(Probe::create(&log, "a").get());
    director.runWithScene(first.get());
    RefPtr<Scene> second = Scene::create();
    second->addChild(Probe::create(&log, "b").get());
    director.replaceScene(TransitionSlideIn::create(0.5f, second.get(), TransitionSlideIn::From::Right).get());
    director.mainLoop(0.025f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "b.enter"}));
    EXPECT_GT(second->getPositionX(), 0) << "slides in from the right";
    // At 0.025 s a step, half a second is 20 steps. With the one above this makes 20 calls, and
    // the old scene must still be there; the two calls that follow finish the slide.
    for (int i = 0; i < 19; ++i) director.mainLoop(0.025f);
    EXPECT_EQ(log.size(), 2u) << "still sliding at 0.5 s minus a frame";
    director.mainLoop(0.025f);
    director.mainLoop(0.025f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.enter", "b.enter", "a.exit"}));
    // Once the slide is over, the Director reports the destination itself and not the transition
    // that carried it.
    EXPECT_EQ(director.getRunningScene(), second.get());
    EXPECT_FLOAT_EQ(second->getPositionX(), 0);
    director.end(); // before the log goes away
    EXPECT_EQ(log.back(), "b.exit");
    // The switch is static and would carry over into later tests.
    Clock::useVirtualTime(false);
}

TEST_F(SceneGraph, EditBoxTakesTypedTextUpToItsLimitAndMasksPasswords) {
    auto scene = Scene::create();
    Director::getInstance().runWithScene(scene.get());
    auto box = EditBox::create(Size(40, 20));
    box->setPosition(32, 32);
    scene->addChild(box.get());
    auto& director = Director::getInstance();
    // No field is being edited yet, so typed text has nowhere to go; the tap below starts the
    // editing.
    director.handleTextInput("ignored");
    EXPECT_EQ(box->getText(), "");
    director.getTouchDispatcher().touchBegan(1, Vec2(32, 32));
    director.getTouchDispatcher().touchEnded(1, Vec2(32, 32));
    ASSERT_TRUE(box->isEditing());
    box->setMaxLength(4);
    // The limit counts characters, not bytes: 4 of the 5 are kept, which is 5 bytes because the
    // accented letter takes two.
    director.handleTextInput("h\xC3\xA9llo"); // 5 characters, 6 bytes
    EXPECT_EQ(box->getText(), "h\xC3\xA9ll");
    director.handleKey(KeyCode::Backspace);
    EXPECT_EQ(box->getText(), "h\xC3\xA9l");
    box->setInputFlag(EditBox::InputFlag::Password);
    // Three characters are left, so three marks of three bytes each are shown, though the text
    // itself is four bytes long.
    EXPECT_EQ(box->getDisplayedText(), "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F");
    director.handleKey(KeyCode::Return);
    EXPECT_FALSE(box->isEditing());
}

TEST_F(SceneGraph, LabelSizeIsStableAndGrowsWithText) {
    auto a = Label::createWithSystemFont("Hello", "DejaVu Sans", 20);
    auto b = Label::createWithSystemFont("Hello", "DejaVu Sans", 20);
    auto longer = Label::createWithSystemFont("Hello, world", "DejaVu Sans", 20);
    EXPECT_EQ(a->getContentSize(), b->getContentSize());
    EXPECT_GT(longer->getContentSize().width, a->getContentSize().width);
    // The content width is exactly the 30 asked for, while the wrapped text is measured separately
    // by getTextSize.
    auto boxed = Label::createWithSystemFont("Hello, world", "DejaVu Sans", 20, Size(30, 0));
    EXPECT_EQ(boxed->getContentSize().width, 30);
    EXPECT_GT(boxed->getTextSize().height, a->getTextSize().height) << "wraps onto more lines";
}

} // namespace

namespace {

TEST_F(SceneGraph, NodeMovedOutOfAFadedCascadingParentShowsItsOwnOpacityAndColour) {
    auto faded = Node::create();
    faded->setCascadeOpacityEnabled(true);
    faded->setCascadeColorEnabled(true);
    faded->setOpacity(128);
    faded->setColor(Color3B(255, 0, 0));
    auto plain = Node::create();
    auto child = Node::create(faded.get());
    ASSERT_EQ(child->getDisplayedOpacity(), 128);
    // The child survives because the test holds a reference. Its displayed values must be worked
    // out afresh on leaving, or the parent's 128 would stick.
    child->removeFromParent();
    EXPECT_EQ(child->getDisplayedOpacity(), 255) << "detached";
    plain->addChild(child.get());
    EXPECT_EQ(child->getDisplayedOpacity(), 255) << "under a parent that does not cascade";
    EXPECT_EQ(child->getDisplayedColor().g, 255);
    child->removeFromParent();
    faded->addChild(child.get());
    EXPECT_EQ(child->getDisplayedOpacity(), 128) << "back under the faded parent";
    // The child's own white multiplied by the parent's red leaves no green.
    EXPECT_EQ(child->getDisplayedColor().g, 0);
}

} // namespace
