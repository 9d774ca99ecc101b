/*
 * Checks the rules behind the checkout: the texts and totals of an order, the verdict on a
 * filled-in address form, and the helpers for states and address lines. The form cases start from
 * entries that pass, change one thing, and compare the message, the accepted flag and the red
 * marks that come back. The tests share no state, so they can run in any order.
 */
#include "scenes/checkout/CheckoutFormRules.h"
#include "model/GootenOrderItem.h"
#include "utils/Utils.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Rules = CheckoutFormRules;

TEST(GootenOrderItemTest, DescriptionAndPriceTexts) {
    GootenOrderItem order;
    order.product.price = 19.99;
    order.shippingMethod.price = 5.00;
    order.shippingMethod.name = "Standard (5-7 business days)";
    order.quantity = 3;
    order.numPages = 20;
    order.bookType = 1;
    // The page count plays no part in the price: 19.99 x 3 = 59.97 for the books, and the shipping
    // of 5.00 is added once per order, not per copy, giving 64.97.
    EXPECT_EQ(order.getOrderPrice(), "$59.97");
    EXPECT_EQ(order.getShippingPrice(), "$5.00");
    EXPECT_EQ(order.getTotalPrice(), "$64.97");
    // What the checkout charges is what the summary shows.
    EXPECT_NEAR(order.getOrderTotal(), 64.97, 1e-9);
    EXPECT_EQ(order.getShippingDescription(), "Shipping: Standard (5-7 business days)");

    struct Case {
        int type;
        const char* text;
    };
    // Type 1 alone reads as softcover. 2, the unset-looking 0 and the unknown 7 all fall back to
    // hardcover, so an unexpected type still gives a full description.
    for (const Case& c : {Case{1, "Softcover Book (20 Pages) x 3"}, Case{2, "Hardcover Book (20 Pages) x 3"},
                          Case{0, "Hardcover Book (20 Pages) x 3"}, Case{7, "Hardcover Book (20 Pages) x 3"}}) {
        order.bookType = c.type;
        EXPECT_EQ(order.getOrderDescription(), c.text);
    }
    // Each order has its own identifier for the print partner.
    GootenOrderItem other;
    EXPECT_EQ(order.clientOrderID.size(), 32u);
    EXPECT_NE(order.clientOrderID, other.clientOrderID);
}

TEST(CheckoutFormRulesTest, ChecksMarkFieldsAndCollectMessages) {
    // Builds entries that pass the check as they stand, so a case's message can come only from the
    // change it makes. A billing form leaves email and phone empty, which also shows that they are
    // not required there.
    auto filled = [](bool shipping) {
        Rules::Entries e;
        e.shippingForm = shipping;
        e.text[Rules::FirstName] = "Ann";
        e.text[Rules::LastName] = "Lee";
        e.text[Rules::Street1] = "1 Main St";
        e.text[Rules::City] = "Albany";
        e.text[Rules::Zip] = "12207";
        e.stateLabel = "NY";
        if (shipping) {
            e.text[Rules::Email] = "ann@example.com";
            e.text[Rules::Phone] = "5551234567";
        }
        return e;
    };
    struct Case {
        const char* name;
        bool shipping;
        int field; // -1: none changed
        const char* value;
        const char* state;
        const char* message;
        int red; // -1: none
    };
    const Case cases[] = {
        {"all good", true, -1, "", "NY", "", -1},
        {"zip plus four", true, Rules::Zip, "12207-1234", "NY", "", -1},
        {"zip with a letter", true, Rules::Zip, "1220A", "NY", "Invalid Zipcode!", Rules::Zip},
        {"no street 2 needed", false, Rules::Street2, "", "NY", "", -1},
        {"missing city", false, Rules::City, "", "NY", "Please enter required fields", Rules::City},
        {"state not chosen", true, -1, "", "State", "Please enter required fields", -1},
        {"bad phone", true, Rules::Phone, "555-CALL", "NY", "Invalid Phone Number!", Rules::Phone},
        {"billing has no email", false, Rules::Email, "", "NY", "", -1},
    };
    for (const Case& c : cases) {
        Rules::Entries e = filled(c.shipping);
        // The change replaces the valid value, so an empty string here means a field the user left
        // blank.
        if (c.field >= 0) e.text[c.field] = c.value;
        e.stateLabel = c.state;
        Rules::Result r = Rules::check(e);
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_EQ(r.accepted, std::string(c.message).empty()) << c.name;
        if (c.red >= 0) {
            EXPECT_TRUE(r.red[c.red]) << c.name;
        }
        // "State" is the label shown before a choice is made. The state has a red flag of its own
        // because it is a label and not one of the text fields.
        EXPECT_EQ(r.stateRed, std::string(c.state) == "State") << c.name;
    }
    // Two problems: two lines, in the stated order.
    Rules::Entries both = filled(true);
    both.text[Rules::FirstName] = "";
    both.text[Rules::Email] = "not an address";
    Rules::Result r = Rules::check(both);
    EXPECT_EQ(r.message, "Please enter required fields\nInvalid Email Address!");
    EXPECT_TRUE(r.red[Rules::FirstName]);
    EXPECT_TRUE(r.red[Rules::Email]);
    EXPECT_FALSE(r.accepted);
}

TEST(CheckoutFormRulesTest, StatesAndAddressLines) {
    // The fifty states and the District of Columbia.
    EXPECT_EQ(Rules::stateNames().size(), 51u);
    EXPECT_EQ(Utils::convertStateString("New York", true), "NY");
    // Two letters for every entry: the print partner refuses anything else ("D.C." included).
    for (const std::string& state : Rules::stateNames())
        EXPECT_EQ(Utils::convertStateString(state, true).size(), 2u) << "no postal code for " << state;
    EXPECT_EQ(Utils::convertStateString("District of Columbia", true), "DC");
    EXPECT_EQ(std::count(Rules::stateNames().begin(), Rules::stateNames().end(), "Connecticut"), 1);

    Address a{"Ann", "Lee", "1 Main St", "Apt 2", "Albany", "NY", "12207", "US", "555", "ann@x.io"};
    std::string full = Rules::addressText(a);
    EXPECT_EQ(full, "Name: Ann Lee - Address: 1 Main St Apt 2 Albany, NY 12207 US");
    for (const std::string& text : {full, std::string("a b"), std::string("nospaces"), std::string("x  y z")}) {
        std::string one = Rules::splitLine(text, 1), two = Rules::splitLine(text, 2);
        if (text.find(' ', text.size() / 2) != std::string::npos) {
            EXPECT_EQ(one + " " + two, text);
        } else {
            EXPECT_EQ(one, text);
        }
        // A line number other than 1 or 2 gives back the uncut text.
        EXPECT_EQ(Rules::splitLine(text, 3), text);
    }
    EXPECT_EQ(Rules::splitLine(full, 1), "Name: Ann Lee - Address: 1 Main");
}

} // namespace
