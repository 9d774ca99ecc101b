/*
 * Runs the login screen: both the typed login and the automatic one send an e-mail and password
 * hash to the same service path and end in UserLogin. The members email and passwordHash carry the
 * credentials from the request to its reply, where they are stored for the next launch. A reply
 * with an authentication text fills the session globals and opens the home screen. The password
 * reset lives in a popup over the same screen, with its own request and reply handler. Reply
 * handlers check that the screen is alive before they touch its members.
 */
#include "scenes/accounts/LoginScene.h"

#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "scenes/accounts/AccountJson.h"
#include "scenes/accounts/CredentialStore.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/MyDrawNode.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextField.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include "engine/scene/Sprite.h"

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {
constexpr float kButtonFontSize = 0.032f; // of the window height
} // namespace

// Places everything in fractions of the window, so the layout follows its size. The members hold
// plain pointers to widgets whose local references end with this constructor; the widgets live on
// through their parent layer.
LoginScene::LoginScene() : _UIScene(Login_Scene, 1, 0, 0) {
    const float W = winWidth, H = winHeight;
    if (engine::Texture* texture = AssetManager::getTexture("dm_titleLarge.png")) {
        auto title = engine::Sprite::createWithTexture(texture);
        title->setAnchorPoint(Vec2(0, 1));
        title->setPosition(0, H);
        // Scales by width alone, which keeps the picture's proportions: a 540 wide texture in a
        // 1080 wide window is doubled. The top left anchor keeps it against the upper edge.
        title->setScale(W / texture->getContentSize().width);
        backgroundLayer->addChild(title.get());
    }

    engine::Texture* fieldTexture = AssetManager::getTexture("dm_dialogBox.png");
    int fontSize = static_cast<int>(0.025f * H);
    auto emailBox = TextField::create(middleLayer.get(), Vec2(0.5f * W, 0.57f * H), fieldTexture, "    Email",
                                      Size(0.6f * W, 0.05f * H), kFieldText, fontSize, Vec2(0.5f, 0.5f),
                                      kFont);
    emailBox->setInputMode(engine::EditBox::InputMode::EmailAddress);
    emailBox->setInputFlag(engine::EditBox::InputFlag::Sensitive); // no autocorrection
    emailField = emailBox.get();
    auto passwordBox = TextField::create(middleLayer.get(), Vec2(0.5f * W, 0.5f * H), fieldTexture,
                                         "    Password", Size(0.6f * W, 0.05f * H), kFieldText, fontSize,
                                         Vec2(0.5f, 0.5f), kFont);
    passwordBox->setInputFlag(engine::EditBox::InputFlag::Password);
    passwordField = passwordBox.get();

    Size buttonSize(0.6f * W, 0.06f * H);
    auto login = newButton(middleLayer.get(), Vec2(0.5f * W, 0.41f * H), buttonSize,
                           [this](IButton* b) { LoginPressed(b); });
    login->setLabel("Login", kButtonFontSize * H, kWhite, kFont);
    setMainButton(login.get());
    int border = static_cast<int>(0.003f * H);
    auto create =
        Button::create(middleLayer.get(), Vec2(0.5f * W, 0.15f * H), buttonSize, Color4B(255, 255, 255, 37),
                       Color4B(255, 255, 255, 90), border, Color4B(255, 255, 255, 37));
    create->setLabel("Create Account", kButtonFontSize * H, kWhite, kFont);
    create->setReleasedCallback([this](IButton* b) { RegisterPressed(b); });

    if (engine::Texture* texture = AssetManager::getTexture("dm_forgotPassword.png")) {
        // Anchored at its lower right corner, so the scaling below lets the picture grow left and
        // up and its right edge stays at 95% of the width.
        auto forgot = Button::create(topLayer.get(), Vec2(0.95f * W, 0.02f * H), texture, Vec2(1, 0));
        forgot->setScale(0.35f * W / texture->getContentSize().width);
        forgot->setReleasedCallback([this](IButton* b) { ForgotPasswordPressed(b); });
        forgotPasswordButton = forgot.get();
    }
}

std::string LoginScene::emailForRequest(const std::string& typed) {
    return Utils::UriEncode(Utils::stripString(typed, true, true, true));
}

// Cancels an automatic login that has not fired yet, so leaving within the first second sends no
// request.
void LoginScene::didExit() { unschedule(kAutoLoginKey); }

// Credentials are read anew on each entry, so a screen shown again works with what the store holds
// at that time.
void LoginScene::didEnter() {
    email = CredentialStore::getEmail();
    passwordHash = CredentialStore::getPasswordHash();
    // After a logout the user logs in by hand.
    if (Globals::getInstance()->getDidLogout()) return;
    // Both halves are needed; logout stores two empty strings, which ends here.
    if (email.empty() || passwordHash.empty()) return;
    // The key is what lets didExit cancel this timer.
    scheduleOnce([this](float) { autoLogin(); }, 1.0f, kAutoLoginKey);
}

void LoginScene::autoLogin() {
    // A screen already on its way out (the user moved on within the first second) stays quiet.
    if (SceneManager::getActiveScene() != this) return;
    RequestParams body;
    // The stored e-mail is not encoded, so it passes through emailForRequest here just as a typed
    // one does.
    body.addParam("email", emailForRequest(email));
    body.addParam("pwhash", passwordHash);
    body.addParam("info", "ei");
    URLConnection::sendRequest(
        this, kLoginPath, RequestParams(), body, [this](ResponsePackage package) { UserLogin(package); },
        "Auto-Logging In", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

void LoginScene::LoginPressed(IButton*) {
    // Spaces are removed from the e-mail only; the password is hashed exactly as typed, so a space
    // in it counts.
    email = Utils::stripString(emailField->getText(), true, true, true);
    const std::string& password = passwordField->getText();
    if (email.empty() || password.empty()) {
        UIMessageBox::createMessageBox(nullptr, "Notice!", "You cannot leave any fields blank", 1, "OK");
        return;
    }
    // Counts characters, not bytes, so a password of three accented letters is long enough. The
    // limit matches AccountFormRules::kMinPasswordLength.
    if (utf8Length(password) < 3) {
        UIMessageBox::createMessageBox(nullptr, "Notice!", "Password must be at least 3 characters long", 1,
                                       "OK");
        return;
    }
    // Kept in the member because UserLogin stores it once the service has accepted the login.
    passwordHash = Utils::passwordHash(password);
    // The body is joined by hand, so the e-mail must be encoded: a raw "&" in it would start a new
    // parameter.
    std::string body = "email=" + emailForRequest(email) + "&pwhash=" + passwordHash + "&info=ei";
    URLConnection::sendRequest(
        this, kLoginPath, body, [this](ResponsePackage package) { UserLogin(package); }, "Logging In", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

void LoginScene::UserLogin(const ResponsePackage& package) {
    // The reply arrives later, possibly after the user has left this screen; nothing else may be
    // read before this test.
    if (!alive) return;
    if (package.error != REQUEST_ERROR_NONE || package.value.isNull() || package.value.empty()) {
        if (package.error == REQUEST_ERROR_SERVER)
            UIMessageBox::createMessageBox(nullptr, "Notice!",
                                           "The email or password was entered incorrectly.", 1, "Close");
        else
            UIMessageBox::createMessageBox(
                nullptr, "Login Failed", "Please check your network connection then try again.", 1, "Close");
        return;
    }
    const Json::Value& reply = package.value;
    Globals* globals = Globals::getInstance();
    // Each member is optional: one that is missing leaves the session's present value as it is.
    if (const Json::Value* acct = AccountJson::member(reply, "acct")) {
        if (const Json::Value* name = AccountJson::member(*acct, "uname"))
            globals->userName = AccountJson::text(*name);
        if (const Json::Value* uid = AccountJson::member(*acct, "uid"))
            globals->userID = AccountJson::text(*uid);
    }
    AccountJson::readInvitationCounts(reply);
    CredentialStore::store(email, passwordHash);
    const Json::Value* auth = AccountJson::member(reply, "auth");
    std::string authText = auth ? AccountJson::text(*auth) : "";
    // Without an authentication text there is no session to continue with, so the user stays on
    // this screen.
    if (authText.empty()) return;
    // The session's identity is set before the home screen is requested, so that screen starts
    // with it in place.
    globals->authID = authText;
    Globals::updateEventTypes();
    SceneManager::changeToScene(Home_Scene, TRANSITION_SLIDE_RIGHT, true);
}

void LoginScene::RegisterPressed(IButton*) {
    SceneManager::changeToScene(Register_Scene, TRANSITION_SLIDE_RIGHT, true);
}

// Builds the reset popup as one tree under the dimmer: panel, backdrop, frame, texts, field and
// buttons. Removing the dimmer therefore removes all of it, which is what removeResetPopup relies
// on.
void LoginScene::ForgotPasswordPressed(IButton*) {
    // A set pointer means the popup is already open; a second one would overwrite the pointers
    // needed to close the first.
    if (resetPopup) return;
    const float W = winWidth, H = winHeight;
    // Covers the whole window and gets no callback, so a tap beside the panel does not close the
    // popup.
    auto dimmer = Button::create(nullptr, Vec2(0, 0), Size(W, H), Color4B(0, 0, 0, 90), Vec2(0, 0));
    dimmer->setDimOnPress(false);
    // Above the screen's layers, and beneath the loading notice and boxes that come after it.
    addChild(dimmer.get());
    resetPopup = dimmer.get();

    Size panelSize(0.8f * W, 0.4f * H);
    // From here on, positions are measured inside the panel from its lower left corner, as
    // fractions of its own width and height.
    const float pw = panelSize.width, ph = panelSize.height;
    auto panel = engine::Node::create(dimmer.get(), Vec2(0.5f * W, 0.6f * H));
    panel->setAnchorPoint(Vec2(0.5f, 0.5f));
    panel->setContentSize(panelSize);
    if (engine::Texture* texture = AssetManager::getTexture("dm_bg.jpg")) {
        auto backdrop = engine::Sprite::createWithTexture(texture);
        backdrop->setAnchorPoint(Vec2(0, 0));
        // Width and height are scaled separately, so the picture fills the panel exactly even if
        // its proportions change.
        backdrop->setScale(pw / texture->getContentSize().width, ph / texture->getContentSize().height);
        panel->addChild(backdrop.get());
    }
    auto frame = MyDrawNode::create(panelSize, Color4B(0, 0, 0, 0), static_cast<int>(0.005f * H),
                                    Color4B(0, 0, 0, 255), Vec2(0, 0));
    panel->addChild(frame.get());

    TextLabel::create(panel.get(), Vec2(pw / 2, 0.84f * ph), "Please enter an email for password reset",
                      Size(0.9f * pw, 0.2f * ph), kWhite, 0.03f * H, Vec2(0.5f, 0.5f),
                      kBoldFont, false);
    auto label = TextLabel::create(panel.get(), Vec2(0.05f * pw, 0.58f * ph), "Email", 0.025f * H, kWhite,
                                   Vec2(0, 0.5f), kFont);
    auto field =
        TextField::create(panel.get(), Vec2(pw / 2, 0.4f * ph), AssetManager::getTexture("dm_dialogBox.png"),
                          "Email", Size(0.9f * pw, 0.15f * ph), kFieldText, static_cast<int>(0.025f * H),
                          Vec2(0.5f, 0.5f), kFont);
    field->setInputMode(engine::EditBox::InputMode::EmailAddress);
    field->setInputFlag(engine::EditBox::InputFlag::Sensitive);
    resetEmailField = field.get();

    // Two buttons of half the panel's width fill its lower edge: in a 1000 wide window the panel
    // is 800 wide, and they start at 0 and 400.
    Size buttonSize(pw / 2, 0.13f * ph);
    // The helper borrows local variables by reference, which is fine because it is called only
    // within this method. The callbacks outlive the method and so capture nothing but the screen.
    auto addButton = [&](const std::string& text, float x, const Button::Callback& callback) {
        auto button = Button::create(panel.get(), Vec2(x, 0), buttonSize, Color4B(0, 0, 0, 90),
                                     Color4B(150, 150, 150, 100), static_cast<int>(0.005f * ph),
                                     Color4B(0, 0, 0, 255), Vec2(0, 0));
        button->setLabel(text, 0.6f * buttonSize.height, kWhite, kBoldFont);
        button->setReleasedCallback(callback);
    };
    addButton("Cancel", 0, [this](IButton* b) { resetCancel(b); });
    addButton("Reset", pw / 2, [this](IButton* b) { resetPassword(b); });
}

// Closes the popup from either button's path or from the reply. With no popup open it does
// nothing, so a reply that comes after Cancel does no harm.
void LoginScene::removeResetPopup() {
    if (!resetPopup) return;
    // The keyboard is closed while its field still exists; after that both pointers are cleared
    // before the tree is taken down, so neither is left pointing at a removed widget.
    if (resetEmailField) resetEmailField->closeKeyboard();
    resetEmailField = nullptr;
    engine::RefPtr<engine::Node> popup(resetPopup); // the callback running now may belong to it
    resetPopup = nullptr;
    popup->removeFromParent();
}

void LoginScene::resetCancel(IButton*) {
    removeResetPopup();
}

// Sends the request but leaves the popup open; passwordResetResponse closes it when the answer is
// in.
void LoginScene::resetPassword(IButton*) {
    if (!resetEmailField) return;
    // Copied into a member because the reply's message names this address, and the field may be
    // gone by then if the user cancels.
    resetEmail = Utils::stripString(resetEmailField->getText(), true, true, true);
    URLConnection::sendRequest(
        this, kResetPath, "email=" + emailForRequest(resetEmail),
        [this](ResponsePackage package) { passwordResetResponse(package); }, "Resetting Password", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

// Follows error, then errtag. Because member returns null for anything that is not an object, a
// null or oddly shaped reply simply gives false.
bool LoginScene::isResetLimit(const ResponsePackage& package) {
    const Json::Value* error = AccountJson::member(package.value, "error");
    const Json::Value* tag = error ? AccountJson::member(*error, "errtag") : nullptr;
    return tag && Utils::isEqual(AccountJson::text(*tag), "[ERR_LIMIT]");
}

void LoginScene::passwordResetResponse(const ResponsePackage& package) {
    if (!alive) return;
    // JsonCpp does not allow lookup by name on arrays or plain values, hence the object test
    // first. An object without "stat" gives an empty text, which matches neither "OK" nor "FAIL".
    std::string stat = package.value.isObject() ? AccountJson::text(package.value["stat"]) : "";
    // The order of the cases matters: the limit is tested before "FAIL", so a refusal that carries
    // both is not reported as an unknown address. Whatever matches none of the three is shown as a
    // network problem.
    if (package.error == REQUEST_ERROR_NONE && Utils::isEqual(stat, "OK"))
        UIMessageBox::createMessageBox(
            nullptr, "Password Reset",
            "An email has been sent to " + resetEmail + " with your newly reset password.", 1, "Okay");
    else if (isResetLimit(package))
        UIMessageBox::createMessageBox(nullptr, "Too Many Resets",
                                       "Too many password resets were asked for.\nPlease try again later.", 1,
                                       "Okay");
    else if (Utils::isEqual(stat, "FAIL"))
        UIMessageBox::createMessageBox(nullptr, "Incorrect Email",
                                       "No account was found with this email address.\nPlease try again.", 1,
                                       "Okay");
    else
        UIMessageBox::createMessageBox(nullptr, "Network Error",
                                       "There was a problem contacting the server.\nPlease try again later.",
                                       1, "Okay");
    // The popup closes whatever the outcome, so another attempt starts from the forgotten password
    // button with a new field.
    removeResetPopup();
}
