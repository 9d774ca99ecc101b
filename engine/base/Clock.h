#pragma once

#include <cstdint>

namespace engine {

// The one time source of the process: the scheduler, the actions and the app's
// millisecond clock all read it. Real time by default; the headless driver and the
// tests switch it to virtual time and move it forward explicitly.
class Clock {
public:
    // Seconds since the clock was started (monotonic).
    static double now();
    static std::uint64_t nowMillis();

    static void useVirtualTime(bool isVirtual);
    static bool isVirtual();
    // Moves virtual time forward; ignored with real time.
    static void advance(double seconds);
};

} // namespace engine
