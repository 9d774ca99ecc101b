/*
 * Turns swipes, wheel travel and scrollbar drags into one offset along the scroll direction, from
 * which the content edges follow. Input moves the content through moveContent() or sets a
 * velocity; scrollStep() then carries that velocity on, pulls the content back inside its edges or
 * glides it to a whole line. The flags snapping and snapped tell how far such a glide has come, so
 * code that starts a new movement must clear them first. The delegate builds the button nodes,
 * while the list keeps the entries. along(), alongVector() and velocity() pick the axis, so
 * movement code can serve both directions.
 */
#pragma once

#include "widgets/ReorderListButton.h"
#include "widgets/ReorderListDelegate.h"
#include "widgets/ScrollDirection.h"
#include "widgets/SwipeGestureRecognizerDelegate.h"

#include "engine/scene/Node.h"

#include <memory>
#include <vector>

namespace engine {
class ClippingNode;
class Sprite;
}
class Button;
class IButton;
class SwipeGestureRecognizer;

// A scrolling grid of buttons with a fixed number of visible rows and columns. It scrolls
// row by row (vertical) or column by column (horizontal), keeps nodes only for the cells in
// view, snaps to whole rows after a fling, selects entries by tap and, when reorderable,
// moves a dragged button onto another cell, scrolling by itself near the edges.
class ReorderList : public engine::Node, public SwipeGestureRecognizerDelegate {
public:
    static engine::RefPtr<ReorderList> create(engine::Node* parent, engine::Vec2 position, engine::Size size,
                                              int columns, int rows, ScrollDirection direction,
                                              engine::Color4B backgroundColor, engine::Vec2 anchor);

    virtual engine::Size getItemSize() const { return itemSize; }
    virtual void setItemSize(engine::Size s) { itemSize = s; }
    virtual bool getCanMoveHorizontally() const { return canMoveHorizontally; }
    virtual void setCanMoveHorizontally(bool on) { canMoveHorizontally = on; }
    virtual bool getCanMoveVertically() const { return canMoveVertically; }
    virtual void setCanMoveVertically(bool on) { canMoveVertically = on; }
    virtual bool getSelectOnPress() const { return selectOnPress; }
    virtual void setSelectOnPress(bool on) { selectOnPress = on; }
    void onSwipe(engine::Vec2 delta, bool ended, engine::Vec2 from, engine::Vec2 to) override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    // Kept as a plain pointer, so the list does not keep its delegate alive.
    void setDelegate(ReorderListDelegate* d) { delegate = d; }
    ReorderListDelegate* getDelegate() const { return delegate; }

    // A negative index appends. The list takes the entries.
    void addButtons(std::vector<std::unique_ptr<ReorderListButton>> entries, int index);
    void removeSelectedButtons();
    std::vector<ReorderListButton*> getSelectedButtons() const;
    std::vector<ReorderListButton*> getVisibleButtons() const;
    std::vector<ReorderListButton*> getButtons() const;
    ReorderListButton* buttonAtIndex(int i) const;
    int getButtonCount() const { return static_cast<int>(entries.size()); }

    void moveButtonFromIndexToIndex(ReorderListButton* entry, int from, int to);
    void setButtonIndex(ReorderListButton* entry, int index);

    // A negative target picks the line nearest to the snap anchor. During a glide a call only
    // checks whether the glide is done, and once snapped it returns at once, so a new target goes
    // through snapToIndex().
    void snapToGrid(int target);
    // Counts lines (rows or columns), not entries. With 10 rows and 4 in view, an index of 10 is
    // clamped to 6, the last row that can stand first.
    void snapToIndex(int i);
    // The mouse wheel over the grid: every half cell of wheel travel moves it a row (a column)
    // on, gliding there as a snap does, within the rows a drag can reach.
    bool scrollByWheel(engine::Vec2 delta);
    int getCurrentSnapIndex() const;
    bool isSnapping() const { return snapping; }
    bool isSnapped() const { return snapped; }

    void setHasScrollbar(bool on, float width);
    void updateScrollbarSize();
    // With fromThumb the content follows the thumb; without it the thumb follows the content,
    // unless the thumb is being held.
    void updateScrollbarPosition(bool fromThumb);
    Button* getScrollbarTrack() const { return scrollbarTrack; }
    Button* getScrollbarThumb() const { return scrollbarThumb; }

    void setReorderable(bool on);
    bool isReorderable() const { return reorderable; }
    // The velocity is a distance per scroll step, not per second: scrollStep() hands it to
    // moveContent() without a time factor.
    void setVelocity(engine::Vec2 v);
    engine::Vec2 getVelocity() const { return engine::Vec2(velocityX, velocityY); }
    void applyDeceleration();
    // Only the part of delta along the scroll direction counts. Moves of the content go through
    // here, so that offset, edges, nodes and scrollbar stay in agreement.
    void moveContent(engine::Vec2 delta, float frameTime, bool skipScrollbar);
    void recalculateContentPos();
    void redrawList();
    void updateNumRows(int n) { storedRowCount = n; }
    float getMinContentPoint() const;
    float getMaxContentPoint() const;

    // Grid maths.
    int getIndex(int row, int column) const;
    void getRowAndColumn(int index, int& row, int& column) const;
    engine::Vec2 getButtonPosition(int row, int column) const;
    int getNumButtonRows() const;
    int getNumButtonColumns() const;

    engine::Size getContentSize2D() const { return contentSize; }
    float getCellWidth() const { return cellWidth; }
    float getCellHeight() const { return cellHeight; }
    // The sign depends on the direction: later rows raise yOffset, while later columns lower
    // xOffset below 0.
    float getScrollOffset() const { return direction == ScrollDirection::Vertical ? yOffset : xOffset; }
    float getSnapAnchor() const { return snapAnchor; }
    float getSnapStartSpeed() const { return snapStartSpeed; }
    // For a vertical grid the start edge is the top of the content; for a horizontal one it is the
    // right-hand side, and the end edge is the left.
    float getContentStartEdge() const { return contentStartEdge; }
    float getContentEndEdge() const { return contentEndEdge; }
    IButton* getDraggedButton() const { return draggedButton; }
    bool isTouchEnded() const { return touchEnded; }
    int getNodeCount() const { return static_cast<int>(nodeEntries.size()); }

    const char* kindName() const override { return "ReorderList"; }

protected:
    ReorderList() = default;
    ~ReorderList() override;

private:
    void processButton(bool visible, int row, int column);
    void processVisibleCells();
    void firstVisibleRange(int& first, int& last) const;
    void removeNode(ReorderListButton* entry);
    void onButtonPressed(IButton* button);
    void onButtonReleased(IButton* button);
    void reorderDraggedButton();
    void autoScroll();
    void scrollStep();
    engine::Vec2 cellPosition(int index) const;
    float along(engine::Vec2 v) const { return direction == ScrollDirection::Vertical ? v.y : v.x; }
    engine::Vec2 alongVector(float d) const {
        return direction == ScrollDirection::Vertical ? engine::Vec2(0, d) : engine::Vec2(d, 0);
    }
    // Returns a reference, so callers change the stored component itself.
    float& velocity() { return direction == ScrollDirection::Vertical ? velocityY : velocityX; }
    float entryLines() const; // rows (columns) of entries
    int visibleLines() const { return direction == ScrollDirection::Vertical ? rows : columns; }
    float cellLength() const { return direction == ScrollDirection::Vertical ? cellHeight : cellWidth; }
    // False when the entries just fill the cells; such a grid has nowhere to scroll and springs
    // back to offset 0.
    bool moreEntriesThanCells() const { return static_cast<int>(entries.size()) > visibleCells; }
    void layoutThumbPictures();

    engine::Size itemSize;
    bool canMoveHorizontally = true;
    bool canMoveVertically = true;
    bool selectOnPress = true;
    ReorderListDelegate* delegate = nullptr;
    engine::ClippingNode* clippingNode = nullptr; // children, owned by the tree
    std::vector<std::unique_ptr<ReorderListButton>> entries;
    // Points into entries, so an entry has to leave this list before it is destroyed.
    std::vector<ReorderListButton*> nodeEntries; // the entries that have a node
    int columns = 1, rows = 1, visibleCells = 1;
    ScrollDirection direction = ScrollDirection::Vertical;
    SwipeGestureRecognizer* swipeRecognizer = nullptr;
    // While set, swipes and the wheel do not scroll the grid, and moveContent() leaves this button
    // where the finger holds it.
    IButton* draggedButton = nullptr;
    engine::Size contentSize;
    float cellWidth = 0, cellHeight = 0;
    float swapDistance = 0;
    float yOffset = 0, xOffset = 0;
    float velocityX = 0, velocityY = 0;
    // Below snapStartSpeed a coasting grid stops slowing down gradually and glides to a line
    // instead.
    float deceleration = 0, snapStartSpeed = 0;
    // The coordinate to which a snap brings the buttons of its target line.
    float snapAnchor = 0;
    bool touchEnded = true;
    bool reorderable = true;
    float autoScrollSpeed = 0;
    float contentStartEdge = 0, contentEndEdge = 0;
    // The last time given to moveContent(), passed on again by moves that have no frame time of
    // their own.
    float lastFrameTime = 0;
    // Not both at once: snapping during the glide, snapped after its last move. A swipe clears
    // both.
    bool snapping = false, snapped = false;
    int snapTarget = 0;
    float wheelPending = 0; // wheel travel not yet turned into a row
    int snapFrames = 10, snapFrameCounter = 0;
    Button* scrollbarTrack = nullptr;
    Button* scrollbarThumb = nullptr;
    engine::Sprite* thumbTop = nullptr;
    engine::Sprite* thumbMiddle = nullptr;
    engine::Sprite* thumbBottom = nullptr;
    // Limits for the thumb's centre, not its ends, as the thumb is anchored in its middle.
    float thumbTopLimit = 0, thumbBottomLimit = 0;
    bool thumbDragged = false;
    int storedRowCount = 0;
};
