#include "AllocationFaults.h"

#include "engine/base/FaultHook.h"
#include "engine/base/MainThread.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <new>

namespace {

std::atomic<bool> g_armed{false};
std::atomic<int> g_lane{0};
std::atomic<long> g_failAt{-1};
std::atomic<long> g_counts[AllocationFaults::kLanes];
std::atomic<bool> g_fired{false};
std::atomic<void*> g_failedCaller{nullptr};

// Callers of the counted allocations, kept without allocating (we are inside operator new).
constexpr std::size_t kCallerSlots = 1 << 16;
void* g_callers[kCallerSlots];
std::atomic<std::size_t> g_callerCount{0};

thread_local bool t_inside = false;
const bool g_trace = std::getenv("ZEDEZADA_FAULT_TRACE") != nullptr;

bool failHere(void* caller) {
    if (!g_armed.load(std::memory_order_relaxed) || t_inside) return false;
    if (engine::currentFaultScope() != AllocationFaults::kScope) return false;
    t_inside = true; // isMainThread compares thread ids only, but be safe against re-entry
    const int lane = engine::MainThread::isMainThread() ? AllocationFaults::MainLane : AllocationFaults::WorkerLane;
    t_inside = false;
    const long number = g_counts[lane].fetch_add(1);
    const long failAt = g_failAt.load();
    if (failAt < 0) {
        std::size_t slot = g_callerCount.fetch_add(1);
        if (slot < kCallerSlots) g_callers[slot] = caller;
        return false;
    }
    if (lane != g_lane.load() || number != failAt) return false;
    g_fired = true;
    g_failedCaller = caller;
    if (g_trace) {
        // ZEDEZADA_FAULT_TRACE=1: where the failing allocation was made (addr2line turns it into lines).
        static const char mark[] = "--- the failing allocation:\n";
        (void)!write(STDERR_FILENO, mark, sizeof mark - 1);
        void* frames[32];
        int depth = backtrace(frames, 32);
        backtrace_symbols_fd(frames, depth, STDERR_FILENO);
    }
    return true;
}

std::string libraryOf(void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return "?";
    std::string name = info.dli_fname;
    std::size_t slash = name.rfind('/');
    name = slash == std::string::npos ? name : name.substr(slash + 1);
    return name.empty() ? "(the test program)" : name;
}

void* allocate(std::size_t size, void* caller) {
    if (failHere(caller)) throw std::bad_alloc();
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment, void* caller) {
    if (failHere(caller)) throw std::bad_alloc();
    void* p = nullptr;
    std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    if (posix_memalign(&p, align, size ? size : 1) != 0) throw std::bad_alloc();
    return p;
}

void* allocateNoThrow(std::size_t size, void* caller) noexcept {
    if (failHere(caller)) return nullptr;
    return std::malloc(size ? size : 1);
}

} // namespace

void AllocationFaults::arm(Lane lane, long failAt) {
    g_armed = false;
    for (auto& count : g_counts) count = 0;
    g_callerCount = 0;
    g_fired = false;
    g_failedCaller = nullptr;
    g_lane = lane;
    g_failAt = failAt;
    g_armed = true;
}

void AllocationFaults::disarm() { g_armed = false; }

long AllocationFaults::counted(Lane lane) { return g_counts[lane].load(); }

bool AllocationFaults::fired() { return g_fired.load(); }

std::vector<std::string> AllocationFaults::callers() {
    std::map<std::string, long> byLibrary;
    const std::size_t n = std::min(g_callerCount.load(), kCallerSlots);
    for (std::size_t i = 0; i < n; ++i) ++byLibrary[libraryOf(g_callers[i])];
    std::vector<std::pair<long, std::string>> sorted;
    for (const auto& [library, count] : byLibrary) sorted.emplace_back(count, library);
    std::sort(sorted.rbegin(), sorted.rend());
    std::vector<std::string> lines;
    for (const auto& [count, library] : sorted) lines.push_back(library + ": " + std::to_string(count));
    return lines;
}

std::string AllocationFaults::failedCaller() { return libraryOf(g_failedCaller.load()); }

// The replaced global allocation functions.
void* operator new(std::size_t size) { return allocate(size, __builtin_return_address(0)); }
void* operator new[](std::size_t size) { return allocate(size, __builtin_return_address(0)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateNoThrow(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateNoThrow(size, __builtin_return_address(0));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment, __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment, __builtin_return_address(0));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
