#include "PlatformLayer.h"

#include "bridge/AndroidBridge.h"
#include "bridge/JniEnvironment.h"

#include "engine/base/Log.h"

#include <jni.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

using engine::Log;
using engine::LogLevel;

std::string PlatformLayer::jarPath() {
    if (const char* env = std::getenv("ZEDEZADA_PLATFORM_JAR"); env && *env) return env;
    return ZEDEZADA_PLATFORM_JAR;
}

PlatformLayer::~PlatformLayer() { stop(); }

std::optional<std::string> PlatformLayer::start(bool headless, const std::string& writableDir,
                                                const std::string& serviceURL) {
    if (m_vm) return std::nullopt;
    std::string jar = jarPath();
    if (!std::filesystem::exists(jar)) return "the platform jar is missing: " + jar;
    std::vector<std::string> texts = {
        "-Djava.class.path=" + jar,
        "-Dzedezada.writableDir=" + writableDir,
        "-Dzedezada.serviceUrl=" + serviceURL,
        std::string("-Dzedezada.headless=") + (headless ? "true" : "false"),
        "-Xss2m",
    };
    if (headless) texts.push_back("-Djava.awt.headless=true");
    std::vector<JavaVMOption> jvmOptions(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) jvmOptions[i].optionString = texts[i].data();
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_10;
    args.nOptions = static_cast<jint>(jvmOptions.size());
    args.options = jvmOptions.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK || !vm)
        return std::string("JNI_CreateJavaVM failed");
    m_vm = vm;
    AndroidBridge::setJavaVM(vm);
    if (!AndroidBridge::registerNatives(env)) return std::string("the bridge's native methods could not be registered");
    Log::printf(LogLevel::Info, "Platform layer started (%s)", jar.c_str());
    return std::nullopt;
}

void PlatformLayer::stop() {
    // A JVM cannot be created again in this process; it is left to end with it.
    m_vm = nullptr;
}

std::string PlatformLayer::callStatic(const char* method, const char* signature, const std::string& argument) {
    if (!m_vm) return "the platform layer is not running";
    JNIEnv* env = JniEnvironment::current();
    if (!env) return "no JNI environment on this thread";
    jclass cls = JniEnvironment::findClass(env, AndroidBridge::kMainActivityClass);
    jmethodID id = cls ? JniEnvironment::findStaticMethod(env, cls, method, signature) : nullptr;
    if (!id) return std::string("the platform layer has no ") + method;
    jstring text = JniEnvironment::newString(env, argument);
    env->CallStaticVoidMethod(cls, id, text);
    env->DeleteLocalRef(text);
    if (JniEnvironment::clearException(env, method)) return std::string(method) + " failed";
    return "";
}

std::string PlatformLayer::callStaticBool(const char* method, bool value) {
    if (!m_vm) return "the platform layer is not running";
    JNIEnv* env = JniEnvironment::current();
    if (!env) return "no JNI environment on this thread";
    jclass cls = JniEnvironment::findClass(env, AndroidBridge::kMainActivityClass);
    jmethodID id = cls ? JniEnvironment::findStaticMethod(env, cls, method, "(Z)V") : nullptr;
    if (!id) return std::string("the platform layer has no ") + method;
    env->CallStaticVoidMethod(cls, id, value ? JNI_TRUE : JNI_FALSE);
    if (JniEnvironment::clearException(env, method)) return std::string(method) + " failed";
    return "";
}

AutomationDriver::DeviceHooks PlatformLayer::driverHooks() {
    AutomationDriver::DeviceHooks hooks;
    auto absolute = [](const std::string& path) { return std::filesystem::absolute(path).string(); };
    hooks.setNextPhoto = [this, absolute](const std::string& path) -> std::string {
        if (!std::filesystem::is_regular_file(path)) return "no such picture: " + path;
        return callStatic("setNextPhoto", "(Ljava/lang/String;)V", absolute(path));
    };
    hooks.setContacts = [this, absolute](const std::string& path) -> std::string {
        if (!std::filesystem::is_regular_file(path)) return "no such address book: " + path;
        return callStatic("setContactsFile", "(Ljava/lang/String;)V", absolute(path));
    };
    hooks.setNetwork = [this](bool on) { return callStaticBool("setNetworkAvailable", on); };
    return hooks;
}
