#include "scenes/accounts/MyAccountScene.h"

#include "frame/Globals.h"
#include "scenes/accounts/AccountFormRules.h"
#include "scenes/accounts/AccountJson.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/ScrollList.h"
#include "widgets/TextField.h"
#include "widgets/Toast.h"
#include "widgets/UIMessageBox.h"

#include "engine/scene/Sprite.h"

#include <algorithm>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {
constexpr float kToastSeconds = 3;
constexpr float kFieldHeight = 0.04f; // of the window height
} // namespace

MyAccountScene::MyAccountScene() : _UIScene(My_Account_Scene, 1, 1, 1) {
    addSceneLabel(28); // dm_updateAccount.png

    // Two columns from 5 % to 95 % of the width.
    const float left = 0.05f, half = 0.435f, right = 0.515f, full = 0.9f;
    addSectionLabel(29, 0.845f); // dm_basicInfo.png
    firstNameField = addField("  First Name", left, half, 0.805f);
    lastNameField = addField("  Last Name", right, half, 0.805f);
    phoneField = addField("  Phone", left, half, 0.755f);
    phoneField->setInputMode(engine::EditBox::InputMode::PhoneNumber);
    birthdayField = addField("MM/DD/YYYY", right, half, 0.755f);
    birthdayField->setInputMode(engine::EditBox::InputMode::Numeric);
    genderButton = addPickerButton("Gender", left, half, 0.705f, &MyAccountScene::genderPressed);

    addSectionLabel(36, 0.655f); // dm_shippingAddress.png
    shippingStreetField = addField("  Street", left, full, 0.615f);
    shippingCityField = addField("  City", left, 0.45f, 0.565f);
    shippingStateButton =
        addPickerButton("State", 0.52f, 0.2f, 0.565f, &MyAccountScene::shippingStatePressed);
    shippingZipField = addField("  Zip", 0.74f, 0.21f, 0.565f);
    shippingZipField->setInputMode(engine::EditBox::InputMode::Numeric);

    addSectionLabel(30, 0.515f); // dm_billingAddress.png
    billingStreetField = addField("  Billing Address", left, full, 0.475f);
    billingCityField = addField("  City", left, 0.45f, 0.425f);
    billingStateButton = addPickerButton("State", 0.52f, 0.2f, 0.425f, &MyAccountScene::billingStatePressed);
    billingZipField = addField("  Zip", 0.74f, 0.21f, 0.425f);
    billingZipField->setInputMode(engine::EditBox::InputMode::Numeric);

    addSectionLabel(31, 0.375f); // dm_changePassword.png
    currentPasswordField = addField("  Current Password", left, full, 0.335f);
    newPasswordField = addField("  New Password", left, full, 0.285f);
    reenterPasswordField = addField("  Re-Enter Password", left, full, 0.235f);
    for (TextField* field : {currentPasswordField, newPasswordField, reenterPasswordField})
        field->setInputFlag(engine::EditBox::InputFlag::Password);

    auto bind = [this](void (MyAccountScene::*handler)(TextField*, const char*)) {
        return [this, handler](TextField* field, const char* text) { (this->*handler)(field, text); };
    };
    firstNameField->setInputCompleteCallback(bind(&MyAccountScene::firstNameFinished));
    lastNameField->setInputCompleteCallback(bind(&MyAccountScene::lastNameFinished));
    phoneField->setInputCompleteCallback(bind(&MyAccountScene::phoneFinished));
    birthdayField->setInputChangedCallback(bind(&MyAccountScene::birthdayChanged));
    birthdayField->setInputCompleteCallback(bind(&MyAccountScene::birthdayFinished));
    currentPasswordField->setInputCompleteCallback(bind(&MyAccountScene::currentPasswordFinished));
    newPasswordField->setInputCompleteCallback(bind(&MyAccountScene::newPasswordFinished));
    reenterPasswordField->setInputCompleteCallback(bind(&MyAccountScene::reenteredPasswordFinished));

    auto update =
        newButton(middleLayer.get(), Vec2(0.5f * winWidth, 0.14f * winHeight),
                  Size(0.6f * winWidth, 0.06f * winHeight), [this](IButton* b) { updateAccountInfo(b); });
    update->setLabel("Update Account", 0.032f * winHeight, kWhite, kFont);
    setMainButton(update.get());
}

TextField* MyAccountScene::addField(const std::string& placeholder, float left, float width, float y) {
    auto field = TextField::create(middleLayer.get(), Vec2(left * winWidth, y * winHeight),
                                   AssetManager::getTexture("dm_dialogBox.png"), placeholder,
                                   Size(width * winWidth, kFieldHeight * winHeight), kFieldText,
                                   static_cast<int>(0.022f * winHeight), Vec2(0, 0.5f), kFont);
    return field.get();
}

Button* MyAccountScene::addPickerButton(const std::string& label, float left, float width, float y,
                                        void (MyAccountScene::*action)(IButton*)) {
    auto button = newButton(
        middleLayer.get(), Vec2(left * winWidth, y * winHeight),
        Size(width * winWidth, kFieldHeight * winHeight), [this, action](IButton* b) { (this->*action)(b); },
        "", nullptr, Vec2(0, 0.5f));
    // The same text size as the fields beside it.
    button->setLabel(label, 0.022f * winHeight, kWhite, kFont);
    return button.get();
}

void MyAccountScene::addSectionLabel(TextureID id, float y) {
    engine::Texture* texture = AssetManager::getTexture(id);
    // Without its picture a section only loses its heading; the fields are placed independently of
    // it.
    if (!texture) return;
    auto sprite = engine::Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(Vec2(0, 0.5f));
    sprite->setPosition(0.05f * winWidth, y * winHeight);
    // Brings headings to the same height whatever their texture's size: 28 pixels in a window 1000
    // high, so a 56 pixel texture is scaled by 0.5.
    sprite->setScale(0.028f * winHeight / texture->getContentSize().height);
    middleLayer->addChild(sprite.get());
}

bool MyAccountScene::validateBirthday(const std::string& text) {
    return AccountFormRules::validateBirthday(text);
}

std::string MyAccountScene::convertState(const std::string& name, bool toCode) {
    return AccountFormRules::convertState(name, toCode);
}

// The request goes out on every entry, so the answer replaces what the fields showed before.
void MyAccountScene::didEnter() {
    getAccountInfo();
}

void MyAccountScene::getAccountInfo() {
    URLConnection::sendRequest(
        this, kRetrievePath, "auth=" + Globals::getAuthID(),
        [this](ResponsePackage package) { gotAccountInfo(package); }, "", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

void MyAccountScene::gotAccountInfo(const ResponsePackage& package) {
    if (!alive) return;
    // Can run before the error is looked at, because member gives null for a reply that is not an
    // object.
    const Json::Value* stat = AccountJson::member(package.value, "stat");
    // The order of the tests matters: `stat` is followed only after it was found not to be null.
    if (package.error != REQUEST_ERROR_NONE || !stat || !Utils::isEqual(AccountJson::text(*stat), "OK")) {
        UIMessageBox::createMessageBox(
            nullptr, "Notice!", "The server failed to return info for the requested account", 1, "Close");
        return;
    }
    const Json::Value* users = AccountJson::member(package.value, "usrlst");
    const Json::Value* user = users ? AccountJson::member(*users, "user") : nullptr;
    if (!user) return;
    // Reports whether the member was there and changes `out` only then. All calls share one
    // `text`, so each must be tested before use, or a missing member would show the previous one's
    // value.
    auto read = [user](const char* key, std::string& out) {
        const Json::Value* value = AccountJson::member(*user, key);
        if (value) out = AccountJson::text(*value);
        return value != nullptr;
    };
    std::string text;
    if (read("UserFirstName", text)) firstNameField->setText(text);
    if (read("UserLastName", text)) lastNameField->setText(text);
    if (read("UserPhoneNumber", text)) phoneField->setText(text);
    // A date too short to convert comes back as "", which empties the field.
    if (read("UserBirthday", text)) birthdayField->setText(AccountFormRules::birthdayFromService(text));
    // An empty gender leaves the button's prompt in place instead of a blank button.
    if (read("UserGender", text) && !text.empty())
        genderButton->setLabelText(AccountFormRules::genderLabelFromService(text));
}

// Works on the field it is given, not on firstNameField, which is why lastNameFinished can hand
// its own field over. The limit of 10 counts characters, so accented letters cost no more than
// plain ones; an eleven-character name loses its last one.
void MyAccountScene::firstNameFinished(TextField* field, const char* text) {
    // A null text is treated as empty, since building a std::string from null is undefined
    // behaviour.
    std::string value = text ? text : "";
    if (AccountFormRules::characterCount(value) <= AccountFormRules::kNameMaxLength) return;
    field->setText(AccountFormRules::cutToCharacters(value, AccountFormRules::kNameMaxLength));
    Toast::MakeToast("Input is too long!", kToastSeconds);
}

void MyAccountScene::lastNameFinished(TextField* field, const char* text) {
    firstNameFinished(field, text);
}

void MyAccountScene::phoneFinished(TextField* field, const char* text) {
    std::string value = text ? text : "";
    if (AccountFormRules::characterCount(value) > AccountFormRules::kPhoneMaxLength) {
        // Cut first, then checked for digits, so both steps can apply: "555-123-4567" has 12
        // characters, becomes "555-123-45", and is then emptied because of the hyphens. An empty
        // text passes both tests.
        value = AccountFormRules::cutToCharacters(value, AccountFormRules::kPhoneMaxLength);
        field->setText(value);
        Toast::MakeToast("Input is too long!", kToastSeconds);
    }
    if (!AccountFormRules::allDigits(value)) {
        Toast::MakeToast("Phone number should contain only numbers", kToastSeconds);
        field->setText("");
    }
}

void MyAccountScene::birthdayChanged(TextField* field, const char* text) {
    std::string value = text ? text : "";
    if (AccountFormRules::characterCount(value) > AccountFormRules::kBirthdayMaxLength) {
        // Ends here without going on to the slashes: a text of this length already has its full
        // form.
        field->setText(AccountFormRules::cutToCharacters(value, AccountFormRules::kBirthdayMaxLength));
        Toast::MakeToast("Input Too Long!", kToastSeconds);
        return;
    }
    // The field's previous text tells typing from deleting; a slash is added only when the text
    // grew.
    std::string shown = AccountFormRules::birthdayWhileTyping(field->getPreviousText(), value);
    // Writes only when a slash was added, so ordinary keystrokes leave the field alone.
    if (shown != value) field->setText(shown);
}

void MyAccountScene::birthdayFinished(TextField*, const char* text) {
    std::string value = text ? text : "";
    // The birthday is optional, so an empty field brings no message. A bad one is left in place to
    // be corrected, and updateAccountInfo will not send it.
    if (!value.empty() && !validateBirthday(value))
        UIMessageBox::createMessageBox(nullptr, "Invalid Input", "Please enter your birth date as MM/DD/YYYY",
                                       1, "Okay");
}

void MyAccountScene::currentPasswordFinished(TextField*, const char* text) {
    // Only informs; the text stays, and updateAccountInfo makes the check that decides whether
    // anything is sent.
    auto finding = AccountFormRules::currentPasswordFinished(text ? text : "");
    if (!finding.message.empty()) Toast::MakeToast(finding.message, kToastSeconds);
}

void MyAccountScene::newPasswordFinished(TextField* field, const char* text) {
    // The field's own text comes from the callback, the other two from their fields, so the three
    // can be filled in any order.
    auto finding = AccountFormRules::newPasswordFinished(currentPasswordField->getText(), text ? text : "",
                                                         reenterPasswordField->getText());
    if (finding.clearField) field->setText("");
    if (!finding.message.empty()) Toast::MakeToast(finding.message, kToastSeconds);
}

void MyAccountScene::reenteredPasswordFinished(TextField*, const char* text) {
    // The counterpart of newPasswordFinished: whichever of the two fields is finished last is the
    // one that reports a mismatch.
    auto finding = AccountFormRules::reenteredPasswordFinished(newPasswordField->getText(), text ? text : "");
    if (!finding.message.empty()) Toast::MakeToast(finding.message, kToastSeconds);
}

ScrollList* MyAccountScene::showPicker(const std::string& title, const std::vector<std::string>& choices,
                                       float width, float itemHeight, float maxHeight) {
    float height = std::min(maxHeight, itemHeight * static_cast<float>(choices.size() + 1));
    auto list = ScrollList::create(this, Vec2(0.5f * winWidth, 0.5f * winHeight), Size(width, height),
                                   Vec2(0.5f, 0.5f), true);
    list->setDefaultItemSize(Size(width, itemHeight));
    int fontSize = static_cast<int>(0.5f * itemHeight);
    list->setListTitle(title, fontSize, kWhite, Color4B(50, 50, 50, 255));
    list->addButtonsFromList(choices, fontSize, Color4B(0, 0, 0, 255));
    return list.get();
}

void MyAccountScene::setPickerChoice(Button* target, const std::string& text) {
    if (target) target->setLabelText(text);
}

void MyAccountScene::genderPressed(IButton*) {
    ScrollList* list = showPicker("Select Gender", AccountFormRules::genderChoices(), 0.7f * winWidth,
                                  0.06f * winHeight, 0.5f * winHeight);
    list->setScrollListButtonCallback([this](ScrollList* l, IButton* item) { genderSelected(l, item); });
}

// The choice is known by its text alone, so an item without a label is ignored.
void MyAccountScene::genderSelected(ScrollList*, IButton* item) {
    if (item && item->getLabel()) setPickerChoice(genderButton, item->getLabel()->getString());
}

void MyAccountScene::showStatePicker(Button* target) {
    ScrollList* list = showPicker("Select State", AccountFormRules::stateNames(), 0.8f * winWidth,
                                  0.06f * winHeight, 0.8f * winHeight);
    // Settled now and copied into the callback, which runs later when `target` is out of scope.
    // One list serves both addresses, and this flag sends the choice to the right button.
    bool shipping = target == shippingStateButton;
    list->setScrollListButtonCallback([this, shipping](ScrollList* l, IButton* item) {
        if (shipping)
            shippingStateSelected(l, item);
        else
            billingStateSelected(l, item);
    });
}

void MyAccountScene::shippingStatePressed(IButton*) {
    showStatePicker(shippingStateButton);
}
void MyAccountScene::billingStatePressed(IButton*) {
    showStatePicker(billingStateButton);
}

void MyAccountScene::shippingStateSelected(ScrollList*, IButton* item) {
    if (item && item->getLabel())
        setPickerChoice(shippingStateButton, convertState(item->getLabel()->getString(), true));
}

void MyAccountScene::billingStateSelected(ScrollList*, IButton* item) {
    if (item && item->getLabel())
        setPickerChoice(billingStateButton, convertState(item->getLabel()->getString(), true));
}

// Builds the request text from its arguments alone, without reading a widget. All eight are
// strings, so the compiler will not notice two that are swapped. Names and phone are URI-encoded;
// the birthday is not, as it holds only digits and hyphens or is empty. The passwords go in only
// as hashes.
std::string MyAccountScene::updateBody(const std::string& authID, const std::string& firstName,
                                       const std::string& lastName, const std::string& phone,
                                       const std::string& genderLabel, const std::string& serviceBirthday,
                                       const std::string& currentPassword, const std::string& newPassword) {
    return "&auth=" + authID + "&fnam=" + Utils::UriEncode(firstName) +
           "&lnam=" + Utils::UriEncode(lastName) + "&phne=" + Utils::UriEncode(phone) +
           "&gndr=" + AccountFormRules::genderForService(genderLabel) + "&bday=" + serviceBirthday +
           "&cpw=" + Utils::passwordHash(currentPassword) + "&npw=" + Utils::passwordHash(newPassword);
}

void MyAccountScene::updateAccountInfo(IButton*) {
    std::string firstName = Utils::stripString(firstNameField->getText(), true, false, true);
    std::string lastName = Utils::stripString(lastNameField->getText(), true, false, true);
    std::string phone = Utils::stripString(phoneField->getText(), true, true, true);
    const std::string& current = currentPasswordField->getText();
    const std::string& newPassword = newPasswordField->getText();
    std::string problem =
        AccountFormRules::passwordProblemForUpdate(current, newPassword, reenterPasswordField->getText());
    if (!problem.empty()) {
        Toast::MakeToast(problem, kToastSeconds);
        return;
    }
    const std::string& typedBirthday = birthdayField->getText();
    std::string birthday;
    if (!Utils::stripString(typedBirthday, true, true, true).empty()) {
        if (!validateBirthday(typedBirthday)) {
            UIMessageBox::createMessageBox(nullptr, "Invalid Input",
                                           "Please enter your birth date as either MMDDYYY or MM/DD/YYYY", 1,
                                           "Okay");
            return;
        }
        birthday = AccountFormRules::birthdayForService(typedBirthday);
    }
    std::string genderLabel =
        genderButton && genderButton->getLabel() ? genderButton->getLabel()->getString() : "";
    URLConnection::sendRequest(
        this, kUpdatePath,
        updateBody(Globals::getAuthID(), firstName, lastName, phone, genderLabel, birthday, current,
                   newPassword),
        [this](ResponsePackage package) { updatedAccountInfo(package); }, "Updating Account Info", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

void MyAccountScene::updatedAccountInfo(const ResponsePackage& package) {
    if (!alive) return;
    const Json::Value* stat = AccountJson::member(package.value, "stat");
    // The fields are emptied only after a confirmed "OK"; until then the passwords stay, so the
    // user can try again without typing them anew.
    if (package.error != REQUEST_ERROR_NONE || !stat || !Utils::isEqual(AccountJson::text(*stat), "OK")) return;
    // The change is done: passwords do not stay on screen to be sent again.
    for (TextField* field : {currentPasswordField, newPasswordField, reenterPasswordField})
        if (field) field->setText("");
    Toast::MakeToast("Your account has been updated", kToastSeconds);
}
