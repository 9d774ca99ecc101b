/*
 * Puts itself in place of the program's allocation functions and makes one chosen allocation fail.
 * The operators and the C functions pass their caller's address down to failHere(), which counts
 * per lane and decides; C calls first have to come from a code range listed in g_ranges. A test
 * typically arms with a negative number to count, then arms again with each number below that
 * count. The state is global, so one armed run at a time is possible.
 */
#include "AllocationFaults.h"

#include "engine/base/FaultHook.h"
#include "engine/base/MainThread.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <new>

#if !defined(__SANITIZE_ADDRESS__)
// The C allocation functions are replaced too (the sanitizer has its own, so not under it).
#define ZEDEZADA_MALLOC_FAULTS 1
extern "C" {
// The C library's own entry points, needed because the malloc defined below would otherwise call
// itself.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
}
#endif

namespace {

// Memory for the operators comes from here rather than from the replaced malloc, where one new
// would be counted a second time.
void* rawMalloc(std::size_t size) {
#if defined(ZEDEZADA_MALLOC_FAULTS)
    return __libc_malloc(size);
#else
    return std::malloc(size);
#endif
}

std::atomic<bool> g_armed{false};
std::atomic<int> g_lane{0};
std::atomic<long> g_failAt{-1};
std::atomic<long> g_counts[AllocationFaults::kLanes];
std::atomic<bool> g_fired{false};
std::atomic<void*> g_failedCaller{nullptr};

// Callers of the counted allocations, kept without allocating (we are inside operator new).
constexpr std::size_t kCallerSlots = 1 << 16;
// Needs no lock: fetch_add on g_callerCount gives each allocation a slot of its own.
void* g_callers[kCallerSlots];
std::atomic<std::size_t> g_callerCount{0};

// Per thread, so that tracing on one thread does not hide allocations on another.
thread_local bool t_inside = false;
const bool g_trace = std::getenv("ZEDEZADA_FAULT_TRACE") != nullptr;

// Numbers start at 0: failAt 0 fails the lane's first allocation. Counting goes on after the
// failure, but the number never matches again, so one arm() gives at most one failure.
bool failHere(void* caller) {
    if (!g_armed.load(std::memory_order_relaxed) || t_inside) return false;
    if (engine::currentFaultScope() != AllocationFaults::kScope) return false;
    const int lane = engine::MainThread::isMainThread() ? AllocationFaults::MainLane : AllocationFaults::WorkerLane;
    const long number = g_counts[lane].fetch_add(1);
    const long failAt = g_failAt.load();
    if (failAt < 0) {
        std::size_t slot = g_callerCount.fetch_add(1);
        // Callers beyond the last slot are not recorded, though the lane's count still includes
        // them.
        if (slot < kCallerSlots) g_callers[slot] = caller;
        return false;
    }
    if (lane != g_lane.load() || number != failAt) return false;
    g_fired = true;
    g_failedCaller = caller;
    if (g_trace) {
        // ZEDEZADA_FAULT_TRACE=1: where the failing allocation was made (addr2line turns it into lines).
        t_inside = true; // the unwinder may allocate on first use
        static const char mark[] = "--- the failing allocation:\n";
        (void)!write(STDERR_FILENO, mark, sizeof mark - 1);
        void* frames[32];
        int depth = backtrace(frames, 32);
        // Writes straight to the descriptor, unlike backtrace_symbols(), which returns memory from
        // malloc.
        backtrace_symbols_fd(frames, depth, STDERR_FILENO);
        t_inside = false;
    }
    return true;
}

// Code whose calls of malloc, calloc and realloc are failed: ours (the test program), and the
// libraries that do the queue's and the card's own work for it — image codecs and compression,
// JSON, digests, the C library (files, formatting). Not the GL driver, the Java VM or the
// font libraries, whose handling of a null malloc is theirs, not the system's.
struct Range {
    std::uintptr_t start = 0, end = 0;
};
Range g_ranges[64];
// -1 means the ranges have not been collected yet; arm() does that once.
std::atomic<int> g_rangeCount{-1};

// Called by dl_iterate_phdr for each loaded object; a return value other than 0 ends the walk.
int addRange(dl_phdr_info* info, std::size_t, void*) {
    static const char* const kLibraries[] = {"libturbojpeg.", "libjpeg.", "libpng", "libz.", "libjsoncpp.",
                                             "libcrypto.", "libc."};
    const char* name = info->dlpi_name ? info->dlpi_name : "";
    bool ours = name[0] == '\0'; // the program itself
    // The names match anywhere in the path. The closing dot keeps "libc." from matching libcap.so,
    // while "libpng" has none so that libpng16.so matches.
    for (const char* library : kLibraries) ours = ours || std::strstr(name, library) != nullptr;
    if (!ours) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& segment = info->dlpi_phdr[i];
        // A caller's address lies in code, so only loaded segments marked executable matter.
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
        int n = g_rangeCount.load();
        if (n >= 64) return 1;
        g_ranges[n].start = info->dlpi_addr + segment.p_vaddr;
        g_ranges[n].end = g_ranges[n].start + segment.p_memsz;
        // Raised after the range is filled in, so that a reader never sees a half-written one.
        g_rangeCount = n + 1;
    }
    return 0;
}

// The cheap tests come first because each malloc of the program passes through here. Calls from
// outside the ranges are neither counted nor failed, whereas the operators count whoever calls
// them.
[[maybe_unused]] bool cAllocationFails(void* caller) {
    if (!g_armed.load(std::memory_order_relaxed) || t_inside) return false;
    if (engine::currentFaultScope() != AllocationFaults::kScope) return false;
    const auto address = reinterpret_cast<std::uintptr_t>(caller);
    const int n = g_rangeCount.load();
    for (int i = 0; i < n; ++i)
        if (address >= g_ranges[i].start && address < g_ranges[i].end) return failHere(caller);
    return false;
}

// Gives the bare file name: /usr/lib/libz.so.1 becomes libz.so.1. An address that belongs to no
// loaded object gives "?".
std::string libraryOf(void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return "?";
    std::string name = info.dli_fname;
    std::size_t slash = name.rfind('/');
    name = slash == std::string::npos ? name : name.substr(slash + 1);
    return name.empty() ? "(the test program)" : name;
}

// The failure comes before any memory is taken, so nothing leaks. Size 0 asks for one byte,
// because operator new must not return null where malloc(0) may.
void* allocate(std::size_t size, void* caller) {
    if (failHere(caller)) throw std::bad_alloc();
    void* p = rawMalloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment, void* caller) {
    if (failHere(caller)) throw std::bad_alloc();
    void* p = nullptr;
    // posix_memalign refuses alignments below the size of a pointer, so 4 becomes 8 on a 64-bit
    // system.
    std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    if (posix_memalign(&p, align, size ? size : 1) != 0) throw std::bad_alloc();
    return p;
}

void* allocateNoThrow(std::size_t size, void* caller) noexcept {
    if (failHere(caller)) return nullptr;
    return rawMalloc(size ? size : 1);
}

} // namespace

void AllocationFaults::arm(Lane lane, long failAt) {
    // Disarmed during the reset, so that allocations made while the ranges are collected do not
    // count.
    g_armed = false;
    if (g_rangeCount.load() < 0) {
        // addRange() uses this value as its next index, so it must be 0 before the walk.
        g_rangeCount = 0;
        dl_iterate_phdr(addRange, nullptr);
    }
    for (auto& count : g_counts) count = 0;
    g_callerCount = 0;
    g_fired = false;
    g_failedCaller = nullptr;
    g_lane = lane;
    g_failAt = failAt;
    // Comes last, once the lane, the number and the counters are in place.
    g_armed = true;
}

void AllocationFaults::disarm() { g_armed = false; }

long AllocationFaults::counted(Lane lane) { return g_counts[lane].load(); }

bool AllocationFaults::fired() { return g_fired.load(); }

// Addresses are turned into names only here, since that allocates and could not be done inside
// operator new. Call it after disarm(): inside the scope its own strings would otherwise be
// counted.
std::vector<std::string> AllocationFaults::callers() {
    std::map<std::string, long> byLibrary;
    // The counter runs on past the last slot, so it is cut to the size of the array.
    const std::size_t n = std::min(g_callerCount.load(), kCallerSlots);
    for (std::size_t i = 0; i < n; ++i) ++byLibrary[libraryOf(g_callers[i])];
    std::vector<std::pair<long, std::string>> sorted;
    for (const auto& [library, count] : byLibrary) sorted.emplace_back(count, library);
    // Sorting through reverse iterators puts the largest count first.
    std::sort(sorted.rbegin(), sorted.rend());
    std::vector<std::string> lines;
    for (const auto& [count, library] : sorted) lines.push_back(library + ": " + std::to_string(count));
    return lines;
}

std::string AllocationFaults::failedCaller() { return libraryOf(g_failedCaller.load()); }

// The replaced global allocation functions.
void* operator new(std::size_t size) { return allocate(size, __builtin_return_address(0)); }
// The return address is taken in the operator itself; in a helper it would point back into this
// operator instead of the code that asked for memory.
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
// Plain free() suits every form of delete here, since the blocks come from malloc or
// posix_memalign.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The language calls this form when a constructor throws after a nothrow new.
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

#if defined(ZEDEZADA_MALLOC_FAULTS)
extern "C" void* malloc(std::size_t size) {
    if (cAllocationFails(__builtin_return_address(0))) {
        // Callers that look at errno see the same value as in a real shortage.
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
    if (cAllocationFails(__builtin_return_address(0))) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, std::size_t size) {
    // Size 0 is passed through, because the C library treats it as a release and not as an
    // allocation that could fail.
    if (size != 0 && cAllocationFails(__builtin_return_address(0))) {
        errno = ENOMEM;
        return nullptr; // `p` stays as it was
    }
    return __libc_realloc(p, size);
}
#endif
