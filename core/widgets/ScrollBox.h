#pragma once

#include "widgets/DataNode.h"

#include "engine/scene/ScrollView.h"

#include <functional>

// A scrolling content area on the engine's scroll view. Rows added to it go into its
// container; updateContent() sizes the content to the rows and stacks them from the top.
class ScrollBox : public engine::ScrollView, public DataNode {
public:
    enum class ScrollEvent { ScrolledToTop, ScrolledToBottom, Scrolling };
    using ScrollCallback = std::function<void(ScrollBox*, ScrollEvent)>;

    static engine::RefPtr<ScrollBox> create(engine::Node* parent, engine::Vec2 position, engine::Size size,
                                            engine::Vec2 anchor, bool clips);

    using engine::ScrollView::addChild;
    // Rows go into the container.
    void addChild(engine::Node* child, int localZOrder) override;

    void updateContent();
    void recalculateSize();
    void repositionChildren();
    // The extent of the rows (always including 0), at least the box's size.
    engine::Size getTotalContentSize() const;
    engine::Node* getLastChild() const;
    engine::Node* getContentContainer() const { return container.get(); }
    void setCanScrollHorizontally(bool on);
    void setCanScrollVertically(bool on);
    bool getCanScrollHorizontally() const { return canScrollHorizontally; }
    bool getCanScrollVertically() const { return canScrollVertically; }
    engine::Size getSize() const { return engine::Node::getBoundingBox().size; }
    float getWidth() const { return getSize().width; }
    float getHeight() const { return getSize().height; }

    // Top reached, bottom reached, and every other movement.
    void setScrollCallback(ScrollCallback callback) { scrollCallback = std::move(callback); }

    const char* kindName() const override { return "ScrollBox"; }

protected:
    ScrollBox() = default;

private:
    void applyDirection();
    void reportScroll();

    engine::RefPtr<engine::Node> backgroundButton;
    engine::RefPtr<engine::Node> container;
    bool canScrollHorizontally = true;
    bool canScrollVertically = true;
    ScrollCallback scrollCallback;
};
