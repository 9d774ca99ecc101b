#pragma once

#include "HostOptions.h"
#include "PlatformLayer.h"

#include "server/ServiceHost.h"

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

// What the host brings up besides the window: the service (the one given, or the embedded
// one) and the platform layer's JVM. Neither needs the window, so both start on threads of
// their own while the main thread creates the GL context. finish() waits for the service
// only: the first screen needs its address, not the JVM. Calls into the platform layer wait
// for the JVM (or, when queued, move on from tick to tick) until it is up and knows the
// service's address.
class HostStartup {
public:
    HostStartup() = default;
    ~HostStartup();
    HostStartup(const HostStartup&) = delete;
    HostStartup& operator=(const HostStartup&) = delete;

    // assetFolder: where the embedded service finds the demonstration cards the build prepared.
    void begin(const HostOptions& options, const std::string& writablePath, const std::string& assetFolder);
    // Waits for the service and writes the host settings. The error text when the embedded
    // service could not start.
    std::optional<std::string> finish(const HostOptions& options);
    // Waits for the platform layer's start (calls queued meanwhile may still wait to be made).
    void awaitPlatform();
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
    std::string m_demoCardFolder;
    int m_servicePort = 0;
    std::string m_serviceURL;
    PlatformLayer m_platform;
    std::promise<std::string> m_embeddedAddress; // "" when the embedded service did not start
    std::thread m_serviceThread;
    std::thread m_platformThread;
};
