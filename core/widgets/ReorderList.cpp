/*
 * Shows a scrolling grid of entries whose buttons can be dragged to a new place. The entries
 * vector owns the entries and sets their order, while button nodes exist just for cells near the
 * view: update() has the delegate create them and removes those that scroll out. A button's tag
 * holds its entry's index, which is how a press, a drag or a release finds the entry again, so
 * tag, index and place in the vector must change together. While a button is dragged, update()
 * swaps it with close neighbours and scrolls near the edges; otherwise it runs the normal
 * scrolling.
 */
#include "widgets/ReorderList.h"

#include "widgets/Button.h"
#include "widgets/SwipeGestureRecognizer.h"

#include "engine/action/CallFunc.h"
#include "engine/action/MoveTo.h"
#include "engine/action/Sequence.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"

#include <algorithm>
#include <cmath>

using namespace engine;

namespace {
constexpr float kGlideSeconds = 0.15f;
}

RefPtr<ReorderList> ReorderList::create(Node* parent, Vec2 position, Size s, int columns, int rows,
                                        ScrollDirection direction, Color4B backgroundColor, Vec2 anchor) {
    Size win = Director::getInstance().getWinSize();
    RefPtr<ReorderList> list(new ReorderList());
    list->setContentSize(s);
    list->direction = direction;
    list->visibleCells = rows * columns;
    list->columns = columns > 0 ? columns : 1;
    list->rows = rows > 0 ? rows : 1;
    bool vertical = direction == ScrollDirection::Vertical;
    // The cells take 90% of the size across the scroll direction, and the offset set below centres
    // them: a vertical list 100 wide has cells over 90 and an xOffset of 5.
    list->contentSize = vertical ? Size(0.9f * s.width, s.height) : Size(s.width, 0.9f * s.height);

    auto background = DrawNode::create();
    background->drawSolidRect(Vec2(0, 0), Vec2(s.width, s.height), Color4F(backgroundColor));
    list->addChild(background.get());

    auto swipe = SwipeGestureRecognizer::create(list.get(), Vec2(0, 0), nullptr, s, Vec2(0, 0));
    swipe->setDelegate(list.get());
    list->swipeRecognizer = swipe.get();

    auto stencil = DrawNode::create();
    stencil->drawSolidRect(Vec2(0, 0), Vec2(s.width, s.height), Color4F(1, 1, 1, 1));
    auto clipping = ClippingNode::create(stencil.get());
    // Anchored at its top left corner and placed at the list's height, the clipping node covers
    // exactly the list's own area.
    clipping->setAnchorPoint(Vec2(0, 1));
    clipping->setPosition(0, s.height);
    clipping->setContentSize(s);
    clipping->setInverted(false);
    list->addChild(clipping.get());
    list->clippingNode = clipping.get();

    list->cellWidth = list->contentSize.width / static_cast<float>(list->columns);
    list->cellHeight = list->contentSize.height / static_cast<float>(list->rows);
    // A quarter of the longer cell side: cells of 30 by 50 swap when their centres are less than
    // 12.5 apart.
    list->swapDistance = std::max(list->cellWidth / 2, list->cellHeight / 2) / 2;
    if (vertical) list->xOffset = (s.width - list->contentSize.width) / 2;
    else list->yOffset = (s.height - list->contentSize.height) / 2;
    list->deceleration = 0.003f * win.height;
    list->snapStartSpeed = 0.005f * win.height;
    // Centre of the first line when unscrolled: with a height of 200 and cells of 50 that is 175
    // for a vertical list.
    list->snapAnchor = vertical ? list->contentSize.height - list->cellHeight / 2 : list->cellWidth / 2;
    list->autoScrollSpeed = (vertical ? list->rows * list->cellHeight : list->columns * list->cellWidth) / 30;
    list->contentStartEdge = list->contentEndEdge = vertical ? list->contentSize.height : 0;

    list->setAnchorPoint(anchor);
    list->setPosition(position);
    ReorderList* self = list.get();
    // The handler holds a plain pointer to the list, so the destructor must take it out again
    // under the same key.
    Director::getInstance().setWheelHandler(self, [self](Vec2 delta) { return self->scrollByWheel(delta); });
    if (parent) parent->addChild(list.get());
    return list;
}

ReorderList::~ReorderList() { Director::getInstance().setWheelHandler(this, nullptr); }

void ReorderList::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ReorderList::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

// Vertical lists count along rows, horizontal ones down columns. Row 2, column 1 is index 7 with 3
// columns in a vertical list, and index 6 with 4 rows in a horizontal one.
int ReorderList::getIndex(int row, int column) const {
    return direction == ScrollDirection::Vertical ? column + row * columns : row + column * rows;
}

// Inverse of getIndex(). The divisions rely on create() keeping columns and rows at 1 or more.
void ReorderList::getRowAndColumn(int index, int& row, int& column) const {
    if (direction == ScrollDirection::Vertical) {
        row = index / columns;
        column = index % columns;
    } else {
        column = index / rows;
        row = index % rows;
    }
}

// Centre of a cell at the current scroll offset. Row 0 is at the top: with a height of 200, cells
// of 50 and no offset, rows 0 and 1 lie at 175 and 125. A growing yOffset moves the rows up, a
// falling xOffset moves the columns left.
Vec2 ReorderList::getButtonPosition(int row, int column) const {
    return Vec2(static_cast<float>(column) * cellWidth + cellWidth / 2 + xOffset,
                contentSize.height - cellHeight / 2 - static_cast<float>(row) * cellHeight + yOffset);
}

Vec2 ReorderList::cellPosition(int index) const {
    int row = 0, column = 0;
    getRowAndColumn(index, row, column);
    return getButtonPosition(row, column);
}

// Rounds up so that a partly filled row counts: 7 entries in 3 columns make 3 rows.
int ReorderList::getNumButtonRows() const {
    return (static_cast<int>(entries.size()) + columns - 1) / columns;
}

int ReorderList::getNumButtonColumns() const { return (static_cast<int>(entries.size()) + rows - 1) / rows; }

float ReorderList::entryLines() const {
    return static_cast<float>(direction == ScrollDirection::Vertical ? getNumButtonRows() : getNumButtonColumns());
}

// Null outside the list, which lets callers walk whole lines of cells past the last entry.
ReorderListButton* ReorderList::buttonAtIndex(int i) const {
    if (i < 0 || i >= static_cast<int>(entries.size())) return nullptr;
    return entries[static_cast<size_t>(i)].get();
}

std::vector<ReorderListButton*> ReorderList::getButtons() const {
    std::vector<ReorderListButton*> result;
    result.reserve(entries.size());
    for (auto& e : entries) result.push_back(e.get());
    return result;
}

// In list order, not in the order of selection.
std::vector<ReorderListButton*> ReorderList::getSelectedButtons() const {
    std::vector<ReorderListButton*> result;
    for (auto& e : entries)
        if (e->selected) result.push_back(e.get());
    return result;
}

// First and last visible row (column): the first whose far edge is inside the view, and as
// many after it as fit, plus one for a partly shown line.
void ReorderList::firstVisibleRange(int& first, int& last) const {
    if (cellLength() <= 0) { // an empty list size: nothing to scroll through
        // A yOffset of 120 with cells of 50 gives row 2. A list pulled past its start has a
        // negative offset, which is held at 0.
        first = 0;
    } else if (direction == ScrollDirection::Vertical) first = std::max(0, static_cast<int>(std::floor(yOffset / cellHeight)));
    else first = std::max(0, static_cast<int>(std::floor(-xOffset / cellWidth)));
    last = first + visibleLines();
}

std::vector<ReorderListButton*> ReorderList::getVisibleButtons() const {
    int first = 0, last = 0;
    firstVisibleRange(first, last);
    int perLine = direction == ScrollDirection::Vertical ? columns : rows;
    std::vector<ReorderListButton*> result;
    for (int i = first * perLine; i < (last + 1) * perLine; ++i)
        if (ReorderListButton* e = buttonAtIndex(i)) result.push_back(e);
    return result;
}

// Drops the button but keeps the entry, which can get a new node later. nodeEntries must list
// exactly the entries that have a node, so both change here.
void ReorderList::removeNode(ReorderListButton* entry) {
    if (!entry->node) return;
    entry->node->removeFromParent();
    entry->node = nullptr;
    entry->moving = false; // the glide went with the node
    std::erase(nodeEntries, entry);
}

// Brings one cell in line with the view: creates the missing or outdated node of a visible cell,
// or removes the node of a hidden one. The dragged button keeps its node even outside the view, as
// the drag would otherwise lose it. A cell without an entry is ignored.
void ReorderList::processButton(bool visible, int row, int column) {
    ReorderListButton* entry = buttonAtIndex(getIndex(row, column));
    if (!entry) return;
    if (!visible) {
        if (entry->node && entry->node != draggedButton) removeNode(entry);
        return;
    }
    if (entry->node && !entry->needsNewNode) return;
    entry->needsNewNode = false;
    // Cleared before the old node goes, so that draggedButton never points at a removed node. The
    // replacement takes over the drag at the end; if the delegate supplies none, it stays null.
    bool wasDragged = entry->node && entry->node == draggedButton;
    if (wasDragged) draggedButton = nullptr;
    removeNode(entry);
    RefPtr<IButton> node = delegate->createButton(this, entry);
    if (!node) return;
    // The callbacks and update() look the entry up by this tag.
    node->setTag(entry->index);
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(getButtonPosition(row, column));
    if (auto* button = dynamic_cast<Button*>(node.get())) {
        button->setPressedCallback([this](IButton* b) { onButtonPressed(b); });
        button->setReleasedCallback([this](IButton* b) { onButtonReleased(b); });
        button->dragThreshold = 0.05f * cellHeight;
    }
    node->setCanDragVertically(canMoveVertically);
    node->setCanDragHorizontally(canMoveHorizontally);
    if (reorderable) {
        node->setStickToDragMove(true);
    } else {
        // Without reordering, touches aren't swallowed, so they can also reach objects beneath the
        // button.
        node->setStickToDragMove(canMoveHorizontally || canMoveVertically);
        node->setDimOnPress(false);
        node->setSwallowTouches(false);
    }
    if (node->getParent()) node->removeFromParentAndCleanup(false);
    clippingNode->addChild(node.get());
    entry->node = node.get();
    nodeEntries.push_back(entry);
    if (wasDragged) draggedButton = node.get();
}

void ReorderList::processVisibleCells() {
    int first = 0, last = 0;
    firstVisibleRange(first, last);
    int perLine = direction == ScrollDirection::Vertical ? columns : rows;
    // Nodes of entries that left the view go first.
    auto withNodes = nodeEntries;
    // Works on a copy, because removing a node also erases its entry from nodeEntries.
    for (ReorderListButton* entry : withNodes) {
        int row = 0, column = 0;
        getRowAndColumn(entry->index, row, column);
        int line = direction == ScrollDirection::Vertical ? row : column;
        if (line < first || line > last) processButton(false, row, column);
    }
    for (int line = first; line <= last; ++line)
        for (int k = 0; k < perLine; ++k) {
            if (direction == ScrollDirection::Vertical) processButton(true, line, k);
            else processButton(true, k, line);
        }
}

void ReorderList::onButtonPressed(IButton* button) {
    if (reorderable) draggedButton = button;
}

void ReorderList::onButtonReleased(IButton* button) {
    // The delegate calls below may release the list, so it is kept alive until the end.
    RefPtr<ReorderList> protector(this);
    ReorderListButton* entry = buttonAtIndex(button->getTag());
    if (entry) {
        // The index stays the same, so the delegate hears nothing; the call just glides the button
        // from where it was dropped back to its cell.
        setButtonIndex(entry, entry->index);
        auto* asButton = dynamic_cast<Button*>(button);
        // A press that moved past the threshold was a drag and leaves the selection alone.
        if (selectOnPress && !(asButton && asButton->movedPastThreshold)) {
            entry->selected = !entry->selected;
            if (delegate) delegate->selectedButton(this, entry);
        }
    }
    if (selectOnPress && (canMoveHorizontally || canMoveVertically)) {
        snapped = snapping = false;
        snapToGrid(-1);
    }
    draggedButton = nullptr;
}

// Records the new index and glides the node, if there is one, to its cell. It doesn't touch the
// entries vector, so the caller must already have put the entry in that place. The delegate is
// told only when the index really changes.
void ReorderList::setButtonIndex(ReorderListButton* entry, int index) {
    int old = entry->index;
    entry->index = index;
    if (IButton* node = entry->node) {
        node->stopAllActions();
        node->setTag(index);
        // Keeps reorderDraggedButton() from swapping with this entry again while it is still
        // gliding past the dragged button.
        entry->moving = true;
        node->runAction(Sequence::create({MoveTo::create(kGlideSeconds, cellPosition(index)), CallFunc::create([this, entry] {
                                              entry->moving = false;
                                              if (!entry->node) return;
                                              // MoveTo aims at the cell as it was when the glide
                                              // began. The list may have scrolled since, so the
                                              // coordinate along the scroll direction is set again
                                              // from the current offset.
                                              Vec2 cell = cellPosition(entry->index);
                                              if (direction == ScrollDirection::Vertical) entry->node->setPositionY(cell.y);
                                              else entry->node->setPositionX(cell.x);
                                          })}));
    }
    if (index != old && delegate) delegate->changedButtonIndex(this, entry);
}

// Moves an entry and shifts those between the two places by one. With A B C D, moving A from 0 to
// 2 gives B C A D: B and C get indices 0 and 1 and glide, then A gets 2. Does nothing if an index
// is out of range or the entry isn't at the from index.
void ReorderList::moveButtonFromIndexToIndex(ReorderListButton* entry, int from, int to) {
    int count = static_cast<int>(entries.size());
    if (from < 0 || from >= count || to < 0 || to >= count || entries[static_cast<size_t>(from)].get() != entry) return;
    auto owned = std::move(entries[static_cast<size_t>(from)]);
    entries.erase(entries.begin() + from);
    entries.insert(entries.begin() + to, std::move(owned));
    if (to < from) {
        for (int i = from; i >= to + 1; --i) setButtonIndex(entries[static_cast<size_t>(i)].get(), i);
    } else {
        for (int i = from; i <= to - 1; ++i) setButtonIndex(entries[static_cast<size_t>(i)].get(), i);
    }
    // Set directly rather than through setButtonIndex(), which would start a glide and pull the
    // button away from the finger. The delegate isn't told of this entry's change here;
    // reorderDraggedButton() does that.
    entry->index = to;
    if (entry->node) entry->node->setTag(to);
}

// Makes at most one swap per call, with the lowest-index neighbour that is close enough. The
// candidates are sorted because nodeEntries is in order of node creation, which need not match the
// list.
void ReorderList::reorderDraggedButton() {
    ReorderListButton* dragged = buttonAtIndex(draggedButton->getTag());
    if (!dragged) return;
    auto candidates = nodeEntries;
    std::sort(candidates.begin(), candidates.end(),
              [](const ReorderListButton* a, const ReorderListButton* b) { return a->index < b->index; });
    Vec2 at = draggedButton->getPosition();
    for (ReorderListButton* entry : candidates) {
        if (entry == dragged || entry->moving || !entry->node) continue;
        if (entry->node->getPosition().distance(at) < swapDistance) {
            moveButtonFromIndexToIndex(dragged, dragged->index, entry->index);
            if (delegate) delegate->changedButtonIndex(this, buttonAtIndex(draggedButton->getTag()));
            return;
        }
    }
}

void ReorderList::autoScroll() {
    float p = along(draggedButton->getPosition());
    bool vertical = direction == ScrollDirection::Vertical;
    float E = vertical ? contentSize.height : contentSize.width;
    float c = 0.4f * cellHeight; // the same band for both directions
    float& v = velocity();
    // The speed rises towards the edge. With E = 200 and cells 50 high the band c is 20, so a
    // button at 190 has d = 10 and scrolls at half autoScrollSpeed; at 200 or beyond it gets the
    // full speed.
    if (p >= E - c && contentStartEdge >= E) {
        float d = p < E ? E - p : 0;
        v = -autoScrollSpeed * (c - d) / c;
    } else if (p <= c && contentEndEdge <= 0) {
        v = autoScrollSpeed * (c - std::max(p, 0.0f)) / c;
    } else {
        v = 0;
        snapped = snapping = false;
        snapToGrid(-1);
    }
    moveContent(alongVector(v), lastFrameTime, false);
    // A step that passes the end of the content is taken back by the excess: a start edge at 194
    // with E = 200 is moved by 6. The speed is cleared so that scrolling stops there.
    if (contentStartEdge < E) {
        v = 0;
        moveContent(alongVector(E - contentStartEdge), lastFrameTime, false);
    } else if (contentEndEdge > 0) {
        v = 0;
        moveContent(alongVector(-contentEndEdge), lastFrameTime, false);
    }
}

void ReorderList::update(float dt) {
    lastFrameTime = dt;
    RefPtr<ReorderList> protector(this);
    // Comes first, so that the steps below work with the nodes for the current scroll position.
    // processButton() calls the delegate unchecked, hence the test.
    if (delegate) processVisibleCells();
    if (draggedButton && !draggedButton->isPressed()) {
        // The finger was taken away (cancelled touch): the button goes back to its cell.
        if (ReorderListButton* entry = buttonAtIndex(draggedButton->getTag())) setButtonIndex(entry, entry->index);
        draggedButton = nullptr;
    }
    if (draggedButton) {
        if (!touchEnded) return;
        reorderDraggedButton();
        // Tested again because the delegate, told of a swap, may have ended the drag, for example
        // by removing the selected buttons.
        if (draggedButton && moreEntriesThanCells()) autoScroll();
        return;
    }
    if (touchEnded && !thumbDragged) scrollStep();
}

// Takes ownership of the entries and inserts them as a block at index; an index out of range, such
// as -1, appends them. Null entries are skipped.
void ReorderList::addButtons(std::vector<std::unique_ptr<ReorderListButton>> added, int index) {
    int count = static_cast<int>(entries.size());
    if (index < 0 || index > count) index = count;
    int at = index;
    for (auto& entry : added) {
        if (!entry) continue;
        entry->index = at;
        entries.insert(entries.begin() + at, std::move(entry));
        ++at;
    }
    // New entries already hold their index and are passed over, so the delegate hears only of
    // those pushed along. Two entries added at 1 to a list of four turn the old indices 1, 2 and 3
    // into 3, 4 and 5.
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        ReorderListButton* entry = entries[static_cast<size_t>(i)].get();
        if (entry->index == i) continue;
        if (entry->node) {
            setButtonIndex(entry, i); // glides to its new cell
        } else {
            entry->index = i;
            if (delegate) delegate->changedButtonIndex(this, entry);
        }
    }
    recalculateContentPos();
    updateScrollbarSize();
    updateScrollbarPosition(false);
}

void ReorderList::removeSelectedButtons() {
    RefPtr<ReorderList> protector(this);
    for (auto it = entries.begin(); it != entries.end();) {
        ReorderListButton* entry = it->get();
        if (!entry->selected) {
            ++it;
            continue;
        }
        if (entry->node && entry->node == draggedButton) draggedButton = nullptr;
        // Must come before the erase, which destroys the entry: nodeEntries and a running glide
        // hold plain pointers to it.
        removeNode(entry);
        it = entries.erase(it);
    }
    // Closes the gaps. Entries that keep their index also glide to their cell, but are not
    // reported to the delegate.
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) setButtonIndex(entries[static_cast<size_t>(i)].get(), i);
    recalculateContentPos();
    snapped = snapping = false;
    updateScrollbarSize();
    updateScrollbarPosition(false);
}

// Only marks the entries; processButton() asks the delegate for the new nodes the next time their
// cells are visible.
void ReorderList::redrawList() {
    for (auto& entry : entries) entry->needsNewNode = true;
}

// Buttons take these settings over when processButton() creates them, so those already shown keep
// the old ones until redrawList() has them replaced.
void ReorderList::setReorderable(bool on) {
    reorderable = on;
    canMoveHorizontally = canMoveVertically = on;
}
