/*
 * Lets the user look up one event and moves on to its hub when the service knows it. A press of
 * the button cleans the typed text, checks its form locally and only then sends a search. The
 * reply handler sorts the outcome into network trouble, no such event, or a found event. In the
 * last case the ID is left in Globals, which is how it reaches the next scene.
 */
#include "scenes/events/FindScene.h"

#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "scenes/accounts/AccountJson.h"
#include "scenes/events/EventSceneHelpers.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextField.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include <cmath>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {
}

FindScene::FindScene() : _UIScene(Find_Scene, 1, 1, 1) {
    const float W = winWidth, H = winHeight;
    addSceneLabel(events::textureIDOf("dm_findEvent.png"));

    auto instructions = TextLabel::create(
        topLayer.get(), Vec2(0.5f * W, 0.85f * H),
        "Please enter the ID or short code of the event you wish to find. An event ID is 11 characters long, all "
        "numbers. An event short code is 8 characters long, alphanumeric.",
        Size(0.9f * W, 0.15f * H), 0.025f * H, Color4B(0, 0, 0, 0), kWhite, Vec2(0.5f, 1), 0, Color4B(0, 0, 0, 0),
        kBoldFont, true);
    instructions->setAlignment(engine::TextHAlignment::Center, engine::TextVAlignment::Top);

    idField = TextField::create(topLayer.get(), Vec2(0.5f * W, 0.65f * H), AssetManager::getTexture("dm_dialogBox.png"),
                                "Event ID or Short Code ", Size(0.8f * W, 0.05f * H), kWhite,
                                static_cast<int>(0.03f * H), Vec2(0.5f, 0.5f), kFont)
                  .get();
    idField->setPlaceholderFontColor(kWhite);
    idField->setInputFlag(engine::EditBox::InputFlag::InitialCapsAllCharacters);

    auto button = Button::create(topLayer.get(), Vec2(0.5f * W, 0.55f * H), Size(0.6f * W, 0.06f * H),
                                 Color4B(0, 0, 0, 0), kPressed, static_cast<int>(std::floor(0.003f * H)), kPressed);
    // The font size is 65% of the button's height of 0.06 H, so a window 1000 high gives a button
    // of 60 and text of 39.
    button->setLabel("Find Event", 0.65f * 0.06f * H, kWhite, kFont);
    button->setReleasedCallback([this](IButton* b) { FindPressed(b); });
    findButton = button.get();
    setMainButton(findButton);

    addNavBarWithButtons(kNavMain);
}

// Upper-casing matters to refusalFor, which compares the first character with capitals only: "ab12
// cd34" becomes "AB12CD34" and passes.
std::string FindScene::cleanEventID(const std::string& typed) {
    return Utils::toUpper(Utils::stripString(typed, true, true, true));
}

// The first rule that fails decides the notice. "5234" breaks both the first-character and the
// length rule, but the user is told of the first character only. The empty check has to lead, or a
// blank field would get the notice about the first character.
std::string FindScene::refusalFor(const std::string& id) {
    if (id.empty()) return "You cannot leave the event ID blank.";
    const std::string allowedFirst = "1234ABCD";
    if (allowedFirst.find(id[0]) == std::string::npos)
        return "The Event ID must start with one of the following characters: 1, 2, 3, 4, A, B, C, or D";
    if (id.size() != 8 && id.size() != 11)
        return "The Event ID must be either 8 or 11 characters. You entered " + std::to_string(id.size()) +
               " character(s).";
    return "";
}

// Encoding keeps a typed "&" or "=" from being read as the start of another parameter.
std::string FindScene::searchBody(const std::string& authID, const std::string& id) {
    return "auth=" + authID + "&EvtID=" + Utils::UriEncode(id) + "&allusers=true";
}

void FindScene::FindPressed(IButton*) {
    idText = cleanEventID(idField->getText());
    std::string refusal = refusalFor(idText);
    if (!refusal.empty()) {
        UIMessageBox::createMessageBox(nullptr, "Notice!", refusal, 1, "Okay");
        return;
    }
    URLConnection::sendRequest(this, kSearchPath, searchBody(Globals::getAuthID(), idText),
                               [this](ResponsePackage package) { CheckEvent(package); }, "", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

// Transport failures are handled first because they carry no event either and would otherwise end
// in the "Event Not Found!" notice.
void FindScene::CheckEvent(const ResponsePackage& package) {
    if (!alive) return;
    // An unreachable service is no fault of what was typed.
    if (AccountJson::isTransportFailure(package)) {
        displayNetworkErrorMsg("");
        return;
    }
    // Each step gives null when the one before it did, so a service error, a missing "evlst" or
    // "event", or an "event" that is not an object all end as an empty eventID and share one
    // notice.
    const Json::Value* list = package.error == REQUEST_ERROR_NONE ? AccountJson::member(package.value, "evlst") : nullptr;
    const Json::Value* event = list ? AccountJson::member(*list, "event") : nullptr;
    const Json::Value* id = event && event->isObject() ? AccountJson::member(*event, "EvtID") : nullptr;
    std::string eventID = id ? AccountJson::text(*id) : "";
    if (eventID.empty()) {
        UIMessageBox::createMessageBox(nullptr, "Event Not Found!", "Please check your input then try again.", 1, "Close");
        return;
    }
    Globals::getInstance()->eventID = eventID; // the service's ID, also when a short code was typed
    // The ID is stored before the change is asked for, so the next scene can read it from its
    // start.
    SceneManager::changeToScene(Event_Options_Scene, TRANSITION_SLIDE_RIGHT, true);
}
