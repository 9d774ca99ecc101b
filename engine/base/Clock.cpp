/*
 * Serves real or virtual seconds from one place. An atomic flag selects the source, and a mutex
 * guards the virtual value, which changes only on a switch or an advance.
 */
#include "engine/base/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace engine {

namespace {
using SteadyClock = std::chrono::steady_clock;
const SteadyClock::time_point g_start = SteadyClock::now();
std::atomic<bool> g_virtual{false};
std::mutex g_mutex;
double g_virtualNow = 0.0;

double realNow() { return std::chrono::duration<double>(SteadyClock::now() - g_start).count(); }
} // namespace

double Clock::now() {
    if (!g_virtual.load()) return realNow();
    std::lock_guard lock(g_mutex);
    return g_virtualNow;
}

std::uint64_t Clock::nowMillis() { return static_cast<std::uint64_t>(now() * 1000.0); }

void Clock::useVirtualTime(bool isVirtual) {
    std::lock_guard lock(g_mutex);
    // Virtual time continues from the real reading, so switching on causes no jump; repeating the
    // call keeps the time already advanced.
    if (isVirtual && !g_virtual.load()) g_virtualNow = realNow();
    g_virtual.store(isVirtual);
}

bool Clock::isVirtual() { return g_virtual.load(); }

void Clock::advance(double seconds) {
    if (!g_virtual.load() || seconds <= 0) return;
    std::lock_guard lock(g_mutex);
    g_virtualNow += seconds;
}

} // namespace engine
