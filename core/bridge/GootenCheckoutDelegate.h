#pragma once

#include "model/Address.h"
#include "model/ShippingMethod.h"

#include <string>

// Receives the answers of the platform's print-order checkout; each does nothing unless overridden.
// Destroying a registered delegate unregisters it, so no answer reaches a dead screen.
class GootenCheckoutDelegate {
public:
    virtual ~GootenCheckoutDelegate();
    virtual void didGetShippingMethod(ShippingMethod method);
    virtual void didVerifyAddress(bool valid, Address address);
    virtual void didGetCCNonce(const std::string& nonce);
    virtual void didSubmitOrder(bool success);
};
