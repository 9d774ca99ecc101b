#pragma once

#include "engine/event/TouchDispatcher.h"
#include "engine/scene/Node.h"

#include <functional>

namespace engine {

// A clipped window onto a larger container that the user drags. The container's
// position is the content offset; it may go past the edges while dragging (bounce) and
// glides with deceleration after a fling. The mouse wheel over it moves it too.
class ScrollView : public Node {
public:
    enum class Direction { None, Horizontal, Vertical, Both };

    static RefPtr<ScrollView> create(Size viewSize, Node* container = nullptr);

    Node* getContainer() const { return m_container.get(); }
    void setContainer(Node* container);
    void setViewSize(Size size);
    Size getViewSize() const { return m_viewSize; }
    // Size of the scrolled content (the container's content size).
    void setInnerSize(Size size);
    Size getInnerSize() const;
    void setDirection(Direction d) { m_direction = d; }
    Direction getDirection() const { return m_direction; }
    void setBounceable(bool b) { m_bounceable = b; }
    bool isBounceable() const { return m_bounceable; }
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return m_listenerId != 0; }
    void setClippingToBounds(bool clip) { m_clipping = clip; markSceneChanged(); }

    void setContentOffset(Vec2 offset, bool animated = false);
    // Moves to the offset over `seconds`.
    void setContentOffsetInDuration(Vec2 offset, float seconds);
    Vec2 getContentOffset() const;
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;
    bool isDragging() const { return m_dragging; }
    bool isTouchMoved() const { return m_touchMoved; }

    // The mouse wheel: moves the content as a drag by `delta` would, within the edges.
    bool scrollByWheel(Vec2 delta);

    // Called whenever the offset changes.
    std::function<void(ScrollView*)> onScroll;

    void visit(Renderer& renderer, const AffineTransform& parentTransform, bool parentDirty) override;
    const char* kindName() const override { return "ScrollView"; }

protected:
    ScrollView() = default;
    ~ScrollView() override;

private:
    void onTouchBegan(const Touch& touch);
    void onTouchMoved(const Touch& touch);
    void onTouchEnded(const Touch& touch);
    void deceleratingStep(float dt);
    void relocateContainer(bool animated);
    Vec2 clampOffset(Vec2 offset) const;
    void moveContainer(Vec2 offset);

    RefPtr<Node> m_container;
    Size m_viewSize;
    Direction m_direction = Direction::Both;
    bool m_bounceable = true;
    bool m_clipping = true;
    bool m_dragging = false;
    bool m_touchMoved = false;
    int m_touchId = -1;
    Vec2 m_scrollDistance;
    TouchDispatcher::ListenerId m_listenerId = 0;
};

} // namespace engine
