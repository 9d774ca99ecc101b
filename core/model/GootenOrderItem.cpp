/*
 * Formats the checkout summary of a print order and computes the sum to charge, both from the same
 * public fields. The identifier is drawn once, at construction, and nothing here changes it later.
 */
#include "model/GootenOrderItem.h"

#include "utils/Utils.h"

#include <openssl/rand.h>

namespace {
// Shown prices go through single precision, as the summary always has.
std::string money(double value) { return "$" + Utils::stringFromFloat(static_cast<float>(value), 2); }

// Sixteen random bytes as hexadecimal text, or an empty string when the generator reports failure.
std::string randomIdentifier() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return "";
    std::string out;
    for (unsigned char b : bytes) out += Utils::intToHexString(b);
    return out;
}
} // namespace

GootenOrderItem::GootenOrderItem() : clientOrderID(randomIdentifier()) {}

std::string GootenOrderItem::getOrderDescription() const {
    return std::string(bookType == 1 ? "Softcover" : "Hardcover") + " Book (" + std::to_string(numPages) +
           " Pages) x " + std::to_string(quantity);
}

std::string GootenOrderItem::getOrderPrice() const { return money(quantity * product.price); }

std::string GootenOrderItem::getShippingDescription() const { return "Shipping: " + shippingMethod.name; }

std::string GootenOrderItem::getShippingPrice() const { return money(shippingMethod.price); }

std::string GootenOrderItem::getTotalPrice() const { return money(getOrderTotal()); }

// Both prices start at -1, so the sum has meaning only once product and shipping are filled in.
// Two copies at 20.0 with shipping 5.0 give 45.0.
double GootenOrderItem::getOrderTotal() const { return quantity * product.price + shippingMethod.price; }
