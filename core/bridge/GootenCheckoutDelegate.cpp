/*
 * Reports the delegate's destruction to PlatformBridge and gives the answers empty bodies, so a
 * screen overrides just those it uses.
 */
#include "bridge/GootenCheckoutDelegate.h"

#include "bridge/PlatformBridge.h"

GootenCheckoutDelegate::~GootenCheckoutDelegate() {
    PlatformBridge::delegateDestroyed(this);
}

void GootenCheckoutDelegate::didGetShippingMethod(ShippingMethod) {}
void GootenCheckoutDelegate::didVerifyAddress(bool, Address) {}
void GootenCheckoutDelegate::didGetCCNonce(const std::string&) {}
void GootenCheckoutDelegate::didSubmitOrder(bool) {}
