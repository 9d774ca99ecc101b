#pragma once

#include "AutomationDriver.h"

#include <optional>
#include <string>

struct JavaVM_;

// The desktop platform application layer: a JVM running our Java layer, handed to the
// device bridge. Created once per process.
class PlatformLayer {
public:
    PlatformLayer() = default;
    ~PlatformLayer();
    PlatformLayer(const PlatformLayer&) = delete;
    PlatformLayer& operator=(const PlatformLayer&) = delete;

    // Starts the JVM with the platform jar; the error text when it cannot.
    std::optional<std::string> start(bool headless, const std::string& writableDir, const std::string& serviceURL);
    void stop();
    bool isRunning() const { return m_vm != nullptr; }

    // What the automation driver steers through the Java layer.
    AutomationDriver::DeviceHooks driverHooks();

    static std::string jarPath();

private:
    std::string callStatic(const char* method, const char* signature, const std::string& argument);
    std::string callStaticBool(const char* method, bool value);
    JavaVM_* m_vm = nullptr;
};
