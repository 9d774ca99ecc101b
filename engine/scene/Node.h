#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/scheduler/Scheduler.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Action;
class Renderer;
class Scene;

// Scene-graph node. A parent owns its children (strong references); a child's link to
// its parent is a plain pointer. Coordinates: origin bottom-left, y up, rotation in
// degrees clockwise. Position is where the anchor point sits in the parent.
class Node : public Ref {
public:
    static RefPtr<Node> create(Node* parent = nullptr, Vec2 position = {});

    // Hierarchy
    void addChild(Node* child);
    // The one every addChild goes through (containers override it to take children elsewhere).
    virtual void addChild(Node* child, int localZOrder);
    void addChild(Node* child, int localZOrder, int tag);
    void removeChild(Node* child, bool cleanup = true);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeAllChildren();
    void removeChildByTag(int tag);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    const std::vector<RefPtr<Node>>& getChildren() const { return m_children; }
    int getChildrenCount() const { return static_cast<int>(m_children.size()); }
    Node* getParent() const { return m_parent; }
    Scene* getScene() const;
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return m_localZOrder; }
    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }
    void setName(const std::string& name) { m_name = name; }
    const std::string& getName() const { return m_name; }
    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }

    // Geometry
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    Vec2 getPosition() const { return m_position; }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }
    void setPositionX(float x) { setPosition(Vec2(x, m_position.y)); }
    void setPositionY(float y) { setPosition(Vec2(m_position.x, y)); }
    void setAnchorPoint(Vec2 a);
    Vec2 getAnchorPoint() const { return m_anchorPoint; }
    Vec2 getAnchorPointInPoints() const { return {m_anchorPoint.x * m_contentSize.width, m_anchorPoint.y * m_contentSize.height}; }
    virtual void setContentSize(Size s);
    Size getContentSize() const { return m_contentSize; }
    void setScale(float s);
    void setScale(float sx, float sy);
    void setScaleX(float sx);
    void setScaleY(float sy);
    float getScale() const { return m_scaleX; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    void setRotation(float degrees);
    float getRotation() const { return m_rotation; }
    // Content rectangle in the parent's coordinates.
    Rect getBoundingBox() const;

    AffineTransform getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(Vec2 world) const { return getWorldToNodeTransform().apply(world); }
    Vec2 convertToWorldSpace(Vec2 local) const { return getNodeToWorldTransform().apply(local); }
    // Where the anchor point sits in world coordinates.
    Vec2 convertToWorldSpaceAR(Vec2 local) const { return convertToWorldSpace(local + getAnchorPointInPoints()); }

    // Appearance
    virtual void setVisible(bool visible);
    bool isVisible() const { return m_visible; }
    // True when this node and all its ancestors are visible.
    bool isVisibleInHierarchy() const;
    virtual void setOpacity(std::uint8_t opacity);
    std::uint8_t getOpacity() const { return m_opacity; }
    std::uint8_t getDisplayedOpacity() const { return m_displayedOpacity; }
    virtual void setColor(Color3B color);
    Color3B getColor() const { return m_color; }
    Color3B getDisplayedColor() const { return m_displayedColor; }
    void setCascadeOpacityEnabled(bool on);
    bool isCascadeOpacityEnabled() const { return m_cascadeOpacity; }
    void setCascadeColorEnabled(bool on);
    bool isCascadeColorEnabled() const { return m_cascadeColor; }

    // Life cycle: onEnter when the node joins a running scene, onExit when it leaves.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish() {}
    virtual void onExit();
    bool isRunning() const { return m_running; }
    // Stops actions and scheduled callbacks (done when a node is removed with cleanup).
    virtual void cleanup();

    // Scheduling with this node as target (paused while the node is not running).
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt) { (void)dt; }
    void schedule(Scheduler::Callback callback, float interval, const std::string& key);
    void schedule(Scheduler::Callback callback, float interval, unsigned repeat, float delay, const std::string& key);
    void scheduleOnce(Scheduler::Callback callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    // Actions
    Action* runAction(RefPtr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    int getNumberOfRunningActions() const;

    // Drawing: visit() applies the transform, orders children and draws; subclasses
    // override draw() (and ClippingNode/RenderTexture override visit()).
    virtual void visit(Renderer& renderer, const AffineTransform& parentTransform, bool parentDirty);
    virtual void draw(Renderer& renderer, const AffineTransform& transform) {
        (void)renderer;
        (void)transform;
    }
    // Children sorted by z-order, then by order of arrival (drawing order).
    void sortAllChildren();

    // A short kind name for scene dumps ("Node", "Sprite", "Label", ...).
    virtual const char* kindName() const { return "Node"; }

    // Unique for the life of the program (addresses are reused): what drew what, frame to frame.
    std::uint64_t serial() const { return m_serial; }

    // Counter bumped by every change that can alter the picture (idle frames skip drawing).
    static std::uint64_t sceneRevision() { return s_revision; }
    static void markSceneChanged() { ++s_revision; }

protected:
    Node();
    ~Node() override;

    // Called when the parent's displayed opacity/colour changes.
    virtual void updateDisplayedOpacity(std::uint8_t parentOpacity);
    virtual void updateDisplayedColor(Color3B parentColor);
    void attachTo(Node* parent); // factory helper: adds to parent when given
    virtual void onContentSizeChanged() {}

    std::vector<RefPtr<Node>> m_children;
    Node* m_parent = nullptr;
    int m_localZOrder = 0;
    std::uint64_t m_orderOfArrival = 0;
    bool m_reorderDirty = false;
    int m_tag = -1;
    std::string m_name;
    void* m_userData = nullptr;

    Vec2 m_position;
    Vec2 m_anchorPoint;
    Size m_contentSize;
    float m_scaleX = 1, m_scaleY = 1;
    float m_rotation = 0;
    bool m_visible = true;
    std::uint8_t m_opacity = 255, m_displayedOpacity = 255;
    Color3B m_color, m_displayedColor;
    bool m_cascadeOpacity = false, m_cascadeColor = false;
    bool m_running = false;
    bool m_updateScheduled = false;

    mutable AffineTransform m_transform;
    mutable bool m_transformDirty = true;

private:
    std::uint64_t m_serial;
    static std::uint64_t s_revision;
    static std::uint64_t s_serials;
    static std::uint64_t s_arrivalCounter;
};

} // namespace engine
