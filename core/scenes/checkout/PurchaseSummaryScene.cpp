/*
 * Shows the order, shipping and payment texts, then drives the submission as a chain of timed
 * steps. submitPushed starts polling the progress address; a finished book leads to fetching the
 * page addresses, and those lead to submitOrder and the platform's answer in didSubmitOrder. Each
 * polling step reschedules itself under its own key until it succeeds or gives up. The order is
 * shared through Globals, while loadingMessage, fetchFailures and renderStarted carry the state of
 * the current attempt.
 */
#include "scenes/checkout/PurchaseSummaryScene.h"

#include "bridge/PlatformBridge.h"
#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "scenes/checkout/BillingInfoScene.h"
#include "scenes/checkout/CheckoutFormRules.h"
#include "model/GootenOrderItem.h"
#include "scenes/checkout/PurchaseScene.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/LoadingMessage.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include "engine/base/Log.h"

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {
const char* kRenderError = "We apologize, but something went wrong. Please try to submit your order at a later time.";

// Used when Globals holds no order, so that the summary texts can be built without a null test in
// each getter. submitOrder asks Globals itself, because it has to write to the real order.
GootenOrderItem emptyOrder;
const GootenOrderItem& order() {
    GootenOrderItem* item = Globals::getGootenOrderItem();
    return item ? *item : emptyOrder;
}
} // namespace

PurchaseSummaryScene::PurchaseSummaryScene(BillingInfoScene* billing)
    : _UIScene(PurchaseSummaryScene_Type, 1, 1, 1), billingScene(billing) {
    initialize();
}

// The loading message is held by a member reference and taken down explicitly when the scene goes.
PurchaseSummaryScene::~PurchaseSummaryScene() { removeLoadingMessage(); }

// x is the left edge of the text, or its right edge when rightAligned is set; y is the middle of
// the row in both cases.
TextLabel* PurchaseSummaryScene::createLabel(const std::string& text, float x, float y, float width, bool heading,
                                             bool rightAligned) {
    const float H = winHeight;
    auto label = TextLabel::create(topLayer.get(), Vec2(x, y), text, Size(width, 0.045f * H), kWhite,
                                   heading ? 0.03f * H : 0.024f * H, Vec2(rightAligned ? 1.0f : 0.0f, 0.5f),
                                   heading ? kBoldFont : kFont, false);
    label->setAlignment(rightAligned ? engine::TextHAlignment::Right : engine::TextHAlignment::Left,
                        engine::TextVAlignment::Center);
    return label.get();
}

void PurchaseSummaryScene::initialize() {
    const float W = winWidth, H = winHeight;
    const float left = 0.06f * W, right = 0.94f * W, row = 0.05f * H;
    // Leaves room for the title bar, at least 8% of the height, and another 5% below it. With H
    // 1000 and a bar of 60 the first row is centred at 1000 - 80 - 50 = 870.
    float y = H - std::max(titleBarHeight, 0.08f * H) - 0.05f * H;
    createLabel("Order Summary", left, y, 0.88f * W, true, false);
    y -= row;
    createLabel(orderDescription(), left, y, 0.62f * W, false, false);
    // The two columns just meet: the description runs from 0.06 W to 0.68 W, and the price, 0.26 W
    // wide, ends at 0.94 W and so begins at 0.68 W.
    createLabel(orderPrice(), right, y, 0.26f * W, false, true);
    y -= row;
    createLabel(shippingDescription(), left, y, 0.62f * W, false, false);
    createLabel(shippingPrice(), right, y, 0.26f * W, false, true);
    y -= row;
    createLabel("Total Price", left, y, 0.62f * W, true, false);
    createLabel(totalPrice(), right, y, 0.26f * W, true, true);
    y -= 1.6f * row;
    createLabel("Shipping Summary", left, y, 0.88f * W, true, false);
    y -= row;
    createLabel(shippingLine(1), left, y, 0.88f * W, false, false);
    y -= row;
    createLabel(shippingLine(2), left, y, 0.88f * W, false, false);
    y -= 1.6f * row;
    createLabel("Payment Summary", left, y, 0.88f * W, true, false);
    y -= row;
    createLabel(paymentLine(1), left, y, 0.88f * W, false, false);
    y -= row;
    createLabel(paymentLine(2), left, y, 0.88f * W, false, false);
    y -= 2 * row;
    auto submit = newButton(middleLayer.get(), Vec2(W / 2, y), Size(0.6f * W, 0.065f * H),
                            [this](IButton* b) { submitPushed(b); });
    submit->setLabel("Submit Order", 0.03f * H, kWhite, kFont);
}

std::string PurchaseSummaryScene::orderDescription() const { return order().getOrderDescription(); }
std::string PurchaseSummaryScene::orderPrice() const { return order().getOrderPrice(); }
std::string PurchaseSummaryScene::shippingDescription() const { return order().getShippingDescription(); }
std::string PurchaseSummaryScene::shippingPrice() const { return order().getShippingPrice(); }
std::string PurchaseSummaryScene::totalPrice() const { return order().getTotalPrice(); }

std::string PurchaseSummaryScene::shippingLine(int n) const {
    // The address text is built anew for each half, so both calls must see the same order for the
    // two lines to fit together.
    return CheckoutFormRules::splitLine(CheckoutFormRules::addressText(order().shippingAddress), n);
}

std::string PurchaseSummaryScene::paymentLine(int n) const {
    return CheckoutFormRules::splitLine(CheckoutFormRules::addressText(order().billingAddress), n);
}

void PurchaseSummaryScene::updateLoadingMessage(const std::string& text) {
    // The old message goes first, so that only one is held at a time and none is left on screen
    // without a reference to remove it.
    removeLoadingMessage();
    loadingMessage = LoadingMessage::showWithMessage(this, text);
}

void PurchaseSummaryScene::removeLoadingMessage() {
    if (loadingMessage) loadingMessage->remove();
    // Cleared so that a second call, for instance from the destructor, finds nothing to remove.
    loadingMessage = nullptr;
}

void PurchaseSummaryScene::submitPushed(IButton*) {
    // Retries left from an earlier press are cancelled, otherwise two polling chains would run
    // side by side. The failure count and the start time are reset for the same reason: the new
    // attempt gets its full allowance.
    unschedule(kProgressRetryKey);
    unschedule(kFetchRetryKey);
    fetchFailures = 0;
    renderStarted = Utils::getTimeMillis();
    updateLoadingMessage("Building Book...");
    checkBookProgress();
}

void PurchaseSummaryScene::checkBookProgress() {
    // A false result leads straight to the retry, so polling goes on without waiting for a
    // response.
    if (!URLConnection::sendRequest(
            this, order().bookPageIndexURL, "", [this](ResponsePackage package) { gotBookProgress(package); }, "",
            URLConnection::kWholeURL, URLConnection::kSilentNoNetwork))
        retryCheckBookProgress();
}

void PurchaseSummaryScene::showRenderError() {
    removeLoadingMessage();
    UIMessageBox::createMessageBox(this, "Error", kRenderError, 1, "Okay");
}

// Decides the next step from the response text: "DONE" goes on to the page addresses, "FAIL" ends
// the attempt, and other text is shown as progress and polled again. An empty response leaves the
// message as it is and is polled again too.
void PurchaseSummaryScene::gotBookProgress(const ResponsePackage& package) {
    std::string text = package.response;
    if (!text.empty()) {
        text = Utils::stripString(text, true, false, true);
        Utils::stripCharFromString('\n', text);
        if (text.find("DONE") != std::string::npos) {
            updateLoadingMessage("Fetching Book Details...");
            fetchBookInfo();
            return;
        }
        if (text.find("FAIL") != std::string::npos) {
            showRenderError();
            return;
        }
        updateLoadingMessage("Building Book Page " + text);
    }
    retryCheckBookProgress();
}

void PurchaseSummaryScene::retryCheckBookProgress() {
    // The time is checked only before another poll is planned, so a "DONE" that arrives late is
    // still accepted. The limit is 30 * 60 * 1000 = 1,800,000 ms, counted from submitPushed.
    if (Utils::getTimeMillis() - renderStarted > kRenderDeadlineMillis) {
        ENGINE_LOG_ERROR("Error: @PurchaseSummaryScene::retryCheckBookProgress() - the book did not render in time");
        showRenderError();
        return;
    }
    // The key lets submitPushed cancel this call while it is pending.
    scheduleOnce([this](float) { checkBookProgress(); }, kProgressRetrySeconds, kProgressRetryKey);
}

void PurchaseSummaryScene::fetchBookInfo() {
    if (!URLConnection::sendRequest(
            this, order().bookPageURLsURL, "", [this](ResponsePackage package) { didFetchBookInfo(package); }, "",
            URLConnection::kWholeURL, URLConnection::kSilentNoNetwork))
        retryFetchBookInfo();
}

void PurchaseSummaryScene::didFetchBookInfo(const ResponsePackage& package) {
    std::vector<std::string> urls;
    // Every condition must hold before "pages" is read; otherwise urls stays empty and the
    // response counts as a failed fetch below.
    if (package.error == REQUEST_ERROR_NONE && package.value.isObject() && !package.value.empty() &&
        package.value.isMember("pages")) {
        const Json::Value& pages = package.value["pages"];
        if (pages.isArray()) {
            for (Json::ArrayIndex i = 0; i < pages.size(); ++i) {
                ENGINE_LOG_INFO("parsing page %i", static_cast<int>(i));
                // asString throws for an entry that is an array or an object; it is caught here so
                // that it does not leave the response handler.
                try {
                    urls.push_back(pages[i].asString());
                } catch (const std::exception& e) {
                    ENGINE_LOG_ERROR("Exception occured on PurchaseSummaryScene::gotBookProgress");
                    ENGINE_LOG_ERROR("Exception: %s", e.what());
                }
            }
        }
    }
    if (!urls.empty()) {
        submitOrder(urls);
        return;
    }
    // Counted before the comparison: failures 1 to 4 each plan a retry after 10 seconds, and the
    // fifth gives up. The reset gives the next attempt all five again.
    if (++fetchFailures >= kMaxFetchFailures) {
        fetchFailures = 0;
        displayNetworkErrorMsg("Submit Error");
        removeLoadingMessage();
        return;
    }
    retryFetchBookInfo();
}

void PurchaseSummaryScene::retryFetchBookInfo() {
    scheduleOnce([this](float) { fetchBookInfo(); }, kFetchRetrySeconds, kFetchRetryKey);
}

void PurchaseSummaryScene::submitOrder(const std::vector<std::string>& urls) {
    GootenOrderItem* item = Globals::getGootenOrderItem();
    if (!item) return;
    // Must be stored before the platform call, which receives the page addresses only through the
    // order.
    item->pageURLs = urls;
    updateLoadingMessage("Submitting Order...");
    PlatformBridge::submitGootenOrder(this, item);
}

void PurchaseSummaryScene::didSubmitOrder(bool success) {
    ENGINE_LOG_INFO("Did Submit Order: %s", success ? "Succeeded" : "Failed");
    removeLoadingMessage();
    if (success) {
        auto box = UIMessageBox::createMessageBox(
            this, "Order Submitted",
            "Your order has been submitted. You will receive an email receipt when the order has been processed.", 1,
            "Okay");
        box->setAnswerHandler([this](UIMessageBox*, const std::string&) {
            // The handler releases the earlier checkout scenes and then changes scene, so this
            // reference keeps the current one alive until it returns.
            engine::RefPtr<PurchaseSummaryScene> protector(this);
            if (billingScene) {
                // The shipping scene is reached through the billing scene, so it is released
                // first.
                if (billingScene->shippingScene) billingScene->shippingScene->releaseHold();
                billingScene->releaseHold();
            }
            SceneManager::changeToScene(Event_Options_Scene, TRANSITION_SLIDE_RIGHT, false);
            return true;
        });
        return;
    }
    // A payment nonce is meant for one use, so the one from the failed attempt is dropped and
    // cannot be sent again.
    if (GootenOrderItem* item = Globals::getGootenOrderItem()) item->paymentNonce.clear();
    auto box = UIMessageBox::createMessageBox(
        this, "Submit Error", "The order failed to submit. Please check your payment information then try again.", 1,
        "Okay");
    box->setAnswerHandler([this](UIMessageBox*, const std::string&) {
        // Returns to the billing form, where the payment details can be corrected.
        backPushed(nullptr);
        return true;
    });
}

// The boxes answer through their own handlers; any other box just closes.
bool PurchaseSummaryScene::messageBoxOptionClicked(UIMessageBox*, const std::string&) { return true; }

void PurchaseSummaryScene::backPushed(IButton*) {
    if (billingScene) SceneManager::changeToScene(billingScene.get(), TRANSITION_SLIDE_LEFT, false);
}
