/*
 * Gives native code a usable JNIEnv on whatever thread it runs, and converts text between UTF-8
 * and Java's UTF-16. A call normally starts at current(), which takes the VM from getJavaVM() and
 * may wait there while a start is pending. Classes are looked up once and shared between threads
 * as global references. The VM pointer, the class cache and the start state are process-wide, with
 * a mutex each for the last two.
 */
#include "bridge/JniEnvironment.h"

#include "engine/base/Log.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {
std::atomic<JavaVM*> s_vm{nullptr};
std::mutex s_classMutex;
// Guarded by s_classMutex. The values are global references, so any thread may use them.
std::map<std::string, jclass> s_classes;

// Atomic so getJavaVM() can skip the mutex when nothing is pending. It is still written under
// s_pendingMutex, or a waiter could test it, miss the notification and sleep on.
std::atomic<bool> s_pending{false};
std::mutex s_pendingMutex;
std::condition_variable s_started;
std::thread::id s_starter;

// Expects a code point up to 0x10FFFF that is not a surrogate; toString ensures both. U+00E9 takes
// the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Bad input never fails: c and length start as U+FFFD and 1, and change only for a valid sequence.
// A broken byte therefore costs one replacement character and decoding resumes at the next byte.
std::u16string toUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char b = s[i];
        std::uint32_t c = 0xFFFD;
        size_t length = 1;
        if (b < 0x80) {
            c = b;
        } else {
            // The number of continuation bytes the lead byte announces; 0 means it cannot start a
            // sequence.
            size_t extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
            // The second test rejects a sequence cut off by the end of the text, before the loop
            // reads past it.
            if (extra && i + extra < n) {
                // Keeps the lead byte's payload: the mask is 0x1F, 0x0F or 0x07 for 1, 2 or 3
                // continuation bytes.
                std::uint32_t value = b & (0x3F >> extra);
                bool valid = true;
                for (size_t k = 1; valid && k <= extra; k++) {
                    if ((s[i + k] & 0xC0) != 0x80)
                        valid = false;
                    else
                        value = (value << 6) | (s[i + k] & 0x3F);
                }
                // Indexed by extra, the smallest value that needs that length. It refuses overlong
                // forms: C0 80 decodes to 0, below 0x80, so it becomes two U+FFFD.
                static const std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
                if (valid && value >= minimum[extra] && value <= 0x10FFFF &&
                    (value < 0xD800 || value > 0xDFFF)) {
                    c = value;
                    length = extra + 1;
                }
            }
        }
        // Code points above 0xFFFF need a surrogate pair. U+1F600 leaves 0xF600, whose upper bits
        // 0x3D give D83D and lower ten bits 0x200 give DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}
} // namespace

void JniEnvironment::setJavaVM(JavaVM* vm) {
    s_vm.store(vm);
}

JavaVM* JniEnvironment::getJavaVM() {
    if (s_pending.load()) {
        std::unique_lock lock(s_pendingMutex);
        // The starting thread must pass, or it would wait for a release that only it will make.
        // s_starter is not atomic, hence the lock before comparing.
        if (s_starter != std::this_thread::get_id()) s_started.wait(lock, [] { return !s_pending.load(); });
    }
    return s_vm.load();
}

void JniEnvironment::holdUntilStarted() {
    std::lock_guard lock(s_pendingMutex);
    // Forgets an earlier starter, so until claimStart() every thread that asks for the VM waits.
    s_starter = std::thread::id();
    s_pending = true;
}

void JniEnvironment::claimStart() {
    std::lock_guard lock(s_pendingMutex);
    s_starter = std::this_thread::get_id();
}

// Call setJavaVM() first: woken threads read the pointer straight away and take null to mean there
// is no VM. A failed start must release too, or they wait forever.
void JniEnvironment::releaseHeld() {
    {
        std::lock_guard lock(s_pendingMutex);
        s_pending = false;
        s_starter = std::thread::id();
    }
    // Notified after the lock is dropped, so woken threads can take the mutex at once.
    s_started.notify_all();
}

bool JniEnvironment::isStartPending() { return s_pending.load(); }

JNIEnv* JniEnvironment::current() {
    JavaVM* vm = getJavaVM();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    jint status = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8);
    if (status == JNI_OK) return env;
    // The attachment is left in place, so later calls on this thread succeed at GetEnv.
    if (status == JNI_EDETACHED && vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK)
        return env;
    ENGINE_LOG_ERROR("Error: @JniEnvironment::current() - unable to attach the thread to the Java VM");
    return nullptr;
}

jclass JniEnvironment::findClass(JNIEnv* env, const char* name) {
    // Held across the lookup, so two threads cannot both create a global reference for one class.
    // A failed lookup is not cached and is tried again next time.
    std::lock_guard lock(s_classMutex);
    auto found = s_classes.find(name);
    if (found != s_classes.end()) return found->second;
    jclass local = env->FindClass(name);
    if (!local) {
        clearException(env, name);
        ENGINE_LOG_ERROR("Error: @JniEnvironment::findClass() - class %s not found", name);
        return nullptr;
    }
    // FindClass returns a local reference, valid only on this thread and for a limited time, so
    // the cache needs a global one.
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    s_classes[name] = global;
    return global;
}

jmethodID JniEnvironment::findStaticMethod(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    // Accepts a null class, so the result of findClass can be passed on unchecked.
    if (!cls) return nullptr;
    jmethodID method = env->GetStaticMethodID(cls, name, signature);
    if (!method) {
        if (env->ExceptionCheck()) env->ExceptionClear();
        ENGINE_LOG_ERROR("Error: @AndroidBridge - platform method %s %s not found", name, signature);
    }
    return method;
}

bool JniEnvironment::clearException(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return false;
    jthrowable error = env->ExceptionOccurred();
    // Cleared before asking for the text, because ordinary JNI calls are not allowed while an
    // exception is pending. The reference taken above keeps the object reachable.
    env->ExceptionClear();
    std::string text = "unknown";
    if (error) {
        // Uses env->FindClass, not the cached findClass: that one calls this method with
        // s_classMutex held, and locking it again would deadlock.
        jclass throwable = env->FindClass("java/lang/Throwable");
        jmethodID toStringMethod =
            throwable ? env->GetMethodID(throwable, "toString", "()Ljava/lang/String;") : nullptr;
        if (toStringMethod) {
            auto message = static_cast<jstring>(env->CallObjectMethod(error, toStringMethod));
            // Throwable.toString() can itself throw; that second exception is dropped and the text
            // stays "unknown".
            if (env->ExceptionCheck())
                env->ExceptionClear();
            else
                text = toString(env, message);
            if (message) env->DeleteLocalRef(message);
        } else if (env->ExceptionCheck()) {
            env->ExceptionClear();
        }
        if (throwable) env->DeleteLocalRef(throwable);
        env->DeleteLocalRef(error);
    }
    ENGINE_LOG_ERROR("Error: @AndroidBridge - %s threw %s", what, text.c_str());
    return true;
}

jstring JniEnvironment::newString(JNIEnv* env, const std::string& text) {
    std::u16string utf16 = toUtf16(text);
    // The length is passed explicitly, so zero characters inside the text are kept.
    return env->NewString(reinterpret_cast<const jchar*>(utf16.data()), static_cast<jsize>(utf16.size()));
}

std::string JniEnvironment::toString(JNIEnv* env, jstring text) {
    if (!text) return {};
    jsize length = env->GetStringLength(text);
    const jchar* chars = env->GetStringChars(text, nullptr);
    if (!chars) return {};
    std::string out;
    // Only a starting size: it counts UTF-16 units, and non-ASCII text needs more bytes.
    out.reserve(static_cast<size_t>(length));
    for (jsize i = 0; i < length; i++) {
        std::uint32_t c = chars[i];
        // Joins a high surrogate with the low one after it, checking first that there is a next
        // unit. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra i++ skips the
        // second half.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && chars[i + 1] >= 0xDC00 &&
            chars[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            i++;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        appendUtf8(out, c);
    }
    env->ReleaseStringChars(text, chars);
    return out;
}

jobjectArray JniEnvironment::newStringArray(JNIEnv* env, const std::vector<std::string>& texts) {
    jclass stringClass = env->FindClass("java/lang/String");
    if (!stringClass) return nullptr;
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(texts.size()), stringClass, nullptr);
    env->DeleteLocalRef(stringClass);
    if (!array) return nullptr;
    for (size_t i = 0; i < texts.size(); i++) {
        jstring element = newString(env, texts[i]);
        env->SetObjectArrayElement(array, static_cast<jsize>(i), element);
        // Released in each round, since the array holds its own reference and a long list would
        // otherwise fill the local reference table.
        env->DeleteLocalRef(element);
    }
    return array;
}

std::vector<std::string> JniEnvironment::toStrings(JNIEnv* env, jobjectArray texts) {
    std::vector<std::string> out;
    if (!texts) return out;
    jsize length = env->GetArrayLength(texts);
    out.reserve(static_cast<size_t>(length));
    for (jsize i = 0; i < length; i++) {
        auto element = static_cast<jstring>(env->GetObjectArrayElement(texts, i));
        // A null element becomes an empty string instead of being skipped, so positions match the
        // Java array.
        out.push_back(toString(env, element));
        if (element) env->DeleteLocalRef(element);
    }
    return out;
}

// Accepts a null env. m_pushed records whether a frame really exists, so the destructor never pops
// one that belongs to someone else.
JniLocalFrame::JniLocalFrame(JNIEnv* env, int capacity)
    : m_env(env), m_pushed(env && env->PushLocalFrame(capacity) == 0) {}

JniLocalFrame::~JniLocalFrame() {
    // Passing null carries no reference out of the frame, so results must be converted to C++
    // values before the scope ends.
    if (m_pushed) m_env->PopLocalFrame(nullptr);
}
