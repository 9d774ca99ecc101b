#pragma once

#include "HostOptions.h"
#include "PlatformLayer.h"

#include "server/ServiceHost.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>

// What the host brings up besides the window: the service (the one given, or the embedded
// one) and the platform layer's JVM. Neither needs the window, so both start on threads of
// their own while the main thread creates the GL context; finish() waits for them.
class HostStartup {
public:
    HostStartup() = default;
    ~HostStartup();
    HostStartup(const HostStartup&) = delete;
    HostStartup& operator=(const HostStartup&) = delete;

    void begin(const HostOptions& options, const std::string& writablePath);
    // Waits for both, writes the host settings and hands the service address to the
    // platform layer. The error text when the embedded service could not start.
    std::optional<std::string> finish(const HostOptions& options);
    // Stops the embedded service (after the app has finished).
    void stop();
    // Stops or restarts the embedded service on its address (the automation driver's
    // "service off|on", for a service that goes away mid-request). The error text, or "".
    std::string setEmbeddedServiceRunning(bool on);

    PlatformLayer& platform() { return m_platform; }
    const std::string& serviceURL() const { return m_serviceURL; }

private:
    void join();

    std::unique_ptr<server::ServiceHost> m_embedded;
    std::string m_serviceFolder;
    int m_servicePort = 0;
    std::string m_serviceURL;
    PlatformLayer m_platform;
    std::optional<std::string> m_platformError;
    std::thread m_serviceThread;
    std::thread m_platformThread;
};
