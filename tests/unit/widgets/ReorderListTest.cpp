/*
 * Exercises a scrolling grid whose entries can be tapped, dragged to a new place, inserted and
 * removed. The list owns the entries and asks its delegate for a button when an entry needs one,
 * giving nodes only to the rows or columns in view. Touch helpers feed the gestures and frames()
 * advances glides, flings and snaps, so positions are read after enough frames for the motion to
 * end. An entry's id stays with it, while its index is its current place; the tests compare the
 * two to tell moved entries from renumbered ones.
 */
#include "WidgetTestFixture.h"

#include "widgets/Button.h"
#include "widgets/ReorderList.h"

#include <cmath>

using namespace engine;

namespace {
// Supplies plain buttons and records, by id, which entries the list reported as moved or selected.
// The records pile up over a whole test, also when two lists share the delegate.
struct GridDelegate : ReorderListDelegate {
    RefPtr<IButton> createButton(ReorderList* list, ReorderListButton* entry) override {
        ++created;
        Size cell(list->getCellWidth() * 0.9f, list->getCellHeight() * 0.9f);
        // The button gets no parent and no useful position, since the list places it in its cell.
        // The remainder keeps the green channel between 40 and 239, within a byte: id 250 gives
        // 90.
        auto button = Button::create(nullptr, Vec2(), cell, Color4B(40, 40 + entry->id % 200, 200, 255));
        return button;
    }
    void changedButtonIndex(ReorderList*, ReorderListButton* entry) override { changed.push_back(entry->id); }
    void selectedButton(ReorderList*, ReorderListButton* entry) override { selected.push_back(entry->id); }
    int created = 0;
    std::vector<int> changed, selected;
};

// Ids run on from firstId, so makeEntries(2, 100) yields 100 and 101, which cannot be confused
// with a grid's own 0, 1, 2. The caller passes the result on, and with it the ownership.
std::vector<std::unique_ptr<ReorderListButton>> makeEntries(int count, int firstId = 0) {
    std::vector<std::unique_ptr<ReorderListButton>> entries;
    for (int i = 0; i < count; ++i) {
        auto entry = std::make_unique<ReorderListButton>();
        entry->id = firstId + i;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<int> ids(const ReorderList& list) {
    std::vector<int> result;
    for (auto* e : list.getButtons()) result.push_back(e->id);
    return result;
}
} // namespace

class ReorderListTest : public WidgetTest {
protected:
    // 300x400 at the origin: content 270x400, cells 90x100, 3 columns and 4 rows.
    RefPtr<ReorderList> makeGrid(int entries, bool reorderable) {
        auto list = ReorderList::create(scene.get(), Vec2(0, 0), Size(300, 400), 3, 4, ScrollDirection::Vertical,
                                        Color4B(230, 230, 230, 255), Vec2(0, 0));
        // Set before the entries are added, so the list has someone to ask for buttons when the
        // first frame needs them.
        list->setDelegate(&delegate);
        list->setReorderable(reorderable);
        list->addButtons(makeEntries(entries), -1);
        // Tests read entry nodes and send touches straight after this call, so the grid is given a
        // frame to lay itself out.
        frames(1);
        return list;
    }
    // The result moves with the content: after scrolling, the same index gives another point, so
    // it has to be asked for again.
    Vec2 cellCentre(const ReorderList& list, int index) {
        int row = 0, column = 0;
        list.getRowAndColumn(index, row, column);
        return list.getButtonPosition(row, column);
    }
    // A member rather than a local, because lists are given its address and stay in the scene
    // until teardown.
    GridDelegate delegate;
};

TEST_F(ReorderListTest, GridIndexMaths) {
    auto grid = makeGrid(7, true);
    EXPECT_EQ(grid->getNumButtonRows(), 3);
    // Starting from -1 shows that both values were really written by the call.
    int row = -1, column = -1;
    grid->getRowAndColumn(4, row, column);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(grid->getIndex(1, 1), 4);
    // The content is 30 narrower than the list, hence the inset of 15; one cell and a half further
    // gives x 150. Rows count down from the top edge at 400, which gives y 250.
    EXPECT_EQ(grid->getButtonPosition(1, 1), Vec2(15 + 90 + 45, 400 - 50 - 100));

    auto tray = ReorderList::create(scene.get(), Vec2(0, 0), Size(400, 100), 4, 1, ScrollDirection::Horizontal,
                                    Color4B(0, 0, 0, 255), Vec2(0, 0));
    tray->addButtons(makeEntries(6), -1);
    // A horizontal list grows by columns: with one row, entry 5 is in column 5, although only four
    // columns fit the view.
    tray->getRowAndColumn(5, row, column);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(tray->getIndex(0, 5), 5);
    EXPECT_EQ(tray->getNumButtonColumns(), 6);
}

TEST_F(ReorderListTest, OnlyRowsInViewHaveNodes) {
    auto grid = makeGrid(50, false);
    // Five rows of three. The extra row is kept ready although it lies just below the view at
    // offset 0.
    EXPECT_EQ(grid->getNodeCount(), 15) << "four rows and one partly shown";
    EXPECT_EQ(grid->getVisibleButtons().size(), 15u);
    EXPECT_EQ(grid->buttonAtIndex(15)->node, nullptr);
    // 1000 points are ten rows of 100, so row 10 with entries 30 to 32 is now at the top and entry
    // 0 has given up its node.
    grid->moveContent(Vec2(0, 1000), 0, false); // ten rows on
    frames(1);
    EXPECT_EQ(grid->getNodeCount(), 15);
    EXPECT_EQ(grid->buttonAtIndex(0)->node, nullptr);
    ASSERT_NE(grid->buttonAtIndex(30)->node, nullptr);
    EXPECT_EQ(grid->buttonAtIndex(30)->node->getPosition(), cellCentre(*grid, 30));
}

TEST_F(ReorderListTest, TapSelectsButAMoveBeyondTheThresholdDoesNot) {
    auto grid = makeGrid(6, false);
    Vec2 centre = cellCentre(*grid, 4);
    tap(centre);
    EXPECT_TRUE(grid->buttonAtIndex(4)->selected);
    EXPECT_EQ(delegate.selected, std::vector<int>{4});
    down(centre);
    move(centre + Vec2(6, 0)); // 5 % of a 100 high cell is 5
    up(centre + Vec2(6, 0));
    EXPECT_TRUE(grid->buttonAtIndex(4)->selected);
    // Still one record: the second touch moved 6 points, past the threshold of 5, and was treated
    // as a scroll, so entry 4 was neither reported again nor deselected.
    EXPECT_EQ(delegate.selected.size(), 1u);
}

TEST_F(ReorderListTest, DraggingEntryZeroOntoTheThirdCell) {
    auto grid = makeGrid(6, true);
    Vec2 from = cellCentre(*grid, 0), to = cellCentre(*grid, 2);
    down(from);
    // In a reorderable list the touch picks the button up at once, without a hold or a first move.
    ASSERT_EQ(grid->getDraggedButton(), grid->buttonAtIndex(0)->node);
    for (int step = 1; step <= 10; ++step) {
        // The cells are 180 apart, so each step is 18 points. The frame after each step lets the
        // list notice the cells passed on the way.
        move(from + (to - from) * (step / 10.0f));
        frames(1);
    }
    up(to);
    EXPECT_EQ(ids(*grid), (std::vector<int>{1, 2, 0, 3, 4, 5}));
    EXPECT_EQ(grid->getDraggedButton(), nullptr);
    // One drag changes three places: entry 0 goes to 2, entry 1 to 0 and entry 2 to 1. Each must
    // be reported, not just the dragged one.
    for (int id : {0, 1, 2})
        EXPECT_NE(std::find(delegate.changed.begin(), delegate.changed.end(), id), delegate.changed.end()) << id;
    frames(10); // the glides end in their cells
    for (int i = 0; i < 3; ++i) EXPECT_EQ(grid->buttonAtIndex(i)->node->getPosition(), cellCentre(*grid, i)) << i;
    EXPECT_TRUE(delegate.selected.empty()) << "a drag selects nothing";
}

TEST_F(ReorderListTest, FlingEndsWithATenFrameSnapOntoTheAnchor) {
    auto grid = makeGrid(50, false);
    Vec2 p = cellCentre(*grid, 10);
    down(p);
    for (int i = 1; i <= 4; ++i) {
        // 37 points a frame give the release some speed, and since 37 does not divide the row
        // height, the list is let go between two rows.
        move(p + Vec2(0, 37.0f * i));
        frames(1);
    }
    up(p + Vec2(0, 150));
    int framesSnapping = 0, guard = 0;
    // The guard ends the loop after 400 frames, so a list that fails to settle gives a failed
    // assertion instead of a hang.
    while (!grid->isSnapped() && guard++ < 400) {
        frames(1);
        if (grid->isSnapping()) ++framesSnapping;
    }
    ASSERT_TRUE(grid->isSnapped());
    EXPECT_EQ(framesSnapping, 10);
    int line = grid->getCurrentSnapIndex();
    EXPECT_GT(line, 0);
    // Settled means that the centre of the reported row lies on the anchor; the next check says
    // the same as a whole number of 100-point rows.
    EXPECT_NEAR(grid->getButtonPosition(line, 0).y, grid->getSnapAnchor(), 1e-3);
    EXPECT_NEAR(std::fmod(grid->getScrollOffset(), 100.0f), 0.0f, 1e-3);
}

TEST_F(ReorderListTest, FewEntriesSpringBackWithoutSnapping) {
    // Five entries make two rows, 200 points in a view of 400, so there is nothing to scroll and
    // the content can only return to the top.
    auto grid = makeGrid(5, false);
    Vec2 p = cellCentre(*grid, 0);
    down(p);
    move(p + Vec2(0, -20));
    move(p + Vec2(0, -60));
    up(p + Vec2(0, -60));
    bool snapped = false;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        // Snapping is a passing state, so it is looked for after each frame and not just at the
        // end.
        snapped = snapped || grid->isSnapping();
    }
    EXPECT_FALSE(snapped);
    EXPECT_FLOAT_EQ(grid->getContentStartEdge(), 400.0f);
    EXPECT_FLOAT_EQ(grid->getScrollOffset(), 0.0f);
}

TEST_F(ReorderListTest, SnapToIndexStopsAtTheLastRowThatFillsTheView) {
    auto grid = makeGrid(50, false); // 17 rows, 4 visible: the last fillable start is row 13
    grid->snapToIndex(40);
    // Two frames more than the ten a snap takes.
    frames(12);
    EXPECT_TRUE(grid->isSnapped());
    // 17 rows are 1700 points and 400 of them are in view, so the offset cannot exceed 1300, which
    // is 13 rows.
    EXPECT_NEAR(grid->getScrollOffset(), 1300.0f, 1e-2);
    EXPECT_EQ(grid->getCurrentSnapIndex(), 13);
}

TEST_F(ReorderListTest, RemovingSelectedEntriesRenumbersFromZero) {
    auto grid = makeGrid(8, false);
    for (int i : {1, 3, 4}) grid->buttonAtIndex(i)->selected = true;
    grid->removeSelectedButtons();
    EXPECT_EQ(ids(*grid), (std::vector<int>{0, 2, 5, 6, 7}));
    // The ids keep their gaps while the indices close up: id 5 is now at index 2.
    for (int i = 0; i < grid->getButtonCount(); ++i) EXPECT_EQ(grid->buttonAtIndex(i)->index, i);
    frames(10);
    // Id 2 has glided from the third cell into the second, left free by id 1.
    EXPECT_EQ(grid->buttonAtIndex(1)->node->getPosition(), cellCentre(*grid, 1));
}

TEST_F(ReorderListTest, InsertedEntriesShiftTheOthers) {
    auto grid = makeGrid(3, false);
    grid->addButtons(makeEntries(2, 100), 1);
    // The new entries go in front of the one that held index 1, so id 1 moves on to index 3, the
    // first cell of the second row.
    EXPECT_EQ(ids(*grid), (std::vector<int>{0, 100, 101, 1, 2}));
    for (int i = 0; i < grid->getButtonCount(); ++i) EXPECT_EQ(grid->buttonAtIndex(i)->index, i);
    frames(10);
    EXPECT_EQ(grid->buttonAtIndex(3)->node->getPosition(), cellCentre(*grid, 3));
}

TEST_F(ReorderListTest, CancelledDragPutsTheButtonBack) {
    auto grid = makeGrid(6, true);
    Vec2 from = cellCentre(*grid, 0);
    down(from);
    // Far enough to be a drag, but still inside cell 0, which reaches 45 sideways and 50 down from
    // its centre. The order is unchanged, and the cancel has only to bring the button home.
    move(from + Vec2(30, -30));
    frames(1);
    touches().touchCancelled(1, from + Vec2(30, -30));
    frames(10);
    EXPECT_EQ(grid->getDraggedButton(), nullptr);
    EXPECT_EQ(grid->buttonAtIndex(0)->node->getPosition(), from);
    EXPECT_EQ(ids(*grid), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(ReorderListTest, ScrollbarThumbFollowsAndSetsThePosition) {
    auto grid = makeGrid(50, false);
    grid->setHasScrollbar(true, 10);
    Button* thumb = grid->getScrollbarThumb();
    ASSERT_NE(thumb, nullptr);
    // 400 of 1700 points are in view.
    EXPECT_NEAR(thumb->getContentSize().height, 400.0f * 400.0f / 1700.0f, 1e-3);
    EXPECT_NEAR(thumb->getPositionY(), 400.0f - thumb->getContentSize().height / 2, 1e-3);
    // Drag the thumb to the bottom of its track: the grid shows its last rows.
    Vec2 at = thumb->convertToWorldSpace(Vec2(5, thumb->getContentSize().height / 2));
    down(at);
    // 500 points is more than the whole track, so this also checks that thumb and content stop at
    // their ends.
    move(at + Vec2(0, -500));
    up(at + Vec2(0, -500));
    EXPECT_NEAR(grid->getScrollOffset(), 1300.0f, 1e-2);
    EXPECT_NEAR(thumb->getPositionY(), thumb->getContentSize().height / 2, 1e-3);

    auto few = makeGrid(3, false);
    few->setHasScrollbar(true, 10);
    // One row fits the view, so the thumb exists but is hidden.
    EXPECT_FALSE(few->getScrollbarThumb()->isVisible());
}

TEST_F(ReorderListTest, HoldingADraggedButtonNearTheEdgeScrollsUntilTheEnd) {
    auto grid = makeGrid(50, true);
    Vec2 from = cellCentre(*grid, 1);
    down(from);
    move(Vec2(from.x, 20)); // within 40 (0.4 of a cell) of the bottom: half the auto-scroll speed
    frames(15);
    float speed = 400.0f / 30;
    // The speed grows linearly through the band: 20 of 40 points away gives half of 13.33 a frame,
    // so 15 frames scroll about 100.
    EXPECT_NEAR(grid->getScrollOffset(), 15 * speed / 2, 1.0f);
    move(Vec2(from.x, 0)); // at the edge: full speed
    // About 1200 points remain, or 90 frames at full speed; the other 20 show that the scrolling
    // stops at the end.
    frames(110);
    EXPECT_NEAR(grid->getScrollOffset(), 1300.0f, 1e-2) << "stops where the last row fills the view";
    EXPECT_NEAR(grid->getContentEndEdge(), 0.0f, 1e-2);
    up(Vec2(from.x, 0));
    EXPECT_EQ(grid->getDraggedButton(), nullptr);
    // The dragged entry was moved along to the cells it passed over and stays in the grid once.
    std::vector<int> order = ids(*grid);
    std::sort(order.begin(), order.end());
    // Sorted, the ids must be 0 to 49 again, so a lost or doubled entry shows up whatever order
    // the drag left.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

TEST_F(ReorderListTest, HorizontalTrayScrollsAndSnapsByColumns) {
    auto tray = ReorderList::create(scene.get(), Vec2(0, 0), Size(400, 100), 4, 1, ScrollDirection::Horizontal,
                                    Color4B(0, 0, 0, 255), Vec2(0, 0));
    tray->setDelegate(&delegate);
    tray->setReorderable(false);
    tray->addButtons(makeEntries(20), -1);
    frames(1);
    EXPECT_EQ(tray->getNodeCount(), 5);
    Vec2 p(250, 45);
    down(p);
    for (int i = 1; i <= 5; ++i) {
        // Dragging left shows later columns and makes the offset negative, the opposite sign to a
        // vertical list dragged up. That is why it is negated before fmod below.
        move(p - Vec2(30.0f * i, 0));
        frames(1);
    }
    up(p - Vec2(160, 0));
    int guard = 0;
    while (!tray->isSnapped() && guard++ < 400) frames(1);
    ASSERT_TRUE(tray->isSnapped());
    float offset = tray->getScrollOffset();
    EXPECT_LT(offset, -50.0f);
    EXPECT_NEAR(std::fmod(-offset, 100.0f), 0.0f, 1e-3) << "a whole column at the left edge";
    int column = tray->getCurrentSnapIndex();
    EXPECT_NEAR(tray->getButtonPosition(0, column).x, tray->getSnapAnchor(), 1e-3);

    auto few = ReorderList::create(scene.get(), Vec2(0, 200), Size(400, 100), 4, 1, ScrollDirection::Horizontal,
                                   Color4B(0, 0, 0, 255), Vec2(0, 0));
    few->setDelegate(&delegate);
    few->setReorderable(false);
    few->addButtons(makeEntries(2), -1);
    // Two columns do not fill the tray, so pushing them 60 to the right is undone by the spring
    // within the frames that follow.
    few->moveContent(Vec2(60, 0), 0, false);
    frames(60);
    EXPECT_FLOAT_EQ(few->getContentEndEdge(), 0.0f) << "the left edge rests at 0";
}

TEST_F(ReorderListTest, TrayScrollsByItselfWithinFourTenthsOfACellHeightOfItsEnd) {
    // 400x100: cells 100 wide and 90 high, so the band is 36 points, not 40.
    auto tray = ReorderList::create(scene.get(), Vec2(0, 0), Size(400, 100), 4, 1, ScrollDirection::Horizontal,
                                    Color4B(0, 0, 0, 255), Vec2(0, 0));
    tray->setDelegate(&delegate);
    tray->addButtons(makeEntries(20), -1);
    frames(1);
    Vec2 from = tray->getButtonPosition(0, 3);
    down(from);
    // setReorderable() was not called here; the drag starts because lists are reorderable by
    // default.
    ASSERT_EQ(tray->getDraggedButton(), tray->buttonAtIndex(3)->node);
    move(Vec2(362, from.y)); // 38 from the right end: outside the band
    frames(5);
    EXPECT_FLOAT_EQ(tray->getScrollOffset(), 0.0f);
    move(Vec2(382, from.y)); // 18 from the end: half the auto-scroll speed
    frames(6);
    // Six frames at half of 13.33 points come to about -40.
    EXPECT_NEAR(tray->getScrollOffset(), -6 * (400.0f / 30) / 2, 1e-2);
    up(Vec2(382, from.y));
}

// Zero columns, rows and size would be divisors in the cell arithmetic. Adding, snapping and
// stepping must still work, the snap index stays 0, and an index just outside the five entries
// gives null.
TEST_F(ReorderListTest, DegenerateSizesDoNotBreakTheGrid) {
    auto empty = ReorderList::create(scene.get(), Vec2(0, 0), Size(0, 0), 0, 0, ScrollDirection::Vertical,
                                     Color4B(0, 0, 0, 255), Vec2(0, 0));
    empty->setDelegate(&delegate);
    empty->addButtons(makeEntries(5), -1);
    empty->snapToIndex(3);
    frames(3);
    EXPECT_EQ(empty->getCurrentSnapIndex(), 0);
    EXPECT_EQ(empty->buttonAtIndex(-1), nullptr);
    EXPECT_EQ(empty->buttonAtIndex(5), nullptr);
}
