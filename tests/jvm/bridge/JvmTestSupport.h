/*
 * Gives each bridge test a running VM, a known starting state and a way to wait for the platform.
 * The temporary folders and the VM live in function statics, made on first use and shared by the
 * whole process, while JvmTest resets the state around each test. Platform answers are delivered
 * through the main thread's queue, which runs only when drained, so a test makes a request and
 * then calls pumpUntil. setSystemProperty needs the VM that JvmTest::SetUp starts; the file and
 * port helpers do not.
 */
#pragma once

// One Java VM per test process, started with the real platform jar in test mode, and the
// helpers the bridge tests share.
#include "bridge/AndroidBridge.h"
#include "bridge/JniEnvironment.h"
#include "bridge/JvmHost.h"
#include "bridge/PlatformBridge.h"

#include "engine/base/LogRecorder.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/io/FileUtils.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace jvmtest {

// Each path ends in a slash, so callers append a file name directly.
struct Folders {
    std::string root, writable, outbox, shared;
};

inline const Folders& folders() {
    static const Folders f = [] {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char root[] = "/tmp/bridge-jvm-XXXXXX";
        if (!mkdtemp(root)) std::abort();
        Folders made{std::string(root) + "/", std::string(root) + "/writable/",
                     std::string(root) + "/outbox/", std::string(root) + "/shared/"};
        std::system(("mkdir -p '" + made.writable + "'").c_str());
        // Static because the exit handler is a lambda without captures. The string is built before
        // the handler is registered, so it is still alive when the handler runs.
        static std::string removeAtExit = "rm -rf '" + made.root + "'";
        std::atexit([] { std::system(removeAtExit.c_str()); });
        return made;
    }();
    return f;
}

inline bool startJvm() {
    // The outcome is kept, failure included: after a failed start each later test fails at once
    // instead of trying to create a second VM.
    static const bool started = [] {
        engine::MainThread::setMainThreadToCurrent();
        engine::FileUtils::getInstance().setWritablePath(folders().writable);
        return JvmHost::start(ZEDEZADA_PLATFORM_JAR,
                              {{"writableDir", folders().writable},
                               {"outboxDir", folders().outbox},
                               {"sharedDir", folders().shared},
                               {"crashLog", folders().root + "crash.log"},
                               {"headless", "true"},
                               {"recordCalls", "true"}},
                              // ZEDEZADA_JNI_CHECK=1 lets the VM check every JNI call the bridge makes.
                              std::getenv("ZEDEZADA_JNI_CHECK") ? std::vector<std::string>{"-Xcheck:jni"}
                                                                : std::vector<std::string>{});
    }();
    return started;
}

// Runs the main thread's queue until done() or the time is up.
template <typename Done> bool pumpUntil(Done done, int timeoutMillis = 5000) {
    // The queue is drained and done() asked before the clock is looked at, so even a timeout of 0
    // gets one full pass, and an answer arriving in the last pass still counts.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
    while (true) {
        engine::MainThread::drain();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

inline std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, without an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, so the bytes are flushed and
    // the file closed before the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A port nobody listens on: bound, then closed.
inline int closedPort() {
    // The zeroed address leaves the port at 0, which lets the kernel pick a free one; getsockname
    // then tells which. Without a listener a TCP connection to it is refused.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

inline void setSystemProperty(const std::string& key, const std::string& value) {
    JNIEnv* env = JniEnvironment::current();
    JniLocalFrame frame(env);
    jclass system = env->FindClass("java/lang/System");
    // The signature is two strings in and one out, since setProperty returns the previous value;
    // hence the call for an object result, which is ignored.
    jmethodID set = env->GetStaticMethodID(system, "setProperty",
                                           "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
    env->CallStaticObjectMethod(system, set, JniEnvironment::newString(env, key),
                                JniEnvironment::newString(env, value));
    // A pending Java exception has to be cleared before further JNI calls are made.
    JniEnvironment::clearException(env, "System.setProperty");
}

using LogCapture = engine::LogRecorder;

class JvmTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startJvm()) << "the platform jar " << ZEDEZADA_PLATFORM_JAR << " did not start";
        // startJvm() sets this only on its first run, so it is repeated for each test.
        engine::MainThread::setMainThreadToCurrent();
        JvmHost::setNetworkAvailable(true);
        JvmHost::setNextPhoto("");
        JvmHost::setContactsFile("");
        // The result is dropped: calls recorded by an earlier test must not show up in this one.
        JvmHost::takeRecordedCalls();
    }
    void TearDown() override {
        // The order matters. Background work ends first, then the callbacks it queued are run, and
        // only then does the bridge they may use go away. The files are deleted last, when nothing
        // reads them any more.
        JvmHost::awaitIdle(5000);
        engine::MainThread::drain();
        PlatformBridge::destroyInstance();
        for (const std::string& folder : {folders().writable, folders().outbox, folders().shared}) {
            // The quotes end before the star so that the shell expands it. The contents go, and
            // the folder stays for the next test.
            std::system(("rm -rf '" + folder + "'*").c_str());
        }
    }
    const std::string& writable() const { return folders().writable; }
};

} // namespace jvmtest
