#pragma once

#include "scenes/checkout/CheckoutForm.h"

#include "engine/base/Ref.h"

class PurchaseScene;

// The billing form: takes the payment through the platform's checkout (a one-time token),
// has the billing address checked, then shows the order summary.
class BillingInfoScene : public CheckoutForm {
public:
    explicit BillingInfoScene(PurchaseScene* shipping);

    void prefillAddressFields(const Address& address);
    void paymentPressed(IButton* button);
    void continuePressed(IButton* button) override;
    void backPushed(IButton* button) override;
    void didVerifyAddress(bool valid, Address address) override;
    void didGetCCNonce(const std::string& token) override;
    const char* kindName() const override { return "BillingInfoScene"; }

    Button* paymentButton = nullptr;
    // The shipping form to go back to.
    engine::RefPtr<PurchaseScene> shippingScene;

protected:
    std::string unrecognizedTitle() const override { return "Unrecognized Billing Address"; }
};
