#include "engine/event/EventDispatcher.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

namespace {

struct Entry {
    EventDispatcher::ListenerId id = 0;
    EventDispatcher::Listener listener;
    void* owner = nullptr;
    bool removed = false;
};

using EntryList = std::vector<std::shared_ptr<Entry>>;

} // namespace

// A dispatch works on a snapshot of the event's listeners, which keeps each listener (and
// the closure being called) alive however the lists change meanwhile. Removed listeners
// are flagged so a running snapshot skips them.
struct EventDispatcher::Impl {
    std::unordered_map<std::string, EntryList> byName;
    ListenerId nextId = 1;

    // Takes the matching listeners out of the lists; the caller drops them afterwards, when
    // the lists are consistent again (a closure's destructor may call back in here).
    template <typename Match> EntryList take(Match match) {
        EntryList doomed;
        for (auto it = byName.begin(); it != byName.end();) {
            EntryList& list = it->second;
            auto keep = std::stable_partition(list.begin(), list.end(), [&](const auto& e) { return !match(*e); });
            for (auto e = keep; e != list.end(); ++e) {
                (*e)->removed = true;
                doomed.push_back(std::move(*e));
            }
            list.erase(keep, list.end());
            it = list.empty() ? byName.erase(it) : std::next(it);
        }
        return doomed;
    }
};

EventDispatcher::EventDispatcher() : m_impl(std::make_unique<Impl>()) {}

EventDispatcher::~EventDispatcher() {
    auto all = std::move(m_impl->byName);
    m_impl->byName.clear();
}

EventDispatcher::ListenerId EventDispatcher::addCustomEventListener(const std::string& eventName, Listener listener,
                                                                    void* owner) {
    if (!listener) {
        Log::printf(LogLevel::Error, "Error: @EventDispatcher::addCustomEventListener() - empty listener for \"%s\"",
                    eventName.c_str());
        return 0;
    }
    auto entry = std::make_shared<Entry>();
    entry->id = m_impl->nextId++;
    entry->listener = std::move(listener);
    entry->owner = owner;
    m_impl->byName[eventName].push_back(entry);
    return entry->id;
}

void EventDispatcher::removeListener(ListenerId id) {
    if (id == 0) return;
    auto doomed = m_impl->take([id](const Entry& e) { return e.id == id; });
}

void EventDispatcher::removeListenersForOwner(void* owner) {
    if (!owner) return;
    auto doomed = m_impl->take([owner](const Entry& e) { return e.owner == owner; });
}

void EventDispatcher::removeCustomEventListeners(const std::string& eventName) {
    auto found = m_impl->byName.find(eventName);
    if (found == m_impl->byName.end()) return;
    EntryList doomed = std::move(found->second);
    m_impl->byName.erase(found);
    for (auto& e : doomed) e->removed = true;
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* userData) {
    auto found = m_impl->byName.find(eventName);
    if (found == m_impl->byName.end()) return;
    EntryList snapshot = found->second;
    for (auto& entry : snapshot)
        if (!entry->removed) entry->listener(userData);
}

int EventDispatcher::listenerCount(const std::string& eventName) const {
    auto found = m_impl->byName.find(eventName);
    return found == m_impl->byName.end() ? 0 : static_cast<int>(found->second.size());
}

} // namespace engine
