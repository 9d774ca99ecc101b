#include "scenes/accounts/RegisterScene.h"

#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "scenes/accounts/AccountJson.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextField.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include <algorithm>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {
} // namespace

RegisterScene::RegisterScene() : _UIScene(Register_Scene, 1, 1, 1) {
    const float W = winWidth, H = winHeight;
    addSceneLabel(21); // dm_createAccount.png
    TextLabel::create(topLayer.get(), Vec2(0.22f * W, 0.75f * H), "* required fields",
                      Size(0.4f * W, 0.04f * H), Color4B(220, 220, 220, 255), 0.022f * H, Vec2(0.5f, 0.5f),
                      kFont, false);

    // All labels of the form share one size: the largest at which each fits its box.
    for (const char* text : {"User Name *", "Password *", "Re-Enter Password *", "Email Address *", "Phone Number",
                             "Zip Code"}) {
        auto probe = TextLabel::create(nullptr, Vec2(), text, labelBox(), kWhite, 0.022f * H, Vec2(0, 0.5f),
                                       kFont, false);
        labelFontSize = labelFontSize == 0 ? probe->getFontSize() : std::min(labelFontSize, probe->getFontSize());
    }

    userNameField = addField("User Name *", "  User Name", 0.69f);
    userNameField->setMaximumLength(kMaxUserNameLength);
    passwordField = addField("Password *", "  Password", 0.62f);
    passwordField->setInputFlag(engine::EditBox::InputFlag::Password);
    reenterPasswordField = addField("Re-Enter Password *", "  Re-Enter Password", 0.55f);
    reenterPasswordField->setInputFlag(engine::EditBox::InputFlag::Password);
    emailField = addField("Email Address *", "  Email Address", 0.48f);
    emailField->setInputMode(engine::EditBox::InputMode::EmailAddress);
    emailField->setInputFlag(engine::EditBox::InputFlag::Sensitive);
    phoneField = addField("Phone Number", "  Phone Number", 0.41f);
    phoneField->setInputMode(engine::EditBox::InputMode::PhoneNumber);
    zipField = addField("Zip Code", "  Zip Code", 0.34f);
    zipField->setInputMode(engine::EditBox::InputMode::Numeric);

    auto create = newButton(middleLayer.get(), Vec2(0.5f * W, 0.2f * H), Size(0.6f * W, 0.06f * H),
                            [this](IButton* b) { CreatePressed(b); });
    create->setLabel("Create Account", 0.032f * H, kWhite, kFont);
    setMainButton(create.get());
}

Size RegisterScene::labelBox() const { return Size(0.33f * winWidth, 0.04f * winHeight); }

TextField* RegisterScene::addField(const std::string& label, const std::string& placeholder, float y) {
    const float W = winWidth, H = winHeight;
    auto text = TextLabel::create(middleLayer.get(), Vec2(0.05f * W, y * H), label, labelBox(), kWhite,
                                  labelFontSize, Vec2(0, 0.5f), kFont, true);
    text->setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Center);
    auto field = TextField::create(middleLayer.get(), Vec2(0.68f * W, y * H),
                                   AssetManager::getTexture("dm_dialogBox.png"), placeholder,
                                   Size(0.56f * W, 0.04f * H), kFieldText, static_cast<int>(0.022f * H),
                                   Vec2(0.5f, 0.5f), kFont);
    return field.get();
}

std::string RegisterScene::requestBody(const std::string& userName, const std::string& email,
                                       const std::string& password) {
    // Encoding keeps a character such as & in a name from ending its value and starting another
    // parameter. The password goes in only as the result of passwordHash, which is not encoded, so
    // that result must hold no such character.
    return "id=0&uname=" + Utils::UriEncode(userName) + "&email=" + Utils::UriEncode(email) +
           "&pwhash=" + Utils::passwordHash(password) + "&info=i";
}

void RegisterScene::CreatePressed(IButton*) {
    std::string userName = Utils::stripString(userNameField->getText(), true, false, true);
    // Spaces alone are no name (the strip keeps a text of only spaces whole).
    if (userName.find_first_not_of(' ') == std::string::npos) userName.clear();
    std::string typedEmail = Utils::stripString(emailField->getText(), true, true, true);
    const std::string& typedPassword = passwordField->getText();
    const std::string& reentered = reenterPasswordField->getText();
    if (userName.empty() || typedEmail.empty() || typedPassword.empty() || reentered.empty()) {
        UIMessageBox::createMessageBox(nullptr, "Notice!", "You cannot leave required fields blank", 1,
                                       "Close");
        return;
    }
    if (typedPassword != reentered) {
        UIMessageBox::createMessageBox(nullptr, "Notice!", "Passwords do not match", 1, "Close");
        return;
    }
    email = typedEmail;
    password = typedPassword;
    URLConnection::sendRequest(
        this, kCreatePath, requestBody(userName, email, password),
        [this](ResponsePackage package) { CreateAccount(package); }, "", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

void RegisterScene::CreateAccount(const ResponsePackage& package) {
    // A reply for a scene that is no longer alive is dropped whole: no message, no change to
    // Globals and no scene change.
    if (!alive) return;
    const Json::Value* auth = AccountJson::member(package.value, "auth");
    // A missing member becomes empty text, so the one test below covers both a missing and an
    // empty value.
    std::string authText = auth ? AccountJson::text(*auth) : "";
    // Success needs both a clean error code and an auth text. A server error is reported as a name
    // or e-mail already in use; everything else, including an error-free reply without auth, gets
    // the connection message.
    if (package.error != REQUEST_ERROR_NONE || authText.empty()) {
        if (package.error == REQUEST_ERROR_SERVER)
            UIMessageBox::createMessageBox(nullptr, "Error!",
                                           "Username and/or email already taken, please try another one.", 1,
                                           "Close");
        else
            UIMessageBox::createMessageBox(nullptr, "Register Failed",
                                           "Please check your network connection then try again.", 1,
                                           "Close");
        return;
    }
    AccountJson::readInvitationCounts(package.value);
    Globals* globals = Globals::getInstance();
    globals->authID = authText;
    globals->userName = userNameField->getText();
    // Copied before the scene change, so that the message below does not depend on this scene's
    // member after the switch.
    std::string registeredEmail = email;
    SceneManager::changeToScene(Home_Scene, TRANSITION_SLIDE_RIGHT, true);
    // Shown on the home screen, which is the active scene now.
    UIMessageBox::createMessageBox(
        nullptr, "Important Information!",
        "Please remember the email address you registered with: you log in with it.\n"
        "Email = [" +
            registeredEmail + "]",
        1, "Thank you!");
}
