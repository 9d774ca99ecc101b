// The print-order checkout of the platform layer against the reference service's print partner.
#include "JvmTestSupport.h"

#include "bridge/GootenCheckoutDelegate.h"
#include "model/GootenOrderItem.h"

#include "server/ServiceHost.h"

using jvmtest::JvmTest;

namespace {

// Keeps the latest answer of each kind and counts them all. For the two int results -1 means not
// answered yet, while 0 and 1 are the verdict, so a refusal can be told from silence.
struct Checkout : GootenCheckoutDelegate {
    int answers = 0;
    bool onMainThread = true;
    ShippingMethod method;
    int valid = -1;
    Address address;
    std::string nonce;
    int submitted = -1;
    // Called last in each callback, once the values are stored, since the count is what the tests
    // wait for.
    void answered() {
        answers++;
        // Once false it stays false: a single answer on another thread is still visible at the end
        // of the test.
        onMainThread = onMainThread && engine::MainThread::isMainThread();
    }
    void didGetShippingMethod(ShippingMethod m) override {
        method = m;
        answered();
    }
    void didVerifyAddress(bool v, Address a) override {
        valid = v;
        address = a;
        answered();
    }
    void didGetCCNonce(const std::string& n) override {
        nonce = n;
        answered();
    }
    void didSubmitOrder(bool success) override {
        submitted = success;
        answered();
    }
};

class JvmCheckoutTest : public JvmTest {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        // Port 0 lets the system pick a free one, so runs side by side do not collide. The
        // returned address ends in a slash, which the file addresses built from it further down
        // rely on.
        m_base = m_service.start("127.0.0.1", 0, jvmtest::folders().root + "service");
        ASSERT_FALSE(m_base.empty()) << "the reference service did not start";
        jvmtest::setSystemProperty("zedezada.serviceUrl", m_base);
    }
    void TearDown() override {
        // The reverse of SetUp: the base fixture is taken down while the service is still running.
        JvmTest::TearDown();
        m_service.stop();
    }
    // Waits for the next answer of the platform.
    bool answer(Checkout& checkout) {
        // The count is taken on entry, so this must follow each request directly: an answer
        // delivered earlier would not be noticed. Pumping also runs the request itself, which is
        // still queued at this point. False means that no answer came in time.
        int before = checkout.answers;
        return jvmtest::pumpUntil([&] { return checkout.answers > before; }, 10000);
    }
    server::ServiceHost m_service;
    std::string m_base;
};

TEST_F(JvmCheckoutTest, BookPricesComeFromThePrintPartner) {
    auto table = PlatformBridge::getBookPrices();
    ASSERT_EQ(table.size(), 7u);
    EXPECT_EQ(table[0].softPriceText, "$19.99");
    EXPECT_EQ(table[0].hardPriceText, "$29.99");
    EXPECT_EQ(table[6].pages, 80);
    EXPECT_EQ(table[6].softPriceText, "$31.99");
    EXPECT_EQ(table[6].hardPriceText, "$47.99");
    // A search from the back limited to position 0 matches at the very start alone, so this tests
    // a prefix.
    EXPECT_EQ(table[2].hardProductID.rfind("HardCover-Photobook-", 0), 0u) << table[2].hardProductID;
    EXPECT_NE(table[2].hardProductID.find("-40"), std::string::npos) << table[2].hardProductID;
}

// The hub's prefetch keeps the prices: a tap after it needs no network.
TEST_F(JvmCheckoutTest, PrefetchedBookPricesAnswerWithoutTheNetwork) {
    PlatformBridge::prefetchBookPrices();
    // The drain hands over one posted call, and awaitIdle then gives the fetch time to finish.
    // Cutting the network before that would make the prefetch fail.
    EXPECT_EQ(engine::MainThread::drain(), 1);
    ASSERT_TRUE(JvmHost::awaitIdle(10000));
    ASSERT_TRUE(JvmHost::setNetworkAvailable(false));
    // With the network gone, these seven rows can only be the ones the prefetch has kept.
    auto table = PlatformBridge::getBookPrices();
    ASSERT_EQ(table.size(), 7u);
    EXPECT_EQ(table[0].softPriceText, "$19.99");
    EXPECT_EQ(table[6].hardPriceText, "$47.99");
}

// A prefetch that failed stays quiet and is not the answer: the tap asks again.
TEST_F(JvmCheckoutTest, AFailedPrefetchIsAskedAgainByTheTap) {
    jvmtest::LogCapture log;
    ASSERT_TRUE(JvmHost::setNetworkAvailable(false));
    PlatformBridge::prefetchBookPrices();
    EXPECT_EQ(engine::MainThread::drain(), 1);
    ASSERT_TRUE(JvmHost::awaitIdle(10000));
    EXPECT_FALSE(log.contains("Book prices unavailable"));
    ASSERT_TRUE(JvmHost::setNetworkAvailable(true));
    EXPECT_EQ(PlatformBridge::getBookPrices().size(), 7u);
}

// Each step feeds the next: the product comes from the price table, the shipping method from the
// quote and the nonce from the card step. Together they form the order, so a step without an
// answer ends the test at once.
TEST_F(JvmCheckoutTest, AWholeCheckoutFromAddressToSubmittedOrder) {
    Checkout checkout;
    jvmtest::LogCapture log;
    Address shipping{"Ann", "Lee",   "350 5th Ave", "",           "New York",
                     "NY",  "10118", "US",          "2125551234", "ann@x.io"};

    PlatformBridge::verifyAddress(&checkout, shipping);
    ASSERT_TRUE(answer(checkout));
    EXPECT_EQ(checkout.valid, 1);
    EXPECT_EQ(checkout.address.street1, "350 5th Ave");
    EXPECT_EQ(checkout.address.country, "US");

    Address sloppy = shipping;
    // A full state name in small letters counts as not valid, and the same answer carries the
    // corrected address, here with "NY".
    sloppy.state = "new york";
    PlatformBridge::verifyAddress(&checkout, sloppy);
    ASSERT_TRUE(answer(checkout));
    EXPECT_EQ(checkout.valid, 0);
    EXPECT_EQ(checkout.address.state, "NY") << "the suggested correction";

    auto prices = PlatformBridge::getBookPrices();
    ASSERT_EQ(prices.size(), 7u);
    const std::string product = prices[0].softProductID;
    PlatformBridge::getShippingCost(&checkout, shipping, product, 3);
    ASSERT_TRUE(answer(checkout));
    // The partner chooses the method and its price, so plausible bounds are checked instead of
    // fixed values.
    EXPECT_GE(checkout.method.id, 0);
    EXPECT_GT(checkout.method.price, 0.0);
    EXPECT_FALSE(checkout.method.name.empty());

    // The card details are laid down before the checkout is displayed, since nobody can type them
    // in during a test.
    ASSERT_TRUE(JvmHost::setCardDetails({"Ann Lee", "4111 1111 1111 1111", "12", "2099", "123", "10118"}));
    PlatformBridge::displayGootenCheckout(&checkout);
    ASSERT_TRUE(answer(checkout));
    EXPECT_EQ(checkout.nonce.rfind("tok_", 0), 0u);

    // No client order identifier is set here. The refusal of the second submission shows that both
    // carry the same one, so submitting this object again repeats an order and does not place a
    // new one.
    GootenOrderItem order;
    order.shippingAddress = shipping;
    order.billingAddress = shipping;
    order.paymentNonce = checkout.nonce;
    order.product.productID = product;
    order.product.price = prices[0].softPrice;
    order.shippingMethod = checkout.method;
    order.quantity = 3;
    order.pageURLs = {m_base + "files/p1.jpg", m_base + "files/p2.jpg"};
    PlatformBridge::submitGootenOrder(&checkout, &order);
    ASSERT_TRUE(answer(checkout));
    EXPECT_EQ(checkout.submitted, 1);

    // The same order again is refused: the partner takes one order per client identifier.
    PlatformBridge::submitGootenOrder(&checkout, &order);
    ASSERT_TRUE(answer(checkout));
    EXPECT_EQ(checkout.submitted, 0);
    EXPECT_TRUE(log.contains("clientOrderId was already used"));
    EXPECT_TRUE(checkout.onMainThread);
    // The capture has been running since before the first request, so this covers the whole
    // checkout.
    EXPECT_FALSE(log.contains(checkout.nonce)) << "the payment token reached the log";
    EXPECT_FALSE(log.contains("4111")) << "the card number reached the log";
}

// Uses the plain fixture, so no service is started, and points the platform at a port where
// nothing listens.
TEST_F(JvmTest, AnUnreachablePrintServiceFailsClearly) {
    jvmtest::setSystemProperty("zedezada.serviceUrl",
                               "http://127.0.0.1:" + std::to_string(jvmtest::closedPort()) + "/mem/svcs/");
    Checkout checkout;
    PlatformBridge::verifyAddress(&checkout, Address{});
    jvmtest::LogCapture log;
    GootenOrderItem order;
    order.paymentNonce = "tok_00000000000000000000000000000000";
    order.pageURLs = {"http://h/p1.jpg"};
    PlatformBridge::submitGootenOrder(&checkout, &order);
    // Waits for the submission's own result and not for any answer, so that a stray reply to the
    // address check could not end the wait and would show up in the count.
    ASSERT_TRUE(jvmtest::pumpUntil([&] { return checkout.submitted != -1; }, 10000));
    EXPECT_EQ(checkout.submitted, 0);
    EXPECT_EQ(checkout.answers, 1) << "an address that could not be checked is not reported as checked";
    EXPECT_TRUE(log.contains("is unreachable"));
    EXPECT_TRUE(PlatformBridge::getBookPrices().empty());
}

} // namespace
