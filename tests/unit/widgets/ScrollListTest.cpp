/*
 * Drives the scrolling widgets through simulated touches, direct scroll calls and stepped frames,
 * then checks positions, recorded choices and whether the list is still on stage. The list tests
 * share one fixture whose callback stores the tag of a chosen button, so an empty record means
 * that nothing was chosen. Items are added before a touch or scroll, because the expected
 * coordinates follow from the stacked rows. The box tests build their own box at the origin, where
 * box and window coordinates agree.
 */
#include "WidgetTestFixture.h"

#include "widgets/Button.h"
#include "widgets/ScrollBox.h"
#include "widgets/ScrollList.h"
#include "widgets/TextLabel.h"

using namespace engine;

// With its centre at (160, 240), the list covers x 60 to 260 and y 90 to 390 in the window; the
// touch points below are worked out from these edges.
class ScrollListTest : public WidgetTest {
protected:
    // A 200x300 picker at (160, 240), items 30 high.
    RefPtr<ScrollList> makeList() {
        auto list = ScrollList::create(scene.get(), Vec2(160, 240), Size(200, 300), Vec2(0.5f, 0.5f), true);
        list->setScrollListButtonCallback([this](ScrollList*, IButton* b) { chosen.push_back(b->getTag()); });
        return list;
    }
    // Holds the button tags in the order of choosing; a tag is the item's index in the list of
    // texts.
    std::vector<int> chosen;
};

TEST_F(ScrollListTest, TextsBecomeButtonsStackedFromTheTopWithoutLineEnds) {
    auto list = makeList();
    list->addButtonsFromList({"One\n", "Two\r", "Three"}, 12, Color4B(0, 0, 0, 255));
    const auto& items = list->getItems();
    ASSERT_EQ(items.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i]->getTag(), i);
        // An item's y is its top edge: the tops lie at 300, 270 and 240, and the last item ends at
        // 210, where the content frame checked below begins.
        EXPECT_FLOAT_EQ(items[i]->getPositionY(), 300.0f - 30.0f * i) << "item " << i;
    }
    auto* first = dynamic_cast<Button*>(items[0]);
    auto* second = dynamic_cast<Button*>(items[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getLabel()->getString(), "One");
    EXPECT_EQ(second->getLabel()->getString(), "Two");
    EXPECT_EQ(list->getContentFrame(), Rect(0, 210, 200, 90));
}

TEST_F(ScrollListTest, CodesAreKeptOnTheButtons) {
    auto list = makeList();
    list->addButtonsFromList({"Alabama", "Alaska"}, {"AL", "AK"}, 12, Color4B(0, 0, 0, 255));
    auto* button = dynamic_cast<Button*>(list->getItems()[1]);
    EXPECT_EQ(button->getValueForKey("code"), "AK");
}

TEST_F(ScrollListTest, TappingAnItemChoosesItAndClosesTheList) {
    auto list = makeList();
    list->addButtonsFromList({"A", "B", "C"}, 12, Color4B(0, 0, 0, 255));
    // Item 1 spans y 330 - 30 .. 330 - 60 in the window (list bottom is 90).
    tap(Vec2(160, 90 + 300 - 45));
    // The list's top edge is at 390, so item 1 covers 360 down to 330 and the tap at 345 hits its
    // middle.
    EXPECT_EQ(chosen, std::vector<int>{1});
    // Closing takes the list out of its parent; the local reference keeps the object alive so that
    // it can still be asked.
    EXPECT_EQ(list->getParent(), nullptr);
}

TEST_F(ScrollListTest, DraggingOverAnItemScrollsInsteadOfChoosing) {
    auto list = makeList();
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i) texts.push_back("Item " + std::to_string(i));
    // Twenty items of 30 make 600 of content in a window of 300, which leaves room to scroll.
    list->addButtonsFromList(texts, 12, Color4B(0, 0, 0, 255));
    Vec2 start(160, 390 - 45);
    down(start);
    // A shift of 10 is still below half an item (15); the next one brings the total to 20 and
    // makes the touch a drag.
    move(start + Vec2(0, 10));
    move(start + Vec2(0, 20)); // more than half an item height
    up(start + Vec2(0, 20));
    EXPECT_TRUE(chosen.empty());
    EXPECT_NE(list->getParent(), nullptr);
    EXPECT_GT(list->getContentNode()->getPositionY(), 0.0f);
}

TEST_F(ScrollListTest, FlingSlowsByTwoPerFrame) {
    auto list = makeList();
    std::vector<std::string> texts(20, "x");
    list->addButtonsFromList(texts, 12, Color4B(0, 0, 0, 255));
    list->moveContentVertically(100); // well inside its range: no edge pull
    list->setVelocity(10);
    std::vector<float> steps;
    for (int i = 0; i < 5; ++i) {
        float before = list->getContentNode()->getPositionY();
        frames(1);
        steps.push_back(list->getContentNode()->getPositionY() - before);
    }
    // The speed drops before the content moves, so 10 gives a first step of 8. After the step of 4
    // the speed would be 2, and the list stands still instead. Small whole numbers are exact in
    // float, so comparing with equality works here.
    EXPECT_EQ(steps, (std::vector<float>{8, 6, 4, 0, 0}));
}

TEST_F(ScrollListTest, ContentPulledPastTheTopSpringsBack) {
    auto list = makeList();
    std::vector<std::string> texts(20, "x");
    list->addButtonsFromList(texts, 12, Color4B(0, 0, 0, 255));
    // A negative shift lowers the content, so its top goes from 300 to 260 and leaves a gap of 40
    // for the spring to close.
    list->moveContentVertically(-40); // first item below the top edge
    frames(40);
    EXPECT_NEAR(list->getContentFrame().getMaxY(), 300.0f, 1.0f);
}

TEST_F(ScrollListTest, TouchingTheDarkenedAreaClosesWithoutACallback) {
    auto list = makeList();
    list->addButtonsFromList({"A"}, 12, Color4B(0, 0, 0, 255));
    auto below = Button::create(scene.get(), Vec2(10, 10), Size(10, 10), Color4B(1, 1, 1, 255));
    // Placed beneath the list, the button would count a tap that got through the darkened area.
    // The point (10, 10) is well outside the list's own rectangle.
    below->setLocalZOrder(-1);
    int belowTaps = 0;
    below->setReleasedCallback([&](IButton*) { ++belowTaps; });
    tap(Vec2(10, 10));
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(belowTaps, 0) << "the dimmer is modal";
    EXPECT_EQ(list->getParent(), nullptr);
}

TEST_F(ScrollListTest, TitleTakesTheTopRow) {
    auto list = makeList();
    list->addButtonsFromList({"A", "B"}, 12, Color4B(0, 0, 0, 255));
    // The title is set after the items, so rows that are already stacked must move down by one row
    // of 30, from 300 to 270.
    list->setListTitle("Choose", 14, Color4B(0, 0, 0, 0), Color4B(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(list->getVisibleHeight(), 270.0f);
    EXPECT_FLOAT_EQ(list->getContentFrame().getMaxY(), 270.0f);
}

class ScrollBoxTest : public WidgetTest {};

TEST_F(ScrollBoxTest, RowsStackFromTheTopAndSizeTheContent) {
    auto box = ScrollBox::create(scene.get(), Vec2(0, 0), Size(200, 100), Vec2(0, 0), true);
    box->setCanScrollHorizontally(false);
    EXPECT_EQ(box->getDirection(), ScrollView::Direction::Vertical);
    std::vector<RefPtr<Node>> rows;
    for (int i = 0; i < 4; ++i) {
        // The box is named as the parent, yet the row ends up in its inner container. Rows are
        // placed downwards from 0, at 0, -40, -80 and -120.
        auto row = Node::create(box.get(), Vec2(0, -40.0f * i));
        row->setContentSize(Size(200, 40));
        rows.push_back(row);
    }
    EXPECT_EQ(box->getContentContainer()->getChildrenCount(), 4) << "rows go into the container";
    EXPECT_EQ(box->getLastChild(), rows.back().get());
    // Sizes and positions are read only after this call: four rows of 40 give a height of 160, and
    // the first row's top comes to the box height of 100.
    box->updateContent();
    EXPECT_EQ(box->getTotalContentSize(), Size(200, 160));
    EXPECT_EQ(box->getInnerSize(), Size(200, 160));
    EXPECT_FLOAT_EQ(rows[0]->getBoundingBox().getMaxY(), 100.0f);
    // The first row shows at the top of the box.
    Vec2 top = rows[0]->convertToWorldSpace(Vec2(0, 40));
    EXPECT_NEAR(top.y, 100.0f, 0.01f);
    box->setCanScrollVertically(false);
    EXPECT_EQ(box->getDirection(), ScrollView::Direction::None);
}

TEST_F(ScrollBoxTest, ReportsTopBottomAndScrolling) {
    auto box = ScrollBox::create(scene.get(), Vec2(0, 0), Size(200, 100), Vec2(0, 0), true);
    for (int i = 0; i < 5; ++i) Node::create(box.get(), Vec2(0, -40.0f * i))->setContentSize(Size(200, 40));
    box->updateContent();
    std::vector<ScrollBox::ScrollEvent> events;
    // Registered after the layout, so the record holds just the three offset changes that follow.
    box->setScrollCallback([&](ScrollBox*, ScrollBox::ScrollEvent e) { events.push_back(e); });
    box->setContentOffset(Vec2(0, -50));
    box->setContentOffset(Vec2(0, 0));
    box->setContentOffset(Vec2(0, box->minContainerOffset().y));
    // One event comes per change: -50 lies between the ends, 0 counts as the bottom and the
    // minimum offset as the top. Reaching an end replaces the plain scrolling event.
    EXPECT_EQ(events, (std::vector<ScrollBox::ScrollEvent>{ScrollBox::ScrollEvent::Scrolling,
                                                            ScrollBox::ScrollEvent::ScrolledToBottom,
                                                            ScrollBox::ScrollEvent::ScrolledToTop}));
}
