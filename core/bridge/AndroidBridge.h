#pragma once

#include "bridge/Bridge.h"

#include <jni.h>

#include <functional>
#include <string>
#include <vector>

// The bridge over JNI: requests go to static methods of the platform's main activity class,
// answers come back through native methods of its bridge class. Posted calls run at the next
// main-thread tick; answers are copied on the Java thread and delivered on the main thread.
class AndroidBridge : public Bridge {
public:
    static constexpr const char* kMainActivityClass = "com/zedezada/platform/MainActivity";
    static constexpr const char* kBridgeClass = "com/zedezada/platform/DeviceBridge";
    static constexpr const char* kPictureFileName = "Profile_Image.jpg";

    struct PlatformMethod {
        const char* name;
        const char* signature;
    };
    // Every platform method the bridge calls, with its JNI signature.
    static const std::vector<PlatformMethod>& platformMethods();

    // Whether the camera is being brought up from the event hub (its first argument); the
    // navigator, above the bridge, answers it.
    static void setCameraForEventQuery(std::function<bool()> query);

    // The class whose static methods are called, by its JNI name (a phone build names its own).
    static void setMainActivityClass(const std::string& jniName);
    static const std::string& getMainActivityClass();

    // Hands the VM to the bridge (the host does this once it created it); null takes it back.
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();
    // Binds the answers to the bridge class's native methods.
    static bool registerNatives(JNIEnv* env);

    void showPhotoPicker() override;
    void bringUpCamera() override;
    void showWebViewWithURL(const std::string& url, const std::string& title) override;
    void getContacts() override;
    void sendEmail(EmailSenderDelegate* delegate, const std::string& to, const std::string& subject,
                   const std::string& plainText, const std::string& html,
                   const std::string& attachment) override;
    bool hasNetworkConnection() override;
    void clearOldFilesWithPrefix(const std::string& prefix, const std::string& eventID) override;
    std::string getNextPendingUpload(const std::vector<std::string>& list) override;
    void shareImageOnSocialMedia(const std::string& path) override;
    void addLogToCrashlytics(const std::string& text) override;
    bool isTablet() override;
    std::vector<PBPriceDetails> getBookPrices() override;
    void prefetchBookPrices() override;
    void getShippingCost(const Address& address, const std::string& productID, int quantity) override;
    void displayGootenCheckout() override;
    void verifyAddress(const Address& address) override;
    void submitGootenOrder(GootenOrderItem* item) override;
    void ftpFile(const std::string& path, const std::string& host, const std::string& type,
                 const std::string& mode) override;

    // The seven-row price table (20 to 80 pages) from the platform's product texts.
    static std::vector<PBPriceDetails> priceTableFromProducts(const std::vector<std::string>& products);
    // A pending-upload name must be a bare file name of the writable folder.
    static bool isBareFileName(const std::string& name);

    // Deliveries on the main thread, to the delegate registered at that moment.
    static void deliverPicture(bool camera, bool success);
    static void deliverEmailResult(bool success, const std::string& message);
    static void deliverFTPResult(bool success, const std::string& path);
    static void deliverShippingCost(int id, float price, const std::string& name);
    static void deliverVerifiedAddress(bool valid, const std::string& street1, const std::string& street2,
                                       const std::string& city, const std::string& state,
                                       const std::string& zip);
    static void deliverCCNonce(const std::string& nonce);
    static void deliverOrderSubmitted(bool success);
    static void deliverContacts(const std::vector<std::string>& names, const std::vector<std::string>& emails,
                                const std::vector<std::string>& details);
};
