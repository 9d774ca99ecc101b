/*
 * Gathers per-frame timings and picture-decode counts in process-wide globals and writes them as
 * JSON. Input scopes add their time to running sums; endFrame folds the sums into the frame it
 * records and clears them, and noteScreen then stamps that record with the screen shown. The calls
 * for one frame therefore go beginFrame, endFrame, noteScreen. While profiling is off the
 * recording calls do nothing, but the getters still return what was gathered.
 */
#include "engine/base/FrameProfile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <time.h>

namespace engine {

namespace {
using Steady = std::chrono::steady_clock;

// Atomic because the decode notes read it from any thread.
std::atomic<bool> g_enabled{false};
std::vector<FrameProfile::Frame> g_frames;
double g_inputSeconds = 0;
double g_inputCpuSeconds = 0;
double g_frameCpuStart = 0;
int g_inputDepth = 0;
bool g_sceneChange = false;
bool g_drawnOnce = false;
Steady::time_point g_frameStart;
Steady::time_point g_firstDrawn;

// Guards g_decoded alone; g_decodes is atomic and needs no lock.
std::mutex g_decodeMutex;
std::map<std::string, int> g_decoded;
std::atomic<int> g_decodes{0};

std::vector<std::string> g_screens;
int g_screen = -1;
double g_cpuAtFirstFrame = -1;

// Counts the calling thread only, so both readings of a difference must come from the same thread.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Control characters are dropped, not escaped. The unsigned cast keeps UTF-8 bytes from 0x80 up,
// which would compare as negative where char is signed and be dropped too.
std::string jsonEscaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out;
}
} // namespace

void FrameProfile::setEnabled(bool on) { g_enabled = on; }
bool FrameProfile::isEnabled() { return g_enabled; }

FrameProfile::InputScope::InputScope() {
    if (!g_enabled) return;
    // The depth before the increment decides: the first scope sees 0 and takes the readings, one
    // nested in it sees 1 and takes none.
    m_outermost = g_inputDepth++ == 0;
    if (m_outermost) {
        m_start = Steady::now();
        m_cpuStart = threadCpuSeconds();
    }
}

FrameProfile::InputScope::~InputScope() {
    // A scope opened while profiling was off never raised the depth; without the zero check,
    // closing it after profiling came on could take the depth to -1.
    if (!g_enabled || g_inputDepth == 0) return;
    --g_inputDepth;
    if (m_outermost) {
        g_inputSeconds += std::chrono::duration<double>(Steady::now() - m_start).count();
        g_inputCpuSeconds += threadCpuSeconds() - m_cpuStart;
    }
}

void FrameProfile::beginFrame() {
    if (!g_enabled) return;
    g_frameStart = Steady::now();
    g_frameCpuStart = threadCpuSeconds();
}

void FrameProfile::endFrame(bool drawn) {
    if (!g_enabled) return;
    auto now = Steady::now();
    // With 3 ms of input since the last frame and 10 ms since beginFrame, the frame counts as 13
    // ms.
    double seconds = std::chrono::duration<double>(now - g_frameStart).count() + g_inputSeconds;
    double cpu = threadCpuSeconds() - g_frameCpuStart + g_inputCpuSeconds;
    // g_screen is still the screen named after an earlier frame; noteScreen corrects this record.
    g_frames.push_back({seconds, cpu, drawn, g_sceneChange, g_screen});
    g_inputSeconds = 0;
    g_inputCpuSeconds = 0;
    g_sceneChange = false;
    if (drawn && !g_drawnOnce) {
        g_drawnOnce = true;
        g_firstDrawn = now;
        g_cpuAtFirstFrame = processCpuSeconds();
    }
}

double FrameProfile::processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double FrameProfile::processCpuAtFirstFrame() { return g_cpuAtFirstFrame; }

void FrameProfile::noteScreen(const std::string& name) {
    if (!g_enabled) return;
    // The -1 test must come first, as it keeps the index valid. A screen shown again gets its old
    // index back: A, B, A gives 0, 1, 0.
    if (g_screen < 0 || g_screens[static_cast<size_t>(g_screen)] != name) {
        auto it = std::find(g_screens.begin(), g_screens.end(), name);
        if (it == g_screens.end()) it = g_screens.insert(g_screens.end(), name);
        g_screen = static_cast<int>(it - g_screens.begin());
    }
    if (!g_frames.empty()) g_frames.back().screen = g_screen;
}

const std::vector<std::string>& FrameProfile::screens() { return g_screens; }

void FrameProfile::noteSceneChange() {
    if (g_enabled) g_sceneChange = true;
}

void FrameProfile::noteFileDecoded(const std::string& path) {
    if (!g_enabled) return;
    std::lock_guard lock(g_decodeMutex);
    ++g_decoded[path];
}

void FrameProfile::noteDecoded() {
    if (g_enabled) ++g_decodes;
}

int FrameProfile::decodes() { return g_decodes.load(); }

// Returns a copy made under the lock, so the caller can walk it while other threads add counts.
std::map<std::string, int> FrameProfile::decodedFiles() {
    std::lock_guard lock(g_decodeMutex);
    return g_decoded;
}

const std::vector<FrameProfile::Frame>& FrameProfile::frames() { return g_frames; }
Steady::time_point FrameProfile::firstDrawnFrame() { return g_firstDrawn; }
bool FrameProfile::hasDrawnFrame() { return g_drawnOnce; }

// Leaves the enabled flag and the input depth alone, so a scope open across the call still counts
// down correctly.
void FrameProfile::reset() {
    g_frames.clear();
    g_inputSeconds = 0;
    g_inputCpuSeconds = 0;
    g_sceneChange = false;
    g_drawnOnce = false;
    g_decodes = 0;
    g_screens.clear();
    g_screen = -1;
    g_cpuAtFirstFrame = -1;
    std::lock_guard lock(g_decodeMutex);
    g_decoded.clear();
}

bool FrameProfile::writeReport(const std::string& path, double launchToFirstFrame, double launchToIdle,
                               double cpuToIdle) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return false;
    // These stay 0 when no frame qualifies. The longest wall time and the longest CPU time may
    // come from different frames.
    double longest = 0, longestChange = 0, longestChangeCpu = 0;
    for (const Frame& f : g_frames) {
        longest = std::max(longest, f.seconds);
        if (f.sceneChange) longestChange = std::max(longestChange, f.seconds);
        if (f.sceneChange) longestChangeCpu = std::max(longestChangeCpu, f.cpuSeconds);
    }
    // One copy serves the total, the distinct count and the list, so the three agree even if
    // decoding goes on meanwhile.
    auto decoded = decodedFiles();
    int fileDecodes = 0;
    for (auto& [file, count] : decoded) fileDecodes += count;
    std::fprintf(out, "{\n  \"launch_to_first_frame_ms\": %.3f,\n", launchToFirstFrame * 1000);
    // Process CPU counts every thread since the process began (the launch, within a few ms).
    std::fprintf(out, "  \"cpu_to_first_frame_ms\": %.3f,\n", g_cpuAtFirstFrame * 1000);
    // A negative time, the default, means not measured, and its key is left out.
    if (launchToIdle >= 0) std::fprintf(out, "  \"launch_to_idle_ms\": %.3f,\n", launchToIdle * 1000);
    if (cpuToIdle >= 0) std::fprintf(out, "  \"cpu_to_idle_ms\": %.3f,\n", cpuToIdle * 1000);
    std::fprintf(out, "  \"screens\": [");
    for (size_t i = 0; i < g_screens.size(); ++i)
        std::fprintf(out, "%s\"%s\"", i ? ", " : "", jsonEscaped(g_screens[i]).c_str());
    std::fprintf(out, "],\n");
    std::fprintf(out, "  \"frames\": %zu,\n  \"longest_frame_ms\": %.3f,\n  \"longest_scene_change_frame_ms\": %.3f,\n",
                 g_frames.size(), longest * 1000, longestChange * 1000);
    std::fprintf(out, "  \"longest_scene_change_frame_cpu_ms\": %.3f,\n", longestChangeCpu * 1000);
    // Every picture decoded, from files and from memory (downloads, the camera, the picker).
    std::fprintf(out, "  \"decodes\": %d,\n  \"file_decodes\": %d,\n  \"distinct_files_decoded\": %zu,\n  \"decoded\": {",
                 decodes(), fileDecodes, decoded.size());
    bool first = true;
    for (auto& [file, count] : decoded) {
        std::fprintf(out, "%s\n    \"%s\": %d", first ? "" : ",", jsonEscaped(file).c_str(), count);
        first = false;
    }
    std::fprintf(out, "\n  },\n  \"frame_ms\": [");
    // A frame of 0.0125 s wall and 0.009 s CPU, drawn, without a scene change, on screen 0,
    // becomes [12.500, 9.000, 1, 0, 0].
    for (size_t i = 0; i < g_frames.size(); ++i)
        std::fprintf(out, "%s[%.3f, %.3f, %d, %d, %d]", i ? ", " : "", g_frames[i].seconds * 1000,
                     g_frames[i].cpuSeconds * 1000, g_frames[i].drawn ? 1 : 0, g_frames[i].sceneChange ? 1 : 0,
                     g_frames[i].screen);
    std::fprintf(out, "]\n}\n");
    // Closing flushes buffered output, so a write that fails only then still makes the result
    // false.
    return std::fclose(out) == 0;
}

} // namespace engine
