/*
 * Carries requests from the program to static Java methods of the main activity class. A request
 * without a result checks that a VM exists or is starting, copies its arguments into a lambda and
 * hands it to post, which runs it through callNow on a later main-thread tick. Requests that
 * return a value use callNow directly, so the caller waits for Java. Both routes look up the class
 * and method anew for each call and clear a Java exception afterwards. The class name and the
 * camera query are shared state, kept in function-local statics that the setters replace.
 */
#include "bridge/AndroidBridge.h"

#include "bridge/JniEnvironment.h"
#include "model/GootenOrderItem.h"
#include "utils/DeviceInfo.h"
#include "utils/Utils.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"

#include <array>
#include <functional>

namespace {

using Method = AndroidBridge::PlatformMethod;
// The signatures are matched to the arguments by hand: the JNI call functions are variadic, so the
// compiler cannot notice a wrong count, type or order. kShippingCost, for example, takes three
// strings and an int, which getShippingCost passes as state, zip, productID and quantity. Change a
// signature together with its lambda and the Java method.
constexpr Method kSelectPicture{"selectPictureJNI", "()V"};
constexpr Method kTakePicture{"takePictureJNI", "(Z)V"};
constexpr Method kShowWebview{"showWebviewJNI", "(Ljava/lang/String;Ljava/lang/String;)V"};
constexpr Method kGetContacts{"getContactsJNI", "()V"};
constexpr Method kSendEmail{
    "sendEmailJNI",
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"};
constexpr Method kHasNetwork{"hasNetworkConnectionJNI", "()Z"};
constexpr Method kClearOldFiles{"clearOldFilesWithPrefixJNI", "(Ljava/lang/String;Ljava/lang/String;)V"};
constexpr Method kNextPendingUpload{"getNextPendingUploadJNI", "()Ljava/lang/String;"};
constexpr Method kSharePhoto{"sharePhotoOnSocialMediaJNI", "(Ljava/lang/String;)V"};
constexpr Method kCrashLog{"addLogToCrashlyticsJNI", "(Ljava/lang/String;)V"};
constexpr Method kBookPrices{"getBookPricesJNI", "()[Ljava/lang/String;"};
constexpr Method kPrefetchBookPrices{"prefetchBookPricesJNI", "()V"};
constexpr Method kShippingCost{"getShippingCostJNI",
                               "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V"};
constexpr Method kCheckout{"displayGootenCheckoutJNI", "()V"};
constexpr Method kVerifyAddress{
    "verifyAddressJNI",
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"};
// Twenty strings, a string array, two ints, a double and a last string: 25 arguments, the size of
// the array that submitGootenOrder fills by index.
constexpr Method kSubmitOrder{"submitGootenOrderJNI",
                              "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                              "Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                              "Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                              "Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                              "Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                              "[Ljava/lang/String;IIDLjava/lang/String;)V"};
constexpr Method kFtpFile{"ftpFileJNI",
                          "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"};

// A function-local static is built on first use, so the name is ready even if another static
// initializer asks for it. Callers get a reference to the one shared string.
std::string& mainActivityClass() {
    static std::string name = AndroidBridge::kMainActivityClass;
    return name;
}

// Waits for a VM still starting (see JvmHost::holdCallsUntilStarted).
bool javaVMReady() {
    if (JniEnvironment::getJavaVM()) return true;
    ENGINE_LOG_ERROR("Error: Java VM not yet initialized!");
    return false;
}

// A VM still starting counts: the queued call waits for it from tick to tick (see post).
bool javaVMReadyForQueuedCall() { return JniEnvironment::isStartPending() || javaVMReady(); }

using Call = std::function<void(JNIEnv*, jclass, jmethodID)>;

// Finds the method and makes the call at once; false when it could not be made.
bool callNow(const Method& method, const Call& call) {
    JNIEnv* env = JniEnvironment::current();
    if (!env) {
        ENGINE_LOG_ERROR("Error: Java VM not yet initialized!");
        return false;
    }
    // Opened before the class lookup, so that the references made here and by the call fall inside
    // the frame.
    JniLocalFrame frame(env);
    jclass activity = JniEnvironment::findClass(env, mainActivityClass().c_str());
    jmethodID id = JniEnvironment::findStaticMethod(env, activity, method.name, method.signature);
    if (!id) return false;
    call(env, activity, id);
    // An exception left pending would spoil the next JNI call on this thread, so it is cleared
    // here, and the call then counts as not made.
    return !JniEnvironment::clearException(env, method.name);
}

// Queues the call for the main thread's next tick; the caller returns at once. While the VM is
// still starting the call moves on to the tick after, so no frame waits for the start.
void post(const Method& method, Call call) {
    // The lambda is mutable so that it can move its captured call into the next post. In a const
    // lambda std::move would quietly copy it instead.
    engine::MainThread::post([method, call = std::move(call)]() mutable {
        // Asked again at each tick. Once the start is over callNow runs, and if no environment
        // came of it, callNow logs the error and the request is dropped.
        if (JniEnvironment::isStartPending())
            post(method, std::move(call));
        else
            callNow(method, call);
    });
}

// Called inside the lambdas rather than before queueing: a JNIEnv belongs to one thread and a
// local reference to one native frame, so queued calls carry std::string and convert it when they
// run.
jstring str(JNIEnv* env, const std::string& text) {
    return JniEnvironment::newString(env, text);
}

std::function<bool()>& cameraForEventQuery() {
    static std::function<bool()> query;
    return query;
}

// With no query set the camera counts as not being for an event.
bool cameraIsForEvent() {
    const auto& query = cameraForEventQuery();
    return query && query();
}

} // namespace

// Kept in step by hand: a new method constant has to be added to this list as well as declared
// above.
const std::vector<AndroidBridge::PlatformMethod>& AndroidBridge::platformMethods() {
    static const std::vector<PlatformMethod> methods = {
        kSelectPicture, kTakePicture,       kShowWebview, kGetContacts, kSendEmail,  kHasNetwork,
        kClearOldFiles, kNextPendingUpload, kSharePhoto,  kCrashLog,    kBookPrices, kShippingCost,
        kCheckout,      kVerifyAddress,     kSubmitOrder, kFtpFile,     kPrefetchBookPrices};
    return methods;
}

void AndroidBridge::setCameraForEventQuery(std::function<bool()> query) { cameraForEventQuery() = std::move(query); }

// Also affects calls already queued, because callNow reads the name when it runs and not when the
// request was made.
void AndroidBridge::setMainActivityClass(const std::string& jniName) {
    mainActivityClass() = jniName;
}

const std::string& AndroidBridge::getMainActivityClass() {
    return mainActivityClass();
}

void AndroidBridge::setJavaVM(JavaVM* vm) {
    JniEnvironment::setJavaVM(vm);
}

JavaVM* AndroidBridge::getJavaVM() {
    return JniEnvironment::getJavaVM();
}

// Returns before anything is shown. The outcome arrives separately through didSelectPicture.
void AndroidBridge::showPhotoPicker() {
    if (!javaVMReadyForQueuedCall()) return;
    post(kSelectPicture, [](JNIEnv* env, jclass cls, jmethodID id) { env->CallStaticVoidMethod(cls, id); });
}

void AndroidBridge::bringUpCamera() {
    if (!javaVMReadyForQueuedCall()) return;
    post(kTakePicture, [](JNIEnv* env, jclass cls, jmethodID id) {
        // Decided when the call runs: the scene may change before the next tick.
        env->CallStaticVoidMethod(cls, id,
                                  static_cast<jboolean>(cameraIsForEvent() ? JNI_TRUE : JNI_FALSE));
    });
}

void AndroidBridge::showWebViewWithURL(const std::string& url, const std::string& title) {
    if (!javaVMReadyForQueuedCall()) return;
    post(kShowWebview, [url, title](JNIEnv* env, jclass cls, jmethodID id) {
        env->CallStaticVoidMethod(cls, id, str(env, url), str(env, title));
    });
}

void AndroidBridge::getContacts() {
    if (!javaVMReadyForQueuedCall()) return;
    post(kGetContacts, [](JNIEnv* env, jclass cls, jmethodID id) { env->CallStaticVoidMethod(cls, id); });
}

// The delegate argument is not used here; the answer goes to the emailDelegate registered on
// PlatformBridge. The platform receives all five texts in base64, in the order to, subject, plain
// text, HTML, attachment.
void AndroidBridge::sendEmail(EmailSenderDelegate*, const std::string& to, const std::string& subject,
                              const std::string& plainText, const std::string& html,
                              const std::string& attachment) {
    if (!javaVMReadyForQueuedCall()) return;
    ENGINE_LOG_INFO("Plain Text: [%s]", plainText.c_str());
    ENGINE_LOG_INFO("HTML: [%s]", html.c_str());
    ENGINE_LOG_INFO("Attachment URL: [%s]", attachment.c_str());
    std::array<std::string, 5> encoded = {Utils::base64_encode(to), Utils::base64_encode(subject),
                                          Utils::base64_encode(plainText), Utils::base64_encode(html),
                                          Utils::base64_encode(attachment)};
    post(kSendEmail, [encoded](JNIEnv* env, jclass cls, jmethodID id) {
        env->CallStaticVoidMethod(cls, id, str(env, encoded[0]), str(env, encoded[1]), str(env, encoded[2]),
                                  str(env, encoded[3]), str(env, encoded[4]));
    });
}

// Needs its answer at once, so it does not queue. Without a VM the result is false; when the VM is
// there but the method cannot be found, the lambda does not run and the initial true stands.
bool AndroidBridge::hasNetworkConnection() {
    if (!javaVMReady()) return false;
    bool connected = true; // a platform that cannot tell is taken to be online
    // Capturing by reference works because callNow is done with the lambda before it returns. With
    // post the reference would dangle.
    callNow(kHasNetwork, [&connected](JNIEnv* env, jclass cls, jmethodID id) {
        connected = env->CallStaticBooleanMethod(cls, id) == JNI_TRUE;
    });
    return connected;
}

void AndroidBridge::clearOldFilesWithPrefix(const std::string& prefix, const std::string& eventID) {
    if (!javaVMReadyForQueuedCall()) return;
    post(kClearOldFiles, [prefix, eventID](JNIEnv* env, jclass cls, jmethodID id) {
        env->CallStaticVoidMethod(cls, id, str(env, prefix), str(env, eventID));
    });
}

// Asks the platform synchronously and does not use the list. An empty result covers no VM, a
// failed call, nothing pending and a refused name alike.
std::string AndroidBridge::getNextPendingUpload(const std::vector<std::string>&) {
    if (!javaVMReady()) return {};
    std::string name;
    callNow(kNextPendingUpload, [&name](JNIEnv* env, jclass cls, jmethodID id) {
        auto result = static_cast<jstring>(env->CallStaticObjectMethod(cls, id));
        // No string may be read while an exception is pending, so the name stays empty and callNow
        // clears the exception.
        if (!env->ExceptionCheck()) name = JniEnvironment::toString(env, result);
    });
    if (!name.empty() && !isBareFileName(name)) {
        ENGINE_LOG_ERROR("Error: @AndroidBridge::getNextPendingUpload() - refused the file name [%s]",
                         name.c_str());
        return {};
    }
    return name;
}

// Accepts "photo_1.jpg" but refuses "a/b.jpg" and "../b.jpg". Two dots are refused anywhere, so
// "a..b.jpg" fails too. An embedded zero character is refused because C file functions would stop
// reading the name there.
bool AndroidBridge::isBareFileName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

void AndroidBridge::shareImageOnSocialMedia(const std::string& path) {
    if (!javaVMReadyForQueuedCall()) return;
    post(kSharePhoto, [path](JNIEnv* env, jclass cls, jmethodID id) {
        env->CallStaticVoidMethod(cls, id, str(env, path));
    });
}

void AndroidBridge::addLogToCrashlytics(const std::string& text) {
    if (!javaVMReadyForQueuedCall()) return;
    post(kCrashLog, [text](JNIEnv* env, jclass cls, jmethodID id) {
        env->CallStaticVoidMethod(cls, id, str(env, text));
    });
}

bool AndroidBridge::isTablet() {
    // Answered from the window size; the platform layer is not asked.
    return isTabletDevice();
}

// Gives an empty vector when there is no VM, the call fails or Java returns null. An empty product
// array is different: it gives the full table with zero prices.
std::vector<PBPriceDetails> AndroidBridge::getBookPrices() {
    if (!javaVMReady()) return {};
    ENGINE_LOG_INFO("AndroidBridge::getBookPrices");
    std::vector<std::string> products;
    bool gotArray = false;
    bool called = callNow(kBookPrices, [&](JNIEnv* env, jclass cls, jmethodID id) {
        auto array = static_cast<jobjectArray>(env->CallStaticObjectMethod(cls, id));
        // Leaves gotArray false in two cases that are told apart below: after an exception callNow
        // returns false, while a null array lets it return true and leads to the logged error.
        if (env->ExceptionCheck() || !array) return;
        gotArray = true;
        products = JniEnvironment::toStrings(env, array);
    });
    if (!called) return {};
    if (!gotArray) {
        ENGINE_LOG_ERROR("AndroidBridge::getBookPrices() - prices is NULL");
        return {};
    }
    return priceTableFromProducts(products);
}

void AndroidBridge::prefetchBookPrices() {
    // Only a head start: without a VM there is nothing to say (getBookPrices will).
    if (!JniEnvironment::isStartPending() && !JniEnvironment::getJavaVM()) return;
    post(kPrefetchBookPrices, [](JNIEnv* env, jclass cls, jmethodID id) { env->CallStaticVoidMethod(cls, id); });
}

// Each product text is split at its dashes: field 0 tells the cover, field 5 the page count and
// field 6 the price in hundredths. "HardCover-a-b-c-d-40-2599" sets the 40-page row to a hard
// price of 25.99 with the product ID "HardCover-a-b-c-d-40".
std::vector<PBPriceDetails> AndroidBridge::priceTableFromProducts(const std::vector<std::string>& products) {
    std::vector<PBPriceDetails> table;
    // All rows exist before any product is read, so a size the platform does not offer stays in
    // the table with price 0.
    for (int pages = 20; pages <= 80; pages += 10)
        table.emplace_back(pages, 0, 0);
    for (const std::string& product : products) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t dash; (dash = product.find('-', start)) != std::string::npos; start = dash + 1) {
            fields.push_back(product.substr(start, dash - start));
        }
        // The loop stores only fields that end in a dash; the last one is added here. Seven fields
        // therefore need six dashes.
        fields.push_back(product.substr(start));
        if (fields.size() < 7) continue;
        bool hard = Utils::containsString(fields[0], "Hard");
        // Hard wins when the field holds both words; a product with neither is skipped.
        bool soft = !hard && Utils::containsString(fields[0], "Soft");
        if (!hard && !soft) continue;
        int pages = Utils::intFromString(fields[5]);
        double price = Utils::intFromString(fields[6]) / 100.0;
        // Cuts off the last field only, which is the price when the text has exactly seven fields.
        std::string productID = product.substr(0, product.rfind('-'));
        for (PBPriceDetails& row : table) {
            // A page count outside the table, such as 25, matches no row and changes nothing. If
            // two products share cover and page count, the later one replaces the earlier.
            if (row.pages != pages) continue;
            if (hard) {
                row.hardPrice = price;
                row.hardProductID = productID;
            } else {
                row.softPrice = price;
                row.softProductID = productID;
            }
        }
    }
    // Done last, once the prices and product IDs are in place.
    for (PBPriceDetails& row : table)
        row.createStrings();
    return table;
}

// Only the state and zip of the address are copied and sent.
void AndroidBridge::getShippingCost(const Address& address, const std::string& productID, int quantity) {
    if (!javaVMReadyForQueuedCall()) return;
    post(kShippingCost, [state = address.state, zip = address.zip, productID,
                         quantity](JNIEnv* env, jclass cls, jmethodID id) {
        env->CallStaticVoidMethod(cls, id, str(env, state), str(env, zip), str(env, productID),
                                  static_cast<jint>(quantity));
    });
}

void AndroidBridge::displayGootenCheckout() {
    if (!javaVMReadyForQueuedCall()) return;
    post(kCheckout, [](JNIEnv* env, jclass cls, jmethodID id) { env->CallStaticVoidMethod(cls, id); });
}

void AndroidBridge::verifyAddress(const Address& address) {
    if (!javaVMReadyForQueuedCall()) return;
    post(kVerifyAddress, [address](JNIEnv* env, jclass cls, jmethodID id) {
        env->CallStaticVoidMethod(cls, id, str(env, address.street1), str(env, address.street2),
                                  str(env, address.city), str(env, address.state), str(env, address.zip));
    });
}

// Reads everything from the item before queueing and does not capture the pointer, so the item
// need not outlive this call.
void AndroidBridge::submitGootenOrder(GootenOrderItem* item) {
    if (!javaVMReadyForQueuedCall()) return;
    if (!item) {
        ENGINE_LOG_ERROR("Error: @AndroidBridge::submitGootenOrder() - no order to submit");
        return;
    }
    double total = item->getOrderTotal();
    ENGINE_LOG_INFO("Order Total: %.4f", total);
    // Copied now: the order may change before the call runs.
    std::vector<std::string> strings;
    // The order fixes the argument slots: the nine shipping fields become 0 to 8 and the nine
    // billing fields 9 to 17. The nonce and product ID pushed afterwards take 18 and 19. Adding or
    // moving a field shifts every later slot and must be matched in kSubmitOrder and the indices
    // below.
    for (const Address* a : {&item->shippingAddress, &item->billingAddress}) {
        for (const std::string* field : {&a->firstName, &a->lastName, &a->street1, &a->street2, &a->city,
                                         &a->state, &a->zip, &a->phone, &a->email}) {
            strings.push_back(*field);
        }
    }
    strings.push_back(item->paymentNonce);
    strings.push_back(item->product.productID);
    std::vector<std::string> pages = item->pageURLs;
    int quantity = item->quantity;
    int shippingID = item->shippingMethod.id;
    std::string clientOrderID = item->clientOrderID;
    post(kSubmitOrder, [strings, pages, quantity, shippingID, total, clientOrderID](JNIEnv* env, jclass cls,
                                                                                   jmethodID id) {
        // An array of jvalue is used with the "A" form of the call because the strings are filled
        // in by a loop. The union member set in each slot must fit the signature: l for objects, i
        // for int, d for double.
        std::array<jvalue, 25> args{};
        for (size_t i = 0; i < strings.size(); i++)
            args[i].l = str(env, strings[i]);
        args[20].l = JniEnvironment::newStringArray(env, pages);
        args[21].i = quantity;
        args[22].i = shippingID;
        args[23].d = total;
        args[24].l = str(env, clientOrderID);
        env->CallStaticVoidMethodA(cls, id, args.data());
    });
}

// Java gets the texts in the order path, host, type, mode. The outcome comes back through
// didFTPFile.
void AndroidBridge::ftpFile(const std::string& path, const std::string& host, const std::string& type,
                            const std::string& mode) {
    if (!javaVMReadyForQueuedCall()) return;
    post(kFtpFile, [path, host, type, mode](JNIEnv* env, jclass cls, jmethodID id) {
        env->CallStaticVoidMethod(cls, id, str(env, path), str(env, host), str(env, type), str(env, mode));
    });
}
