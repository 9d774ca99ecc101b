#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

// Custom named events: publish/subscribe on the main thread.
class EventDispatcher {
public:
    using Listener = std::function<void(void* userData)>;
    using ListenerId = std::uint64_t;

    EventDispatcher();
    ~EventDispatcher();

    // `owner` (may be null) lets removeListenersForOwner drop every listener of an object.
    ListenerId addCustomEventListener(const std::string& eventName, Listener listener, void* owner = nullptr);
    void removeListener(ListenerId id);
    void removeListenersForOwner(void* owner);
    void removeCustomEventListeners(const std::string& eventName);
    // Listeners added while dispatching are not called for this event; removed ones are not called.
    void dispatchCustomEvent(const std::string& eventName, void* userData = nullptr);
    int listenerCount(const std::string& eventName) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine
