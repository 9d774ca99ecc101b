#include "engine/scheduler/Scheduler.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Frame deltas are floats that sum to slightly less than the decimal interval they stand
// for (100 frames of 0.01f are 0.99999998 s); a timer due within this margin fires now
// instead of one frame late.
constexpr double kDueTolerance = 1e-4;
// Never more than half the period itself, so very short intervals still advance.
double toleranceFor(double period) { return std::min(kDueTolerance, period / 2); }
// Upper bound on catch-up calls of one timer in one frame, so a tiny interval under a huge
// fast-forward cannot hang the loop; the rest of such a backlog is dropped.
constexpr unsigned kMaxCallsPerFrame = 100000;

struct Timer {
    void* target = nullptr;
    std::string key;
    Scheduler::Callback callback;
    double interval = 0;
    double delay = 0;
    double elapsed = 0;
    bool inDelay = false;
    bool forever = false;
    std::uint64_t callsLeft = 0;
    bool removed = false;
};

struct UpdateEntry {
    void* target = nullptr;
    int priority = 0;
    Scheduler::Callback callback;
    bool removed = false;
};

} // namespace

// Entries are never erased while a frame runs: removal marks them and the frame's end
// sweeps them away, so a callback can unschedule anything (itself included) and its own
// std::function stays alive until it returns. Entries added during a frame wait for the
// next one. Destroying a callback can release objects whose destructors call back into
// the scheduler, so doomed entries are always moved out before they are destroyed.
struct Scheduler::Impl {
    std::vector<std::unique_ptr<Timer>> timers; // in scheduling order
    std::map<std::pair<void*, std::string>, Timer*> timerIndex;
    std::vector<std::unique_ptr<UpdateEntry>> updates; // by priority, then arrival
    std::vector<std::unique_ptr<UpdateEntry>> pendingUpdates;
    std::map<void*, UpdateEntry*> updateIndex;
    std::unordered_set<void*> pausedTargets;
    int updating = 0;
    bool sweepNeeded = false;

    bool isPaused(void* target) const { return pausedTargets.count(target) != 0; }

    void markRemoved(Timer* timer) {
        if (timer->removed) return;
        timer->removed = true;
        timerIndex.erase({timer->target, timer->key});
        sweepNeeded = true;
    }

    void markRemoved(UpdateEntry* entry) {
        if (entry->removed) return;
        entry->removed = true;
        updateIndex.erase(entry->target);
        sweepNeeded = true;
    }

    void insertUpdate(std::unique_ptr<UpdateEntry> entry) {
        auto at = std::upper_bound(updates.begin(), updates.end(), entry->priority,
                                   [](int priority, const auto& e) { return priority < e->priority; });
        updates.insert(at, std::move(entry));
    }

    // Removes marked entries unless a frame is running; the caller destroys `doomed` after
    // the containers are consistent again.
    void sweep(std::vector<std::unique_ptr<Timer>>& doomedTimers,
               std::vector<std::unique_ptr<UpdateEntry>>& doomedUpdates) {
        if (updating > 0 || !sweepNeeded) return;
        // Room for every move first: a shortage then leaves the marked entries (skipped everywhere)
        // for a later sweep instead of holes in the lists.
        auto countRemoved = [](const auto& list) {
            return static_cast<std::size_t>(std::count_if(list.begin(), list.end(), [](const auto& e) { return e->removed; }));
        };
        try {
            doomedTimers.reserve(doomedTimers.size() + countRemoved(timers));
            doomedUpdates.reserve(doomedUpdates.size() + countRemoved(updates) + pendingUpdates.size());
            updates.reserve(updates.size() + pendingUpdates.size());
        } catch (const std::bad_alloc&) {
            return;
        }
        sweepNeeded = false;
        auto keepTimers = std::stable_partition(timers.begin(), timers.end(), [](const auto& t) { return !t->removed; });
        std::move(keepTimers, timers.end(), std::back_inserter(doomedTimers));
        timers.erase(keepTimers, timers.end());
        auto keepUpdates =
            std::stable_partition(updates.begin(), updates.end(), [](const auto& u) { return !u->removed; });
        std::move(keepUpdates, updates.end(), std::back_inserter(doomedUpdates));
        updates.erase(keepUpdates, updates.end());
        for (auto& pending : pendingUpdates) {
            if (pending->removed)
                doomedUpdates.push_back(std::move(pending));
            else
                insertUpdate(std::move(pending));
        }
        pendingUpdates.clear();
    }

    void sweepNow() {
        std::vector<std::unique_ptr<Timer>> doomedTimers;
        std::vector<std::unique_ptr<UpdateEntry>> doomedUpdates;
        sweep(doomedTimers, doomedUpdates);
    }

    // One call of a timer. A timer's last call unschedules it first, so the callback may
    // schedule the same key again (a one-shot that re-arms itself). Returns whether the
    // timer may go on firing this frame.
    bool fire(Timer* timer, float argument) {
        bool last = !timer->forever && --timer->callsLeft == 0;
        if (last) markRemoved(timer);
        timer->callback(argument);
        return !timer->removed && !isPaused(timer->target);
    }

    void runTimer(Timer* timer, double dt) {
        timer->elapsed += dt;
        if (timer->inDelay) {
            if (timer->elapsed + toleranceFor(timer->delay) < timer->delay) return;
            timer->elapsed = std::max(0.0, timer->elapsed - timer->delay);
            timer->inDelay = false;
            if (!fire(timer, static_cast<float>(timer->delay))) return;
            // Every-frame timers start with the next frame once their delay is over.
            if (timer->interval <= 0) return;
        } else if (timer->interval <= 0) {
            timer->elapsed = 0;
            fire(timer, static_cast<float>(dt));
            return;
        }
        // One call per interval the frame covered, each told the interval it stands for.
        unsigned calls = 0;
        while (timer->interval > 0 && timer->elapsed + toleranceFor(timer->interval) >= timer->interval) {
            timer->elapsed = std::max(0.0, timer->elapsed - timer->interval);
            if (!fire(timer, static_cast<float>(timer->interval))) return;
            if (++calls >= kMaxCallsPerFrame) {
                timer->elapsed = std::fmod(timer->elapsed, timer->interval);
                return;
            }
        }
        if (timer->interval <= 0) timer->elapsed = 0;
    }
};

Scheduler::Scheduler() : m_impl(new Impl) {}

Scheduler::~Scheduler() {
    // Callbacks may own objects that unschedule themselves on destruction: empty the
    // containers before anything is destroyed.
    auto timers = std::move(m_impl->timers);
    auto updates = std::move(m_impl->updates);
    auto pending = std::move(m_impl->pendingUpdates);
    m_impl->timers.clear();
    m_impl->updates.clear();
    m_impl->pendingUpdates.clear();
    m_impl->timerIndex.clear();
    m_impl->updateIndex.clear();
    timers.clear();
    updates.clear();
    pending.clear();
    delete m_impl;
}

void Scheduler::schedule(Callback callback, void* target, float interval, unsigned repeat, float delay, bool paused,
                         const std::string& key) {
    if (!callback) {
        Log::printf(LogLevel::Error, "Error: @Scheduler::schedule() - empty callback for key \"%s\"", key.c_str());
        return;
    }
    if (paused) m_impl->pausedTargets.insert(target);
    auto found = m_impl->timerIndex.find({target, key});
    if (found != m_impl->timerIndex.end()) {
        found->second->interval = std::max(0.0f, interval);
        return;
    }
    auto timer = std::make_unique<Timer>();
    timer->target = target;
    timer->key = key;
    timer->callback = std::move(callback);
    timer->interval = std::max(0.0f, interval);
    timer->delay = std::max(0.0f, delay);
    timer->inDelay = delay > 0;
    timer->forever = repeat == kRepeatForever;
    timer->callsLeft = static_cast<std::uint64_t>(repeat) + 1;
    m_impl->timerIndex[{target, key}] = timer.get();
    m_impl->timers.push_back(std::move(timer));
}

void Scheduler::schedule(Callback callback, void* target, float interval, bool paused, const std::string& key) {
    schedule(std::move(callback), target, interval, kRepeatForever, 0.0f, paused, key);
}

void Scheduler::scheduleOnce(Callback callback, void* target, float delay, const std::string& key) {
    schedule(std::move(callback), target, 0.0f, 0, delay, false, key);
}

void Scheduler::unschedule(const std::string& key, void* target) {
    auto found = m_impl->timerIndex.find({target, key});
    if (found == m_impl->timerIndex.end()) return;
    m_impl->markRemoved(found->second);
    m_impl->sweepNow();
}

void Scheduler::unscheduleAllForTarget(void* target) {
    for (auto& timer : m_impl->timers)
        if (timer->target == target) m_impl->markRemoved(timer.get());
    auto update = m_impl->updateIndex.find(target);
    if (update != m_impl->updateIndex.end()) m_impl->markRemoved(update->second);
    // The target is forgotten altogether: its address may be reused by a new object.
    m_impl->pausedTargets.erase(target);
    m_impl->sweepNow();
}

void Scheduler::unscheduleAll() {
    for (auto& timer : m_impl->timers) m_impl->markRemoved(timer.get());
    for (auto& update : m_impl->updates) m_impl->markRemoved(update.get());
    for (auto& update : m_impl->pendingUpdates) m_impl->markRemoved(update.get());
    m_impl->pausedTargets.clear();
    m_impl->sweepNow();
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
    return m_impl->timerIndex.count({target, key}) != 0;
}

void Scheduler::scheduleUpdate(void* target, int priority, Callback update, bool paused) {
    if (!update) {
        Log::printf(LogLevel::Error, "Error: @Scheduler::scheduleUpdate() - empty callback");
        return;
    }
    if (paused) m_impl->pausedTargets.insert(target);
    // A new entry replaces the old one, which may be the update running right now.
    auto found = m_impl->updateIndex.find(target);
    if (found != m_impl->updateIndex.end()) m_impl->markRemoved(found->second);
    auto entry = std::make_unique<UpdateEntry>();
    entry->target = target;
    entry->priority = priority;
    entry->callback = std::move(update);
    m_impl->updateIndex[target] = entry.get();
    if (m_impl->updating > 0)
        m_impl->pendingUpdates.push_back(std::move(entry));
    else
        m_impl->insertUpdate(std::move(entry));
    m_impl->sweepNow();
}

void Scheduler::unscheduleUpdate(void* target) {
    auto found = m_impl->updateIndex.find(target);
    if (found == m_impl->updateIndex.end()) return;
    m_impl->markRemoved(found->second);
    m_impl->sweepNow();
}

void Scheduler::pauseTarget(void* target) { m_impl->pausedTargets.insert(target); }

void Scheduler::resumeTarget(void* target) { m_impl->pausedTargets.erase(target); }

bool Scheduler::isTargetPaused(void* target) const { return m_impl->isPaused(target); }

void Scheduler::update(float dt) {
    Impl& impl = *m_impl;
    double scaled = static_cast<double>(dt) * m_timeScale;
    if (scaled < 0) scaled = 0;
    ++impl.updating;
    // Indexes, not iterators: callbacks append entries (which wait for the next frame).
    std::size_t updateCount = impl.updates.size();
    for (std::size_t i = 0; i < updateCount; ++i) {
        UpdateEntry* entry = impl.updates[i].get();
        if (entry->removed || impl.isPaused(entry->target)) continue;
        entry->callback(static_cast<float>(scaled));
    }
    std::size_t timerCount = impl.timers.size();
    for (std::size_t i = 0; i < timerCount; ++i) {
        Timer* timer = impl.timers[i].get();
        if (timer->removed || impl.isPaused(timer->target)) continue;
        impl.runTimer(timer, scaled);
    }
    --impl.updating;
    impl.sweepNow();
}

bool Scheduler::hasActiveWork() const {
    for (const auto& timer : m_impl->timers)
        if (!timer->removed && !m_impl->isPaused(timer->target)) return true;
    for (const auto& update : m_impl->updates)
        if (!update->removed && !m_impl->isPaused(update->target)) return true;
    for (const auto& update : m_impl->pendingUpdates)
        if (!update->removed && !m_impl->isPaused(update->target)) return true;
    return false;
}

} // namespace engine
