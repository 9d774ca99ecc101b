#pragma once

#include "model/Address.h"

#include <string>
#include <vector>

// The checks of the shipping and billing forms, apart from the screens.
class CheckoutFormRules {
public:
    enum Field { FirstName, LastName, Street1, Street2, City, Zip, Email, Phone, FieldCount };
    static constexpr const char* kStatePlaceholder = "State";

    struct Entries {
        std::string text[FieldCount];
        std::string stateLabel = kStatePlaceholder;
        bool shippingForm = true; // the billing form has no e-mail and phone
    };
    struct Result {
        bool red[FieldCount] = {};
        bool stateRed = false;
        std::string message; // one line per problem
        bool accepted = false;
    };
    static Result check(const Entries& entries);

    // "Alabama" ... "Wyoming", as the state picker lists them.
    static const std::vector<std::string>& stateNames();
    // Two lines of an address text, split at the first space at or after the middle; n outside
    // 1..2 gives the whole text.
    static std::string splitLine(const std::string& text, int n);
    // "Name: <first> <last> - Address: <street 1> <street 2> <city>, <state> <zip> US"
    static std::string addressText(const Address& address);
    // As the suggested-address box shows it.
    static std::string suggestedAddressText(const Address& address);
    // A suggestion worth offering names at least a street, a city and a zip code.
    static bool isUsableSuggestion(const Address& suggested);
    // The typed address with the suggestion's values put in; a part the suggestion leaves
    // empty keeps what was typed.
    static Address withSuggestion(const Address& typed, const Address& suggested);
};
