/*
 * Turns picture bytes into an upright JPEG for the Java side and feeds a dropped file into the
 * photo picker. Java reaches nativeUprightJpeg, which copies the array in, runs uprightJpeg and
 * copies the result out; this works only after registerWithPlatform has bound the function to a
 * running VM. A dropped file goes the other way: it is test-decoded here, its path is left with
 * JvmHost, and the picker is then opened for the active scene.
 */
#include "DesktopPhotos.h"

#include "bridge/JvmHost.h"
#include "bridge/PhotoPickerDelegate.h"
#include "bridge/PlatformBridge.h"
#include "frame/SceneManager.h"
#include "frame/_UIScene.h"
#include "widgets/Button.h"
#include "widgets/UIMessageBox.h"

#include "engine/base/Log.h"
#include "engine/image/ExifOrientation.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"

#include <dlfcn.h>
#include <jni.h>
#include <turbojpeg.h>

#include <filesystem>

namespace DesktopPhotos {

namespace {
// Reads only the JPEG header, not the pixels. A decoder that cannot be created or a header that
// cannot be read counts as not CMYK, so uprightJpeg then keeps the bytes it was given.
bool isCmykJpeg(const std::vector<std::uint8_t>& data) {
    tjhandle handle = tjInitDecompress();
    if (!handle) return false;
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    bool cmyk = tjDecompressHeader3(handle, data.data(), static_cast<unsigned long>(data.size()), &w, &h, &subsampling,
                                    &colorspace) == 0 &&
                (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK);
    tjDestroy(handle);
    return cmyk;
}

jbyteArray JNICALL nativeUprightJpeg(JNIEnv* env, jclass, jbyteArray input) {
    if (!input) return nullptr;
    jsize length = env->GetArrayLength(input);
    if (length == 0) return nullptr; // the platform layer asking whether the decoder is there
    std::vector<std::uint8_t> data(static_cast<size_t>(length));
    // The region call copies into C++ memory, so no array elements stay pinned and there is
    // nothing to release on the early returns below.
    env->GetByteArrayRegion(input, 0, length, reinterpret_cast<jbyte*>(data.data()));
    auto jpeg = uprightJpeg(data);
    if (!jpeg) return nullptr;
    jbyteArray output = env->NewByteArray(static_cast<jsize>(jpeg->size()));
    if (!output) return nullptr; // the VM's OutOfMemoryError is pending
    env->SetByteArrayRegion(output, 0, static_cast<jsize>(jpeg->size()), reinterpret_cast<const jbyte*>(jpeg->data()));
    return output;
}
} // namespace

std::optional<std::vector<std::uint8_t>> uprightJpeg(const std::vector<std::uint8_t>& data) {
    // Decoding comes first even for a file that may be returned unchanged: a JPEG start marker
    // alone does not prove that the picture can be read.
    auto image = engine::Image::decodePhoto(data.data(), data.size());
    if (!image) return std::nullopt;
    bool jpeg = data.size() > 2 && data[0] == 0xFF && data[1] == 0xD8;
    // Returning the original bytes spares an upright picture a second lossy compression. Any other
    // orientation, a CMYK picture or another format goes through the decoded image and is encoded
    // anew.
    if (jpeg && engine::ExifOrientation::fromJpeg(data.data(), data.size()) == 1 && !isCmykJpeg(data)) return data;
    auto encoded = image->encode(engine::ImageFormat::JPEG, 92);
    if (!encoded) return std::nullopt;
    return std::move(*encoded);
}

std::string refusal(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    return "\"" + name + "\" is not a photo the app can use. Choose a photo in " + engine::Image::kPhotoFormats + ".";
}

std::string registerWithPlatform() {
    // The VM's library is loaded globally by the bridge when it starts the VM.
    auto created = reinterpret_cast<decltype(&JNI_GetCreatedJavaVMs)>(::dlsym(RTLD_DEFAULT, "JNI_GetCreatedJavaVMs"));
    JavaVM* vm = nullptr;
    jsize count = 0;
    if (!created || created(&vm, 1, &count) != JNI_OK || count < 1) return "no Java VM";
    JNIEnv* env = nullptr;
    bool attached = false;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) == JNI_EDETACHED) {
        if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return "cannot attach to the Java VM";
        attached = true;
    }
    // From here on errors are collected instead of returned, so that the detach at the end runs on
    // each path.
    std::string error;
    jclass photos = env->FindClass("com/zedezada/platform/NativePhotos");
    if (!photos) {
        // A failed lookup leaves a Java exception pending, and few JNI calls are allowed until it
        // is cleared.
        env->ExceptionClear();
        error = "the platform layer has no NativePhotos class";
    } else {
        // The signature means byte[] in, byte[] out. Registration fails when the class has no
        // native method with exactly this name and signature.
        const JNINativeMethod methods[] = {{const_cast<char*>("uprightJpeg"), const_cast<char*>("([B)[B"),
                                            reinterpret_cast<void*>(&nativeUprightJpeg)}};
        if (env->RegisterNatives(photos, methods, 1) != JNI_OK) {
            env->ExceptionClear();
            error = "NativePhotos does not match";
        }
        env->DeleteLocalRef(photos);
    }
    // Only a thread attached above is detached; one that already belonged to the VM must stay
    // attached for its other callers.
    if (attached) vm->DetachCurrentThread();
    return error;
}

std::string dropped(const std::string& path) {
    auto* picker = dynamic_cast<PhotoPickerDelegate*>(SceneManager::getActiveScene());
    if (!picker) {
        engine::Log::printf(engine::LogLevel::Info, "Dropped file ignored: this screen takes no photo (%s)", path.c_str());
        return "this screen takes no photo";
    }
    auto data = engine::FileUtils::getInstance().getDataFromFile(path);
    // The decoded image is thrown away. The decode only decides whether the user gets the refusal
    // now, before the picker is involved.
    if (!data || !engine::Image::decodePhoto(data->data(), data->size())) {
        std::string text = refusal(path);
        engine::Log::printf(engine::LogLevel::Warning, "Dropped file refused: %s", text.c_str());
        UIMessageBox::createMessageBox(nullptr, "Photo", text, std::vector<std::string>{"OK"});
        return text;
    }
    // The platform layer delivers it as the picker's answer: upright, as "Profile_Image.jpg".
    if (!JvmHost::setNextPhoto(std::filesystem::absolute(path).string())) return "the platform layer is not running";
    // The path must already be set at this point, since the picker answers with it.
    PlatformBridge::showPhotoPicker(picker);
    return "";
}

} // namespace DesktopPhotos
