#pragma once

#include <jni.h>

#include <string>
#include <vector>

// The Java VM the bridge talks to and the conversions its calls need. The VM is handed over
// once by the host; every thread that calls in is attached on first use.
class JniEnvironment {
public:
    static void setJavaVM(JavaVM* vm);
    // While a start is pending this waits for it, except on the thread doing the start.
    static JavaVM* getJavaVM();

    // A host that starts the VM on a thread of its own holds the other threads' calls until
    // the VM is ready (or could not start): holdUntilStarted() before that thread runs,
    // claimStart() on it, releaseHeld() when it is done.
    static void holdUntilStarted();
    static void claimStart();
    static void releaseHeld();
    static bool isStartPending();
    // The calling thread's environment, attaching the thread when needed; null without a VM.
    static JNIEnv* current();

    // The class by its JNI name ("com/zedezada/platform/MainActivity"), kept as a global reference.
    static jclass findClass(JNIEnv* env, const char* name);
    // Null (and the pending exception cleared) when the class has no such static method.
    static jmethodID findStaticMethod(JNIEnv* env, jclass cls, const char* name, const char* signature);
    // Logs and clears a pending Java exception; true when there was one.
    static bool clearException(JNIEnv* env, const char* what);

    // Text crosses as UTF-16, not as JNI's modified UTF-8, so any byte string survives as
    // well as UTF-8 can (invalid bytes become U+FFFD).
    static jstring newString(JNIEnv* env, const std::string& text);
    static std::string toString(JNIEnv* env, jstring text);
    static jobjectArray newStringArray(JNIEnv* env, const std::vector<std::string>& texts);
    static std::vector<std::string> toStrings(JNIEnv* env, jobjectArray texts);
};

// Frees the local references made inside it; the main thread never returns to Java, so
// without this they would pile up.
class JniLocalFrame {
public:
    explicit JniLocalFrame(JNIEnv* env, int capacity = 64);
    ~JniLocalFrame();
    JniLocalFrame(const JniLocalFrame&) = delete;
    JniLocalFrame& operator=(const JniLocalFrame&) = delete;

private:
    JNIEnv* m_env;
    bool m_pushed;
};
