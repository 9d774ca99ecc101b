/*
 * Keeps the tree of drawable nodes: links, transforms, inherited opacity and colour, and drawing
 * order. A parent holds strong references to its children while each child points back with a
 * plain pointer, so both sides have to change together. Geometry and z-order setters only store a
 * value and raise a flag; the matrix is rebuilt when next asked for and children are sorted on the
 * next visit. Opacity and colour are pushed down the tree at once. Timers and actions live in the
 * director's services, keyed by the node.
 */
#include "engine/scene/Node.h"

#include "engine/action/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::uint64_t Node::s_revision = 0;
std::uint64_t Node::s_arrivalCounter = 0;
std::uint64_t Node::s_serials = 0;

Node::Node() : m_serial(++s_serials) { markSceneChanged(); }

Node::~Node() {
    // Children are released with m_children; make sure nothing points back at us.
    for (auto& child : m_children) child->m_parent = nullptr;
    Director::getInstance().getActionManager().removeAllActionsFromTarget(this);
    // The callback made by scheduleUpdate() captures a plain pointer to the node, so it has to be
    // gone before the node's memory is.
    Director::getInstance().getScheduler().unscheduleAllForTarget(this);
    Director::getInstance().getTouchDispatcher().removeListenersForNode(this);
    markSceneChanged();
}

RefPtr<Node> Node::create(Node* parent, Vec2 position) {
    RefPtr<Node> node(new Node());
    node->setPosition(position);
    node->attachTo(parent);
    return node;
}

void Node::attachTo(Node* parent) {
    if (parent) parent->addChild(this);
}

void Node::addChild(Node* child) { addChild(child, child ? child->m_localZOrder : 0); }

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (child) child->m_tag = tag;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        Log::printf(LogLevel::Error, "Error: @Node::addChild() - child is null");
        return;
    }
    if (child->m_parent) {
        Log::printf(LogLevel::Error, "Error: @Node::addChild() - child already has a parent");
        return;
    }
    // Starts at this node, so adding a node to itself is caught too. A cycle would make the loops
    // that climb m_parent run forever.
    for (Node* p = this; p; p = p->m_parent) {
        if (p == child) {
            Log::printf(LogLevel::Error, "Error: @Node::addChild() - a node cannot be its own ancestor");
            return;
        }
    }
    child->m_localZOrder = localZOrder;
    child->m_orderOfArrival = ++s_arrivalCounter;
    // The parent link, list entry and inherited opacity and colour are all in place before
    // onEnter(), so an override there can already use getParent() or getScene().
    child->m_parent = this;
    child->m_transformDirty = true;
    m_children.emplace_back(child);
    m_reorderDirty = true;
    // What it showed under a previous parent does not carry over.
    child->updateDisplayedOpacity(m_cascadeOpacity ? m_displayedOpacity : 255);
    child->updateDisplayedColor(m_cascadeColor ? m_displayedColor : Color3B{});
    if (m_running) child->onEnter();
    markSceneChanged();
}

// Works in the order exit, cleanup, unlink, erase, so the exit callbacks still see the parent. A
// node that is not in the list is ignored silently.
void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find_if(m_children.begin(), m_children.end(), [&](const RefPtr<Node>& c) { return c.get() == child; });
    if (it == m_children.end()) return;
    RefPtr<Node> keep = *it; // stays alive until we are done with it
    if (m_running) child->onExit();
    // Its exit callbacks may already have taken it away (and may have changed the list).
    if (child->m_parent != this) return;
    if (cleanup) child->cleanup();
    child->m_parent = nullptr;
    if (m_cascadeOpacity) child->updateDisplayedOpacity(255);
    if (m_cascadeColor) child->updateDisplayedColor(Color3B{});
    // Searched again because the callbacks may have added or removed siblings, which invalidates
    // the first iterator.
    it = std::find_if(m_children.begin(), m_children.end(), [&](const RefPtr<Node>& c) { return c.get() == child; });
    if (it != m_children.end()) m_children.erase(it);
    markSceneChanged();
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (m_parent) m_parent->removeChild(this, cleanup);
}

void Node::removeAllChildren() {
    // The list is moved out first, so callbacks that add or remove children here cannot disturb
    // the loop. clear() follows because a moved-from vector is only promised to be valid, not
    // empty.
    auto children = std::move(m_children);
    m_children.clear();
    for (auto& child : children) {
        if (m_running) child->onExit();
        child->cleanup();
        child->m_parent = nullptr;
    }
    markSceneChanged();
}

void Node::removeChildByTag(int tag) {
    if (Node* child = getChildByTag(tag)) removeChild(child, true);
}

// The first match in list order wins; when several children share a tag, a later sort can change
// which one that is.
Node* Node::getChildByTag(int tag) const {
    for (auto& child : m_children)
        if (child->m_tag == tag) return child.get();
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (auto& child : m_children)
        if (child->m_name == name) return child.get();
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->m_parent) n = n->m_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

void Node::setLocalZOrder(int z) {
    if (z == m_localZOrder) return;
    m_localZOrder = z;
    // Only the parent's flag is set, so several changes between two visits cost a single sort.
    if (m_parent) m_parent->m_reorderDirty = true;
    markSceneChanged();
}

void Node::sortAllChildren() {
    if (!m_reorderDirty) return;
    // Example: z 0 arrival 5, z -1 arrival 9 and z 0 arrival 2 end up as arrival 9, 2, 5.
    std::stable_sort(m_children.begin(), m_children.end(), [](const RefPtr<Node>& a, const RefPtr<Node>& b) {
        if (a->m_localZOrder != b->m_localZOrder) return a->m_localZOrder < b->m_localZOrder;
        return a->m_orderOfArrival < b->m_orderOfArrival;
    });
    m_reorderDirty = false;
}

void Node::setPosition(Vec2 p) {
    // Setting an equal value leaves the scene revision alone, so it does not cause a redraw; the
    // other geometry setters do the same.
    if (p == m_position) return;
    m_position = p;
    m_transformDirty = true;
    markSceneChanged();
}

void Node::setAnchorPoint(Vec2 a) {
    if (a == m_anchorPoint) return;
    m_anchorPoint = a;
    m_transformDirty = true;
    markSceneChanged();
}

void Node::setContentSize(Size s) {
    if (s == m_contentSize) return;
    m_contentSize = s;
    m_transformDirty = true;
    markSceneChanged();
    onContentSizeChanged();
}

void Node::setScale(float s) { setScale(s, s); }
void Node::setScale(float sx, float sy) {
    if (sx == m_scaleX && sy == m_scaleY) return;
    m_scaleX = sx;
    m_scaleY = sy;
    m_transformDirty = true;
    markSceneChanged();
}
void Node::setScaleX(float sx) { setScale(sx, m_scaleY); }
void Node::setScaleY(float sy) { setScale(m_scaleX, sy); }

void Node::setRotation(float degrees) {
    if (degrees == m_rotation) return;
    m_rotation = degrees;
    m_transformDirty = true;
    markSceneChanged();
}

AffineTransform Node::getNodeToParentTransform() const {
    if (m_transformDirty) {
        // T(position) * R(-rotation) * S(scale) * T(-anchor)
        float radians = -m_rotation * 3.14159265358979323846f / 180.0f;
        float c = std::cos(radians), s = std::sin(radians);
        Vec2 anchor = getAnchorPointInPoints();
        AffineTransform t;
        // At 90 degrees and scale 1, c is 0 and s is -1, so a = 0 and b = -1: the local x axis
        // points down in the parent, a clockwise turn with y up.
        t.a = c * m_scaleX;
        t.b = s * m_scaleX;
        t.c = -s * m_scaleY;
        t.d = c * m_scaleY;
        // Makes the anchor point land on m_position. Size 100 x 50, anchor (0.5, 0.5), scale 2, no
        // rotation and position (200, 100) give tx = 200 - 2 * 50 = 100 and ty = 100 - 2 * 25 =
        // 50.
        t.tx = m_position.x - (t.a * anchor.x + t.c * anchor.y);
        t.ty = m_position.y - (t.b * anchor.x + t.d * anchor.y);
        m_transform = t;
        m_transformDirty = false;
    }
    return m_transform;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = m_parent; p; p = p->m_parent) t = p->getNodeToParentTransform().concat(t);
    return t;
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyToRect(Rect(0, 0, m_contentSize.width, m_contentSize.height));
}

void Node::setVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    markSceneChanged();
}

bool Node::isVisibleInHierarchy() const {
    for (const Node* n = this; n; n = n->m_parent)
        if (!n->m_visible) return false;
    return true;
}

void Node::setOpacity(std::uint8_t opacity) {
    m_opacity = opacity;
    // A parent that does not cascade counts as fully opaque, whatever its own opacity is.
    std::uint8_t parentOpacity = (m_parent && m_parent->m_cascadeOpacity) ? m_parent->m_displayedOpacity : 255;
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(std::uint8_t parentOpacity) {
    // The product is computed as int, so it does not overflow; 128 under a parent at 128 gives
    // 16384 / 255 = 64, rounded down.
    m_displayedOpacity = static_cast<std::uint8_t>(m_opacity * parentOpacity / 255);
    markSceneChanged();
    if (m_cascadeOpacity)
        for (auto& child : m_children) child->updateDisplayedOpacity(m_displayedOpacity);
}

void Node::setColor(Color3B color) {
    m_color = color;
    Color3B parentColor = (m_parent && m_parent->m_cascadeColor) ? m_parent->m_displayedColor : Color3B{};
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(Color3B parent) {
    m_displayedColor = {static_cast<std::uint8_t>(m_color.r * parent.r / 255),
                        static_cast<std::uint8_t>(m_color.g * parent.g / 255),
                        static_cast<std::uint8_t>(m_color.b * parent.b / 255)};
    markSceneChanged();
    if (m_cascadeColor)
        for (auto& child : m_children) child->updateDisplayedColor(m_displayedColor);
}

void Node::setCascadeOpacityEnabled(bool on) {
    m_cascadeOpacity = on;
    // Switching off hands the children 255, so they go back to their own opacity instead of
    // keeping the last inherited value.
    for (auto& child : m_children) child->updateDisplayedOpacity(on ? m_displayedOpacity : 255);
}

void Node::setCascadeColorEnabled(bool on) {
    m_cascadeColor = on;
    for (auto& child : m_children) child->updateDisplayedColor(on ? m_displayedColor : Color3B{});
}

void Node::onEnter() {
    // Set before the children are entered, so a child added by a callback is entered by addChild()
    // itself. The m_running test below keeps one that was removed and added again from entering
    // twice.
    m_running = true;
    Director::getInstance().getScheduler().resumeTarget(this);
    Director::getInstance().getActionManager().resumeTarget(this);
    // Copy: a child's onEnter may change the list.
    auto children = m_children;
    for (auto& child : children)
        if (child->m_parent == this && !child->m_running) child->onEnter();
}

void Node::onExit() {
    // The copy holds references, so a child that a callback removes stays alive until the loop is
    // done; removeChild() has already exited it, and the m_running test skips it.
    auto children = m_children;
    for (auto& child : children)
        if (child->m_running) child->onExit();
    m_running = false;
    Director::getInstance().getScheduler().pauseTarget(this);
    Director::getInstance().getActionManager().pauseTarget(this);
}

// Covers the whole subtree. Without this step a removed node keeps its paused actions and timers,
// and onEnter() resumes them if it is added again.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    auto children = m_children;
    for (auto& child : children) child->cleanup();
}

void Node::scheduleUpdate() {
    m_updateScheduled = true;
    // Calls the virtual update(), so subclasses just override that. The last argument starts it
    // paused when the node is not running.
    Director::getInstance().getScheduler().scheduleUpdate(this, 0, [this](float dt) { update(dt); }, !m_running);
}

void Node::unscheduleUpdate() {
    m_updateScheduled = false;
    Director::getInstance().getScheduler().unscheduleUpdate(this);
}

void Node::schedule(Scheduler::Callback callback, float interval, const std::string& key) {
    Director::getInstance().getScheduler().schedule(std::move(callback), this, interval, Scheduler::kRepeatForever,
                                                    0.0f, !m_running, key);
}

void Node::schedule(Scheduler::Callback callback, float interval, unsigned repeat, float delay, const std::string& key) {
    Director::getInstance().getScheduler().schedule(std::move(callback), this, interval, repeat, delay, !m_running, key);
}

void Node::scheduleOnce(Scheduler::Callback callback, float delay, const std::string& key) {
    Director::getInstance().getScheduler().schedule(std::move(callback), this, 0.0f, 0, delay, !m_running, key);
}

void Node::unschedule(const std::string& key) { Director::getInstance().getScheduler().unschedule(key, this); }

void Node::unscheduleAllCallbacks() {
    m_updateScheduled = false;
    Director::getInstance().getScheduler().unscheduleAllForTarget(this);
}

bool Node::isScheduled(const std::string& key) const {
    return Director::getInstance().getScheduler().isScheduled(key, const_cast<Node*>(this));
}

Action* Node::runAction(RefPtr<Action> action) {
    Action* raw = action.get();
    if (raw) Director::getInstance().getActionManager().addAction(std::move(action), this, !m_running);
    return raw;
}

void Node::stopAllActions() { Director::getInstance().getActionManager().removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) { Director::getInstance().getActionManager().removeAction(action); }
void Node::stopActionByTag(int tag) { Director::getInstance().getActionManager().removeActionByTag(tag, this); }
Action* Node::getActionByTag(int tag) const {
    return Director::getInstance().getActionManager().getActionByTag(tag, const_cast<Node*>(this));
}
int Node::getNumberOfRunningActions() const {
    return Director::getInstance().getActionManager().getNumberOfRunningActionsInTarget(const_cast<Node*>(this));
}

void Node::visit(Renderer& renderer, const AffineTransform& parentTransform, bool parentDirty) {
    (void)parentDirty;
    if (!m_visible) return;
    AffineTransform world = parentTransform.concat(getNodeToParentTransform());
    // Has to come before the loops, which rely on negative z-orders being at the front. Children
    // at z -1, 0 and 3 are drawn as -1, this node, 0, 3.
    sortAllChildren();
    size_t i = 0;
    // Copy-free iteration: drawing never changes the child list.
    for (; i < m_children.size() && m_children[i]->m_localZOrder < 0; ++i)
        m_children[i]->visit(renderer, world, parentDirty);
    // Set after the negative children, because visiting them puts their own serials there.
    renderer.setDrawingNode(m_serial);
    draw(renderer, world);
    for (; i < m_children.size(); ++i) m_children[i]->visit(renderer, world, parentDirty);
}

} // namespace engine
