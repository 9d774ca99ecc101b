#pragma once

#include "model/Address.h"
#include "bridge/PBPriceDetails.h"

#include <string>
#include <vector>

// Only pointers to these classes appear below, so declarations are enough and their headers stay
// out of every includer.
class EmailSenderDelegate;
class GootenOrderItem;

// What the core asks of the platform's application layer. PlatformBridge keeps the delegates;
// an implementation only carries the requests across.
class Bridge {
public:
    // Virtual, so deleting an implementation through a Bridge pointer runs its own destructor.
    virtual ~Bridge() = default;

    virtual void showPhotoPicker() = 0;
    virtual void bringUpCamera() = 0;
    virtual void showWebViewWithURL(const std::string& url, const std::string& title) = 0;
    virtual void getContacts() = 0;
    virtual void sendEmail(EmailSenderDelegate* delegate, const std::string& to, const std::string& subject,
                           const std::string& plainText, const std::string& html,
                           const std::string& attachment) = 0;
    virtual bool hasNetworkConnection() = 0;
    virtual void clearOldFilesWithPrefix(const std::string& prefix, const std::string& eventID) = 0;
    virtual std::string getNextPendingUpload(const std::vector<std::string>& list) = 0;
    virtual void shareImageOnSocialMedia(const std::string& path) = 0;
    virtual void addLogToCrashlytics(const std::string& text) = 0;
    virtual bool isTablet() = 0;
    virtual std::vector<PBPriceDetails> getBookPrices() = 0;
    // Starts fetching the prices in the background so that a getBookPrices soon after finds them.
    virtual void prefetchBookPrices() = 0;
    virtual void getShippingCost(const Address& address, const std::string& productID, int quantity) = 0;
    virtual void displayGootenCheckout() = 0;
    virtual void verifyAddress(const Address& address) = 0;
    virtual void submitGootenOrder(GootenOrderItem* item) = 0;
    virtual void ftpFile(const std::string& path, const std::string& host, const std::string& type,
                         const std::string& mode) = 0;
};
