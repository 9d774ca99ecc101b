#pragma once

#include "bridge/GootenCheckoutDelegate.h"
#include "frame/_UIScene.h"
#include "service/ResponsePackage.h"
#include "widgets/UIMessageBoxDelegate.h"

#include "engine/base/Ref.h"

#include <cstdint>
#include <string>
#include <vector>

class BillingInfoScene;
class IButton;
class LoadingMessage;
class TextLabel;

// The last checkout screen: the order, shipping and payment summary, then on "Submit Order"
// it waits for the service to finish rendering the book's pages, fetches their addresses and
// hands the order to the platform's checkout.
class PurchaseSummaryScene : public _UIScene, public UIMessageBoxDelegate, public GootenCheckoutDelegate {
public:
    static constexpr const char* kProgressRetryKey = "retryCheckBookProgress_key";
    static constexpr const char* kFetchRetryKey = "retryFetchBookInfo_key";
    static constexpr float kProgressRetrySeconds = 5.0f;
    static constexpr float kFetchRetrySeconds = 10.0f;
    static constexpr int kMaxFetchFailures = 5;
    // A book that has not rendered by then is given up, so polling does not go on for ever.
    static constexpr std::int32_t kRenderDeadlineMillis = 30 * 60 * 1000;

    explicit PurchaseSummaryScene(BillingInfoScene* billing);
    ~PurchaseSummaryScene() override;

    void initialize();
    TextLabel* createLabel(const std::string& text, float x, float y, float width, bool heading, bool rightAligned);
    std::string orderDescription() const;
    std::string orderPrice() const;
    std::string shippingDescription() const;
    std::string shippingPrice() const;
    std::string totalPrice() const;
    std::string shippingLine(int n) const;
    std::string paymentLine(int n) const;

    void submitPushed(IButton* button);
    void checkBookProgress();
    void gotBookProgress(const ResponsePackage& package);
    void retryCheckBookProgress();
    void fetchBookInfo();
    void didFetchBookInfo(const ResponsePackage& package);
    void retryFetchBookInfo();
    void submitOrder(const std::vector<std::string>& urls);
    void updateLoadingMessage(const std::string& text);
    void didSubmitOrder(bool success) override;
    bool messageBoxOptionClicked(UIMessageBox* box, const std::string& option) override;
    void backPushed(IButton* button) override;

    void didEnter() override {}
    void didExit() override {}
    void didUpdate(float) override {}
    const char* kindName() const override { return "PurchaseSummaryScene"; }

    engine::RefPtr<BillingInfoScene> billingScene;
    engine::RefPtr<LoadingMessage> loadingMessage;
    int fetchFailures = 0;
    std::int32_t renderStarted = 0;

private:
    void removeLoadingMessage();
    void showRenderError();
};
