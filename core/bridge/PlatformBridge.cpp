/*
 * Routes each device request to one Bridge implementation, an AndroidBridge created along with the
 * singleton on first use. Requests that are answered later store their delegate in the slot for
 * its kind before the call crosses, so an answer that comes at once already finds its receiver.
 * Slots hold plain pointers and own nothing; the delegateDestroyed overloads empty them again. The
 * four checkout requests share one slot, so starting any of them redirects the answers of an
 * earlier one.
 */
#include "bridge/PlatformBridge.h"

#include "bridge/AndroidBridge.h"

#include "engine/base/FaultHook.h"

namespace {
PlatformBridge* s_instance = nullptr;
}

PlatformBridge::PlatformBridge() : m_bridge(std::make_unique<AndroidBridge>()) {}
PlatformBridge::~PlatformBridge() = default;

// No lock guards the creation, so two threads calling first could each build an instance; the
// main-thread rule is what prevents that.
PlatformBridge* PlatformBridge::getInstance() {
    if (!s_instance) s_instance = new PlatformBridge();
    return s_instance;
}

PlatformBridge* PlatformBridge::existingInstance() {
    return s_instance;
}

// Works without an instance too, since deleting null does nothing. The next request builds a new
// instance with empty slots. The camera host survives, because it is kept outside the instance.
void PlatformBridge::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

void PlatformBridge::showPhotoPicker(PhotoPickerDelegate* delegate) {
    getInstance()->photoPickerDelegate = delegate;
    getInstance()->bridge().showPhotoPicker();
}

// A function-local static is built on first use, so a host can be set before any PlatformBridge
// exists.
std::function<bool()>& PlatformBridge::cameraHost() {
    static std::function<bool()> host;
    return host;
}

// Passing an empty function takes the host away, and bringUpCamera goes to the platform again.
void PlatformBridge::setCameraHost(std::function<bool()> host) { cameraHost() = std::move(host); }

void PlatformBridge::bringUpCamera(CameraCaptureDelegate* delegate) {
    getInstance()->cameraDelegate = delegate;
    // An empty std::function throws when called, so it is tested first. A host that answers false
    // leaves the picture to the platform, with the delegate already registered for either path.
    if (auto& host = cameraHost(); host && host()) return;
    getInstance()->bridge().bringUpCamera();
}

void PlatformBridge::showWebviewWithURL(const std::string& url, const std::string& title) {
    getInstance()->bridge().showWebViewWithURL(url, title);
}

void PlatformBridge::getContacts(ContactRetrieverDelegate* delegate) {
    getInstance()->contactsDelegate = delegate;
    getInstance()->bridge().getContacts();
}

void PlatformBridge::sendEmail(EmailSenderDelegate* delegate, const std::string& to,
                               const std::string& subject, const std::string& plainText,
                               const std::string& html, const std::string& attachment) {
    // Unlike the other requests, this one also passes the delegate to the bridge besides
    // registering it.
    getInstance()->emailDelegate = delegate;
    getInstance()->bridge().sendEmail(delegate, to, subject, plainText, html, attachment);
}

bool PlatformBridge::hasNetworkConnection() {
    return getInstance()->bridge().hasNetworkConnection();
}

void PlatformBridge::clearOldFilesWithPrefix(const std::string& prefix, const std::string& eventID) {
    getInstance()->bridge().clearOldFilesWithPrefix(prefix, eventID);
}

std::string PlatformBridge::getNextPendingUpload(const std::vector<std::string>& list) {
    return getInstance()->bridge().getNextPendingUpload(list);
}

void PlatformBridge::shareImageOnSocialMedia(const std::string& path) {
    getInstance()->bridge().shareImageOnSocialMedia(path);
}

void PlatformBridge::addLogToCrashlytics(const std::string& text) {
    getInstance()->bridge().addLogToCrashlytics(text);
}

bool PlatformBridge::isTablet() {
    return getInstance()->bridge().isTablet();
}

std::vector<PBPriceDetails> PlatformBridge::getBookPrices() {
    return getInstance()->bridge().getBookPrices();
}

void PlatformBridge::prefetchBookPrices() { getInstance()->bridge().prefetchBookPrices(); }

void PlatformBridge::getShippingCost(GootenCheckoutDelegate* delegate, const Address& address,
                                     const std::string& productID, int quantity) {
    getInstance()->checkoutDelegate = delegate;
    getInstance()->bridge().getShippingCost(address, productID, quantity);
}

void PlatformBridge::displayGootenCheckout(GootenCheckoutDelegate* delegate) {
    getInstance()->checkoutDelegate = delegate;
    getInstance()->bridge().displayGootenCheckout();
}

void PlatformBridge::verifyAddress(GootenCheckoutDelegate* delegate, const Address& address) {
    getInstance()->checkoutDelegate = delegate;
    getInstance()->bridge().verifyAddress(address);
}

void PlatformBridge::submitGootenOrder(GootenCheckoutDelegate* delegate, GootenOrderItem* item) {
    getInstance()->checkoutDelegate = delegate;
    getInstance()->bridge().submitGootenOrder(item);
}

void PlatformBridge::ftpFile(FTPFileDelegate* delegate, const std::string& path, const std::string& host,
                             const std::string& type, const std::string& mode) {
    getInstance()->ftpDelegate = delegate;
    // Noted before the call crosses, like the delegate; a second transfer overwrites both.
    getInstance()->ftpFaultScope = engine::currentFaultScope();
    getInstance()->bridge().ftpFile(path, host, type, mode);
}

namespace {
// Clears the slot only if it still holds this delegate. If screen A registers, screen B replaces
// it and A is destroyed afterwards, the slot holds B and stays as it is.
template <typename T> void forget(T*& slot, T* delegate) {
    if (slot == delegate) slot = nullptr;
}
} // namespace

// Reads s_instance directly, here and in the overloads below: getInstance would build a new bridge
// just because a delegate died after destroyInstance.
void PlatformBridge::delegateDestroyed(PhotoPickerDelegate* delegate) {
    if (s_instance) forget(s_instance->photoPickerDelegate, delegate);
}
void PlatformBridge::delegateDestroyed(CameraCaptureDelegate* delegate) {
    if (s_instance) forget(s_instance->cameraDelegate, delegate);
}
void PlatformBridge::delegateDestroyed(ContactRetrieverDelegate* delegate) {
    if (s_instance) forget(s_instance->contactsDelegate, delegate);
}
void PlatformBridge::delegateDestroyed(GootenCheckoutDelegate* delegate) {
    if (s_instance) forget(s_instance->checkoutDelegate, delegate);
}
void PlatformBridge::delegateDestroyed(FTPFileDelegate* delegate) {
    if (s_instance) forget(s_instance->ftpDelegate, delegate);
}
void PlatformBridge::delegateDestroyed(EmailSenderDelegate* delegate) {
    if (s_instance) forget(s_instance->emailDelegate, delegate);
}
