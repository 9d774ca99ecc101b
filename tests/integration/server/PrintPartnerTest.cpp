/*
 * Walks through the print shop side of the service: product list, address check, shipping price,
 * card token, order and order status. The checkout test chains these calls, since the order needs
 * the shipping id and the card token from earlier replies. Unlike the refusals in the account and
 * event calls, those checked here show in the HTTP status itself, such as 400, 402, 404 and 409.
 */
#include "ServerFixture.h"

#include <map>

using PrintPartnerTest = ServerFixture;

TEST_F(PrintPartnerTest, ProductTextsParseTheWayTheBridgeReadsThem) {
    Reply r = get("print/getProducts.php");
    ASSERT_EQ(r.stat(), "OK");
    // Keyed by hard cover or not and by page count; the value is the price field.
    std::map<std::pair<bool, int>, int> prices;
    for (const auto& v : r.json["products"]) {
        std::string text = v.asString();
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Cuts the text at each dash and leaves the last piece to the line after the loop. An id
        // such as SoftCover-Photobook-8x8-Matte-Std-20 gives six fields with the pages at index 5;
        // the product texts carry the price as a seventh.
        for (std::size_t dash; (dash = text.find('-', start)) != std::string::npos; start = dash + 1) fields.push_back(text.substr(start, dash - start));
        fields.push_back(text.substr(start));
        ASSERT_GE(fields.size(), 7u) << text;
        bool hard = fields[0].find("Hard") != std::string::npos;
        EXPECT_TRUE(hard || fields[0].find("Soft") != std::string::npos);
        // std::stoi throws when a field does not begin with a number, so a changed field order
        // ends the test here.
        prices[std::make_pair(hard, std::stoi(fields[5]))] = std::stoi(fields[6]);
    }
    for (int pages = 20; pages <= 80; pages += 10) {
        // A lookup of a missing product adds a price of 0, which then fails one of the two
        // comparisons below.
        int soft = prices[std::make_pair(false, pages)], hard = prices[std::make_pair(true, pages)];
        EXPECT_GT(soft, 0) << pages;
        EXPECT_GT(hard, soft) << pages;
    }
}

TEST_F(PrintPartnerTest, AddressCheckSuggestsCorrections) {
    Reply good = get("print/verifyAddress.php?street1=1%20Main%20St&street2=&city=Albany&state=NY&zip=12207");
    EXPECT_TRUE(good.json["valid"].asBool()) << good.body;
    // Four things are off at once: a double space, a city in lower case, a state written out and a
    // nine-digit zip without its dash. The address counts as not valid although each of them can
    // be corrected.
    Reply fixable = get("print/verifyAddress.php?street1=1%20%20Main%20St&street2=&city=albany&state=new%20york&zip=122071234");
    EXPECT_FALSE(fixable.json["valid"].asBool());
    EXPECT_EQ(fixable.json["address"]["state"].asString(), "NY");
    EXPECT_EQ(fixable.json["address"]["zip"].asString(), "12207-1234");
    EXPECT_EQ(fixable.json["address"]["city"].asString(), "Albany");
    EXPECT_EQ(fixable.json["address"]["street1"].asString(), "1 Main St");
    Reply hopeless = get("print/verifyAddress.php?street1=1%20Main%20St&street2=&city=Albany&state=NY&zip=90210");
    EXPECT_FALSE(hopeless.json["valid"].asBool());
    EXPECT_EQ(hopeless.json["address"]["zip"].asString(), "") << "no correction for a zip of another state";
}

TEST_F(PrintPartnerTest, CheckoutFromShippingToOrderStatus) {
    std::string product = "SoftCover-Photobook-8x8-Matte-Std-20";
    Reply shipping = get("print/shippingCost.php?state=NY&zip=12207&productId=" + product + "&quantity=3");
    ASSERT_EQ(shipping.stat(), "OK") << shipping.body;
    int shippingID = shipping.json["shipping"]["id"].asInt();
    EXPECT_GT(shipping.json["shipping"]["price"].asDouble(), 0);
    EXPECT_FALSE(shipping.json["shipping"]["name"].asString().empty());
    EXPECT_EQ(get("print/shippingCost.php?state=XX&zip=12207&productId=" + product + "&quantity=3").status, 400);

    // Posts straight through the client, so the common app parameters that the fixture adds are
    // not sent.
    auto token = [&](const std::string& number) {
        return client->Post((basePath + "print/tokenizeCard.php").c_str(),
                            "name=A%20Buyer&number=" + number + "&expMonth=12&expYear=2099&cvc=123&zip=12207",
                            "application/x-www-form-urlencoded");
    };
    // The last digit breaks the Luhn checksum: the sum is 31, where a card number needs a multiple
    // of 10. The number ending in 1 gives 30.
    auto declined = token("4111111111111112");
    ASSERT_TRUE(declined);
    EXPECT_EQ(declined->status, 402);
    auto card = token("4111%201111%201111%201111");
    ASSERT_TRUE(card);
    ASSERT_EQ(card->status, 200) << card->body;
    std::string nonce = parse(card->body)["nonce"].asString();

    std::string address;
    // Builds the same nine fields twice, as shipFirstName and billFirstName and so on. Each begins
    // with an ampersand, so the text can follow the total directly.
    for (std::string who : {"ship", "bill"}) {
        address += "&" + who + "FirstName=A&" + who + "LastName=Buyer&" + who + "Street1=1%20Main%20St&" + who + "Street2=&" + who +
                   "City=Albany&" + who + "State=NY&" + who + "Zip=12207&" + who + "Phone=5551234567&" + who + "Email=a%40example.com";
    }
    auto order = [&](const std::string& clientID, const std::string& n) {
        return client->Post((basePath + "print/submitOrder.php").c_str(),
                            "clientOrderId=" + clientID + "&nonce=" + n + "&productId=" + product + "&quantity=3&shippingId=" +
                                std::to_string(shippingID) + "&total=24.99" + address + "&pageUrl=http%3A%2F%2Fh%2Fp1.jpg&pageUrl=http%3A%2F%2Fh%2Fp2.jpg",
                            "application/x-www-form-urlencoded");
    };
    auto first = order("order-1", nonce);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200) << first->body;
    Json::Value placed = parse(first->body);
    // The amount is three books at 19.99 plus shipping, at least 59.97, and not the total of 24.99
    // that the client posted.
    EXPECT_NEAR(placed["amount"].asDouble(), 3 * 19.99 + shipping.json["shipping"]["price"].asDouble(), 0.001);
    // The token is spent by now as well, so 409 instead of 402 shows that the order id is looked
    // at first.
    EXPECT_EQ(order("order-1", nonce)->status, 409) << "a reused client order id is refused";
    EXPECT_EQ(order("order-2", nonce)->status, 402) << "a card token pays once";
    // The declined test card gets a token, which the charge refuses, again and again.
    auto refusing = token("4000%200000%200000%200002");
    ASSERT_EQ(refusing->status, 200) << refusing->body;
    std::string refused = parse(refusing->body)["nonce"].asString();
    // Each attempt has a new order id, so that a reused id cannot be the cause. The error tag
    // tells a declined card from other refusals that also have status 402.
    for (const char* id : {"order-3", "order-4"}) {
        auto attempt = order(id, refused);
        EXPECT_EQ(attempt->status, 402);
        EXPECT_EQ(parse(attempt->body)["error"]["errtag"].asString(), "[ERR_DECLINED]") << attempt->body;
    }
    Reply status = get("print/orderStatus.php?orderId=" + placed["orderId"].asString());
    EXPECT_EQ(status.json["order"]["status"].asString(), "RECEIVED");
    // One page for each pageUrl; the parameter was sent twice under the same name.
    EXPECT_EQ(status.json["order"]["pages"].asInt(), 2);
    EXPECT_EQ(get("print/orderStatus.php?orderId=PO-nothing").status, 404);
}
