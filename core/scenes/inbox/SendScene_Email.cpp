/*
 * Leads from one typed address to the event camera, by way of an account lookup. The button's
 * press reads the address, stops with a notice if it is blank, and otherwise sends the request;
 * the reply comes back through a callback, which either shows a notice or writes the recipient
 * into Globals and changes scene. Globals is the only link to the next scene, whose constructor
 * takes no arguments.
 */
#include "scenes/inbox/SendScene_Email.h"

#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "scenes/accounts/AccountJson.h"
#include "scenes/capture/CameraSceneEvent.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextField.h"
#include "widgets/UIMessageBox.h"

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {
} // namespace

SendScene_Email::SendScene_Email() : _UIScene(Send_Email_Scene, 1, 1, 1) {
    const float W = winWidth, H = winHeight;
    addSceneLabel(34); // dm_sendCard.png
    addNavBarWithButtons(kNavMain);

    auto field = TextField::create(topLayer.get(), Vec2(0.5f * W, 0.8f * H), AssetManager::getTexture("dm_dialogBox.png"),
                                   "Email Address", Size(0.8f * W, 0.05f * H), kWhite, static_cast<int>(0.04f * H),
                                   Vec2(0.5f, 0.5f), kFont);
    field->setPlaceholderFontColor(kWhite);
    field->setInputMode(engine::EditBox::InputMode::EmailAddress);
    field->setInputFlag(engine::EditBox::InputFlag::Sensitive);
    emailField = field.get();

    int border = static_cast<int>(0.003f * H);
    auto button = Button::create(topLayer.get(), Vec2(0.5f * W, 0.65f * H), Size(0.6f * W, 0.06f * H),
                                 Color4B(0, 0, 0, 0), kPressed, border, kPressed, Vec2(0.5f, 0.5f));
    // The label's size is 65% of the button's height: on a window 1000 high the button is 60 and
    // the text 39.
    button->setLabel("Make Quillet", 0.65f * 0.06f * H, kWhite, kFont);
    button->setReleasedCallback([this](IButton* b) { PicturePressed(b); });
    makeQuilletButton = button.get();
    setMainButton(makeQuilletButton);
}

// A missing field gives "", which the caller treats the same as a blank one.
std::string SendScene_Email::typedAddress() const {
    return emailField ? Utils::stripString(emailField->getText(), true, true, true) : std::string();
}

void SendScene_Email::PicturePressed(IButton*) {
    std::string email = typedAddress();
    // Tested after the spaces are out, so a field holding nothing but spaces counts as blank.
    if (email.empty()) {
        UIMessageBox::createMessageBox(nullptr, "Notice!", "Cannot leave email field blank", 1, "Close");
        return;
    }
    findUser(email);
}

void SendScene_Email::findUser(const std::string& email) {
    // Encoded: "+" or "&" in an address would otherwise change what the service reads.
    URLConnection::sendRequest(this, kLookupPath, "email=" + Utils::UriEncode(email),
                               [this](ResponsePackage reply) { foundUser(std::move(reply)); }, "", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

void SendScene_Email::foundUser(ResponsePackage reply) {
    // Must come before the lookup's verdict is read: otherwise a lost connection would be reported
    // as an unknown user.
    if (AccountJson::isTransportFailure(reply)) {
        displayNetworkErrorMsg("");
        return;
    }
    const Json::Value& value = reply.value;
    // The name check answers "FAIL" when the address is taken, i.e. the user exists.
    bool found = reply.error == REQUEST_ERROR_NONE && value.isObject() && !value.empty() && value.isMember("stat") &&
                 value["stat"].isString() && Utils::isEqual(value["stat"].asString(), "FAIL");
    // Any reply that is not a clear "FAIL" ends here: an error, an empty or non-object value, or a
    // "stat" that is absent or not a string.
    if (!found) {
        UIMessageBox::createMessageBox(
            nullptr, "User Not Found",
            "We're sorry but we could not find that user. Please double check the email and try again.", 1, "Okay");
        return;
    }
    Globals* globals = Globals::getInstance();
    // Set before the camera scene is constructed, so the recipient is in place whenever that scene
    // looks; the emptied event name keeps an earlier one from lingering beside it.
    globals->recipientEmail = typedAddress();
    globals->eventName = "";
    engine::RefPtr<CameraSceneEvent> camera(new CameraSceneEvent());
    SceneManager::changeToScene(camera.get(), TRANSITION_SLIDE_RIGHT, true);
}
