/*
 * Brings up the embedded service and the platform layer side by side, then publishes the resulting
 * addresses as settings. begin starts the threads, finish waits for the service thread alone and
 * writes the settings, and awaitPlatform waits for the other. The service address reaches the
 * platform thread through a future, while m_serviceURL and m_servicePort are plain members that
 * may be read elsewhere only once the service thread is joined.
 */
#include "HostStartup.h"

#include "bridge/JvmHost.h"

#include "engine/base/Log.h"
#include "engine/io/Settings.h"

#include <filesystem>
#include <map>

using engine::Log;
using engine::LogLevel;

// Joining comes first because the service thread may still be inside start on m_embedded, and
// destroying a joinable std::thread ends the process.
HostStartup::~HostStartup() {
    join();
    stop();
}

void HostStartup::begin(const HostOptions& options, const std::string& writablePath, const std::string& assetFolder) {
    m_serviceURL = options.serviceURL;
    std::shared_future<std::string> embeddedAddress;
    if (m_serviceURL.empty()) {
        m_embedded = std::make_unique<server::ServiceHost>();
        // Absolute: nothing that changes the working folder (the JVM may, while it starts
        // alongside) can send the service's files elsewhere.
        std::error_code error;
        m_demoCardFolder = std::filesystem::absolute(assetFolder + "/demo-cards", error).string();
        if (error) m_demoCardFolder = assetFolder + "/demo-cards";
        m_embedded->setPreparedCardFolder(m_demoCardFolder);
        m_serviceFolder = std::filesystem::absolute(writablePath + "service", error).string();
        if (error) m_serviceFolder = writablePath + "service";
        // Taken before the thread exists. It stays invalid when an outside service is used, which
        // the platform thread checks with valid().
        embeddedAddress = m_embeddedAddress.get_future().share();
        m_serviceThread = std::thread([this] {
            std::string url;
            try {
                // Port 0 lets the system pick a free port; the actual one is read back below. An
                // exception must not leave the thread, so a failure leaves url empty and still
                // fulfils the promise, or the platform thread would wait forever.
                url = m_embedded->start("127.0.0.1", 0, m_serviceFolder);
            } catch (const std::exception& e) {
                Log::printf(LogLevel::Error, "Error: @HostStartup::begin() - the embedded service: %s", e.what());
            }
            m_serviceURL = url;
            m_servicePort = m_embedded->port();
            m_embeddedAddress.set_value(url);
        });
    }
    // The JVM does not need the embedded service's address to start; it is set before the
    // platform layer takes calls.
    JvmHost::holdCallsUntilStarted();
    // Captures copies, since options may be gone before the thread ends, and takes the address
    // from options because the service thread writes m_serviceURL.
    m_platformThread = std::thread([this, headless = options.headless, writablePath, url = options.serviceURL,
                                    embeddedAddress] {
        JvmHost::claimStart();
        if (auto error = m_platform.start(headless, writablePath, url)) {
            Log::printf(LogLevel::Error, "Error: @main() - the platform layer did not start: %s", error->c_str());
        } else if (embeddedAddress.valid()) {
            // Blocks until the service thread has finished its attempt; an empty address means
            // there is nothing to pass on.
            std::string address = embeddedAddress.get();
            if (!address.empty() && !JvmHost::setSetting("serviceUrl", address))
                Log::printf(LogLevel::Error, "Error: @main() - the platform layer did not take the service address");
        }
        // Reached after a failed start too, so held calls are released either way.
        JvmHost::releaseCalls();
        JvmHost::detachCurrentThread();
    });
}

void HostStartup::join() {
    if (m_serviceThread.joinable()) m_serviceThread.join();
    if (m_platformThread.joinable()) m_platformThread.join();
}

void HostStartup::awaitPlatform() {
    if (m_platformThread.joinable()) m_platformThread.join();
}

// Must follow begin. On a failed embedded start it returns before any setting is written.
std::optional<std::string> HostStartup::finish(const HostOptions& options) {
    if (m_serviceThread.joinable()) m_serviceThread.join();
    if (m_embedded) {
        if (m_serviceURL.empty()) return std::string("the embedded service could not start (see the log)");
        Log::printf(LogLevel::Info, "Embedded service at %s", m_serviceURL.c_str());
    }
    std::map<std::string, std::string> hostSettings = {{"SERVICE_BASE_URL", m_serviceURL}};
    if (m_embedded) {
        hostSettings["INVITE_HOST_KEY"] = m_embedded->invitationHost();
        hostSettings["PICTURE_HOST_KEY"] = m_embedded->pictureHost();
        hostSettings["SUPPORT_URL_KEY"] = m_embedded->invitationHost() + "support.html";
    }
    // Applied last so the config file wins: a PICTURE_HOST_KEY given there replaces the embedded
    // service's.
    for (auto& [key, value] : options.settings) hostSettings[key] = value;
    auto& settings = engine::Settings::getInstance();
    for (auto& [key, value] : hostSettings) settings.setStringForKey(key, value);
    settings.flush();
    return std::nullopt;
}

void HostStartup::stop() {
    if (m_embedded) m_embedded->stop();
}

// Call it after finish, when the service thread no longer touches m_embedded. Asking for a state
// already reached succeeds.
std::string HostStartup::setEmbeddedServiceRunning(bool on) {
    if (!m_embedded) return "the app uses a service of its own (--service)";
    if (!on) {
        m_embedded->stop();
        return "";
    }
    if (m_embedded->isRunning()) return "";
    // A fresh host on the same address and data, as after a restart of the service.
    m_embedded = std::make_unique<server::ServiceHost>();
    m_embedded->setPreparedCardFolder(m_demoCardFolder);
    // Reuses the first start's port instead of 0, so the address already stored in the settings
    // stays valid.
    if (m_embedded->start("127.0.0.1", m_servicePort, m_serviceFolder).empty())
        return "the embedded service did not start again on port " + std::to_string(m_servicePort);
    return "";
}
