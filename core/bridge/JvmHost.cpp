/*
 * Creates a Java VM inside the process, at most once, and passes calls from C++ into its main
 * activity class. start() turns the settings into VM options, finds the VM's creation function,
 * creates the VM, then checks that the Java classes and the native methods fit together. The
 * attempt and its outcome are kept in two flags behind one mutex, so a second start does no work.
 * The driver's controls share the control() template, which looks up a static method, runs the
 * given call and turns a missing VM, a missing method or a Java exception into false.
 */
#include "bridge/JvmHost.h"

#include "bridge/AndroidBridge.h"
#include "bridge/JniEnvironment.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

#include <mutex>

#include <dlfcn.h>

namespace {
// Guards both flags below. start() holds it for its whole run, so a second caller waits for the
// outcome of the first attempt instead of seeing a half-started VM.
std::mutex s_startMutex;
// Set before any work is done and not reset, so a failed start is final for the process.
bool s_attempted = false;
bool s_started = false;

// The VM's library is loaded here, by the thread that starts it, rather than with the
// program: mapping and linking it would otherwise delay every start of the app.
using CreateJavaVM = jint (*)(JavaVM**, void**, void*);
CreateJavaVM loadCreateJavaVM() {
#ifdef ZEDEZADA_JVM_LINKED
    return &JNI_CreateJavaVM;
#else
    // RTLD_NOW makes an unresolved symbol fail here rather than at a later call, and RTLD_GLOBAL
    // lets libraries loaded afterwards bind to the VM's symbols. The handle stays open because the
    // returned function pointer leads into the library.
    void* library = ::dlopen(ZEDEZADA_JVM_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        ENGINE_LOG_ERROR("Error: @JvmHost::start() - cannot load %s: %s", ZEDEZADA_JVM_LIBRARY, ::dlerror());
        // A bare file name makes the loader search its usual library paths.
        library = ::dlopen("libjvm.so", RTLD_NOW | RTLD_GLOBAL);
    }
    if (!library) return nullptr;
    return reinterpret_cast<CreateJavaVM>(::dlsym(library, "JNI_CreateJavaVM"));
#endif
}

// Calls a static control method of the main activity; false without a VM or the method.
template <typename Call> bool control(const char* name, const char* signature, Call call) {
    JNIEnv* env = JniEnvironment::current();
    if (!env) {
        ENGINE_LOG_ERROR("Error: Java VM not yet initialized!");
        return false;
    }
    JniLocalFrame frame(env);
    jclass activity = JniEnvironment::findClass(env, AndroidBridge::kMainActivityClass);
    jmethodID id = JniEnvironment::findStaticMethod(env, activity, name, signature);
    if (!id) return false;
    call(env, activity, id);
    // The call's own return value is not seen here; success is read from the exception state.
    // Clearing matters too, because most JNI functions must not be called while an exception is
    // pending.
    return !JniEnvironment::clearException(env, name);
}
} // namespace

bool JvmHost::start(const std::string& jarPath, const std::map<std::string, std::string>& settings,
                    const std::vector<std::string>& extraOptions) {
    std::lock_guard lock(s_startMutex);
    // Arguments of a later call are ignored, even if they differ from those of the first.
    if (s_attempted) return s_started;
    s_attempted = true;

    // -Xrs keeps the VM from taking over signals such as SIGINT and SIGTERM, which stay with the
    // host. TieredStopAtLevel=1 limits compilation to the quick first compiler, favouring start
    // time over peak speed, and the heap is capped at 256 MB.
    std::vector<std::string> options = {"-Djava.class.path=" + jarPath,
                                        "-Xrs",
                                        "-Xss1m",
                                        "-XX:+UseSerialGC",
                                        "-XX:TieredStopAtLevel=1",
                                        "-Xmx256m",
                                        "-Dfile.encoding=UTF-8"};
    std::map<std::string, std::string> properties = settings;
    // Only an absent key gets the default; a writableDir given as an empty string is passed on
    // empty.
    if (!properties.count("writableDir"))
        properties["writableDir"] = engine::FileUtils::getInstance().getWritablePath();
    for (const auto& [key, value] : properties)
        options.push_back("-Dzedezada." + key + "=" + value);
    // AWT reads its own property, so the setting is repeated under that name. Only the exact text
    // "true" counts; "1" or "TRUE" adds nothing.
    auto headless = properties.find("headless");
    if (headless != properties.end() && headless->second == "true")
        options.push_back("-Djava.awt.headless=true");
    // Extra options go last because HotSpot lets the later of two conflicting flags win:
    // "-Xmx512m" here replaces the 256 MB limit above.
    options.insert(options.end(), extraOptions.begin(), extraOptions.end());

    // The entries point into the strings of options, so that vector must stay unchanged and alive
    // until the VM has been created.
    std::vector<JavaVMOption> vmOptions(options.size());
    for (size_t i = 0; i < options.size(); i++)
        vmOptions[i].optionString = const_cast<char*>(options[i].c_str());
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    // An option the VM does not know makes creation fail, so a misspelt extra option ends in the
    // error branch below.
    args.ignoreUnrecognized = JNI_FALSE;

    CreateJavaVM createJavaVM = loadCreateJavaVM();
    if (!createJavaVM) {
        ENGINE_LOG_ERROR("Error: @JvmHost::start() - no Java VM library");
        return false;
    }
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    // On success the calling thread becomes attached to the VM, and env is valid on this thread
    // only.
    jint status = createJavaVM(&vm, reinterpret_cast<void**>(&env), &args);
    if (status != JNI_OK) {
        ENGINE_LOG_ERROR("Error: @JvmHost::start() - the Java VM could not be created (%d)",
                         static_cast<int>(status));
        return false;
    }
    AndroidBridge::setJavaVM(vm);
    if (!JniEnvironment::findClass(env, AndroidBridge::kMainActivityClass) ||
        !AndroidBridge::registerNatives(env)) {
        ENGINE_LOG_ERROR("Error: @JvmHost::start() - the platform layer in %s does not fit the bridge",
                         jarPath.c_str());
        AndroidBridge::setJavaVM(nullptr); // the VM stays, but the bridge works as if there were none
        return false;
    }
    // Reached only after the class and the native methods were found to fit, so isStarted() means
    // more than that a VM exists.
    s_started = true;
    ENGINE_LOG_INFO("JvmHost: platform layer started from %s", jarPath.c_str());
    return true;
}

void JvmHost::holdCallsUntilStarted() { JniEnvironment::holdUntilStarted(); }
void JvmHost::claimStart() { JniEnvironment::claimStart(); }
void JvmHost::releaseCalls() { JniEnvironment::releaseHeld(); }

bool JvmHost::isStarted() {
    // Waits while a start is running on another thread, then reports its result.
    std::lock_guard lock(s_startMutex);
    return s_started;
}

bool JvmHost::setSetting(const std::string& key, const std::string& value) {
    if (!isStarted()) return false;
    JNIEnv* env = JniEnvironment::current();
    if (!env) return false;
    jclass system = JniEnvironment::findClass(env, "java/lang/System");
    // The lookup is skipped for a null class, which GetStaticMethodID does not accept.
    jmethodID set = system ? env->GetStaticMethodID(system, "setProperty",
                                                     "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;")
                           : nullptr;
    if (!set) {
        JniEnvironment::clearException(env, "JvmHost::setSetting");
        return false;
    }
    jstring name = JniEnvironment::newString(env, "zedezada." + key);
    jstring text = JniEnvironment::newString(env, value);
    jobject previous = env->CallStaticObjectMethod(system, set, name, text);
    // The outcome is noted before the exception is cleared, since afterwards it could no longer be
    // told from success.
    bool ok = !env->ExceptionCheck();
    if (!ok) JniEnvironment::clearException(env, "JvmHost::setSetting");
    // setProperty returns the former value, or null if there was none. The references are released
    // by hand because a thread that stays attached would otherwise keep them.
    if (previous) env->DeleteLocalRef(previous);
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(text);
    return ok;
}

void JvmHost::detachCurrentThread() {
    JavaVM* vm = JniEnvironment::getJavaVM();
    JNIEnv* env = nullptr;
    // GetEnv succeeds only on an attached thread, so elsewhere, or without a VM, the call does
    // nothing.
    if (vm && vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) == JNI_OK) vm->DetachCurrentThread();
}

bool JvmHost::setNextPhoto(const std::string& path) {
    return control("setNextPhoto", "(Ljava/lang/String;)V", [&](JNIEnv* env, jclass cls, jmethodID id) {
        env->CallStaticVoidMethod(cls, id, JniEnvironment::newString(env, path));
    });
}

bool JvmHost::setNetworkAvailable(bool available) {
    return control("setNetworkAvailable", "(Z)V", [&](JNIEnv* env, jclass cls, jmethodID id) {
        env->CallStaticVoidMethod(cls, id, static_cast<jboolean>(available ? JNI_TRUE : JNI_FALSE));
    });
}

bool JvmHost::setContactsFile(const std::string& path) {
    return control("setContactsFile", "(Ljava/lang/String;)V", [&](JNIEnv* env, jclass cls, jmethodID id) {
        env->CallStaticVoidMethod(cls, id, JniEnvironment::newString(env, path));
    });
}

bool JvmHost::setCardDetails(const std::vector<std::string>& card) {
    // A list of any other length is refused before Java is reached.
    if (card.size() != 6) return false;
    return control("setCardDetails", "([Ljava/lang/String;)V", [&](JNIEnv* env, jclass cls, jmethodID id) {
        env->CallStaticVoidMethod(cls, id, JniEnvironment::newStringArray(env, card));
    });
}

bool JvmHost::warmUp() {
    return control("warmUp", "()V", [](JNIEnv* env, jclass cls, jmethodID id) { env->CallStaticVoidMethod(cls, id); });
}

bool JvmHost::awaitIdle(int timeoutMillis) {
    // A platform still starting has nothing of ours in flight.
    if (JniEnvironment::isStartPending()) return true;
    bool idle = false;
    bool called = control("awaitIdle", "(J)Z", [&](JNIEnv* env, jclass cls, jmethodID id) {
        // The cast to jlong must match the "J" in the signature, because variadic arguments are
        // not converted.
        idle = env->CallStaticBooleanMethod(cls, id, static_cast<jlong>(timeoutMillis)) == JNI_TRUE;
    });
    // False means either that Java answered false or that the call failed.
    return called && idle;
}

std::vector<std::vector<std::string>> JvmHost::takeRecordedCalls() {
    std::vector<std::vector<std::string>> calls;
    control("takeRecordedCalls", "()[Ljava/lang/String;", [&](JNIEnv* env, jclass cls, jmethodID id) {
        auto array = static_cast<jobjectArray>(env->CallStaticObjectMethod(cls, id));
        // The exception is left pending for control() to clear; the result is then an empty list.
        if (env->ExceptionCheck()) return;
        for (const std::string& line : JniEnvironment::toStrings(env, array)) {
            std::vector<std::string> parts;
            size_t start = 0;
            // Splits at the 0x1f separator and keeps empty fields: "a", separator, separator, "b"
            // gives "a", "" and "b". A line without a separator becomes a single part.
            for (size_t cut; (cut = line.find('\x1f', start)) != std::string::npos; start = cut + 1) {
                parts.push_back(line.substr(start, cut - start));
            }
            parts.push_back(line.substr(start));
            calls.push_back(std::move(parts));
        }
    });
    return calls;
}
