/*
 * Turns the entries of a checkout form into red-field flags, one message and a yes or no, and
 * builds the address texts shown during checkout. The functions work on plain values and keep
 * nothing between calls, apart from a constant list of states. check gathers its problems first
 * and writes the message at the end, so the order of the lines does not depend on the order of the
 * tests. A suggestion is meant to pass isUsableSuggestion before withSuggestion merges it into the
 * typed address.
 */
#include "scenes/checkout/CheckoutFormRules.h"

#include "utils/Utils.h"

namespace {
void addErrorMsg(std::string& message, const std::string& text) {
    // The line break goes in front of a text only when another is already there, so the message
    // has no empty first or last line.
    if (!message.empty()) message += "\n";
    message += text;
}
} // namespace

CheckoutFormRules::Result CheckoutFormRules::check(const Entries& e) {
    Result r;
    bool missing = false;
    // Street2 is not in the list, so a blank second street line is accepted.
    std::vector<Field> required = {FirstName, LastName, Street1, City, Zip};
    if (e.shippingForm) {
        required.push_back(Email);
        required.push_back(Phone);
    }
    for (Field f : required) {
        if (e.text[f].empty()) {
            r.red[f] = true;
            missing = true;
        }
    }
    // The state comes from a picker and has no Field of its own, hence the separate flag; a label
    // still equal to the placeholder means nothing was picked.
    if (e.stateLabel == kStatePlaceholder) {
        r.stateRed = true;
        missing = true;
    }
    bool badZip = false, badEmail = false, badPhone = false;
    const std::string& zip = e.text[Zip];
    // An empty zip is already counted as missing and gets no second message. Only the characters
    // are tested: "12345-6789" passes, "1234A" does not.
    if (!zip.empty() && zip.find_first_not_of("0123456789-") != std::string::npos) {
        r.red[Zip] = true;
        badZip = true;
    }
    if (e.shippingForm) {
        std::string email = e.text[Email];
        // The spaces are removed from a copy, so the entry itself stays as typed.
        Utils::stripCharFromString(' ', email);
        if (!e.text[Email].empty() && !Utils::verifyEmail(email)) {
            r.red[Email] = true;
            badEmail = true;
        }
        if (!e.text[Phone].empty() && !Utils::verifyPhone(e.text[Phone])) {
            r.red[Phone] = true;
            badPhone = true;
        }
    }
    if (missing) addErrorMsg(r.message, "Please enter required fields");
    if (badZip) addErrorMsg(r.message, "Invalid Zipcode!");
    if (badEmail) addErrorMsg(r.message, "Invalid Email Address!");
    if (badPhone) addErrorMsg(r.message, "Invalid Phone Number!");
    r.accepted = !missing && !badZip && !badEmail && !badPhone;
    return r;
}

const std::vector<std::string>& CheckoutFormRules::stateNames() {
    static const std::vector<std::string> names = {
        "Alabama",       "Alaska",         "Arizona",        "Arkansas",     "California",     "Colorado",
        "Connecticut",   "Delaware",       "District of Columbia",           "Florida",        "Georgia",
        "Hawaii",        "Idaho",          "Indiana",        "Illinois",     "Iowa",           "Kansas",
        "Kentucky",      "Louisiana",      "Maine",          "Maryland",     "Massachusetts",  "Michigan",
        "Minnesota",     "Mississippi",    "Missouri",       "Montana",      "Nebraska",       "Nevada",
        "New Hampshire", "New Jersey",     "New Mexico",     "New York",     "North Carolina", "North Dakota",
        "Ohio",          "Oklahoma",       "Oregon",         "Pennsylvania", "Rhode Island",   "South Carolina",
        "South Dakota",  "Tennessee",      "Texas",          "Utah",         "Vermont",        "Virginia",
        "Washington",    "West Virginia",  "Wisconsin",      "Wyoming"};
    return names;
}

std::string CheckoutFormRules::splitLine(const std::string& text, int n) {
    if (n != 1 && n != 2) return text;
    size_t space = text.find(' ', text.size() / 2);
    if (space == std::string::npos) return n == 1 ? text : "";
    return n == 1 ? text.substr(0, space) : text.substr(space + 1);
}

std::string CheckoutFormRules::addressText(const Address& a) {
    return "Name: " + a.firstName + " " + a.lastName + " - Address: " + a.street1 + " " + a.street2 + " " + a.city +
           ", " + a.state + " " + a.zip + " US";
}

std::string CheckoutFormRules::suggestedAddressText(const Address& a) {
    return a.street1 + " " + a.street2 + "\n" + a.city + ", " + a.state + " " + a.zip + " " + a.country;
}

bool CheckoutFormRules::isUsableSuggestion(const Address& a) {
    return !a.street1.empty() && !a.city.empty() && !a.zip.empty();
}

Address CheckoutFormRules::withSuggestion(const Address& typed, const Address& suggested) {
    Address out = typed;
    // Names and country are not in this list, so they stay as typed whatever the suggestion holds.
    for (auto part : {&Address::street1, &Address::street2, &Address::city, &Address::state, &Address::zip})
        if (!(suggested.*part).empty()) out.*part = suggested.*part;
    return out;
}
