// Scrolling, snapping and the scrollbar of the reorderable grid.
#include "widgets/Button.h"
#include "widgets/ReorderList.h"

#include "utils/AssetManager.h"

#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>

using namespace engine;

// The highest value contentEndEdge may have at rest. With a height of 300 and 3 visible rows of
// 100 it is 0, so the last row stops at the bottom of the view.
float ReorderList::getMinContentPoint() const {
    bool vertical = direction == ScrollDirection::Vertical;
    float length = vertical ? contentSize.height : contentSize.width;
    return length - static_cast<float>(visibleLines()) * cellLength();
}

// The lowest value contentStartEdge may have at rest; below it a gap shows before the first row,
// or after the last column of a horizontal grid.
float ReorderList::getMaxContentPoint() const {
    return direction == ScrollDirection::Vertical ? contentSize.height : contentSize.width;
}

void ReorderList::setVelocity(Vec2 v) {
    velocityX = v.x;
    velocityY = v.y;
}

// With a height of 300 and 5 rows of 100, offset 0 gives edges 300 and -200, and offset 200 gives
// 500 and 0. Horizontally, 5 columns in a width of 300 run from offset 0 to -200.
void ReorderList::recalculateContentPos() {
    float lines = entryLines();
    if (direction == ScrollDirection::Vertical) {
        contentStartEdge = contentSize.height + yOffset;
        contentEndEdge = contentSize.height - lines * cellHeight + yOffset;
    } else {
        contentStartEdge = lines * cellWidth + xOffset;
        contentEndEdge = xOffset;
    }
}

void ReorderList::moveContent(Vec2 delta, float frameTime, bool skipScrollbar) {
    lastFrameTime = frameTime;
    // Counting here ties the length of a glide to the moves really made, whoever makes them.
    if (snapping) ++snapFrameCounter;
    float d = along(delta);
    if (direction == ScrollDirection::Vertical) yOffset += d;
    else xOffset += d;
    // The edges follow from the offset, so they never drift apart from it.
    recalculateContentPos();
    Vec2 step = alongVector(d);
    // Only entries with a node need shifting. The dragged button is left out, or it would slip
    // away from the finger while the grid scrolls beneath it.
    for (ReorderListButton* entry : nodeEntries)
        if (entry->node && entry->node != draggedButton) entry->node->setPosition(entry->node->getPosition() + step);
    // Skipped when the thumb itself caused the move, so that it is not repositioned from the
    // offset it has just set.
    if (!skipScrollbar) updateScrollbarPosition(false);
}

void ReorderList::applyDeceleration() {
    float& v = velocity();
    if (v > 0) v -= deceleration;
    else if (v < 0) v += deceleration;
    // The band around 0 is wider than one deceleration step, so the speed cannot swing from one
    // sign to the other for ever. With a deceleration of 1, a speed of 2.4 drops to 1.4 and is set
    // to 0 in the same call.
    if (v > -(deceleration + 0.5f) && v < deceleration + 0.5f) v = 0;
}

void ReorderList::onSwipe(Vec2 delta, bool ended, Vec2, Vec2) {
    // Recorded before the check for a dragged button, so the end of a touch is noticed and a glide
    // is dropped even while a button is carried.
    touchEnded = ended;
    snapping = snapped = false;
    if (draggedButton) return;
    float component = along(delta);
    float& v = velocity();
    if (ended) {
        // The fling starts from the speed of the last drag move plus the final delta; scrollStep()
        // takes it from there.
        v += component;
        return;
    }
    v = component;
    float length = getMaxContentPoint();
    // The edges are tested before the move, so the move that first crosses an edge still runs at
    // full speed. Beyond it the content follows at a quarter: a drag of 20 moves it 5. A grid
    // without spare entries drags this slowly throughout.
    bool pastEdge = !moreEntriesThanCells() || (v < 0 && contentStartEdge < length) ||
                    (v > 0 && contentEndEdge > getMinContentPoint());
    if (pastEdge) v /= 4;
    moveContent(alongVector(v), lastFrameTime, false);
}

// The order of the cases matters. A running glide comes first, so its even speed is left alone; a
// slow grid snaps next, even past an edge, since the snap target is clamped to a valid line. Only
// a fast one is pulled back or slowed down.
void ReorderList::scrollStep() {
    float& v = velocity();
    if (moreEntriesThanCells()) {
        float minPoint = getMinContentPoint(), maxPoint = getMaxContentPoint();
        if (snapping) {
            snapToGrid(-1);
        } else if (std::fabs(v) < snapStartSpeed) {
            snapToGrid(-1);
        } else if (contentEndEdge > minPoint) {
            float gap = minPoint - contentEndEdge;
            // Each step closes a quarter of the gap, so 40 past the edge gives moves of 10, 7.5
            // and so on. A remainder of 1 or less is closed whole, as quarters alone would never
            // reach the edge.
            v = std::fabs(gap) <= 1 ? gap : gap / 4;
        } else if (contentStartEdge < maxPoint) {
            float gap = maxPoint - contentStartEdge;
            v = std::fabs(gap) <= 1 ? gap : gap / 4;
        } else {
            applyDeceleration();
        }
    } else if (direction == ScrollDirection::Vertical) {
        // There is no line to snap to, so the content returns to offset 0 by quarters. Once the
        // gap is within the deceleration it is closed in one move with the velocity at 0, which
        // keeps the last line from moving it again.
        float gap = yOffset; // the start edge less the content height
        if (std::fabs(gap) > deceleration) {
            v = -gap / 4;
        } else {
            v = 0;
            if (gap != 0) moveContent(alongVector(-gap), lastFrameTime, false);
        }
    } else {
        float gap = xOffset; // the left edge
        if (std::fabs(gap) > deceleration) {
            v = -gap / 4;
        } else {
            v = 0;
            if (gap != 0) moveContent(alongVector(-gap), lastFrameTime, false);
        }
    }
    if (v != 0) moveContent(alongVector(v), lastFrameTime, false);
}

void ReorderList::snapToGrid(int target) {
    if (!moreEntriesThanCells() || snapped) return;
    // With 5 rows and 3 in view this is 2; a later line in first place would leave empty cells.
    int lastLine = std::max(0, static_cast<int>(entryLines()) - visibleLines());
    bool vertical = direction == ScrollDirection::Vertical;
    auto linePosition = [&](int line) {
        return vertical ? getButtonPosition(line, 0).y : getButtonPosition(0, line).x;
    };
    float& v = velocity();
    if (snapping) {
        if (snapFrameCounter >= snapFrames) {
            // Closes whatever distance is left after the equal moves, such as rounding or a move
            // made by other code meanwhile, so the grid ends exactly on the line.
            moveContent(alongVector(snapAnchor - linePosition(snapTarget)), lastFrameTime, false);
            v = 0;
            snapping = false;
            snapped = true;
        }
        return;
    }
    snapping = true;
    snapped = false;
    snapFrameCounter = 0;
    if (target < 0) {
        target = 0;
        // Walks on while the next line is nearer to the anchor. The distances shrink and then
        // grow, so the first stop is the nearest line; on a tie the earlier one stays.
        while (target < lastLine &&
               std::fabs(snapAnchor - linePosition(target + 1)) < std::fabs(snapAnchor - linePosition(target)))
            ++target;
    }
    snapTarget = std::clamp(target, 0, lastLine);
    // Only sets the speed: scrollStep() makes the moves. At a distance of -80 and 10 frames it is
    // -8 a step.
    v = (snapAnchor - linePosition(snapTarget)) / static_cast<float>(snapFrames);
}

void ReorderList::snapToIndex(int i) {
    int lastLine = std::max(0, static_cast<int>(entryLines()) - visibleLines());
    i = std::clamp(i, 0, lastLine);
    // Both flags must go before the call: snapToGrid() returns at once when snapped and ignores a
    // new target while snapping.
    snapped = false;
    snapping = false; // a new target replaces one being approached
    snapToGrid(i);
}

bool ReorderList::scrollByWheel(Vec2 delta) {
    if (draggedButton) return true; // a button being carried keeps the grid where it is
    // A horizontal grid uses delta.x if there is any, negated because later columns lie at lower
    // offsets: 30 sideways gives -30, 30 from a plain wheel gives 30.
    bool vertical = direction == ScrollDirection::Vertical;
    // Towards later rows: the content moving up, or left; a plain wheel turns a sideways tray.
    float travel = vertical ? delta.y : -(delta.x != 0 ? delta.x : -delta.y);
    if (!moreEntriesThanCells()) return true;
    wheelPending += travel;
    float half = cellLength() / 2;
    if (half <= 0 || std::fabs(wheelPending) < half) return true;
    // Rounds the travel to whole lines. With cells of 100, a travel of 60 gives one line and 150
    // gives two. What is left may be negative: 60 leaves -40, so the next line takes another 90.
    int lines = static_cast<int>(std::fabs(wheelPending) / half + 1) / 2;
    lines = std::max(lines, 1);
    int step = wheelPending > 0 ? lines : -lines;
    wheelPending -= static_cast<float>(step) * cellLength();
    // During a glide the step counts from its target, so quick turns of the wheel add up instead
    // of starting again from the line being passed.
    int from = snapping ? snapTarget : getCurrentSnapIndex();
    int lastLine = std::max(0, static_cast<int>(entryLines()) - visibleLines());
    int target = std::clamp(from + step, 0, lastLine);
    if (target == from && !snapping) {
        wheelPending = 0; // at the end: nothing builds up against the edge
        return true;
    }
    velocity() = 0;
    touchEnded = true;
    snapping = false; // a glide under way turns to the new row from where it is
    snapToIndex(target);
    return true;
}

int ReorderList::getCurrentSnapIndex() const {
    if (cellLength() <= 0) return 0;
    int index = static_cast<int>(std::fabs(getScrollOffset() / cellLength()));
    return std::clamp(index, 0, static_cast<int>(entryLines()));
}

void ReorderList::setHasScrollbar(bool on, float width) {
    if (!on) {
        if (scrollbarTrack) scrollbarTrack->removeFromParent();
        // The thumb and its pictures hang below the track and leave with it, so their pointers are
        // cleared together.
        scrollbarTrack = nullptr;
        scrollbarThumb = nullptr;
        thumbTop = thumbMiddle = thumbBottom = nullptr;
        return;
    }
    if (scrollbarTrack) return;
    Color4B clear(0, 0, 0, 0);
    auto track = Button::create(this, Vec2(0.99f * getContentSize().width, contentSize.height / 2),
                                Size(width, contentSize.height), clear, Vec2(1, 0.5f));
    track->setDimOnPress(false);
    scrollbarTrack = track.get();
    auto thumb = Button::create(track.get(), Vec2(width / 2, 0), Size(width, width), clear, Vec2(0.5f, 0.5f));
    thumb->setCanDragVertically(true);
    thumb->setStickToDragMove(true);
    thumb->setDimOnPress(false);
    // While this is set, updateScrollbarPosition(false) does not move the thumb away from the
    // finger.
    thumb->setPressedCallback([this](IButton*) { thumbDragged = true; });
    thumb->setMovedCallback([this](IButton*, Vec2) { updateScrollbarPosition(true); });
    thumb->setReleasedCallback([this](IButton*) {
        thumbDragged = false;
        // The thumb can leave the content between two rows; clearing the flag lets scrollStep()
        // snap it again.
        snapped = false;
    });
    scrollbarThumb = thumb.get();
    auto picture = [&](const char* name, Vec2 anchor) -> Sprite* {
        Texture* texture = AssetManager::getTexture(name);
        if (!texture) return nullptr;
        auto sprite = Sprite::createWithTexture(texture);
        sprite->setAnchorPoint(anchor);
        // Fits the picture to the bar's width: a texture 40 wide on a bar of 10 is scaled by 0.25.
        // A missing picture stays null and is passed over in the layout.
        float scale = width / texture->getContentSize().width;
        sprite->setScale(scale);
        thumb->addChild(sprite.get());
        return sprite.get();
    };
    thumbTop = picture("scrollThumb_end.png", Vec2(0, 1));
    thumbMiddle = picture("scrollThumb.png", Vec2(0, 0.5f));
    thumbBottom = picture("scrollThumb_end.png", Vec2(0, 1));
    if (thumbBottom) thumbBottom->setRotation(180);
    // The size comes first, as it sets the limits to which the position is clamped.
    updateScrollbarSize();
    updateScrollbarPosition(false);
}

void ReorderList::layoutThumbPictures() {
    Size thumb = scrollbarThumb->getContentSize();
    float endHeight = 0;
    if (thumbTop) {
        endHeight = thumbTop->getBoundingBox().size.height;
        thumbTop->setPosition(0, thumb.height);
    }
    if (thumbBottom) thumbBottom->setPosition(thumb.width, 0); // turned half a circle about its corner
    if (thumbMiddle && thumbMiddle->getTexture()) {
        float textureHeight = thumbMiddle->getTexture()->getContentSize().height;
        // The middle fills what the two ends leave: a thumb of 100 with ends of 10 leaves 80, so a
        // texture 20 high is stretched by 4. A thumb shorter than its ends gives 0, not a negative
        // scale.
        float stretch = std::max(0.0f, thumb.height - 2 * endHeight);
        if (textureHeight > 0) thumbMiddle->setScaleY(stretch / textureHeight);
        thumbMiddle->setPosition(0, thumb.height / 2);
    }
}

void ReorderList::updateScrollbarSize() {
    if (!scrollbarThumb) return;
    float total = entryLines() * cellHeight;
    // The thumb takes the share of the rows that is in view. With 300 of 500 visible, a track of
    // 300 gets a thumb of 180 whose centre runs from 90 to 210. No rows, or fewer than fill the
    // view, give a full-length thumb.
    float fraction = total > 0 ? std::min(1.0f, contentSize.height / total) : 1.0f;
    float trackHeight = scrollbarTrack->getContentSize().height;
    float thumbHeight = trackHeight * fraction;
    scrollbarThumb->updateContentSize(Size(scrollbarTrack->getContentSize().width, thumbHeight));
    thumbTopLimit = contentSize.height - thumbHeight / 2;
    thumbBottomLimit = thumbHeight / 2;
    layoutThumbPictures();
}

void ReorderList::updateScrollbarPosition(bool fromThumb) {
    if (!scrollbarThumb) return;
    float trackHeight = scrollbarTrack->getContentSize().height;
    if (static_cast<int>(entryLines()) > rows) {
        scrollbarThumb->setVisible(true);
        scrollbarThumb->setEnabled(true);
        float total = entryLines() * cellHeight;
        if (fromThumb) {
            float y = std::clamp(scrollbarThumb->getPositionY(), thumbBottomLimit, thumbTopLimit);
            scrollbarThumb->setPositionY(y);
            velocityY = 0;
            // Maps the thumb's centre to the middle of the view. For a track and view of 300 and
            // rows of 500 in all, y = 210 gives offset 0, 150 gives 100 and 90 gives 200.
            float target = (trackHeight - y) / trackHeight * total - contentSize.height / 2;
            moveContent(Vec2(0, target - yOffset), lastFrameTime, true);
        } else if (!thumbDragged) {
            // The inverse of the mapping for a dragged thumb: offset 100 in the same grid gives y
            // = 150. Content pulled past an edge would push the thumb off its track, hence the
            // clamp.
            float y = trackHeight - ((contentSize.height / 2 + yOffset) / total) * trackHeight;
            scrollbarThumb->setPositionY(std::clamp(y, thumbBottomLimit, thumbTopLimit));
        }
    } else {
        scrollbarThumb->setVisible(false);
        scrollbarThumb->setEnabled(false);
        scrollbarThumb->setPositionY(trackHeight / 2);
    }
}
