// The platform's answers: native methods of its bridge class. They run on Java threads, copy
// their arguments there and deliver on the engine's main thread.
#include "bridge/AndroidBridge.h"

#include "bridge/CameraCaptureDelegate.h"
#include "bridge/ContactRetrieverDelegate.h"
#include "bridge/EmailSenderDelegate.h"
#include "bridge/FTPFileDelegate.h"
#include "bridge/GootenCheckoutDelegate.h"
#include "bridge/JniEnvironment.h"
#include "bridge/PhotoPickerDelegate.h"
#include "bridge/PlatformBridge.h"

#include "engine/base/FaultHook.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Texture.h"

#include <algorithm>

namespace {

using engine::MainThread;

// The false marks the photo picker; didTakePicture passes true. deliverPicture chooses the
// delegate by this flag.
void JNICALL didSelectPicture(JNIEnv*, jclass, jboolean success) {
    MainThread::post([ok = success == JNI_TRUE] { AndroidBridge::deliverPicture(false, ok); });
}

void JNICALL didTakePicture(JNIEnv*, jclass, jboolean success) {
    MainThread::post([ok = success == JNI_TRUE] { AndroidBridge::deliverPicture(true, ok); });
}

void JNICALL didSendEmail(JNIEnv* env, jclass, jboolean success, jstring message) {
    // The init-captures run here, on the Java thread, where env and the message reference are
    // still valid. Converting inside the posted body would be too late: the reference ends when
    // this function returns.
    MainThread::post([ok = success == JNI_TRUE, text = JniEnvironment::toString(env, message)] {
        AndroidBridge::deliverEmailResult(ok, text);
    });
}

void JNICALL didFTPFile(JNIEnv* env, jclass, jboolean success, jstring path) {
    MainThread::post([ok = success == JNI_TRUE, file = JniEnvironment::toString(env, path)] {
        AndroidBridge::deliverFTPResult(ok, file);
    });
}

void JNICALL didGetShippingCost(JNIEnv* env, jclass, jint id, jfloat price, jstring name) {
    MainThread::post([id = static_cast<int>(id), price = static_cast<float>(price),
                      text = JniEnvironment::toString(env, name)] {
        AndroidBridge::deliverShippingCost(id, price, text);
    });
}

// The five strings have the same type, so only their order tells them apart. It must agree with
// the Java declaration and with deliverVerifiedAddress.
void JNICALL didVerifyAddress(JNIEnv* env, jclass, jboolean valid, jstring street1, jstring street2,
                              jstring city, jstring state, jstring zip) {
    MainThread::post([ok = valid == JNI_TRUE, s1 = JniEnvironment::toString(env, street1),
                      s2 = JniEnvironment::toString(env, street2), c = JniEnvironment::toString(env, city),
                      st = JniEnvironment::toString(env, state), z = JniEnvironment::toString(env, zip)] {
        AndroidBridge::deliverVerifiedAddress(ok, s1, s2, c, st, z);
    });
}

void JNICALL didGetCCNonce(JNIEnv* env, jclass, jstring nonce) {
    MainThread::post(
        [token = JniEnvironment::toString(env, nonce)] { AndroidBridge::deliverCCNonce(token); });
}

void JNICALL didSubmitGootenOrder(JNIEnv*, jclass, jboolean success) {
    MainThread::post([ok = success == JNI_TRUE] { AndroidBridge::deliverOrderSubmitted(ok); });
}

// The three arrays are parallel: index i of each describes one contact. Their lengths are compared
// later, in deliverContacts.
void JNICALL didGetContacts(JNIEnv* env, jclass, jobjectArray names, jobjectArray emails,
                            jobjectArray details) {
    MainThread::post(
        [n = JniEnvironment::toStrings(env, names), e = JniEnvironment::toStrings(env, emails),
         d = JniEnvironment::toStrings(env, details)] { AndroidBridge::deliverContacts(n, e, d); });
}

// Writes at once on the calling thread instead of posting. The level is clamped before the cast,
// so -1 becomes 0 and 7 becomes 3.
void JNICALL platformLog(JNIEnv* env, jclass, jint level, jstring line) {
    auto logLevel = static_cast<engine::LogLevel>(std::clamp(static_cast<int>(level), 0, 3));
    engine::Log::write(logLevel, JniEnvironment::toString(env, line)); // the log is safe from any thread
}

constexpr const char* kString = "Ljava/lang/String;";

} // namespace

// Must succeed before Java calls one of these methods: the functions have internal linkage, so the
// VM cannot find them by name and the Java call would throw UnsatisfiedLinkError.
bool AndroidBridge::registerNatives(JNIEnv* env) {
    jclass bridge = JniEnvironment::findClass(env, kBridgeClass);
    if (!bridge) return false;
    // One boolean and five strings, as didVerifyAddress takes them after env and class. The text
    // needs a named string because the table below holds only its c_str pointer.
    static const std::string verifySignature =
        std::string("(Z") + kString + kString + kString + kString + kString + ")V";
    static const std::string contactsSignature =
        "([Ljava/lang/String;[Ljava/lang/String;[Ljava/lang/String;)V";
    // Each entry joins a Java method name, its signature and the function. The cast to void* drops
    // the function's type, so a mismatch compiles and goes wrong only when Java calls it.
    // "(IFLjava/lang/String;)V", for instance, must stay in line with the jint, jfloat and jstring
    // of didGetShippingCost.
    const JNINativeMethod methods[] = {
        {const_cast<char*>("didSelectPicture"), const_cast<char*>("(Z)V"),
         reinterpret_cast<void*>(&didSelectPicture)},
        {const_cast<char*>("didTakePicture"), const_cast<char*>("(Z)V"),
         reinterpret_cast<void*>(&didTakePicture)},
        {const_cast<char*>("didSendEmail"), const_cast<char*>("(ZLjava/lang/String;)V"),
         reinterpret_cast<void*>(&didSendEmail)},
        {const_cast<char*>("didFTPFile"), const_cast<char*>("(ZLjava/lang/String;)V"),
         reinterpret_cast<void*>(&didFTPFile)},
        {const_cast<char*>("didGetShippingCost"), const_cast<char*>("(IFLjava/lang/String;)V"),
         reinterpret_cast<void*>(&didGetShippingCost)},
        {const_cast<char*>("didVerifyAddress"), const_cast<char*>(verifySignature.c_str()),
         reinterpret_cast<void*>(&didVerifyAddress)},
        {const_cast<char*>("didGetCCNonce"), const_cast<char*>("(Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&didGetCCNonce)},
        {const_cast<char*>("didSubmitGootenOrder"), const_cast<char*>("(Z)V"),
         reinterpret_cast<void*>(&didSubmitGootenOrder)},
        {const_cast<char*>("didGetContacts"), const_cast<char*>(contactsSignature.c_str()),
         reinterpret_cast<void*>(&didGetContacts)},
        {const_cast<char*>("log"), const_cast<char*>("(ILjava/lang/String;)V"),
         reinterpret_cast<void*>(&platformLog)},
    };
    // RegisterNatives fails with a pending NoSuchMethodError when the class lacks one of the
    // methods or does not declare it native. The exception is cleared so that later JNI calls can
    // go on.
    if (env->RegisterNatives(bridge, methods, static_cast<jint>(std::size(methods))) != JNI_OK) {
        JniEnvironment::clearException(env, "RegisterNatives");
        ENGINE_LOG_ERROR("Error: @AndroidBridge::registerNatives() - the bridge class does not match");
        return false;
    }
    return true;
}

// Reads the picture from one fixed file in the writable folder, whichever source it came from, and
// turns it into a texture. The delegate is told in every case: after a failed read or decode it
// gets a null texture, null data and length 0.
void AndroidBridge::deliverPicture(bool camera, bool success) {
    PlatformBridge* bridge = PlatformBridge::existingInstance();
    // The two delegates have unrelated pointer types, so both are cast to void* to give the
    // conditional one type. With no delegate waiting, the function returns without touching the
    // file.
    if (!bridge || !(camera ? static_cast<void*>(bridge->cameraDelegate)
                            : static_cast<void*>(bridge->photoPickerDelegate))) {
        return;
    }
    engine::RefPtr<engine::Texture> texture;
    // Owns the encoded file contents. The delegate receives a pointer into this vector, valid only
    // until its method returns, so it must copy what it wants to keep.
    std::vector<std::uint8_t> bytes;
    if (success) {
        auto& files = engine::FileUtils::getInstance();
        std::string path = files.getWritablePath() + kPictureFileName;
        if (files.isFileExist(path)) {
            auto data = files.getDataFromFile(path);
            if (data.ok() && !data->empty()) {
                auto image = engine::Image::decode(*data);
                if (image.ok()) texture = engine::Texture::createWithImage(*image);
                // Moved only after decoding has read the data, and only when there is a texture,
                // so the delegate gets both or neither.
                if (texture) bytes = std::move(*data);
            }
            // Removed even when decoding failed, so that a leftover picture is not taken for the
            // next one.
            if (!files.removeFile(path)) ENGINE_LOG_ERROR("Unable to delete Profile Photo");
        } else {
            ENGINE_LOG_ERROR("Profile Photo was not saved correctly");
        }
    }
    // Forgotten before the call, so a delegate that starts another picture keeps that registration.
    const unsigned char* data = texture ? bytes.data() : nullptr;
    std::size_t length = texture ? bytes.size() : 0;
    if (camera) {
        CameraCaptureDelegate* delegate = std::exchange(bridge->cameraDelegate, nullptr);
        delegate->didTakeCameraShot(texture.get(), data, length);
    } else {
        PhotoPickerDelegate* delegate = std::exchange(bridge->photoPickerDelegate, nullptr);
        delegate->didSelectPhoto(texture.get(), data, length);
    }
}

// The delegate stays registered after the answer, unlike those for pictures and contacts. A
// failure with the text "No account" arrives as (false, "No account", "No account"); a success has
// an empty third argument.
void AndroidBridge::deliverEmailResult(bool success, const std::string& message) {
    PlatformBridge* bridge = PlatformBridge::existingInstance();
    // On failure the platform's message is the reason, which the screens read as the error text.
    if (bridge && bridge->emailDelegate) bridge->emailDelegate->didSendEmail(success, message, success ? "" : message);
}

void AndroidBridge::deliverFTPResult(bool success, const std::string& path) {
    PlatformBridge* bridge = PlatformBridge::existingInstance();
    if (!bridge || !bridge->ftpDelegate) return;
    // Opened before the delegate runs, so the scope kept on the bridge covers the whole callback
    // and ends with this function.
    engine::FaultScope scope(bridge->ftpFaultScope);
    bridge->ftpDelegate->didFTPFile(success, path);
}

// Reports one shipping method per call and leaves the delegate registered, so further methods can
// follow.
void AndroidBridge::deliverShippingCost(int id, float price, const std::string& name) {
    ENGINE_LOG_INFO("AndroidBridge::didGetShippingCost");
    PlatformBridge* bridge = PlatformBridge::existingInstance();
    if (!bridge || !bridge->checkoutDelegate) return;
    ShippingMethod method;
    method.id = id;
    // Widening keeps the float's rounding: 5.99 arrives as about 5.9899998. Round before comparing
    // or showing it.
    method.price = static_cast<double>(price);
    method.name = name;
    bridge->checkoutDelegate->didGetShippingMethod(method);
}

void AndroidBridge::deliverVerifiedAddress(bool valid, const std::string& street1, const std::string& street2,
                                           const std::string& city, const std::string& state,
                                           const std::string& zip) {
    ENGINE_LOG_INFO("AndroidBridge::didVerifyAddress");
    PlatformBridge* bridge = PlatformBridge::existingInstance();
    if (!bridge || !bridge->checkoutDelegate) return;
    // Only the street, city, state, zip and country are set. The other fields, such as firstName
    // and phone, keep the defaults of Address.
    Address address;
    address.street1 = street1;
    address.street2 = street2;
    address.city = city;
    address.state = state;
    address.zip = zip;
    // The platform's answer carries no country, so it is filled in here.
    address.country = "US";
    bridge->checkoutDelegate->didVerifyAddress(valid, address);
}

void AndroidBridge::deliverCCNonce(const std::string& nonce) {
    ENGINE_LOG_INFO("AndroidBridge::didGetCCDetails"); // never the token itself
    PlatformBridge* bridge = PlatformBridge::existingInstance();
    if (bridge && bridge->checkoutDelegate) bridge->checkoutDelegate->didGetCCNonce(nonce);
}

void AndroidBridge::deliverOrderSubmitted(bool success) {
    ENGINE_LOG_INFO("AndroidBridge::didSubmitGootenOrder");
    PlatformBridge* bridge = PlatformBridge::existingInstance();
    if (bridge && bridge->checkoutDelegate) bridge->checkoutDelegate->didSubmitOrder(success);
}

// With 3 names, 2 emails and 3 details the count is 2: the third contact is dropped and the
// mismatch logged. Empty lists still reach the delegate, as an empty vector.
void AndroidBridge::deliverContacts(const std::vector<std::string>& names,
                                    const std::vector<std::string>& emails,
                                    const std::vector<std::string>& details) {
    ENGINE_LOG_INFO("AndroidBridge::didGetContacts");
    PlatformBridge* bridge = PlatformBridge::existingInstance();
    if (!bridge || !bridge->contactsDelegate) return;
    // Arrays of different lengths: only the indices all three have make whole contacts.
    std::size_t count = std::min({names.size(), emails.size(), details.size()});
    if (count != names.size() || count != emails.size() || count != details.size()) {
        ENGINE_LOG_ERROR(
            "Error: @AndroidBridge::didGetContacts() - the contact lists differ in length (%zu, %zu, %zu)",
            names.size(), emails.size(), details.size());
    }
    std::vector<Contact> contacts(count);
    for (std::size_t i = 0; i < count; i++) {
        contacts[i].name = names[i];
        contacts[i].email = emails[i];
        contacts[i].detail = details[i];
    }
    // Cleared before the call, so a delegate that asks for contacts again from inside it does not
    // lose its new registration. A second answer without a new request finds no delegate and is
    // ignored.
    ContactRetrieverDelegate* delegate = std::exchange(bridge->contactsDelegate, nullptr);
    delegate->didGetContacts(std::move(contacts));
}
