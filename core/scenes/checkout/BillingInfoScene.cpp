#include "scenes/checkout/BillingInfoScene.h"

#include "bridge/PlatformBridge.h"
#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "model/GootenOrderItem.h"
#include "scenes/checkout/PurchaseScene.h"
#include "scenes/checkout/PurchaseSummaryScene.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextField.h"
#include "widgets/Toast.h"
#include "widgets/UIMessageBox.h"

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;
using Rules = CheckoutFormRules;


BillingInfoScene::BillingInfoScene(PurchaseScene* shipping)
    : CheckoutForm("Billing Information", false), shippingScene(shipping) {
    const Color4B white(255, 255, 255, 255);
    auto payment = newButton(middleLayer.get(), Vec2(0.5f * winWidth, formBottom - 0.02f * winHeight),
                             Size(0.6f * winWidth, 0.06f * winHeight), [this](IButton* b) { paymentPressed(b); });
    payment->setLabel("Enter Payment Info", 0.028f * winHeight, white, kFont);
    paymentButton = payment.get();
    auto button = newButton(middleLayer.get(), Vec2(0.5f * winWidth, formBottom - 0.1f * winHeight),
                            Size(0.6f * winWidth, 0.06f * winHeight), [this](IButton* b) { continuePressed(b); });
    button->setLabel("Continue", 0.03f * winHeight, white, kFont);
    setMainButton(button.get());
    buttonsBottom = button->getBoundingBox().getMinY();
}

void BillingInfoScene::prefillAddressFields(const Address& a) {
    auto put = [this](Rules::Field f, const std::string& v) {
        if (fields[f]) fields[f]->setText(v);
    };
    put(Rules::FirstName, a.firstName);
    put(Rules::LastName, a.lastName);
    put(Rules::Street1, a.street1);
    put(Rules::Street2, a.street2);
    put(Rules::City, a.city);
    setStateLabel(a.state, kWhite);
    put(Rules::Zip, a.zip);
}

void BillingInfoScene::paymentPressed(IButton*) {
    // The old token is dropped before the checkout opens, so if no new one arrives, Continue asks
    // for payment again.
    if (GootenOrderItem* order = Globals::getGootenOrderItem()) order->paymentNonce.clear();
    PlatformBridge::displayGootenCheckout(this);
}

void BillingInfoScene::didGetCCNonce(const std::string& token) {
    Toast::MakeToast("Payment Info Captured", 3.0f);
    if (GootenOrderItem* order = Globals::getGootenOrderItem()) order->paymentNonce = token;
}

void BillingInfoScene::continuePressed(IButton*) {
    GootenOrderItem* order = Globals::getGootenOrderItem();
    if (!order) return;
    // Payment comes before the field check: without a token the checkout opens and this press ends
    // here, so Continue must be pressed again afterwards.
    if (order->paymentNonce.empty()) {
        PlatformBridge::displayGootenCheckout(this);
        return;
    }
    if (!hasRequiredFields()) return;
    PlatformBridge::verifyAddress(this, addressFromFields());
}

void BillingInfoScene::didVerifyAddress(bool valid, Address suggested) {
    if (!valid) {
        displaySuggestedAddress(suggested);
        return;
    }
    GootenOrderItem* order = Globals::getGootenOrderItem();
    if (!order) return;
    // The fields are read again now, and the suggested address is ignored when the check succeeds.
    order->billingAddress = addressFromFields();
    // This form has no phone or email rows, so both are taken from the shipping address already in
    // the order.
    order->billingAddress.phone = order->shippingAddress.phone;
    order->billingAddress.email = order->shippingAddress.email;
    engine::RefPtr<PurchaseSummaryScene> summary(new PurchaseSummaryScene(this));
    SceneManager::changeToScene(summary.get(), TRANSITION_SLIDE_RIGHT, false);
}

void BillingInfoScene::backPushed(IButton*) {
    // releaseHold may give up the last reference to this scene, and shippingScene is still read
    // after it. The local reference keeps the scene alive until the method returns.
    engine::RefPtr<BillingInfoScene> protector(this);
    releaseHold();
    if (shippingScene) SceneManager::changeToScene(shippingScene.get(), TRANSITION_SLIDE_LEFT, false);
}
