/*
 * Starts the Java VM from the platform jar and builds the hooks through which the automation
 * driver steers the Java side. start() checks the jar, launches the VM with its settings, binds
 * the photo decoder and then warms the bridge up; the decoder needs a live VM, so that order
 * matters. The hooks hold no state of their own: they check their input, pass it to JvmHost and
 * answer with an error text or "".
 */
#include "PlatformLayer.h"

#include "DesktopPhotos.h"
#include "WebcamPreview.h"

#include "bridge/JvmHost.h"

#include "engine/base/Log.h"

#include <cstdlib>
#include <filesystem>

std::string PlatformLayer::jarPath() {
    // An environment variable that is set but empty counts as unset, so the path fixed at build
    // time applies.
    if (const char* env = std::getenv("ZEDEZADA_PLATFORM_JAR"); env && *env) return env;
    return ZEDEZADA_PLATFORM_JAR;
}

bool PlatformLayer::isRunning() const { return JvmHost::isStarted(); }

std::optional<std::string> PlatformLayer::start(bool headless, const std::string& writableDir,
                                                const std::string& serviceURL) {
    std::string jar = jarPath();
    if (!std::filesystem::exists(jar)) return "the platform jar is missing: " + jar;
    // No performance-data file: creating it changes the process's working folder for a moment
    // (while the embedded service starts on another thread) and costs start-up time.
    std::vector<std::string> options = {"-XX:-UsePerfData"};
    if (headless) options.push_back("-Djava.awt.headless=true");
    if (!JvmHost::start(jar,
                        {{"writableDir", writableDir},
                         {"serviceUrl", serviceURL},
                         {"headless", headless ? "true" : "false"}},
                        options))
        return std::string("the Java VM did not start");
    engine::Log::printf(engine::LogLevel::Info, "Platform layer started (%s)", jar.c_str());
    // A failed registration is logged but does not fail the start: the caller still gets nullopt
    // and the VM keeps running, only without this decoder.
    if (std::string error = DesktopPhotos::registerWithPlatform(); !error.empty())
        engine::Log::printf(engine::LogLevel::Error, "Error: @PlatformLayer - photo decoding: %s", error.c_str());
    JvmHost::warmUp();
    return std::nullopt;
}

AutomationDriver::DeviceHooks PlatformLayer::driverHooks() {
    AutomationDriver::DeviceHooks hooks;
    // Paths are made absolute against the host's current working folder before they cross to Java,
    // so their meaning no longer depends on it.
    auto absolute = [](const std::string& path) { return std::filesystem::absolute(path).string(); };
    hooks.setNextPhoto = [absolute](const std::string& path) -> std::string {
        if (!std::filesystem::is_regular_file(path)) return "no such picture: " + path;
        if (!JvmHost::setNextPhoto(absolute(path))) return "the platform layer did not take the picture";
        // Noted only once the bridge has taken the picture; a refused one leaves the preview's
        // state alone.
        WebcamPreview::noteChosenPicture();
        return "";
    };
    hooks.setContacts = [absolute](const std::string& path) -> std::string {
        if (!std::filesystem::is_regular_file(path)) return "no such address book: " + path;
        return JvmHost::setContactsFile(absolute(path)) ? "" : "the platform layer did not take the address book";
    };
    hooks.setNetwork = [](bool on) -> std::string {
        return JvmHost::setNetworkAvailable(on) ? "" : "the platform layer did not take the network state";
    };
    hooks.setCard = [](const std::string& card) -> std::string {
        std::vector<std::string> parts;
        size_t start = 0;
        // Empty fields are kept, because each bar ends a field and the rest after the last bar is
        // one too. "a|b||d|e|" has five bars and gives six parts: a, b, "", d, e, "".
        for (size_t bar; (bar = card.find('|', start)) != std::string::npos; start = bar + 1)
            parts.push_back(card.substr(start, bar - start));
        parts.push_back(card.substr(start));
        if (parts.size() != 6) return "a card is six fields separated by |";
        return JvmHost::setCardDetails(parts) ? "" : "the platform layer did not take the card";
    };
    // An open camera preview shows its first frame within the wait, as the platform's work does.
    hooks.awaitPlatform = [](int timeoutMillis) {
        // The frame is awaited only if the bridge became idle in time. Each wait gets the full
        // timeout, so both together can last longer than timeoutMillis.
        return JvmHost::awaitIdle(timeoutMillis) && WebcamPreview::awaitFrame(timeoutMillis);
    };
    return hooks;
}
