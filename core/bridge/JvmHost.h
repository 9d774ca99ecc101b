#pragma once

#include <jni.h>

#include <map>
#include <string>
#include <vector>

// Starts the Java VM with the platform layer's jar for the desktop host and hands it to the
// bridge. A process can create one VM; later starts answer whether the first one succeeded.
class JvmHost {
public:
    // settings become the platform's "zedezada.<key>" properties: writableDir (default: the engine's
    // writable folder), dataDir, outboxDir, sharedDir, photoDir, serviceUrl, headless, network,
    // crashLog, contactsFile, emailFrom, ftpUser, ftpPassword, card, recordCalls.
    // extraOptions are passed to the VM as they are (e.g. "-Xcheck:jni").
    static bool start(const std::string& jarPath, const std::map<std::string, std::string>& settings = {},
                      const std::vector<std::string>& extraOptions = {});
    static bool isStarted();
    // For a start on a thread of its own: the bridge's calls from other threads wait (queued
    // calls move on from tick to tick) from holdCallsUntilStarted() until releaseCalls();
    // the starting thread calls claimStart() first, so its own calls go through.
    static void holdCallsUntilStarted();
    static void claimStart();
    static void releaseCalls();
    // Sets one of the platform's settings after the start (the "zedezada.<key>" property),
    // for values known only later, such as the address of a service started alongside.
    static bool setSetting(const std::string& key, const std::string& value);
    // A thread that started the VM lets go of it before it ends.
    static void detachCurrentThread();

    // Controls for the automation driver.
    static bool setNextPhoto(const std::string& path);
    static bool setNetworkAvailable(bool available);
    static bool setContactsFile(const std::string& path);
    // Name, number, expiry month, expiry year, CVC, zip.
    static bool setCardDetails(const std::vector<std::string>& card);
    // Loads, on the calling thread, what the first calls from the main thread use.
    static bool warmUp();
    // Waits for the platform's own threads to finish what they started.
    static bool awaitIdle(int timeoutMillis);
    // Test mode ("recordCalls"): each call as its name followed by its arguments.
    static std::vector<std::vector<std::string>> takeRecordedCalls();
};
