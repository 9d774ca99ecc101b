#pragma once

#include "AutomationDriver.h"

#include <optional>
#include <string>

// The desktop platform application layer: the Java layer in a JVM, handed to the device
// bridge (through JvmHost). Created once per process.
class PlatformLayer {
public:
    // Starts the JVM with the platform jar; the error text when it cannot.
    std::optional<std::string> start(bool headless, const std::string& writableDir, const std::string& serviceURL);
    bool isRunning() const;

    // What the automation driver steers through the Java layer.
    AutomationDriver::DeviceHooks driverHooks();

    static std::string jarPath();
};
