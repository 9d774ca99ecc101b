// The desktop host: a window (SDL2) or headless (EGL), the embedded reference service
// when no service address is given, and the automation driver for scripted UI runs.
#include "AutomationDriver.h"
#include "DesktopPhotos.h"
#include "DesktopPointer.h"
#include "HostStartup.h"
#include "HostOptions.h"
#include "PlatformLayer.h"
#include "StartupPictures.h"
#include "WebcamPreview.h"

#include "app/AppDelegate.h"
#include "frame/SceneManager.h"

#include "engine/base/Clock.h"
#include "engine/base/FrameProfile.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/render/EglHeadlessContext.h"
#include "engine/render/SdlWindowContext.h"
#include "engine/scene/Director.h"

#include "server/ServiceHost.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

using engine::Log;
using engine::LogLevel;

#if defined(__SANITIZE_ADDRESS__)
// Allocations that the Java VM and the desktop's libraries keep until the process ends are theirs.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\nleak:libjava.so\nleak:libzip.so\nleak:libnio.so\nleak:libnet.so\nleak:libdbus-1.so\nleak:libX11.so\n";
}
#endif

namespace {

// The one thing the signal handler touches; the loops below look at it once per frame, so a stop
// takes effect between frames.
std::atomic<bool> g_stop{false};

// Benchmark runs set ZEDEZADA_PROFILE to a report file; ZEDEZADA_LAUNCH_NS (the wall clock
// in nanoseconds when the process was started, `date +%s%N`) lets it tell the time to the
// first drawn frame.
const char* profileReportPath() {
    // A variable set to an empty text counts as not set, so callers need to test for null only.
    const char* path = std::getenv("ZEDEZADA_PROFILE");
    return path && *path ? path : nullptr;
}

double g_launchToIdle = -1, g_cpuToIdle = -1;

// Start-up is done when the process is idle: its threads have let 100 ms pass using under 5 ms of
// CPU (waited for at most 10 s). Notes the wall time from the launch and the process's CPU then.
void measureIdle() {
    const char* launch = std::getenv("ZEDEZADA_LAUNCH_NS");
    if (!profileReportPath() || !launch || !*launch) return;
    double cpu = engine::FrameProfile::processCpuSeconds();
    auto quietSince = std::chrono::system_clock::now();
    for (int i = 0; i < 100; ++i) {
        quietSince = std::chrono::system_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        double later = engine::FrameProfile::processCpuSeconds();
        bool quiet = later - cpu < 0.005;
        if (quiet) break;
        cpu = later;
    }
    g_launchToIdle = std::chrono::duration<double>(quietSince.time_since_epoch()).count() - std::strtod(launch, nullptr) / 1e9;
    g_cpuToIdle = cpu;
}

void writeProfileReport() {
    const char* path = profileReportPath();
    if (!path) return;
    double launchToFirstFrame = -1;
    const char* launch = std::getenv("ZEDEZADA_LAUNCH_NS");
    if (launch && *launch && engine::FrameProfile::hasDrawnFrame()) {
        auto sinceFirst = std::chrono::steady_clock::now() - engine::FrameProfile::firstDrawnFrame();
        auto firstFrameWall = std::chrono::system_clock::now() - sinceFirst;
        double launchedAt = std::strtod(launch, nullptr) / 1e9;
        double firstAt = std::chrono::duration<double>(firstFrameWall.time_since_epoch()).count();
        launchToFirstFrame = firstAt - launchedAt;
    }
    if (!engine::FrameProfile::writeReport(path, launchToFirstFrame, g_launchToIdle, g_cpuToIdle))
        std::fprintf(stderr, "zedezada: could not write the profile report %s\n", path);
}
void onSignal(int) { g_stop = true; }

// The command line wins over the environment, and that over the folder compiled in.
std::string assetFolder(const HostOptions& options) {
    if (!options.assetDir.empty()) return options.assetDir;
    if (const char* env = std::getenv("ZEDEZADA_ASSETS"); env && *env) return env;
    return ZEDEZADA_ASSET_DIR;
}

// F12 in the window saves the surface as the headless mode would draw it.
void saveWindowScreenshot(const std::string& folder) {
    // Counts within one run: the first picture is screenshot-1.png, and the next run begins at 1
    // again. The folder is joined without a separator, so it must end in one.
    static int count = 0;
    std::string path = folder + "screenshot-" + std::to_string(++count) + ".png";
    auto saved = engine::Director::getInstance().captureScreen().saveFile(path, engine::ImageFormat::PNG);
    if (saved) Log::printf(LogLevel::Info, "Screenshot saved: %s", path.c_str());
    else Log::printf(LogLevel::Error, "Error: @main - screenshot %s: %s", path.c_str(), saved.error().c_str());
}

void runWindowLoop(engine::SdlWindowContext& window, AppDelegate& app) {
    auto& director = engine::Director::getInstance();
    while (!g_stop && window.pumpEvents(&app)) {
        auto start = std::chrono::steady_clock::now();
        director.mainLoop();
        // Taken after the frame, on the same thread, so the capture never cuts into a frame being
        // drawn.
        if (window.takeScreenshotRequest()) saveWindowScreenshot(engine::FileUtils::getInstance().getWritablePath());
        // The wait counts from the start of the frame, so its work is part of the interval: at 16
        // ms with 5 ms of work it sleeps 11 ms. A frame that took longer is followed by the next
        // at once, and the lost time is not made up.
        std::this_thread::sleep_until(start + std::chrono::duration<double>(director.getAnimationInterval()));
    }
}

// Used for headless runs without a script. With no window to close, only SIGINT or SIGTERM ends
// it.
void runHeadlessLoop() {
    auto& director = engine::Director::getInstance();
    while (!g_stop) {
        auto start = std::chrono::steady_clock::now();
        director.mainLoop();
        std::this_thread::sleep_until(start + std::chrono::duration<double>(director.getAnimationInterval()));
    }
}

} // namespace

int main(int argc, char** argv) {
    HostOptions options;
    if (auto error = HostOptions::parse(argc, argv, options)) {
        std::fprintf(stderr, "zedezada: %s\n%s", error->c_str(), HostOptions::usage());
        return 2;
    }
    if (options.showHelp) {
        std::printf("%s", HostOptions::usage());
        return 0;
    }
    if (profileReportPath()) engine::FrameProfile::setEnabled(true);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    engine::MainThread::setMainThreadToCurrent();
    // The driver records the log from the start, so scripts can check start-up lines.
    std::unique_ptr<AutomationDriver> driver;
    if (!options.scriptFile.empty()) {
        engine::Clock::useVirtualTime(true);
        driver = std::make_unique<AutomationDriver>();
    }

    auto& files = engine::FileUtils::getInstance();
    files.setWritablePath(options.dataDir);
    files.setSearchPaths({assetFolder(options)});
    auto& settings = engine::Settings::getInstance();
    settings.open(files.getWritablePath() + "settings.json");

    // The service comes up on a thread of its own while the GL context starts here, the JVM on
    // another one once the context is there.
    HostStartup startup;
    startup.begin(options, files.getWritablePath(), assetFolder(options));
    // So are the first screen's pictures decoded.
    StartupPictures pictures;
    pictures.begin(AppDelegate::firstScreenPictures());

    AppDelegate app;
    auto& director = engine::Director::getInstance();
    director.onFileDropped = [](const std::string& path) { DesktopPhotos::dropped(path); };
    director.tapProbe = DesktopPointer::takesTapsAt;
    WebcamPreview::install(options.headless);
    int status = 0;
    if (options.headless) {
        auto context = engine::EglHeadlessContext::create(options.width, options.height, app.contextAttributes());
        if (!context) {
            std::fprintf(stderr, "zedezada: no headless GL context: %s\n", context.error().c_str());
            return 1;
        }
        startup.viewCreated();
        director.setContext(context.value().get());
        if (auto error = startup.finish(options)) {
            std::fprintf(stderr, "zedezada: %s\n", error->c_str());
            director.setContext(nullptr);
            return 1;
        }
        pictures.finish();
        app.applicationDidFinishLaunching();
        if (driver) {
            auto hooks = startup.platform().driverHooks();
            hooks.setService = [&startup](bool on) { return startup.setEmbeddedServiceRunning(on); };
            driver->setDeviceHooks(std::move(hooks));
            status = driver->runFile(options.scriptFile);
        } else {
            runHeadlessLoop();
        }
        // Platform calls queued while the JVM was still starting are made before the end.
        startup.awaitPlatform();
        engine::MainThread::drain();
        measureIdle();
        director.end();
        director.setContext(nullptr);
    } else {
        auto window = engine::SdlWindowContext::create("Zedezada", options.width, options.height, app.contextAttributes(),
                                                       options.windowScale);
        if (!window) {
            std::fprintf(stderr, "zedezada: no window (%s); use --headless on a machine without a display\n",
                         window.error().c_str());
            return 1;
        }
        startup.viewCreated();
        director.setContext(window.value().get());
        const auto& shown = window.value()->scaling();
        Log::printf(LogLevel::Info, "Window %.0fx%.0f showing the %dx%d surface at %.3f", shown.window.width,
                    shown.window.height, options.width, options.height, shown.pixelScale());
        if (auto error = startup.finish(options)) {
            std::fprintf(stderr, "zedezada: %s\n", error->c_str());
            director.setContext(nullptr);
            return 1;
        }
        pictures.finish();
        app.applicationDidFinishLaunching();
        runWindowLoop(*window.value(), app);
        startup.awaitPlatform();
        engine::MainThread::drain();
        director.end();
        director.setContext(nullptr);
    }
    SceneManager::getInstance()->reset();
    engine::HttpClient::getInstance().shutdown();
    settings.flush();
    startup.stop();
    writeProfileReport();
    return status;
}
