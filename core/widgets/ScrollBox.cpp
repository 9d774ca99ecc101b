/*
 * Builds a scroll view around two nested nodes: a background node inside the scroll view's own
 * container, and within it the node that holds the rows. Adding rows does not change the scroll
 * range by itself; updateContent() must follow to measure them, resize the inner area and shift
 * them to the top. Scroll movement is turned into top, bottom or in-between events.
 */
#include "widgets/ScrollBox.h"

#include <algorithm>

using namespace engine;

RefPtr<ScrollBox> ScrollBox::create(Node* parent, Vec2 position, Size size, Vec2 anchor, bool clips) {
    RefPtr<ScrollBox> box(new ScrollBox());
    box->setViewSize(size);
    box->setContainer(Node::create().get());
    box->setTouchEnabled(true);
    box->setInnerSize(size);
    box->setAnchorPoint(Vec2(0, 0));
    // The box keeps a bottom-left anchor, so the requested anchor is folded into the position:
    // size 200x80 at (100, 100) with anchor (0.5, 0.5) ends up at (0, 60).
    box->setPosition(position - Vec2(size.width * anchor.x, size.height * anchor.y));
    box->setBounceable(true);
    box->setDirection(Direction::Both);
    // The background carries the container; both sit in the scroll view's own container.
    box->backgroundButton = Node::create();
    box->backgroundButton->setContentSize(size);
    box->backgroundButton->setAnchorPoint(Vec2(0.5f, 0.5f));
    box->backgroundButton->setPosition(size.width / 2, size.height / 2);
    box->getContainer()->addChild(box->backgroundButton.get());
    box->container = Node::create();
    box->container->setContentSize(size);
    box->container->setAnchorPoint(Vec2(0.5f, 1));
    box->container->setPosition(size.width / 2, size.height);
    box->backgroundButton->addChild(box->container.get());
    box->setClippingToBounds(clips);
    // A plain pointer, because the box stores this callback and a RefPtr would make it keep itself
    // alive.
    ScrollBox* self = box.get();
    box->onScroll = [self](ScrollView*) { self->reportScroll(); };
    if (parent) parent->addChild(box.get());
    return box;
}

void ScrollBox::addChild(Node* child, int localZOrder) {
    // While create() is still setting the box up there is no container, so children go to the
    // scroll view itself.
    if (!container) {
        ScrollView::addChild(child, localZOrder);
        return;
    }
    container->addChild(child, localZOrder);
}

Size ScrollBox::getTotalContentSize() const {
    float left = 0, right = 0, bottom = 0, top = 0;
    for (auto& child : container->getChildren()) {
        Rect box = child->getBoundingBox();
        left = std::min(left, box.getMinX());
        right = std::max(right, box.getMaxX());
        bottom = std::min(bottom, box.getMinY());
        top = std::max(top, box.getMaxY());
    }
    Size view = getViewSize();
    return Size(std::max(right - left, view.width), std::max(top - bottom, view.height));
}

void ScrollBox::recalculateSize() {
    Size total = getTotalContentSize();
    // Keep the same distance from the top of the content in view (a new box shows its top).
    float topGap = getContentOffset().y + getInnerSize().height - getViewSize().height;
    // The gap depends on the old inner height, so it is read before this call. With view 300, old
    // height 500 and offset -200 the gap is 0, and a new height of 800 gives offset -500.
    setInnerSize(total);
    setContentOffset(Vec2(getContentOffset().x, getViewSize().height + topGap - total.height));
    backgroundButton->setContentSize(total);
    backgroundButton->setPositionY(total.height / 2);
    container->setPositionY(total.height);
}

void ScrollBox::repositionChildren() {
    float top = 0;
    for (auto& child : container->getChildren()) top = std::max(top, child->getBoundingBox().getMaxY());
    // The container's top edge sits at the view's height: if the highest row edge is at 40 in a
    // view 300 high, all rows move up 260, and a second run moves nothing.
    float shift = getViewSize().height - top;
    for (auto& child : container->getChildren()) child->setPositionY(child->getPositionY() + shift);
}

void ScrollBox::updateContent() {
    recalculateSize();
    repositionChildren();
}

Node* ScrollBox::getLastChild() const {
    const auto& children = container->getChildren();
    return children.empty() ? nullptr : children.back().get();
}

void ScrollBox::setCanScrollHorizontally(bool on) {
    canScrollHorizontally = on;
    applyDirection();
}

void ScrollBox::setCanScrollVertically(bool on) {
    canScrollVertically = on;
    applyDirection();
}

void ScrollBox::applyDirection() {
    if (canScrollHorizontally && canScrollVertically) setDirection(Direction::Both);
    else if (canScrollVertically) setDirection(Direction::Vertical);
    else if (canScrollHorizontally) setDirection(Direction::Horizontal);
    else setDirection(Direction::None);
}

void ScrollBox::reportScroll() {
    if (!scrollCallback) return;
    // The callback may drop the last outside reference to the box, so one is held until it
    // returns.
    RefPtr<ScrollBox> protector(this);
    Vec2 offset = getContentOffset();
    // The container's y runs from minContainerOffset (top of the content in view) to 0 (bottom in view).
    float topOffset = minContainerOffset().y;
    // Top is tested first, so content that fits exactly, with both limits at 0, reports top.
    // Overshoot from bouncing counts as the edge it passed.
    if (offset.y <= topOffset) scrollCallback(this, ScrollEvent::ScrolledToTop);
    else if (offset.y >= 0) scrollCallback(this, ScrollEvent::ScrolledToBottom);
    else scrollCallback(this, ScrollEvent::Scrolling);
}
