/*
 * Scrolls a container node behind a fixed window by changing the container's position, which is
 * the content offset. Drags, wheel turns, glides and direct jumps end in moveContainer(), which
 * reports to onScroll; timed moves run as a tagged action on the container, with a timer reporting
 * instead. When a touch ends, the content either glides or is brought back within the edges. A new
 * touch or wheel turn cancels a running glide or timed move first, so that two sources do not move
 * the content at once.
 */
#include "engine/scene/ScrollView.h"

#include "engine/action/MoveTo.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kMoveThreshold = 7.0f;
constexpr float kDeceleration = 0.95f; // per 1/60 s
// Compared with m_scrollDistance, which during a glide is the distance covered per 1/60 s.
constexpr float kStopSpeed = 1.0f;
constexpr float kBounceDuration = 0.15f;
// Marks the view's own move on the container, so it can be stopped without touching other actions
// there.
constexpr int kOffsetActionTag = 0x5C01;
} // namespace

RefPtr<ScrollView> ScrollView::create(Size viewSize, Node* container) {
    RefPtr<ScrollView> view(new ScrollView());
    view->m_viewSize = viewSize;
    view->setContentSize(viewSize);
    view->setContainer(container ? container : Node::create().get());
    view->setTouchEnabled(true);
    return view;
}

ScrollView::~ScrollView() {
    // The listener and the wheel handler capture a plain pointer to the view, so both have to go
    // before it does.
    Director::getInstance().getTouchDispatcher().removeListener(m_listenerId);
    Director::getInstance().setWheelHandler(this, nullptr);
}

bool ScrollView::scrollByWheel(Vec2 delta) {
    if (m_direction == Direction::None || !isTouchEnabled()) return false;
    if (m_dragging) return true; // the finger (or the mouse button) has it
    // A plain wheel turns a sideways view: down goes right.
    if (m_direction == Direction::Horizontal) delta = Vec2(delta.x != 0 ? delta.x : -delta.y, 0);
    if (m_direction == Direction::Vertical) delta.x = 0;
    unschedule("scrollview_decelerate");
    m_container->stopActionByTag(kOffsetActionTag);
    // Within the edges: a wheel does not bounce.
    RefPtr<ScrollView> protector(this); // onScroll may remove this view
    // Example: view height 100 and inner height 300 allow offsets from -200 to 0. From -190, a
    // delta of -30 is clamped to -200, so the content moves to -195 first and then to -200.
    Vec2 from = getContentOffset(), to = clampOffset(from + delta);
    // A turn that reaches an edge passes through the inside first, as a drag does: the owner
    // hears it scrolling before it hears the edge.
    if (to != from + delta && clampOffset(from) == from) moveContainer((from + to) * 0.5f);
    moveContainer(to);
    return true;
}

void ScrollView::setContainer(Node* container) {
    if (!container) return;
    if (m_container) removeChild(m_container.get(), true);
    m_container = container;
    // With the anchor at the corner, the container's position is the offset itself, at any scale.
    m_container->setAnchorPoint(Vec2(0, 0));
    m_container->setPosition(0, 0);
    addChild(m_container.get());
}

void ScrollView::setViewSize(Size size) {
    m_viewSize = size;
    setContentSize(size);
}

void ScrollView::setInnerSize(Size size) {
    m_container->setContentSize(size);
    markSceneChanged();
}

Size ScrollView::getInnerSize() const { return m_container->getContentSize(); }

void ScrollView::setTouchEnabled(bool enabled) {
    auto& dispatcher = Director::getInstance().getTouchDispatcher();
    // Any earlier listener is dropped first, so enabling twice leaves just one. A zero id is also
    // what isTouchEnabled() reads as off.
    if (m_listenerId) {
        dispatcher.removeListener(m_listenerId);
        m_listenerId = 0;
    }
    // The wheel scrolls it while touches do.
    Director::getInstance().setWheelHandler(this, enabled ? Director::WheelHandler([this](Vec2 delta) {
        return scrollByWheel(delta);
    }) : nullptr);
    if (!enabled) return;
    auto listener = std::make_shared<TouchListener>();
    listener->onTouchBegan = [this](const Touch& t) {
        // One finger at a time: a second touch is refused until the first has ended.
        if (!isVisibleInHierarchy() || m_touchId >= 0) return false;
        Vec2 local = convertToNodeSpace(t.location);
        if (!Rect(0, 0, m_viewSize.width, m_viewSize.height).containsPoint(local)) return false;
        onTouchBegan(t);
        return true;
    };
    listener->onTouchMoved = [this](const Touch& t) { onTouchMoved(t); };
    listener->onTouchEnded = [this](const Touch& t) { onTouchEnded(t); };
    listener->onTouchCancelled = [this](const Touch& t) { onTouchEnded(t); };
    m_listenerId = dispatcher.addListener(listener, this);
}

// View width 200, inner width 300 and scale 2 give 200 - 600 = -400. Content smaller than the view
// gives 0, which pins it in place and keeps the lower limit from exceeding the upper one, as
// std::clamp requires.
Vec2 ScrollView::minContainerOffset() const {
    Size inner = m_container->getContentSize();
    float sx = m_container->getScaleX(), sy = m_container->getScaleY();
    return Vec2(std::min(0.0f, m_viewSize.width - inner.width * sx), std::min(0.0f, m_viewSize.height - inner.height * sy));
}

Vec2 ScrollView::maxContainerOffset() const { return Vec2(0, 0); }

Vec2 ScrollView::clampOffset(Vec2 o) const {
    Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    return Vec2(std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y));
}

Vec2 ScrollView::getContentOffset() const { return m_container->getPosition(); }

void ScrollView::moveContainer(Vec2 offset) {
    // An unchanged offset is not reported. The onScroll handler may drop the last outside
    // reference to the view, so callers that go on after this call hold one of their own.
    if (offset == m_container->getPosition()) return;
    m_container->setPosition(offset);
    if (onScroll) onScroll(this);
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (!m_bounceable) offset = clampOffset(offset);
    if (animated) {
        setContentOffsetInDuration(offset, kBounceDuration);
        return;
    }
    m_container->stopActionByTag(kOffsetActionTag);
    moveContainer(offset);
}

void ScrollView::setContentOffsetInDuration(Vec2 offset, float seconds) {
    // The offset is not clamped here, unlike in setContentOffset() for a view that does not
    // bounce.
    m_container->stopActionByTag(kOffsetActionTag);
    auto move = MoveTo::create(seconds, offset);
    move->setTag(kOffsetActionTag);
    m_container->runAction(move);
    // Report positions while the move runs.
    schedule([this](float) {
        RefPtr<ScrollView> protector(this); // onScroll may remove this view
        if (onScroll) onScroll(this);
        // Tested after the report, so the tick that finds the move over still passes on the last
        // position.
        if (!m_container->getActionByTag(kOffsetActionTag)) unschedule("scrollview_animated");
    }, 0.0f, "scrollview_animated");
}

void ScrollView::onTouchBegan(const Touch& t) {
    m_touchId = t.id;
    m_dragging = true;
    m_touchMoved = false;
    m_scrollDistance = Vec2();
    unschedule("scrollview_decelerate");
    m_container->stopActionByTag(kOffsetActionTag);
}

void ScrollView::onTouchMoved(const Touch& t) {
    if (t.id != m_touchId) return;
    Vec2 delta = t.location - t.previousLocation;
    if (!m_touchMoved) {
        Vec2 total = t.location - t.startLocation;
        float distance = m_direction == Direction::Horizontal ? std::fabs(total.x)
                         : m_direction == Direction::Vertical ? std::fabs(total.y)
                                                              : total.length();
        if (distance < kMoveThreshold) return;
        m_touchMoved = true;
        // The whole distance since the touch began is applied, so the content catches up with the
        // finger: moves of 3 and then 5 along the scroll axis give 8 here, not 5.
        delta = total;
    }
    if (m_direction == Direction::Horizontal) delta.y = 0;
    if (m_direction == Direction::Vertical) delta.x = 0;
    if (m_direction == Direction::None) delta = Vec2();
    // The last step is kept as the starting speed of the glide.
    m_scrollDistance = delta;
    Vec2 next = getContentOffset() + delta;
    Vec2 clamped = clampOffset(next);
    if (!m_bounceable) next = clamped;
    else {
        // Past an edge the content follows the finger at half speed.
        next.x = clamped.x + (next.x - clamped.x) * 0.5f;
        // The whole overshoot is halved on each move: with the edge at 0, two moves of 10 lead to
        // 5 and then to 7.5.
        next.y = clamped.y + (next.y - clamped.y) * 0.5f;
    }
    moveContainer(next);
}

void ScrollView::onTouchEnded(const Touch& t) {
    if (t.id != m_touchId) return;
    m_touchId = -1;
    m_dragging = false;
    if (m_touchMoved && m_scrollDistance.length() > kStopSpeed) {
        schedule([this](float dt) { deceleratingStep(dt); }, 0.0f, "scrollview_decelerate");
    } else {
        relocateContainer(true);
    }
}

void ScrollView::deceleratingStep(float dt) {
    if (m_dragging) {
        unschedule("scrollview_decelerate");
        return;
    }
    RefPtr<ScrollView> protector(this); // onScroll may remove this view
    float frames = dt * 60.0f;
    // Scaled by elapsed time, so the glide hardly depends on the frame rate. At dt = 1/30 s,
    // frames is 2 and a speed of 10 drops to 10 * 0.9025 = 9.025, moving the content by 18.05.
    m_scrollDistance = m_scrollDistance * std::pow(kDeceleration, frames);
    Vec2 next = getContentOffset() + m_scrollDistance * frames;
    Vec2 clamped = clampOffset(next);
    if (!m_bounceable) next = clamped;
    moveContainer(next);
    // Can be true only for a bouncing view, since otherwise next was set to clamped above. Leaving
    // the edges by more than half a unit ends the glide and starts the way back.
    bool outside = std::fabs(next.x - clamped.x) > 0.5f || std::fabs(next.y - clamped.y) > 0.5f;
    if (m_scrollDistance.length() <= kStopSpeed || outside) {
        unschedule("scrollview_decelerate");
        relocateContainer(true);
    }
}

void ScrollView::relocateContainer(bool animated) {
    Vec2 current = getContentOffset();
    Vec2 target = clampOffset(current);
    if (target == current) return;
    setContentOffset(target, animated);
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentTransform, bool parentDirty) {
    if (!m_visible) return;
    if (!m_clipping) {
        Node::visit(renderer, parentTransform, parentDirty);
        return;
    }
    AffineTransform world = parentTransform.concat(getNodeToParentTransform());
    renderer.pushScissor(world.applyToRect(Rect(0, 0, m_viewSize.width, m_viewSize.height)));
    // Gets the parent's transform, not world: Node::visit() applies this node's own transform
    // itself, and passing world would apply it twice.
    Node::visit(renderer, parentTransform, parentDirty);
    renderer.popScissor();
}

} // namespace engine
