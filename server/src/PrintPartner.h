#pragma once

#include <optional>
#include <string>

namespace server {

class Service;

// The print partner for the desktop checkout: product texts, address verification,
// shipping cost, card tokens and orders (see server/README.md). Its replies use real
// HTTP statuses: its client is the desktop platform layer, not the app's transport.
class PrintPartner {
public:
    static void install(Service& service);

    struct Product {
        bool hard = false;
        int pages = 0;
        int cents = 0;
        std::string id;   // the product text without its price field
        std::string text; // kind-Photobook-size-finish-grade-pages-cents
    };
    static std::optional<Product> product(const std::string& productID);
    // Two-letter code for a state code or name (any case), or "".
    static std::string stateCode(const std::string& state);
    static bool luhn(const std::string& digits);
    // A card number that is accepted on the form and declined when the order charges it.
    static constexpr const char* kDeclinedTestCard = "4000000000000002";
};

} // namespace server
