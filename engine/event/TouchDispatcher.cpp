/*
 * Routes each finger, from first contact to end, among listeners bound to scene nodes. touchBegan
 * offers the touch topmost first and stores the ids of the listeners that claim it; touchMoved and
 * finish then call just those ids, without working out the order again. Callbacks may change
 * listeners and touches at any moment, so the loops run over copies and look each id up again
 * before use.
 */
#include "engine/event/TouchDispatcher.h"

#include "engine/base/FrameProfile.h"

#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace engine {

TouchDispatcher::ListenerId TouchDispatcher::addListener(std::shared_ptr<TouchListener> listener, Node* node) {
    // Ids are not reused, so one left in a touch's claimedBy after removal cannot reach a newer
    // listener.
    ListenerId id = m_nextId++;
    m_entries.push_back({id, std::move(listener), node});
    return id;
}

void TouchDispatcher::removeListener(ListenerId id) {
    std::erase_if(m_entries, [&](const Entry& e) { return e.id == id; });
}

void TouchDispatcher::removeListenersForNode(Node* node) {
    std::erase_if(m_entries, [&](const Entry& e) { return e.node == node; });
}

bool TouchDispatcher::hasListenersForNode(Node* node) const {
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.node == node; });
}

const TouchDispatcher::Entry* TouchDispatcher::find(ListenerId id) const {
    for (auto& e : m_entries)
        if (e.id == id) return &e;
    return nullptr;
}

std::vector<TouchDispatcher::Entry> TouchDispatcher::orderedEntries() const {
    std::vector<Entry> result;
    Node* root = Director::getInstance().getRunningScene();
    if (!root || m_entries.empty()) return result;
    // Drawing order of the running tree: children with negative z, the node, the rest.
    std::unordered_map<Node*, int> order;
    // Example: a node with children at z -1 and 2 gives the first child 0, itself 1 and the second
    // child 2, so touches are offered to the second child, the node, then the first child.
    int counter = 0;
    std::function<void(Node*)> walk = [&](Node* n) {
        n->sortAllChildren();
        const auto& children = n->getChildren();
        size_t i = 0;
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) walk(children[i].get());
        order[n] = counter++;
        for (; i < children.size(); ++i) walk(children[i].get());
    };
    walk(root);
    for (auto& e : m_entries) {
        if (!e.listener->enabled || !e.node || !e.node->isRunning()) continue;
        if (order.count(e.node)) result.push_back(e);
    }
    // Stable, so listeners on the same node keep the order in which they were added.
    std::stable_sort(result.begin(), result.end(),
                     [&](const Entry& a, const Entry& b) { return order[a.node] > order[b.node]; });
    return result;
}

std::vector<Node*> TouchDispatcher::nodesInDispatchOrder(Node* root) const {
    (void)root;
    std::vector<Node*> nodes;
    for (auto& e : orderedEntries()) nodes.push_back(e.node);
    return nodes;
}

void TouchDispatcher::touchBegan(int id, Vec2 location) {
    FrameProfile::InputScope timed;
    // A second begin for an id still in progress cancels the old touch first, so its claimants get
    // their closing callback.
    if (m_touches.count(id)) touchCancelled(id, m_touches[id].touch.location);
    ActiveTouch active;
    active.touch = {id, location, location, location};
    m_touches[id] = active;
    for (auto& e : orderedEntries()) {
        // An earlier callback may have removed this listener or taken its node off the stage.
        if (!find(e.id) || !e.listener->enabled || !e.node->isRunning()) continue;
        // Keep the listener alive even if its callback removes it.
        auto listener = e.listener;
        if (!listener->onTouchBegan) continue;
        if (!m_touches.count(id)) return;
        bool claimed = listener->onTouchBegan(m_touches[id].touch);
        // The callback may have ended this touch, for instance through cancelAllTouches;
        // m_touches[id] would then insert an empty entry that nobody had begun.
        if (!m_touches.count(id)) return;
        if (claimed) {
            m_touches[id].claimedBy.push_back(e.id);
            if (listener->swallowTouches) break;
        }
    }
}

void TouchDispatcher::touchMoved(int id, Vec2 location) {
    FrameProfile::InputScope timed;
    auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    it->second.touch.previousLocation = it->second.touch.location;
    it->second.touch.location = location;
    Touch touch = it->second.touch;
    // Copied because a callback may end the touch and so destroy its entry.
    auto claimed = it->second.claimedBy;
    for (ListenerId lid : claimed) {
        // Only registration is checked here: a claimant disabled since the touch began still gets
        // its moves and its end.
        const Entry* e = find(lid);
        if (!e) continue;
        auto listener = e->listener;
        if (listener->onTouchMoved) listener->onTouchMoved(touch);
    }
}

void TouchDispatcher::finish(int id, Vec2 location, bool cancelled) {
    FrameProfile::InputScope timed;
    auto it = m_touches.find(id);
    if (it == m_touches.end()) return;
    it->second.touch.previousLocation = it->second.touch.location;
    it->second.touch.location = location;
    Touch touch = it->second.touch;
    auto claimed = it->second.claimedBy;
    // Erased before the callbacks, so one that calls cancelAllTouches cannot finish the same touch
    // twice.
    m_touches.erase(it);
    for (ListenerId lid : claimed) {
        const Entry* e = find(lid);
        if (!e) continue;
        auto listener = e->listener;
        auto& callback = cancelled ? listener->onTouchCancelled : listener->onTouchEnded;
        if (callback) callback(touch);
    }
}

void TouchDispatcher::touchEnded(int id, Vec2 location) { finish(id, location, false); }
void TouchDispatcher::touchCancelled(int id, Vec2 location) { finish(id, location, true); }

void TouchDispatcher::cancelAllTouches() {
    // Finishing a touch erases it from m_touches, so the ids are gathered before any is cancelled.
    std::vector<std::pair<int, Vec2>> ids;
    for (auto& [id, t] : m_touches) ids.push_back({id, t.touch.location});
    for (auto& [id, loc] : ids) touchCancelled(id, loc);
}

} // namespace engine
