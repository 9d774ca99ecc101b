/*
 * Counts how often watched Java lines run and hands the counts to libFuzzer. Once the agent entry
 * point has stored the JVMTI environment, watch() and the class-prepare callback pass matching
 * classes to watchClass(), which puts breakpoints on line starts and ties them to counter slots.
 * These breakpoints are never removed, so repeated hits keep reaching onBreakpoint(), which raises
 * the slot's counter unless counting is off. g_mutex guards the slot table and the watched
 * prefixes.
 */
#include "JavaLineCoverage.h"

#include <jvmti.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Line counters take indexes 0 to 4095 and outcome counters 4096 to 4159 of the same array.
constexpr std::size_t kLineSlots = 4096;
constexpr std::size_t kOutcomeSlots = 64;

// libFuzzer reads every counter of this section after each input (a plain array elsewhere).
__attribute__((section("__libfuzzer_extra_counters"), used)) std::uint8_t g_counters[kLineSlots + kOutcomeSlots];

struct Place {
    jmethodID method;
    jlocation location;
    bool operator==(const Place& other) const { return method == other.method && location == other.location; }
};
struct PlaceHash {
    std::size_t operator()(const Place& p) const {
        return std::hash<const void*>()(p.method) ^ (static_cast<std::size_t>(p.location) * 0x9E3779B97F4A7C15ull);
    }
};

jvmtiEnv* g_jvmti = nullptr;
std::mutex g_mutex;
std::unordered_map<Place, std::uint16_t, PlaceHash> g_slots;
std::vector<std::string> g_watched; // class signatures, "Lcom/…/Name"
// Read in the breakpoint callback without g_mutex, hence atomic; relaxed order is enough because
// it publishes no other data.
std::atomic<bool> g_counting{true};

void bump(std::size_t slot) {
    // Stays at 255, since a wrap to 0 would make a much-used line look as if it had not run.
    if (g_counters[slot] != 255) ++g_counters[slot];
}

bool isWatched(const char* signature) {
    for (const std::string& prefix : g_watched) {
        std::size_t n = prefix.size();
        if (std::strncmp(signature, prefix.c_str(), n) == 0 && (signature[n] == ';' || signature[n] == '$'))
            return true;
    }
    return false;
}

// Breakpoints on the first bytecode of each line of the class's methods.
void watchClass(jclass cls) {
    jint methodCount = 0;
    jmethodID* methods = nullptr;
    if (g_jvmti->GetClassMethods(cls, &methodCount, &methods) != JVMTI_ERROR_NONE) return;
    for (jint m = 0; m < methodCount; ++m) {
        jint entryCount = 0;
        jvmtiLineNumberEntry* table = nullptr;
        // Abstract and native methods, and those compiled without line information, have no table
        // and are skipped.
        if (g_jvmti->GetLineNumberTable(methods[m], &entryCount, &table) != JVMTI_ERROR_NONE) continue;
        for (jint e = 0; e < entryCount; ++e) {
            // A line split over several bytecode ranges, such as a loop header, can have several
            // entries, and each distinct start needs its own slot.
            Place place{methods[m], table[e].start_location};
            // One lock spans SetBreakpoint and emplace, so a hit from another thread waits until
            // its slot can be found.
            std::lock_guard lock(g_mutex);
            if (g_slots.count(place) || g_slots.size() >= kLineSlots) continue;
            if (g_jvmti->SetBreakpoint(place.method, place.location) != JVMTI_ERROR_NONE) continue;
            g_slots.emplace(place, static_cast<std::uint16_t>(g_slots.size()));
        }
        g_jvmti->Deallocate(reinterpret_cast<unsigned char*>(table));
    }
    g_jvmti->Deallocate(reinterpret_cast<unsigned char*>(methods));
}

void JNICALL onBreakpoint(jvmtiEnv*, JNIEnv*, jthread, jmethodID method, jlocation location) {
    if (!g_counting.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(g_mutex);
    auto found = g_slots.find(Place{method, location});
    if (found != g_slots.end()) bump(found->second);
}

// Nested classes load later, on first use.
void JNICALL onClassPrepare(jvmtiEnv*, JNIEnv*, jthread, jclass cls) {
    char* signature = nullptr;
    if (g_jvmti->GetClassSignature(cls, &signature, nullptr) != JVMTI_ERROR_NONE) return;
    bool watched;
    {
        // The lock must end before watchClass(), which takes it again for each place.
        std::lock_guard lock(g_mutex);
        watched = isWatched(signature);
    }
    if (watched) watchClass(cls);
    g_jvmti->Deallocate(reinterpret_cast<unsigned char*>(signature));
}

} // namespace

// Found by the VM in the executable itself for "-agentlib:zedezada_line_coverage".
extern "C" JNIEXPORT jint JNICALL Agent_OnLoad_zedezada_line_coverage(JavaVM* vm, char*, void*) {
    jvmtiEnv* jvmti = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&jvmti), JVMTI_VERSION_1_2) != JNI_OK) return JNI_ERR;
    jvmtiCapabilities capabilities{};
    capabilities.can_generate_breakpoint_events = 1;
    capabilities.can_get_line_numbers = 1;
    if (jvmti->AddCapabilities(&capabilities) != JVMTI_ERROR_NONE) return JNI_ERR;
    jvmtiEventCallbacks callbacks{};
    callbacks.Breakpoint = onBreakpoint;
    callbacks.ClassPrepare = onClassPrepare;
    if (jvmti->SetEventCallbacks(&callbacks, sizeof callbacks) != JVMTI_ERROR_NONE ||
        jvmti->SetEventNotificationMode(JVMTI_ENABLE, JVMTI_EVENT_BREAKPOINT, nullptr) != JVMTI_ERROR_NONE ||
        jvmti->SetEventNotificationMode(JVMTI_ENABLE, JVMTI_EVENT_CLASS_PREPARE, nullptr) != JVMTI_ERROR_NONE)
        return JNI_ERR;
    g_jvmti = jvmti;
    return JNI_OK;
}

std::string JavaLineCoverage::agentOption() { return "-agentlib:zedezada_line_coverage"; }

int JavaLineCoverage::watch(JNIEnv* env, const char* className) {
    if (!g_jvmti) return 0;
    {
        // The prefix has to be known before FindClass() so that the prepare event matches, and the
        // lock free again, since that event's callback takes it.
        std::lock_guard lock(g_mutex);
        g_watched.push_back(std::string("L") + className);
    }
    jclass cls = env->FindClass(className);
    if (!cls) {
        env->ExceptionClear();
        return 0;
    }
    watchClass(cls); // (loading it may have done so already)
    env->DeleteLocalRef(cls);
    std::lock_guard lock(g_mutex);
    // The total over all classes watched so far, not just this one.
    return static_cast<int>(g_slots.size());
}

void JavaLineCoverage::setCounting(bool on) { g_counting.store(on, std::memory_order_relaxed); }

// Slot 130 wraps to 2 and lands in counter 4098; setCounting() has no effect on these.
void JavaLineCoverage::countOutcome(std::size_t slot) { bump(kLineSlots + slot % kOutcomeSlots); }
