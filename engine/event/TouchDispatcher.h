#pragma once

#include "engine/event/TouchListener.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace engine {

class Node;

// Touch listeners with scene-graph priority: the node drawn last (topmost) is asked first.
// Listeners of nodes that are not running are skipped. A node's listeners are removed
// when the node dies.
class TouchDispatcher {
public:
    using ListenerId = std::uint64_t;

    ListenerId addListener(std::shared_ptr<TouchListener> listener, Node* node);
    void removeListener(ListenerId id);
    void removeListenersForNode(Node* node);
    bool hasListenersForNode(Node* node) const;

    void touchBegan(int id, Vec2 location);
    void touchMoved(int id, Vec2 location);
    void touchEnded(int id, Vec2 location);
    void touchCancelled(int id, Vec2 location);
    // Cancels every touch in progress (e.g. when the scene changes).
    void cancelAllTouches();
    int activeTouchCount() const { return static_cast<int>(m_touches.size()); }

    // Listener nodes in the order touches are offered (topmost first), for tests and dumps.
    std::vector<Node*> nodesInDispatchOrder(Node* root) const;

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<TouchListener> listener;
        Node* node;
    };
    struct ActiveTouch {
        Touch touch;
        std::vector<ListenerId> claimedBy;
    };
    std::vector<Entry> orderedEntries() const;
    const Entry* find(ListenerId id) const;
    void finish(int id, Vec2 location, bool cancelled);

    std::vector<Entry> m_entries;
    std::map<int, ActiveTouch> m_touches;
    ListenerId m_nextId = 1;
};

} // namespace engine
