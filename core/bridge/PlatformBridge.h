#pragma once

#include "model/Address.h"
#include "bridge/Bridge.h"
#include "bridge/PBPriceDetails.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CameraCaptureDelegate;
class ContactRetrieverDelegate;
class EmailSenderDelegate;
class FTPFileDelegate;
class GootenCheckoutDelegate;
class GootenOrderItem;
class PhotoPickerDelegate;

// The device services the rest of the core calls. Starting an operation registers its delegate,
// replacing an earlier one of the same kind; the answers go to the latest registration. Main
// thread only.
class PlatformBridge {
public:
    static PlatformBridge* getInstance();
    // The instance if one exists, without creating it (answers and destructors use this).
    static PlatformBridge* existingInstance();
    static void destroyInstance();

    static void showPhotoPicker(PhotoPickerDelegate* delegate);
    static void bringUpCamera(CameraCaptureDelegate* delegate);
    // A host that takes pictures itself (the desktop's webcam) is asked first, once the delegate
    // is registered: true when it takes this one and answers through AndroidBridge::deliverPicture.
    static void setCameraHost(std::function<bool()> host);
    static void showWebviewWithURL(const std::string& url, const std::string& title);
    static void getContacts(ContactRetrieverDelegate* delegate);
    static void sendEmail(EmailSenderDelegate* delegate, const std::string& to, const std::string& subject,
                          const std::string& plainText, const std::string& html,
                          const std::string& attachment);
    static bool hasNetworkConnection();
    static void clearOldFilesWithPrefix(const std::string& prefix, const std::string& eventID);
    static std::string getNextPendingUpload(const std::vector<std::string>& list);
    static void shareImageOnSocialMedia(const std::string& path);
    static void addLogToCrashlytics(const std::string& text);
    static bool isTablet();
    static std::vector<PBPriceDetails> getBookPrices();
    // For a screen the photobook opens from: the prices are fetched while the user looks at it.
    static void prefetchBookPrices();
    static void getShippingCost(GootenCheckoutDelegate* delegate, const Address& address,
                                const std::string& productID, int quantity);
    static void displayGootenCheckout(GootenCheckoutDelegate* delegate);
    static void verifyAddress(GootenCheckoutDelegate* delegate, const Address& address);
    static void submitGootenOrder(GootenCheckoutDelegate* delegate, GootenOrderItem* item);
    static void ftpFile(FTPFileDelegate* delegate, const std::string& path, const std::string& host,
                        const std::string& type, const std::string& mode);

    // A delegate that dies while registered is forgotten first.
    static void delegateDestroyed(PhotoPickerDelegate* delegate);
    static void delegateDestroyed(CameraCaptureDelegate* delegate);
    static void delegateDestroyed(ContactRetrieverDelegate* delegate);
    static void delegateDestroyed(GootenCheckoutDelegate* delegate);
    static void delegateDestroyed(FTPFileDelegate* delegate);
    static void delegateDestroyed(EmailSenderDelegate* delegate);

    Bridge& bridge() { return *m_bridge; }

    // Pending delegates, one per kind.
    PhotoPickerDelegate* photoPickerDelegate = nullptr;
    CameraCaptureDelegate* cameraDelegate = nullptr;
    ContactRetrieverDelegate* contactsDelegate = nullptr;
    GootenCheckoutDelegate* checkoutDelegate = nullptr;
    FTPFileDelegate* ftpDelegate = nullptr;
    int ftpFaultScope = 0; // the answer comes in the fault scope of the request (tests only)
    EmailSenderDelegate* emailDelegate = nullptr;

private:
    PlatformBridge();
    ~PlatformBridge();
    std::unique_ptr<Bridge> m_bridge;
    static std::function<bool()>& cameraHost();
};
