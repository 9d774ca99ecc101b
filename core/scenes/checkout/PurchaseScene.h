#pragma once

#include "scenes/checkout/CheckoutForm.h"

#include "engine/base/Ref.h"

// The shipping form: the address is checked by the print partner, which then prices the
// shipping; the billing form follows, prefilled with this address.
class PurchaseScene : public CheckoutForm {
public:
    // photobook: the editor the form goes back to (any screen; the checkout needs no more of it).
    explicit PurchaseScene(_UIScene* photobook);

    void continuePressed(IButton* button) override;
    void backPushed(IButton* button) override;
    void didVerifyAddress(bool valid, Address address) override;
    void didGetShippingMethod(ShippingMethod method) override;
    const char* kindName() const override { return "PurchaseScene"; }

    // The editor to go back to; kept alive while the checkout is shown.
    engine::RefPtr<_UIScene> photobookScene;

protected:
    std::string unrecognizedTitle() const override { return "Unrecognized Shipping Address"; }
};
