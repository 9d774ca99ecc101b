/*
 * Runs the shipping and billing forms as live scenes and checks what they do with the answer to an
 * address check and where their toasts land. The fixture opens a shipping form, fill() enters an
 * address, and a test then hands an answer straight to didVerifyAddress() and steps some frames
 * before reading the screen. The rules for judging and merging a suggestion are tested first on
 * plain Address values, without a scene. Layout is compared in world coordinates, because the
 * toast and the entries need not share a parent.
 */
#include "ScreenTestFixture.h"

#include "scenes/checkout/BillingInfoScene.h"
#include "scenes/checkout/CheckoutFormRules.h"
#include "scenes/checkout/PurchaseScene.h"
#include "widgets/Button.h"
#include "widgets/TextField.h"
#include "widgets/Toast.h"
#include "widgets/ToastManager.h"

namespace {

using Rules = CheckoutFormRules;

// Maps the node's own box, from (0, 0) to its content size, through its node-to-world transform,
// so position, anchor and scale of the node and its parents are all accounted for.
engine::Rect worldRect(const engine::Node* node) {
    engine::Size size = node->getContentSize();
    return node->getNodeToWorldTransform().applyToRect(engine::Rect(0, 0, size.width, size.height));
}

// The comparisons are strict, so boxes that only share an edge do not overlap: with one spanning x
// 0 to 10 and the other 10 to 20, the test 10 < 10 fails.
bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

// The shipping form on screen, without a device bridge: its address checks go nowhere, so only
// the answers fed here count.
class CheckoutScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The fixture keeps its own reference, so the form stays alive when a test puts another
        // scene on screen.
        shipping = engine::RefPtr<PurchaseScene>(new PurchaseScene(nullptr));
        SceneManager::changeToScene(shipping.get(), TRANSITION_NONE, false);
        frames(2);
    }
    void TearDown() override {
        // Has to come while the pointer is still set; the reference is then dropped before the
        // base fixture cleans up.
        shipping->releaseHold();
        shipping = nullptr;
        ScreenTest::TearDown();
    }
    // Entries the form does not have are skipped. The zip is left at four digits, "1220", so a
    // "12207" found later can only have come from a suggestion. The state is set apart from the
    // table because it is held in a label, not in a text field.
    void fill(CheckoutForm* form) {
        const std::pair<Rules::Field, const char*> typed[] = {
            {Rules::FirstName, "Ann"}, {Rules::LastName, "Lee"},   {Rules::Street1, "1 Main St"},
            {Rules::Street2, "Apt 2"}, {Rules::City, "Albany"},    {Rules::Zip, "1220"},
            {Rules::Email, "ann@example.com"}, {Rules::Phone, "5551234567"}};
        for (const auto& [field, text] : typed)
            if (form->field(field)) form->field(field)->setText(text);
        form->setStateLabel("NY", engine::Color4B(255, 255, 255, 255));
    }
    engine::RefPtr<PurchaseScene> shipping;
};

} // namespace

TEST(CheckoutSuggestionTest, OnlyAStreetCityAndZipMakeASuggestionAndEmptyPartsKeepWhatWasTyped) {
    // The values are matched to the members of Address by position, so reordering those members
    // would shift them here without a compile error.
    Address typed{"Ann", "Lee", "1 main st", "Apt 2", "albany", "NY", "12207", "US", "555", "ann@x.io"};
    Address onlyCountry;
    onlyCountry.country = "US"; // what the platform answers when it has nothing to offer
    EXPECT_FALSE(Rules::isUsableSuggestion(onlyCountry));
    struct Case {
        const char *street1, *city, *zip;
        bool usable;
    };
    // Three of the rows leave out one part each, which shows that street, city and zip are each
    // required and no two of them are enough.
    for (const Case& c : {Case{"1 Main St", "Albany", "12207", true}, Case{"", "Albany", "12207", false},
                          Case{"1 Main St", "", "12207", false}, Case{"1 Main St", "Albany", "", false}}) {
        Address s = onlyCountry;
        s.street1 = c.street1;
        s.city = c.city;
        s.zip = c.zip;
        EXPECT_EQ(Rules::isUsableSuggestion(s), c.usable) << c.street1 << "|" << c.city << "|" << c.zip;
    }

    Address suggested = onlyCountry;
    suggested.street1 = "1 Main St";
    suggested.city = "Albany";
    suggested.zip = "12207-1234";
    // Parts the suggestion has replace the typed ones, so "albany" becomes "Albany" and the zip
    // gains its last four digits. Parts it leaves empty fall back to what was typed.
    Address merged = Rules::withSuggestion(typed, suggested);
    EXPECT_EQ(merged.street1, "1 Main St");
    EXPECT_EQ(merged.city, "Albany");
    EXPECT_EQ(merged.zip, "12207-1234");
    EXPECT_EQ(merged.street2, "Apt 2") << "the suggestion had no second street line";
    EXPECT_EQ(merged.state, "NY") << "the suggestion had no state";
    EXPECT_EQ(merged.firstName, "Ann");
}

TEST_F(CheckoutScreenTest, AnAnswerWithOnlyTheCountryOffersNothingToUse) {
    fill(shipping.get());
    Address onlyCountry;
    onlyCountry.country = "US";
    // `false` reports that the address was not confirmed. With nothing usable in the answer the
    // form only shows a message and leaves the entries alone.
    shipping->didVerifyAddress(false, onlyCountry);
    frames(1);
    EXPECT_TRUE(shows("Please check your address then try again."));
    EXPECT_FALSE(shows("Use Suggested"));
    EXPECT_EQ(shipping->field(Rules::Street1)->getText(), "1 Main St");
    EXPECT_EQ(shipping->getStateLabel(), "NY");
}

TEST_F(CheckoutScreenTest, UsingASuggestionNeverBlanksAField) {
    fill(shipping.get());
    Address suggested;
    suggested.street1 = "1 Main St";
    suggested.city = "Albany";
    suggested.zip = "12207";
    suggested.country = "US";
    shipping->didVerifyAddress(false, suggested);
    frames(1);
    ASSERT_TRUE(shows("Use Suggested"));
    // Works on the suggestion that didVerifyAddress() was given above, so that call has to come
    // first. The zip goes from "1220" to "12207", while the second street line and the state, both
    // empty in the suggestion, keep the form's values.
    shipping->useSuggestedAddress();
    EXPECT_EQ(shipping->field(Rules::Zip)->getText(), "12207");
    EXPECT_EQ(shipping->field(Rules::Street2)->getText(), "Apt 2");
    EXPECT_EQ(shipping->field(Rules::City)->getText(), "Albany");
    EXPECT_EQ(shipping->getStateLabel(), "NY");
}

TEST_F(CheckoutScreenTest, TheToastHidesNoFieldItFlags) {
    // Everything missing: every entry is flagged, the first ones too.
    EXPECT_FALSE(shipping->hasRequiredFields());
    // hasRequiredFields() does more than answer: it also raises the toast. The frames let the
    // toast appear before its box is measured.
    frames(2);
    Toast* toast = ToastManager::getInstance()->getCurrentToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_NE(toast->getText().find("Please enter required fields"), std::string::npos);
    engine::Rect toastRect = worldRect(toast);
    EXPECT_GE(toastRect.getMinY(), 0.0f) << "the toast stays on screen";
    for (int f = 0; f < Rules::FieldCount; ++f) {
        TextField* field = shipping->field(static_cast<Rules::Field>(f));
        ASSERT_NE(field, nullptr);
        EXPECT_FALSE(overlap(toastRect, worldRect(field))) << "the toast covers field " << f;
    }
    EXPECT_FALSE(overlap(toastRect, worldRect(shipping->stateButton)));

    // Two lines on the billing form, whose buttons reach lower.
    engine::RefPtr<BillingInfoScene> billing(new BillingInfoScene(shipping.get()));
    // The billing form was built on the shipping form, which the fixture's reference keeps alive
    // while it is off screen.
    SceneManager::changeToScene(billing.get(), TRANSITION_NONE, false);
    frames(2);
    // A letter in the zip is a second complaint beside the missing entries, which makes the toast
    // taller.
    billing->field(Rules::Zip)->setText("12A07");
    EXPECT_FALSE(billing->hasRequiredFields());
    frames(2);
    toast = ToastManager::getInstance()->getCurrentToast();
    ASSERT_NE(toast, nullptr);
    toastRect = worldRect(toast);
    for (int f = 0; f < Rules::FieldCount; ++f) {
        // A field the billing form lacks comes back null and is passed over, whereas the shipping
        // form above must have each one.
        if (TextField* field = billing->field(static_cast<Rules::Field>(f))) {
            EXPECT_FALSE(overlap(toastRect, worldRect(field))) << "the toast covers billing field " << f;
        }
    }
    billing->releaseHold();
}

// The toast and the suggested-address box at the phone, large phone and tablet sizes (the
// pictures are kept for a person to look at).
TEST_F(CheckoutScreenTest, AtEachSizeTheToastHidesNoEntryAndTheBoxIsDrawn) {
    struct WindowSize {
        int width, height;
    };
    for (WindowSize window : {WindowSize{720, 1280}, WindowSize{1080, 1920}, WindowSize{1536, 2048}}) {
        const std::string size = std::to_string(window.width) + "x" + std::to_string(window.height);
        // The size is set before the form is built, so the form is laid out for it. The fixture's
        // own form was laid out at the earlier size and is not used here.
        engine::Director::getInstance().setFrameSize(window.width, window.height);
        engine::RefPtr<PurchaseScene> form(new PurchaseScene(nullptr));
        SceneManager::changeToScene(form.get(), TRANSITION_NONE, false);
        frames(2);
        fill(form.get());
        // One entry missing and one malformed, so both kinds of complaint are raised at once.
        form->field(Rules::FirstName)->setText("");
        form->field(Rules::Email)->setText("not an address");
        EXPECT_FALSE(form->hasRequiredFields());
        frames(2);
        Toast* toast = ToastManager::getInstance()->getCurrentToast();
        ASSERT_NE(toast, nullptr) << size;
        engine::Rect toastRect = worldRect(toast);
        EXPECT_GE(toastRect.getMinY(), 0.0f) << size;
        for (int f = 0; f < Rules::FieldCount; ++f)
            EXPECT_FALSE(overlap(toastRect, worldRect(form->field(static_cast<Rules::Field>(f)))))
                << "the toast covers field " << f << " at " << size;
        frames(12); // faded in
        std::filesystem::create_directories(SCREEN_ARTIFACT_DIR);
        engine::Director::getInstance().captureScreen().saveFile(
            std::string(SCREEN_ARTIFACT_DIR) + "/shipping-toast-" + size + ".png", engine::ImageFormat::PNG);
        // Waiting the toast out keeps it from the picture of the suggestion box taken next.
        frames(200); // the toast goes

        Address suggested;
        suggested.street1 = "1 Market St";
        suggested.street2 = "Apt 2";
        suggested.city = "San Francisco";
        suggested.state = "CA";
        suggested.zip = "94105";
        suggested.country = "US";
        form->didVerifyAddress(false, suggested);
        frames(2);
        // The box joins both street lines with a space and puts city, state, zip and country on a
        // second line.
        EXPECT_TRUE(shows("1 Market St Apt 2\nSan Francisco, CA 94105 US")) << size;
        EXPECT_TRUE(engine::Director::getInstance()
                        .captureScreen()
                        .saveFile(std::string(SCREEN_ARTIFACT_DIR) + "/shipping-box-" + size + ".png",
                                  engine::ImageFormat::PNG)
                        .ok());
        form->releaseHold();
    }
    // The director is shared by the whole test program, so later tests would otherwise be laid out
    // at the tablet size.
    engine::Director::getInstance().setFrameSize(kWidth, kHeight);
}
