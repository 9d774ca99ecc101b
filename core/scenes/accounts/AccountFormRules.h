#pragma once

#include <string>
#include <vector>

// The account form's rules, apart from its widgets: birth-date forms, name and phone limits,
// password pairs, gender and state texts.
class AccountFormRules {
public:
    AccountFormRules() = delete;

    // Exactly eight digits (MMDDYYYY) or MM/DD/YYYY.
    static bool validateBirthday(const std::string& text);
    // The service's year-month-day as MM/DD/YYYY; "" when the text is too short to hold a date.
    static std::string birthdayFromService(const std::string& serviceDate);
    // A typed birth date that passes validateBirthday as YYYY-MM-DD; "" for anything else.
    static std::string birthdayForService(const std::string& typed);
    // While typing: a "/" follows when the text grows to 2 or 5 characters.
    static std::string birthdayWhileTyping(const std::string& previous, const std::string& text);

    static constexpr int kNameMaxLength = 10;
    static constexpr int kPhoneMaxLength = 10;
    static constexpr int kBirthdayMaxLength = 10;
    static constexpr int kMinPasswordLength = 3;
    // The first `count` characters (UTF-8), never a broken character.
    static std::string cutToCharacters(const std::string& text, int count);
    static int characterCount(const std::string& text);
    static bool allDigits(const std::string& text);

    // What a check found: the toast to show ("" = none) and whether the field is emptied.
    struct Finding {
        std::string message;
        bool clearField = false;
    };
    // Checks made as the user finishes one of the three password fields.
    static Finding currentPasswordFinished(const std::string& current);
    static Finding newPasswordFinished(const std::string& current, const std::string& newPassword,
                                       const std::string& reentered);
    static Finding reenteredPasswordFinished(const std::string& newPassword, const std::string& reentered);
    // Checks before an update is sent; "" when the passwords may go.
    static std::string passwordProblemForUpdate(const std::string& current, const std::string& newPassword,
                                                const std::string& reentered);

    // The gender button's label for the service's value, and the value sent for a label.
    static std::string genderLabelFromService(const std::string& value);
    static std::string genderForService(const std::string& label);
    static const std::vector<std::string>& genderChoices();

    // The fifty states (without the District of Columbia), in the list's order.
    static const std::vector<std::string>& stateNames();
    // Name <-> postal code over the fifty states, as Utils::convertStateString does over its table.
    static std::string convertState(const std::string& text, bool toCode);
};
