/*
 * Holds the account form's checks and conversions as pure functions on text, so widgets pass in
 * what was typed and show what comes back. Lengths are counted in UTF-8 characters for passwords
 * and cuts, but in bytes for birth dates, whose accepted forms are plain ASCII. The password
 * checks exist in two sets: gentle ones that run as a field is finished and a complete one before
 * an update is sent. The only state kept is two constant lists.
 */
#include "scenes/accounts/AccountFormRules.h"

#include "utils/Utils.h"

#include <cstdio>

namespace {
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// In UTF-8 the second and later bytes of a character have 10 as their top two bits.
bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

const char* const kPasswordTooShort = "Password must be at\nleast 3 characters long";
const char* const kConfirmationMismatch = "Your new password does not\nmatch the confirmation password";
const char* const kSameAsOld = "Your new password must be\ndifferent from your old password";
} // namespace

// Tests the shape only, not the calendar: the ranges of month and day are not looked at.
bool AccountFormRules::validateBirthday(const std::string& text) {
    if (text.size() == 8) return allDigits(text);
    if (text.size() != 10) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // In MM/DD/YYYY the slashes stand at indexes 2 and 5; the other eight places must be
        // digits.
        bool slash = i == 2 || i == 5;
        if (slash ? text[i] != '/' : !isDigit(text[i])) return false;
    }
    return true;
}

std::string AccountFormRules::birthdayFromService(const std::string& serviceDate) {
    // The length test keeps the substr calls below in range. "1990-07-04" becomes "07/04/1990",
    // and text after the tenth character, such as a time, is dropped.
    if (serviceDate.size() < 10) return "";
    return serviceDate.substr(5, 2) + "/" + serviceDate.substr(8, 2) + "/" + serviceDate.substr(0, 4);
}

std::string AccountFormRules::birthdayForService(const std::string& typed) {
    if (!validateBirthday(typed)) return "";
    // After validation the length alone tells the two forms apart: "07/04/1990" has its year at
    // index 6, "07041990" at index 4, and both become "1990-07-04".
    if (typed.size() == 10) return typed.substr(6, 4) + "-" + typed.substr(0, 2) + "-" + typed.substr(3, 2);
    return typed.substr(4, 4) + "-" + typed.substr(0, 2) + "-" + typed.substr(2, 2);
}

std::string AccountFormRules::birthdayWhileTyping(const std::string& previous, const std::string& text) {
    // Only growth adds a slash: "0" to "07" gives "07/". Deleting the slash shrinks the text back
    // to "07", which must stay as it is, or the user could never erase past it.
    bool grew = text.size() > previous.size();
    if (grew && (text.size() == 2 || text.size() == 5)) return text + "/";
    return text;
}

int AccountFormRules::characterCount(const std::string& text) {
    int count = 0;
    for (char c : text)
        if (!isContinuationByte(c)) ++count;
    return count;
}

std::string AccountFormRules::cutToCharacters(const std::string& text, int count) {
    int seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (isContinuationByte(text[i])) continue;
        // The cut falls on the first byte of the character after the last one kept, so that one
        // keeps all its bytes. For "aéb" and count 2 it falls at byte 3 and leaves "aé".
        if (seen == count) return text.substr(0, i);
        ++seen;
    }
    return text;
}

// Empty text passes, so callers that need digits must check the length as well, as
// validateBirthday does.
bool AccountFormRules::allDigits(const std::string& text) {
    for (char c : text)
        if (!isDigit(c)) return false;
    return true;
}

AccountFormRules::Finding AccountFormRules::currentPasswordFinished(const std::string& current) {
    if (characterCount(current) < kMinPasswordLength) return {kPasswordTooShort, false};
    return {};
}

AccountFormRules::Finding AccountFormRules::newPasswordFinished(const std::string& current,
                                                                const std::string& newPassword,
                                                                const std::string& reentered) {
    if (characterCount(newPassword) < kMinPasswordLength) return {kPasswordTooShort, false};
    // The confirmation is compared only once it is long enough to be a finished entry; until then
    // the user may not have reached that field.
    if (characterCount(reentered) >= kMinPasswordLength && !Utils::isEqual(reentered, newPassword))
        return {kConfirmationMismatch, false};
    // An empty current password is not compared. This is the one finding that asks for the field
    // to be emptied.
    if (!current.empty() && Utils::isEqual(current, newPassword)) return {kSameAsOld, true};
    return {};
}

AccountFormRules::Finding AccountFormRules::reenteredPasswordFinished(const std::string& newPassword,
                                                                      const std::string& reentered) {
    if (characterCount(reentered) < kMinPasswordLength) return {kPasswordTooShort, false};
    // Mirrors newPasswordFinished, so the pair is compared whichever field is finished last.
    if (characterCount(newPassword) >= kMinPasswordLength && !Utils::isEqual(reentered, newPassword))
        return {kConfirmationMismatch, false};
    return {};
}

std::string AccountFormRules::passwordProblemForUpdate(const std::string& current,
                                                       const std::string& newPassword,
                                                       const std::string& reentered) {
    int currentLength = characterCount(current);
    if (currentLength > 0 && currentLength < kMinPasswordLength)
        return "Your original password should\nbe at least 3 characters long";
    // No current password means no password change is wanted, so the update may go whatever the
    // other two fields hold.
    if (current.empty()) return "";
    if (characterCount(newPassword) < kMinPasswordLength)
        return "Your new password is too short.\nPassword must be at least 3 characters long.";
    if (!Utils::isEqual(newPassword, reentered))
        return "Your new password does not\nmatch your confirmed password";
    if (Utils::isEqual(current, newPassword)) return kSameAsOld;
    return "";
}

std::string AccountFormRules::genderLabelFromService(const std::string& value) {
    if (Utils::isEqual(value, "PrefNotAns")) return "Choose Not To Answer";
    return value;
}

std::string AccountFormRules::genderForService(const std::string& label) {
    // The long label must be matched before the stripping below, which would remove its spaces and
    // let it through as an unknown value.
    if (Utils::isEqual(label, "Choose Not To Answer")) return "PrefNotAns";
    return Utils::stripString(label, true, true, true);
}

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
const std::vector<std::string>& AccountFormRules::genderChoices() {
    static const std::vector<std::string> choices = {"Male", "Female", "Other", "Choose Not To Answer"};
    return choices;
}

const std::vector<std::string>& AccountFormRules::stateNames() {
    static const std::vector<std::string> names = {
        "Alabama",    "Alaska",       "Arizona",        "Arkansas",       "California",    "Colorado",
        "Connecticut", "Delaware",    "Florida",        "Georgia",        "Hawaii",        "Idaho",
        "Indiana",    "Illinois",     "Iowa",           "Kansas",         "Kentucky",      "Louisiana",
        "Maine",      "Maryland",     "Massachusetts",  "Michigan",       "Minnesota",     "Mississippi",
        "Missouri",   "Montana",      "Nebraska",       "Nevada",         "New Hampshire", "New Jersey",
        "New Mexico", "New York",     "North Carolina", "North Dakota",   "Ohio",          "Oklahoma",
        "Oregon",     "Pennsylvania", "Rhode Island",   "South Carolina", "South Dakota",  "Tennessee",
        "Texas",      "Utah",         "Vermont",        "Virginia",       "Washington",    "West Virginia",
        "Wisconsin",  "Wyoming"};
    return names;
}

// The District of Columbia is turned back unchanged in either direction, because stateNames does
// not offer it; the rest goes to the shared table.
std::string AccountFormRules::convertState(const std::string& text, bool toCode) {
    // The one row of the shared table that is not a state.
    if (toCode ? Utils::isEqual(text, "District of Columbia")
               : Utils::isEqual(text, "DC") || Utils::isEqual(text, "D.C.")) {
        std::printf("unable to convert state string: %s\n", text.c_str());
        return text;
    }
    return Utils::convertStateString(text, toCode);
}
