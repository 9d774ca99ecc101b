#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace engine {

// Opt-in timing for benchmark runs: how long each frame's main-thread work took (input
// handled since the previous frame counts toward the frame after it), whether a scene
// change was under way, and how often each image file was decoded. Main thread only,
// except the decode counts, which any thread may add to.
class FrameProfile {
public:
    struct Frame {
        double seconds;
        double cpuSeconds; // the main thread's own CPU time (what the machine's load does not stretch)
        bool drawn;
        bool sceneChange;
        int screen; // index into screens(), -1 before any was named
    };

    static void setEnabled(bool on);
    static bool isEnabled();

    // Input handled outside the frame loop; nested scopes count once.
    class InputScope {
    public:
        InputScope();
        ~InputScope();
        InputScope(const InputScope&) = delete;
        InputScope& operator=(const InputScope&) = delete;

    private:
        bool m_outermost = false;
        std::chrono::steady_clock::time_point m_start;
        double m_cpuStart = 0;
    };

    // The director brackets each frame with these.
    static void beginFrame();
    static void endFrame(bool drawn);
    // A scene replacement was asked for, or a transition ran, in the current frame.
    static void noteSceneChange();
    // The screen shown at the end of the last frame (the host names it after each frame); that
    // frame and the following ones are counted for it.
    static void noteScreen(const std::string& name);
    static const std::vector<std::string>& screens();
    // The process's CPU time (all threads) when the first frame was drawn.
    static double processCpuAtFirstFrame();
    static double processCpuSeconds();

    // A file read to be decoded (by path), and every picture decoded, from a file or from memory
    // (any thread).
    static void noteFileDecoded(const std::string& path);
    static void noteDecoded();
    static int decodes();
    static std::map<std::string, int> decodedFiles();

    static const std::vector<Frame>& frames();
    // Steady-clock time at which the first frame was drawn (when hasDrawnFrame()).
    static std::chrono::steady_clock::time_point firstDrawnFrame();
    static bool hasDrawnFrame();

    // Writes the figures as JSON; `launchToFirstFrame` < 0 leaves it out, as do `launchToIdle`
    // and `cpuToIdle` (wall and process CPU seconds from the launch until the process was idle).
    static bool writeReport(const std::string& path, double launchToFirstFrame, double launchToIdle = -1,
                            double cpuToIdle = -1);
    static void reset();
};

} // namespace engine
