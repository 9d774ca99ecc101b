/*
 * Runs the shipping step as a chain of platform calls and their answers. Continue sends the
 * address for checking, didVerifyAddress stores an accepted one in the shared order and asks for
 * the shipping cost, and didGetShippingMethod stores the price and opens the billing form. The
 * order lives in Globals, and without one the chain stops.
 */
#include "scenes/checkout/PurchaseScene.h"

#include "bridge/PlatformBridge.h"
#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "scenes/checkout/BillingInfoScene.h"
#include "model/GootenOrderItem.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/UIMessageBox.h"

#include "engine/base/Log.h"

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;


PurchaseScene::PurchaseScene(_UIScene* photobook)
    : CheckoutForm("Shipping Information", true), photobookScene(photobook) {
    auto button = newButton(middleLayer.get(), Vec2(0.5f * winWidth, formBottom - 0.02f * winHeight),
                            Size(0.6f * winWidth, 0.06f * winHeight), [this](IButton* b) { continuePressed(b); });
    button->setLabel("Continue", 0.03f * winHeight, kWhite, kFont);
    setMainButton(button.get());
    buttonsBottom = button->getBoundingBox().getMinY();
}

void PurchaseScene::continuePressed(IButton*) {
    if (!hasRequiredFields()) return;
    PlatformBridge::verifyAddress(this, addressFromFields());
}

void PurchaseScene::didVerifyAddress(bool valid, Address suggested) {
    // A rejected address is not stored; the suggestion is shown and the order stays unchanged.
    if (!valid) {
        displaySuggestedAddress(suggested);
        return;
    }
    GootenOrderItem* order = Globals::getGootenOrderItem();
    if (!order) return;
    // Read from the fields again, so the order gets what they hold when the answer arrives.
    order->shippingAddress = addressFromFields();
    PlatformBridge::getShippingCost(this, order->shippingAddress, order->product.productID, order->quantity);
}

void PurchaseScene::didGetShippingMethod(ShippingMethod method) {
    ENGINE_LOG_INFO("Shipping cost: $%.2f - %i", method.price, method.id);
    GootenOrderItem* order = Globals::getGootenOrderItem();
    if (!order) return;
    order->shippingMethod = method;
    engine::RefPtr<BillingInfoScene> billing(new BillingInfoScene(this));
    billing->prefillAddressFields(addressFromFields());
    SceneManager::changeToScene(billing.get(), TRANSITION_SLIDE_RIGHT, false);
}

void PurchaseScene::backPushed(IButton*) {
    // Keeps this scene alive to the end of the function, because photobookScene is still read
    // after releaseHold.
    engine::RefPtr<PurchaseScene> protector(this);
    releaseHold();
    if (photobookScene) SceneManager::changeToScene(photobookScene.get(), TRANSITION_SLIDE_LEFT, false);
}
