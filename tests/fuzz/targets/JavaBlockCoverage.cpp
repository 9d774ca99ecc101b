/*
 * Turns the first run of a Java basic block into a libFuzzer counter through JVMTI breakpoints.
 * The agent entry point stores the JVMTI environment, watch() registers a class prefix, and
 * watchClass() splits methods into blocks and gives them a breakpoint and a slot while slots last.
 * A hit marks the slot in g_ran and g_counters and queues the place in g_reached, which
 * clearReachedBlocks() empties by removing those breakpoints. VM callbacks and the fuzz target
 * share the slot table, the prefixes and the reached state, so g_mutex guards them.
 */
#include "JavaBlockCoverage.h"

#include <jvmti.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Counters 0 to 4095 belong to blocks and 4096 to 4159 to outcomes; once 4096 blocks are watched,
// further ones get no breakpoint.
constexpr std::size_t kBlockSlots = 4096;
constexpr std::size_t kOutcomeSlots = 64;

// libFuzzer reads every counter of this section after each input (a plain array elsewhere).
__attribute__((section("__libfuzzer_extra_counters"), used)) std::uint8_t g_counters[kBlockSlots + kOutcomeSlots];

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
// Indexed by slot and never reset, so a block sets its counter for just one input of the whole
// run.
std::vector<bool> g_ran(kBlockSlots);
std::vector<Place> g_reached;      // breakpoints to clear before the next input
int g_reachedCount = 0;
std::vector<std::string> g_watched; // class signatures, "Lcom/…/Name"

// With the prefix "La/B", "La/B;" and "La/B$C;" match but "La/BC;" does not, as the character
// after the prefix must end the name or start a nested one. The caller holds g_mutex.
bool isWatched(const char* signature) {
    for (const std::string& prefix : g_watched) {
        std::size_t n = prefix.size();
        if (std::strncmp(signature, prefix.c_str(), n) == 0 && (signature[n] == ';' || signature[n] == '$'))
            return true;
    }
    return false;
}

std::int32_t readInt(const unsigned char* code, jint at) {
    return static_cast<std::int32_t>((std::uint32_t(code[at]) << 24) | (std::uint32_t(code[at + 1]) << 16) |
                                     (std::uint32_t(code[at + 2]) << 8) | std::uint32_t(code[at + 3]));
}
// Bytecode is big-endian and branch offsets are signed: the bytes FF FD give -3, a jump backwards.
std::int16_t readShort(const unsigned char* code, jint at) {
    return static_cast<std::int16_t>((code[at] << 8) | code[at + 1]);
}

// Length of the instruction at `at` (the class file format's table); 0 for an unknown opcode.
jint instructionLength(const unsigned char* code, jint count, jint at) {
    unsigned op = code[at];
    if (op == 0xAA || op == 0xAB) { // tableswitch, lookupswitch: aligned to four bytes
        // The operands start at the next multiple of four, counted from the method's start. A
        // tableswitch at 5 has base 8, and with low 0 and high 2 its length is 8 - 5 + 12 + 4 * 3
        // = 27.
        jint base = (at + 4) & ~3;
        if (base + 12 > count) return 0;
        if (op == 0xAA) return base - at + 12 + 4 * (readInt(code, base + 8) - readInt(code, base + 4) + 1);
        return base - at + 8 + 8 * readInt(code, base + 4);
    }
    if (op == 0xC4) return at + 1 < count && code[at + 1] == 0x84 ? 6 : 4; // wide
    if (op == 0x10 || op == 0x12 || (op >= 0x15 && op <= 0x19) || (op >= 0x36 && op <= 0x3A) || op == 0xA9 ||
        op == 0xBC)
        return 2;
    if (op == 0x11 || op == 0x13 || op == 0x14 || op == 0x84 || (op >= 0x99 && op <= 0xA8) ||
        (op >= 0xB2 && op <= 0xB8) || op == 0xBB || op == 0xBD || op == 0xC0 || op == 0xC1 || op == 0xC6 ||
        op == 0xC7)
        return 3;
    if (op == 0xC5) return 4;
    if (op == 0xB9 || op == 0xBA || op == 0xC8 || op == 0xC9) return 5;
    return op <= 0xC3 ? 1 : 0;
}

// First bytecodes of the method's basic blocks: the start, every jump target, the instruction
// after every jump, switch, return or throw, and every line's start (which catches the
// exception handlers too).
std::set<jlocation> blockStarts(jmethodID method, const unsigned char* code, jint count) {
    std::set<jlocation> starts = {0};
    jint lineCount = 0;
    jvmtiLineNumberEntry* lines = nullptr;
    if (g_jvmti->GetLineNumberTable(method, &lineCount, &lines) == JVMTI_ERROR_NONE) {
        for (jint i = 0; i < lineCount; ++i) starts.insert(lines[i].start_location);
        g_jvmti->Deallocate(reinterpret_cast<unsigned char*>(lines));
    }
    for (jint at = 0; at < count;) {
        unsigned op = code[at];
        jint length = instructionLength(code, count, at);
        // An unknown opcode or an instruction running past the end stops the walk; the starts
        // found so far are kept.
        if (length <= 0 || at + length > count) break;
        bool ends = (op >= 0xAC && op <= 0xB1) || op == 0xBF; // returns, athrow
        if ((op >= 0x99 && op <= 0xA8) || op == 0xC6 || op == 0xC7) {
            starts.insert(at + readShort(code, at + 1));
            ends = true;
        } else if (op == 0xC8 || op == 0xC9) {
            starts.insert(at + readInt(code, at + 1));
            ends = true;
        } else if (op == 0xAA || op == 0xAB) {
            jint base = (at + 4) & ~3;
            starts.insert(at + readInt(code, base));
            // A tableswitch has one target per value from low to high, so 0 to 2 gives three; a
            // lookupswitch stores its pair count. The latter's targets sit 8 bytes apart because a
            // match value precedes each offset.
            jint targets = op == 0xAA ? readInt(code, base + 8) - readInt(code, base + 4) + 1 : readInt(code, base + 4);
            for (jint t = 0; t < targets; ++t)
                starts.insert(at + readInt(code, op == 0xAA ? base + 12 + 4 * t : base + 12 + 8 * t));
            ends = true;
        }
        at += length;
        if (ends && at < count) starts.insert(at);
    }
    return starts;
}

void watchClass(jclass cls) {
    jint methodCount = 0;
    jmethodID* methods = nullptr;
    if (g_jvmti->GetClassMethods(cls, &methodCount, &methods) != JVMTI_ERROR_NONE) return;
    for (jint m = 0; m < methodCount; ++m) {
        jint count = 0;
        unsigned char* code = nullptr;
        if (g_jvmti->GetBytecodes(methods[m], &count, &code) != JVMTI_ERROR_NONE) continue; // abstract, native
        for (jlocation start : blockStarts(methods[m], code, count)) {
            Place place{methods[m], start};
            // Held across SetBreakpoint and emplace, so a thread that hits the new breakpoint at
            // once waits in onBreakpoint() until its slot exists.
            std::lock_guard lock(g_mutex);
            // A class can come through both watch() and onClassPrepare(), so a place that already
            // has a slot is skipped.
            if (g_slots.count(place) || g_slots.size() >= kBlockSlots) continue;
            if (g_jvmti->SetBreakpoint(place.method, place.location) != JVMTI_ERROR_NONE) continue;
            g_slots.emplace(place, static_cast<std::uint16_t>(g_slots.size()));
        }
        g_jvmti->Deallocate(code);
    }
    g_jvmti->Deallocate(reinterpret_cast<unsigned char*>(methods));
}

void JNICALL onBreakpoint(jvmtiEnv*, JNIEnv*, jthread, jmethodID method, jlocation location) {
    std::lock_guard lock(g_mutex);
    auto found = g_slots.find(Place{method, location});
    // The breakpoint stays set until clearReachedBlocks(), so a loop can hit it again within one
    // input; g_ran keeps the place from being queued twice.
    if (found == g_slots.end() || g_ran[found->second]) return;
    g_ran[found->second] = true;
    g_counters[found->second] = 1;
    g_reached.push_back(found->first);
}

// Nested classes load later, on first use.
void JNICALL onClassPrepare(jvmtiEnv*, JNIEnv*, jthread, jclass cls) {
    char* signature = nullptr;
    if (g_jvmti->GetClassSignature(cls, &signature, nullptr) != JVMTI_ERROR_NONE) return;
    bool watched;
    {
        // Released before watchClass(), which locks the same non-recursive mutex.
        std::lock_guard lock(g_mutex);
        watched = isWatched(signature);
    }
    if (watched) watchClass(cls);
    g_jvmti->Deallocate(reinterpret_cast<unsigned char*>(signature));
}

} // namespace

// Found by the VM in the executable itself for "-agentlib:zedezada_block_coverage".
extern "C" JNIEXPORT jint JNICALL Agent_OnLoad_zedezada_block_coverage(JavaVM* vm, char*, void*) {
    jvmtiEnv* jvmti = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&jvmti), JVMTI_VERSION_1_2) != JNI_OK) return JNI_ERR;
    jvmtiCapabilities capabilities{};
    capabilities.can_generate_breakpoint_events = 1;
    capabilities.can_get_bytecodes = 1;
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

std::string JavaBlockCoverage::agentOption() { return "-agentlib:zedezada_block_coverage"; }

int JavaBlockCoverage::watch(JNIEnv* env, const char* className) {
    if (!g_jvmti) return 0;
    {
        // Registered before FindClass(), so a prepare event raised by the loading already matches.
        // The lock ends first, because onClassPrepare() may run on this same thread and takes it
        // too.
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
    return blocksWatched();
}

void JavaBlockCoverage::clearReachedBlocks() {
    // The list is taken under the lock and the breakpoints are cleared after it, so callbacks need
    // not wait for the JVMTI calls. With 3 queued blocks, the sum in blocksReached() goes from 0 +
    // 3 to 3 + 0.
    std::vector<Place> reached;
    {
        std::lock_guard lock(g_mutex);
        reached.swap(g_reached);
        g_reachedCount += static_cast<int>(reached.size());
    }
    for (const Place& place : reached) g_jvmti->ClearBreakpoint(place.method, place.location);
}

int JavaBlockCoverage::blocksReached() {
    std::lock_guard lock(g_mutex);
    return g_reachedCount + static_cast<int>(g_reached.size());
}

int JavaBlockCoverage::blocksWatched() {
    std::lock_guard lock(g_mutex);
    return static_cast<int>(g_slots.size());
}

std::vector<std::string> JavaBlockCoverage::blocksNotReached() {
    std::vector<std::pair<jmethodID, jlocation>> missing;
    {
        std::lock_guard lock(g_mutex);
        for (const auto& [place, slot] : g_slots)
            if (!g_ran[slot]) missing.emplace_back(place.method, place.location);
    }
    std::vector<std::string> out;
    for (const auto& [method, location] : missing) {
        char* name = nullptr;
        if (g_jvmti->GetMethodName(method, &name, nullptr, nullptr) != JVMTI_ERROR_NONE) continue;
        jint line = -1, count = 0;
        jvmtiLineNumberEntry* lines = nullptr;
        if (g_jvmti->GetLineNumberTable(method, &count, &lines) == JVMTI_ERROR_NONE) {
            for (jint i = 0; i < count; ++i)
                if (lines[i].start_location <= location) line = lines[i].line_number;
            g_jvmti->Deallocate(reinterpret_cast<unsigned char*>(lines));
        }
        out.push_back(std::string(name) + " line " + std::to_string(line) + " @" + std::to_string(location));
        g_jvmti->Deallocate(reinterpret_cast<unsigned char*>(name));
    }
    // The hash map has no fixed order; sorting the text makes two reports comparable.
    std::sort(out.begin(), out.end());
    return out;
}

void JavaBlockCoverage::countOutcome(std::size_t slot) {
    // Slot 70 wraps to 6 and lands in counter 4102. Stopping at 255 keeps a busy counter from
    // wrapping to 0, which would read as not reached.
    std::uint8_t& counter = g_counters[kBlockSlots + slot % kOutcomeSlots];
    if (counter != 255) ++counter;
}
