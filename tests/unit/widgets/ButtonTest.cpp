/*
 * Sends simulated touches to buttons in a small scene and checks the callbacks, colours, positions
 * and label sizes that result. A press, its moves and its release are separate steps, so a test
 * can look at the button while it is held. Most touch tests attach a Counts through watch() and
 * compare totals afterwards. Toggle buttons, invisible buttons, drawn rectangles and DataNode are
 * covered by the same short scenarios.
 */
#include "WidgetTestFixture.h"

#include "widgets/Button.h"
#include "widgets/DataNode.h"
#include "widgets/InvisibleButton.h"
#include "widgets/MyDrawNode.h"
#include "widgets/TextLabel.h"
#include "widgets/ToggleButton.h"

using namespace engine;

namespace {
constexpr Color4B kWhite(255, 255, 255, 255);

// Running totals, so a test that taps twice expects the sum of both taps.
struct Counts {
    int pressed = 0, moved = 0, released = 0;
    Vec2 lastOffset;
};

// The callbacks hold a reference to counts, so it must stay alive for as long as touches are sent
// to the button.
void watch(Button* button, Counts& counts) {
    button->setPressedCallback([&counts](IButton*) { ++counts.pressed; });
    button->setMovedCallback([&counts](IButton*, Vec2 offset) {
        ++counts.moved;
        counts.lastOffset = offset;
    });
    button->setReleasedCallback([&counts](IButton*) { ++counts.released; });
}
} // namespace

class ButtonTest : public WidgetTest {};

// The button covers 75 to 125 on both axes, so (200, 200) is outside. Without sticking, that move
// ends the press and returning does not restore it, giving no release. With sticking, the press
// survives and even lifting at (300, 300) counts as one release.
TEST_F(ButtonTest, SlidingOffAndBackReleasesOnlyWhenStickingToTheDrag) {
    struct Case {
        bool stick;
        int releasesExpected;
    } cases[] = {{false, 0}, {true, 1}};
    for (const auto& c : cases) {
        auto button = Button::create(scene.get(), Vec2(100, 100), Size(50, 50), Color4B(10, 20, 30, 255), Vec2(0.5f, 0.5f));
        button->setStickToDragMove(c.stick);
        Counts counts;
        watch(button.get(), counts);
        down(Vec2(100, 100));
        EXPECT_TRUE(button->isPressed());
        move(Vec2(200, 200)); // off
        EXPECT_EQ(button->isPressed(), c.stick);
        move(Vec2(101, 101)); // back on: does not press again
        up(Vec2(300, 300));
        EXPECT_EQ(counts.pressed, 1);
        EXPECT_EQ(counts.released, c.releasesExpected) << "stick " << c.stick;
        EXPECT_FALSE(button->isPressed());
        // The next case puts its button in the same place, so this one has to leave the scene
        // first.
        button->removeFromParent();
    }
}

TEST_F(ButtonTest, ReleaseInsideCallsBackWithOffsetsFromTheStart) {
    auto button = Button::create(scene.get(), Vec2(100, 100), Size(50, 50), Color4B(10, 20, 30, 255), Vec2(0.5f, 0.5f));
    Counts counts;
    watch(button.get(), counts);
    down(Vec2(100, 100));
    move(Vec2(110, 95));
    EXPECT_EQ(counts.moved, 1);
    // The offset is start minus current: 100 - 110 = -10 and 100 - 95 = 5. A caller that wants the
    // direction of movement has to negate it.
    EXPECT_EQ(counts.lastOffset, Vec2(-10, 5));
    up(Vec2(110, 95));
    EXPECT_EQ(counts.released, 1);
}

// The button itself stays visible throughout; just its parent is hidden. Touch handling must
// therefore look at the ancestors, and showing the parent again is enough to make the button work.
TEST_F(ButtonTest, ButtonInsideAnInvisibleContainerIgnoresTouches) {
    auto container = Node::create(scene.get(), Vec2(0, 0));
    auto button = Button::create(container.get(), Vec2(100, 100), Size(50, 50), Color4B(10, 20, 30, 255));
    Counts counts;
    watch(button.get(), counts);
    container->setVisible(false);
    tap(Vec2(100, 100));
    EXPECT_EQ(counts.pressed, 0);
    container->setVisible(true);
    tap(Vec2(100, 100));
    EXPECT_EQ(counts.released, 1);
}

// Both buttons cover the same area, and the one added later gets the touch first. With swallowing
// off it still reacts, taking its total to 2, and the touch also goes on to the button below.
TEST_F(ButtonTest, TopmostButtonSwallowsTheTouchUnlessSwallowingIsOff) {
    auto below = Button::create(scene.get(), Vec2(100, 100), Size(50, 50), Color4B(10, 20, 30, 255));
    auto above = Button::create(scene.get(), Vec2(100, 100), Size(50, 50), Color4B(10, 20, 30, 255));
    Counts belowCounts, aboveCounts;
    watch(below.get(), belowCounts);
    watch(above.get(), aboveCounts);
    tap(Vec2(100, 100));
    EXPECT_EQ(aboveCounts.released, 1);
    EXPECT_EQ(belowCounts.pressed, 0);
    above->setSwallowTouches(false);
    tap(Vec2(100, 100));
    EXPECT_EQ(aboveCounts.released, 2);
    EXPECT_EQ(belowCounts.released, 1);
}

TEST_F(ButtonTest, HitRectangleIsAccumulatedUpToTheLayer) {
    auto layer = Layer::create(scene.get());
    auto outer = Node::create(layer.get(), Vec2(200, 300));
    outer->setContentSize(Size(100, 100));
    outer->setAnchorPoint(Vec2(0.5f, 0.5f));
    auto button = Button::create(outer.get(), Vec2(10, 10), Size(20, 20), Color4B(10, 20, 30, 255), Vec2(0, 0));
    // 200 - 50 + 10 = 160, 300 - 50 + 10 = 260.
    EXPECT_EQ(button->getBoundingBox(), Rect(160, 260, 20, 20));
    Counts counts;
    watch(button.get(), counts);
    tap(Vec2(170, 270));
    EXPECT_EQ(counts.released, 1);
}

// White as the pressed colour selects dimming: (200, 100, 50) becomes (100, 50, 25) with alpha
// kept. Another colour replaces the fill outright, alpha included, as with 37 here. Either way the
// release restores the first fill.
TEST_F(ButtonTest, WhitePressedColourDimsAnyOtherSwitchesTheFill) {
    auto dimming = Button::create(scene.get(), Vec2(60, 60), Size(40, 40), Color4B(200, 100, 50, 255), kWhite, 0,
                                  Color4B(0, 0, 0, 255), Vec2(0.5f, 0.5f));
    down(Vec2(60, 60));
    EXPECT_EQ(dimming->getBackgroundRect()->getBackgroundColor(), Color4B(100, 50, 25, 255));
    up(Vec2(60, 60));
    EXPECT_EQ(dimming->getBackgroundRect()->getBackgroundColor(), Color4B(200, 100, 50, 255));
    EXPECT_EQ(dimming->getColor(), (Color3B{255, 255, 255}));

    auto switching = Button::create(scene.get(), Vec2(200, 60), Size(40, 40), Color4B(0, 0, 0, 0),
                                    Color4B(255, 255, 255, 37), 0, Color4B(0, 0, 0, 255), Vec2(0.5f, 0.5f));
    down(Vec2(200, 60));
    EXPECT_EQ(switching->getBackgroundRect()->getBackgroundColor(), Color4B(255, 255, 255, 37));
    EXPECT_EQ(switching->getColor(), (Color3B{255, 255, 255})) << "a switching button does not dim";
    up(Vec2(200, 60));
    EXPECT_EQ(switching->getBackgroundRect()->getBackgroundColor(), Color4B(0, 0, 0, 0));
}

// White selects dimming only as the pressed colour. As a normal fill it is an ordinary colour that
// must come back after the blue one.
TEST_F(ButtonTest, WhiteButtonWithAPressedColourGetsItsFillBack) {
    auto button = Button::create(scene.get(), Vec2(60, 60), Size(40, 40), kWhite, Color4B(0, 0, 255, 255), 0,
                                 Color4B(0, 0, 0, 255), Vec2(0.5f, 0.5f));
    tap(Vec2(60, 60));
    EXPECT_EQ(button->getBackgroundRect()->getBackgroundColor(), kWhite);
}

// Odd values show the rounding and the restoring. Halving cuts off the fraction, so 201 becomes
// 100 and 255 becomes 127. Doubling would give back 200 and 254, so the button must remember the
// colours it had before the press.
TEST_F(ButtonTest, DimmingHalvesSpriteChildrenButLeavesTextAlone) {
    auto texture = solidTexture(8, 8, Color4B(200, 200, 200, 255));
    auto button = Button::create(scene.get(), Vec2(100, 100), texture.get(), Vec2(0.5f, 0.5f));
    button->setColor({201, 101, 51});
    auto icon = Sprite::createWithTexture(texture.get());
    icon->setColor({100, 50, 255});
    button->addChild(icon.get());
    auto text = TextLabel::create(button.get(), Vec2(4, 4), "Hi", 6, Color4B(10, 20, 30, 255), Vec2(0.5f, 0.5f),
                                  "DejaVu Sans");
    auto engineLabel = Label::createWithSystemFont("Hi", "DejaVu Sans", 6);
    engineLabel->setColor({40, 50, 60});
    button->addChild(engineLabel.get());
    // Read from the label instead of assumed, so the check is simply that pressing changes
    // nothing.
    Color3B textColor = text->getColor();

    down(Vec2(100, 100));
    EXPECT_EQ(button->getColor(), (Color3B{100, 50, 25}));
    EXPECT_EQ(icon->getColor(), (Color3B{50, 25, 127}));
    EXPECT_EQ(text->getColor(), textColor);
    EXPECT_EQ(engineLabel->getColor(), (Color3B{40, 50, 60}));
    up(Vec2(100, 100));
    EXPECT_EQ(button->getColor(), (Color3B{201, 101, 51}));
    EXPECT_EQ(icon->getColor(), (Color3B{100, 50, 255}));

    button->setDimChildren(false);
    down(Vec2(100, 100));
    EXPECT_EQ(icon->getColor(), (Color3B{100, 50, 255}));
    up(Vec2(100, 100));
}

// Disabling twice must halve once: 200 goes to 100, not to 50. A second dimming would also lose
// the colour that enabling has to bring back.
TEST_F(ButtonTest, DisablingDimsOnceAndEnablingRestores) {
    auto texture = solidTexture(8, 8, kWhite);
    auto button = Button::create(scene.get(), Vec2(100, 100), texture.get());
    button->setColor({200, 200, 200});
    button->setEnabled(false);
    EXPECT_EQ(button->getColor(), (Color3B{100, 100, 100}));
    button->setEnabled(false);
    EXPECT_EQ(button->getColor(), (Color3B{100, 100, 100}));
    Counts counts;
    watch(button.get(), counts);
    tap(Vec2(100, 100));
    EXPECT_EQ(counts.pressed, 0) << "a disabled button refuses touches";
    button->setEnabled(true);
    EXPECT_EQ(button->getColor(), (Color3B{200, 200, 200}));
}

// The limit is inclusive: 0.499 s is a normal press and 0.500 s a long one. The zero case comes
// last on purpose, on the same button, to show that the flag from the long press is cleared by the
// next one. It remains readable after the release.
TEST_F(ButtonTest, LongPressStartsAtFiveHundredMilliseconds) {
    auto button = Button::create(scene.get(), Vec2(100, 100), Size(50, 50), Color4B(10, 20, 30, 255));
    struct Case {
        double held;
        bool longPress;
    } cases[] = {{0.499, false}, {0.500, true}, {0.0, false}};
    for (const auto& c : cases) {
        down(Vec2(100, 100));
        advance(c.held);
        up(Vec2(100, 100));
        EXPECT_EQ(button->longPress, c.longPress) << "held " << c.held;
    }
}

TEST_F(ButtonTest, DragThresholdAndDragging) {
    auto button = Button::create(scene.get(), Vec2(100, 100), Size(50, 50), Color4B(10, 20, 30, 255));
    down(Vec2(100, 100));
    move(Vec2(100.01f, 100));
    EXPECT_TRUE(button->movedPastThreshold) << "threshold 0: any movement counts";
    up(Vec2(100, 100));

    // With a threshold of 5, moving 4 stays below it and moving 6 passes it. The threshold only
    // sets movedPastThreshold; the button follows the finger even before that. With horizontal
    // dragging alone, the finger's y of 103 is dropped and y stays 100.
    button->dragThreshold = 5;
    button->setCanDragHorizontally(true);
    down(Vec2(100, 100));
    move(Vec2(104, 100));
    EXPECT_FALSE(button->movedPastThreshold);
    EXPECT_EQ(button->getPosition(), Vec2(104, 100)) << "dragged along x only";
    move(Vec2(106, 103));
    EXPECT_TRUE(button->movedPastThreshold);
    EXPECT_EQ(button->getPosition(), Vec2(106, 100));
    up(Vec2(106, 103));
}

TEST_F(ButtonTest, LabelFontFitsTheButton) {
    auto button = Button::create(scene.get(), Vec2(100, 100), Size(200, 20), Color4B(10, 20, 30, 255));
    // A size of 0 asks the button to work out the font size from its own dimensions and the text
    // length.
    button->setLabel("0123456789", 0, kWhite, "DejaVu Sans");
    // 200 / 10 x 1.5 = 30 > 20, so 20 x 0.85.
    EXPECT_FLOAT_EQ(button->getLabelFontSize(), 17.0f);
    // The label sits at the centre of the 200 by 20 button, in the button's own coordinates.
    EXPECT_EQ(button->getLabel()->getPosition(), Vec2(100, 10));

    auto narrow = Button::create(scene.get(), Vec2(100, 300), Size(40, 40), Color4B(10, 20, 30, 255));
    // An explicit size of 30 is a wish, not a guarantee: nineteen characters at that size would be
    // wider than 40, so the label is reduced.
    narrow->setLabel("A much longer label", 30, kWhite, "DejaVu Sans");
    EXPECT_LE(narrow->getLabel()->getContentSize().width, 40.0f) << "a wide label is scaled down to fit";
    // The computed size divides by the text length, so an empty text needs its own path. Setting a
    // text afterwards must still give a usable label.
    narrow->setLabel("", 0, kWhite, "DejaVu Sans"); // nothing to fit: no size to compute
    narrow->setLabelText("");
    narrow->setLabelText("OK");
    EXPECT_LE(narrow->getLabel()->getFontSize(), narrow->getLabelFontSize());
}

// The toggle happens on release, so the press only dims: 255 becomes 127. Leaving the button
// cancels the toggle even though the finger lifts inside it again.
TEST_F(ButtonTest, ToggleFlipsOnReleaseInsideOnly) {
    auto off = solidTexture(10, 10, Color4B(255, 0, 0, 255));
    auto on = solidTexture(10, 10, Color4B(0, 255, 0, 255));
    auto toggle = ToggleButton::create(scene.get(), Vec2(50, 50), off.get(), on.get());
    int calls = 0;
    bool state = false;
    toggle->setToggledCallback([&](ToggleButton*, bool s) {
        ++calls;
        state = s;
    });
    down(Vec2(50, 50));
    EXPECT_EQ(toggle->getColor(), (Color3B{127, 127, 127}));
    up(Vec2(50, 50));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(state);
    EXPECT_EQ(toggle->getTexture(), on.get());
    EXPECT_EQ(toggle->getColor(), (Color3B{255, 255, 255}));
    down(Vec2(50, 50));
    move(Vec2(150, 150));
    up(Vec2(50, 50));
    EXPECT_EQ(calls, 1) << "leaving the button cancels the toggle";
    // Setting the state from code swaps the picture but does not call back, so a callback may use
    // it without triggering itself.
    toggle->setToggledOn(false);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(toggle->getTexture(), off.get());
}

// Moving the node does not move the touch area, so the old spot still answers and the new one does
// not. Code that relocates such a button has to create a new one.
TEST_F(ButtonTest, InvisibleButtonKeepsTheAreaItWasCreatedWith) {
    auto button = InvisibleButton::create(scene.get(), Vec2(50, 50), Size(20, 20));
    int released = 0;
    button->setReleasedCallback([&](IButton*) { ++released; });
    button->setPosition(250, 250);
    tap(Vec2(250, 250));
    EXPECT_EQ(released, 0);
    tap(Vec2(50, 50));
    EXPECT_EQ(released, 1);
    button->setInteractable(false);
    tap(Vec2(50, 50));
    EXPECT_EQ(released, 1);
}

TEST_F(ButtonTest, StrayFingersAndCancelledTouchesAreHarmless) {
    auto button = Button::create(scene.get(), Vec2(100, 100), Size(50, 50), Color4B(200, 100, 50, 255));
    Counts counts;
    watch(button.get(), counts);
    // Nothing claims these.
    tap(Vec2(300, 400), 7);
    move(Vec2(1, 1), 9);
    up(Vec2(1, 1), 9);
    // A second finger on a pressed button is not taken.
    down(Vec2(100, 100), 1);
    // The press belongs to finger 1. If the release of finger 2 were accepted, the button would
    // come up while the first finger still holds it.
    down(Vec2(101, 101), 2);
    up(Vec2(101, 101), 2);
    EXPECT_EQ(counts.pressed, 1);
    EXPECT_TRUE(button->isPressed());
    // The system takes the first finger away: no release, nothing left pressed or dimmed.
    touches().touchCancelled(1, Vec2(100, 100));
    EXPECT_EQ(counts.released, 0);
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(button->getBackgroundRect()->getBackgroundColor(), Color4B(200, 100, 50, 255));
    // A callback that removes its own button.
    button->setReleasedCallback([](IButton* b) { b->removeFromParent(); });
    Button* raw = button.get();
    // Dropping the test's reference leaves the scene to keep the button. The callback then removes
    // it in the middle of its own release, so the button has to last until its touch handling
    // returns.
    button = nullptr;
    tap(Vec2(100, 100));
    EXPECT_EQ(scene->getChildrenCount(), 0);
    (void)raw;
}

// Reading a missing key stores it with an empty value, so hasValueForKey must be asked before
// getValueForKey to tell the two apart. The setter takes the value first and the key second.
TEST(DataNodeTest, MissingKeyYieldsEmptyAndIsAdded) {
    DataNode data;
    EXPECT_FALSE(data.hasValueForKey("code"));
    EXPECT_EQ(data.getValueForKey("code"), "");
    EXPECT_TRUE(data.hasValueForKey("code"));
    data.setValueForKey("42", "code");
    EXPECT_EQ(data.getValueForKey("code"), "42");
}

// Opacity is written into the alpha of both fill and border. Zero is different: it empties the
// drawing but leaves the stored alpha at 100, which is why the colour set afterwards comes out as
// (7, 8, 9, 100).
TEST_F(ButtonTest, RectangleOpacityGoesIntoItsColours) {
    auto rect = MyDrawNode::create(Size(10, 10), Color4B(1, 2, 3, 255), 2, Color4B(4, 5, 6, 255), Vec2(0, 0));
    rect->setOpacity(100);
    EXPECT_EQ(rect->getBackgroundColor(), Color4B(1, 2, 3, 100));
    EXPECT_EQ(rect->getBorderColor(), Color4B(4, 5, 6, 100));
    rect->setOpacity(0);
    EXPECT_TRUE(rect->isEmpty());
    rect->setColor({7, 8, 9});
    EXPECT_EQ(rect->getBackgroundColor(), Color4B(7, 8, 9, 100));
    EXPECT_EQ(rect->getColor(), (Color3B{7, 8, 9}));
}
