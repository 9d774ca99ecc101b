#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Replaces the global operator new/new[] of the test program, and outside the sanitizer build
// also malloc, calloc and realloc: inside an engine fault scope (engine::FaultScope) every
// allocation is counted, and the one numbered `failAt` throws std::bad_alloc (or returns null) as
// a real shortage would. Counting is per lane (the main thread, and any other thread running work
// of the scope), so that a run fails the same allocation every time. Allocations outside a scope,
// or while disarmed, are never touched.
class AllocationFaults {
public:
    enum Lane { MainLane = 0, WorkerLane = 1, kLanes = 2 };
    static constexpr int kScope = 23; // the scope value the tests enter

    // failAt < 0: count only. Clears counts and the record of callers.
    static void arm(Lane lane, long failAt);
    static void disarm();
    static long counted(Lane lane);
    static bool fired();
    // Where the allocations of the last armed run were made from: "library: count" lines,
    // most first (filled only when counting, failAt < 0).
    static std::vector<std::string> callers();
    // The library whose code made the allocation that failed.
    static std::string failedCaller();
    static const char* laneName(Lane lane) { return lane == MainLane ? "main thread" : "worker"; }
};
