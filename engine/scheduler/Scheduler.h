#pragma once

#include <climits>
#include <functional>
#include <string>

namespace engine {

// Keyed callbacks per target, driven by the director once per frame with the frame's
// delta time (read from Clock, so virtual time fast-forwards them too).
// Targets are plain addresses: a target must unschedule itself before it dies (Node does).
class Scheduler {
public:
    using Callback = std::function<void(float dt)>;
    static constexpr unsigned kRepeatForever = UINT_MAX;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Calls `callback` every `interval` seconds (0 = every frame) after `delay`, `repeat`
    // more times after the first call (kRepeatForever = for ever). A key that is already
    // scheduled for this target only gets the new interval.
    // Timing: the first call comes when `delay` has passed (with no delay: when one interval
    // has passed; every-frame callbacks on the next frame). A frame that covers several
    // intervals makes one call per interval, up to the repeat count (a 1 s timer advanced by
    // a 10 s frame is called 10 times). The callback receives the time its call stands for:
    // the interval, the delay for the call that ends it, the frame's delta for every-frame
    // callbacks. The last call of a timer unschedules it before running, so the callback may
    // schedule its own key again. `paused` pauses the target (see pauseTarget).
    void schedule(Callback callback, void* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    void schedule(Callback callback, void* target, float interval, bool paused, const std::string& key);
    // One call after `delay` seconds.
    void scheduleOnce(Callback callback, void* target, float delay, const std::string& key);

    void unschedule(const std::string& key, void* target);
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();
    bool isScheduled(const std::string& key, void* target) const;

    // Per-frame update for a target (lower priority runs first), before keyed callbacks.
    void scheduleUpdate(void* target, int priority, Callback update, bool paused = false);
    void unscheduleUpdate(void* target);

    // A paused target's callbacks wait and its timers do not advance. Pausing holds for
    // callbacks scheduled later too; unscheduleAllForTarget forgets the pause with the rest.
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Speed factor applied to every delta (1 = normal).
    void setTimeScale(float scale) { m_timeScale = scale; }
    float getTimeScale() const { return m_timeScale; }

    // Runs one frame: per-frame updates, then timers in the order they were scheduled.
    // Callbacks may schedule and unschedule anything, themselves included; what they
    // schedule starts with the next frame.
    void update(float dt);

    // True while anything is scheduled that is not paused (the director's idle check).
    bool hasActiveWork() const;

private:
    struct Impl;
    Impl* m_impl;
    float m_timeScale = 1.0f;
};

} // namespace engine
