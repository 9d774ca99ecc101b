/*
 * Checks the text rules of an account form by passing strings to static functions and comparing
 * what comes back, with no scene opened. Most tests walk a table of inputs and expected results,
 * and the failure text quotes the input so the broken row can be found. Dates and state names are
 * also converted there and back, so a change to one direction has to be matched in the other.
 * Messages are compared whole, line breaks included, so rewording one means changing it here too.
 */
#include "scenes/accounts/AccountFormRules.h"
#include "scenes/accounts/MyAccountScene.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each row goes through both the check and the conversion, and the two must agree: a text is valid
// exactly when it converts to something other than an empty string.
TEST(AccountFormRulesTest, BirthdayForms) {
    struct Case {
        const char* text;
        bool valid;
        const char* forService;
    };
    // The slashes are needed both or not at all, and in the right places: "12/311/990" has ten
    // characters and two slashes but is refused because the second one sits a place too late. "
    // 2/31/1990" also has the right length, with a space where a digit belongs. The wide digits
    // take several bytes each in UTF-8 and do not count as digits.
    const Case cases[] = {
        {"12/31/1990", true, "1990-12-31"},
        {"12311990", true, "1990-12-31"},
        {"01021985", true, "1985-01-02"},
        {"1/2/1990", false, ""},
        {"1231199", false, ""},
        {"123119900", false, ""},
        {"12-31-1990", false, ""},
        {"12/31/199a", false, ""},
        {"1231/1990", false, ""},
        {"12/311/990", false, ""},
        {" 2/31/1990", false, ""},
        {"", false, ""},
        {"12/31/1990 ", false, ""},
        {"１２３１１９９０", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MyAccountScene::validateBirthday(c.text), c.valid) << '"' << c.text << '"';
        EXPECT_EQ(AccountFormRules::birthdayForService(c.text), c.forService) << '"' << c.text << '"';
    }
}

TEST(AccountFormRulesTest, BirthdayFromTheServiceIsShownMonthFirst) {
    // Only the first ten characters matter, so the time after "1985-01-02" is dropped.
    EXPECT_EQ(AccountFormRules::birthdayFromService("1990-12-31"), "12/31/1990");
    EXPECT_EQ(AccountFormRules::birthdayFromService("1985-01-02 00:00:00"), "01/02/1985");
    // Too short to hold a date: nothing to show rather than a read past the end.
    EXPECT_EQ(AccountFormRules::birthdayFromService("1990-12"), "");
    EXPECT_EQ(AccountFormRules::birthdayFromService(""), "");
    // Shown and sent back, a date comes out as it went in.
    EXPECT_EQ(AccountFormRules::birthdayForService(AccountFormRules::birthdayFromService("2001-07-04")),
              "2001-07-04");
}

TEST(AccountFormRulesTest, SlashesFollowTheMonthAndTheDayWhileTyping) {
    // `previous` is the text before the edit and `text` the text after it. Both are needed,
    // because "12" gets its slash when it grew from "1" but not when it shrank from "12/";
    // otherwise the slash could never be deleted.
    struct Case {
        const char* previous;
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"1", "12", "12/"},           {"12/3", "12/31", "12/31/"}, {"", "12", "12/"},
        {"12/", "12", "12"}, // deleting the slash leaves it deleted
        {"12/31/", "12/31", "12/31"}, {"12/", "12/3", "12/3"},     {"", "1", "1"},
        {"", "12311990", "12311990"}, // eight digits at once stay as they are
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccountFormRules::birthdayWhileTyping(c.previous, c.text), c.shown)
            << '"' << c.previous << "\" -> \"" << c.text << '"';
}

TEST(AccountFormRulesTest, CuttingKeepsWholeCharacters) {
    EXPECT_EQ(AccountFormRules::cutToCharacters("Christopherson", 10), "Christophe");
    // Eleven characters in fourteen bytes, as each "ë" takes two bytes in UTF-8. Cutting at ten
    // bytes would leave only "Zoë Zoë " instead of the ten characters expected.
    EXPECT_EQ(AccountFormRules::cutToCharacters("Zoë Zoë Zoë", 10), "Zoë Zoë Zo");
    EXPECT_EQ(AccountFormRules::cutToCharacters("short", 10), "short");
    EXPECT_EQ(AccountFormRules::characterCount("Zoë"), 3);
    EXPECT_TRUE(AccountFormRules::allDigits("5551234567"));
    EXPECT_FALSE(AccountFormRules::allDigits("555-1234"));
    EXPECT_FALSE(AccountFormRules::allDigits("555 1234"));
}

// These checks look at one field as it is finished. An empty message means there is nothing to
// report.
TEST(AccountFormRulesTest, PasswordFieldsAsTheyAreFinished) {
    const std::string tooShort = "Password must be at\nleast 3 characters long";
    const std::string mismatch = "Your new password does not\nmatch the confirmation password";
    const std::string same = "Your new password must be\ndifferent from your old password";

    EXPECT_EQ(AccountFormRules::currentPasswordFinished("ab").message, tooShort);
    EXPECT_EQ(AccountFormRules::currentPasswordFinished("abc").message, "");

    // `clear` tells whether the field just finished is to be emptied. In these rows only a new
    // password equal to the current one, ignoring letter case, asks for that; a mismatch leaves
    // the text in place.
    struct NewCase {
        const char *current, *newPassword, *reentered;
        std::string message;
        bool clear;
    };
    const NewCase newCases[] = {
        {"old", "ab", "", tooShort, false},       {"old", "newpass", "other", mismatch, false},
        {"old", "newpass", "NEWPASS", "", false}, // letter case does not count
        {"old", "newpass", "ne", "", false},      // a short confirmation is not compared yet
        {"secret", "SECRET", "", same, true},     {"", "secret", "", "", false},
    };
    for (const NewCase& c : newCases) {
        auto finding = AccountFormRules::newPasswordFinished(c.current, c.newPassword, c.reentered);
        EXPECT_EQ(finding.message, c.message) << c.current << "/" << c.newPassword << "/" << c.reentered;
        EXPECT_EQ(finding.clearField, c.clear) << c.current << "/" << c.newPassword << "/" << c.reentered;
    }

    // Its own length comes first: "ne" is reported as too short, not as a mismatch. When the new
    // password itself is too short, as in the third check, the confirmation stays quiet even
    // though the two differ.
    EXPECT_EQ(AccountFormRules::reenteredPasswordFinished("newpass", "ne").message, tooShort);
    EXPECT_EQ(AccountFormRules::reenteredPasswordFinished("newpass", "other").message, mismatch);
    EXPECT_EQ(AccountFormRules::reenteredPasswordFinished("ne", "other").message, "");
    EXPECT_EQ(AccountFormRules::reenteredPasswordFinished("newpass", "NewPass").message, "");
}

TEST(AccountFormRulesTest, PasswordsBeforeAnUpdate) {
    struct Case {
        const char *current, *newPassword, *reentered;
        const char* problem;
    };
    // With no current password nothing is checked, so "ab" and "xy" pass although they are short
    // and differ. Otherwise the first problem found is the one returned, and the wording differs
    // from the messages given field by field. "OLD" with "old" counts as confirmed, since case is
    // ignored, and so gets as far as the comparison with the old password.
    const Case cases[] = {
        {"", "", "", ""}, // nothing to change
        {"", "ab", "xy", ""},
        {"ab", "newpass", "newpass", "Your original password should\nbe at least 3 characters long"},
        {"old", "ne", "ne", "Your new password is too short.\nPassword must be at least 3 characters long."},
        {"old", "newpass", "other", "Your new password does not\nmatch your confirmed password"},
        {"old", "OLD", "old", "Your new password must be\ndifferent from your old password"},
        {"old", "newpass", "NEWPASS", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccountFormRules::passwordProblemForUpdate(c.current, c.newPassword, c.reentered),
                  c.problem)
            << c.current << "/" << c.newPassword << "/" << c.reentered;
}

// Only the declined answer is worded differently on the two sides; the other texts tried here pass
// through unchanged.
TEST(AccountFormRulesTest, GenderTexts) {
    EXPECT_EQ(AccountFormRules::genderLabelFromService("PrefNotAns"), "Choose Not To Answer");
    EXPECT_EQ(AccountFormRules::genderLabelFromService("Female"), "Female");
    EXPECT_EQ(AccountFormRules::genderForService("Choose Not To Answer"), "PrefNotAns");
    EXPECT_EQ(AccountFormRules::genderForService("Male"), "Male");
    EXPECT_EQ(AccountFormRules::genderForService("Gender"), "Gender"); // an untouched button
}

TEST(AccountFormRulesTest, FiftyStatesWithoutTheDistrict) {
    const auto& names = AccountFormRules::stateNames();
    EXPECT_EQ(names.size(), 50u);
    EXPECT_EQ(std::count(names.begin(), names.end(), "District of Columbia"), 0);
    // `true` converts a name to its code and `false` a code to its name. Since each name must come
    // back as itself, two states sharing one code would fail here.
    for (const std::string& name : names) {
        std::string code = MyAccountScene::convertState(name, true);
        EXPECT_EQ(code.size(), 2u) << name;
        EXPECT_EQ(MyAccountScene::convertState(code, false), name) << code;
    }
    // Names are found whatever their letter case. A text that matches no state is returned as it
    // was, in either direction, which is why the district keeps whatever form it came in.
    EXPECT_EQ(MyAccountScene::convertState("new york", true), "NY");
    EXPECT_EQ(MyAccountScene::convertState("District of Columbia", true), "District of Columbia");
    EXPECT_EQ(MyAccountScene::convertState("D.C.", false), "D.C.");
    EXPECT_EQ(MyAccountScene::convertState("DC", false), "DC");
    EXPECT_EQ(MyAccountScene::convertState("CT", false), "Connecticut");
    EXPECT_EQ(MyAccountScene::convertState("Atlantis", true), "Atlantis");
}

} // namespace
