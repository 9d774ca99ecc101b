/*
 * Builds the main menu: a grid of picture buttons with count badges, an options button, an uploads
 * status line and the version text. Most buttons simply change to another scene. The options
 * button instead opens a message box whose answer comes back to this screen and is told apart by
 * its title and option text. User name and counts are taken from Globals while the screen is
 * built, so they must be filled in before that.
 */
#include "scenes/events/HomeScreen.h"

#include "bridge/PlatformBridge.h"
#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "scenes/accounts/CredentialStore.h"
#include "scenes/uploads/UploadsStatusLine.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include "engine/base/Log.h"
#include "engine/io/Settings.h"
#include "engine/scene/Sprite.h"

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {
}

HomeScreen::HomeScreen() : _UIScene(Home_Scene, 1, 1, 0) {
    const float W = winWidth, H = winHeight;
    Globals* globals = Globals::getInstance();
    welcomeLabel = TextLabel::create(topLayer.get(), Vec2(0.5f * W, 0.87f * H),
                                     "Welcome, " + globals->userName + "!", Size(0.8f * W, 0.08f * H), kWhite,
                                     0.0275f * H, Vec2(0.5f, 0.5f), kFont, false)
                       .get();

    // The columns are centred at 0.2, 0.5 and 0.8 of the width and each button is 0.2 wide, which
    // leaves 0.1 between neighbours.
    createButton = addMenuButton("dm_menuCreateEventButton.png", 0.2f, 0.75f, &HomeScreen::CreatePressed);
    findButton = addMenuButton("dm_menuFindEventButton.png", 0.5f, 0.75f, &HomeScreen::FindPressed);
    sendButton = addMenuButton("dm_menuSendCardButton.png", 0.8f, 0.75f, &HomeScreen::SendPressed);
    myEventsButton = addMenuButton("dm_menuMyEventsButton.png", 0.2f, 0.55f, &HomeScreen::myEventsPushed);
    inboxButton = addMenuButton("dm_menuInboxButton.png", 0.5f, 0.55f, &HomeScreen::inboxPushed);
    sentButton = addMenuButton("dm_menuSentButton.png", 0.8f, 0.55f, &HomeScreen::sentPushed);
    inviteButton = addMenuButton("dm_menuSendInviteButton.png", 0.2f, 0.35f, &HomeScreen::InvitePressed);
    orderTVButton = addMenuButton("dm_menuOrderTVButton.png", 0.5f, 0.35f, &HomeScreen::OrderTVPressed);
    // addMenuButton returns null when its picture is missing, so the result needs a test before
    // use.
    if (orderTVButton) orderTVButton->setEnabled(false);

    if (engine::Texture* texture = AssetManager::getTexture("dm_settingsButton.png")) {
        auto button = Button::create(topLayer.get(), Vec2(0.95f * W, H - titleBarHeight / 2), texture);
        // Sized by the picture's width to 85% of the title bar's height: with a bar of 100 and a
        // picture 170 wide the scale is 0.5.
        button->setScale(0.85f * titleBarHeight / texture->getContentSize().width);
        button->setReleasedCallback([this](IButton* b) { HelpPressed(b); });
        optionsButton = button.get();
    }

    // Badges come after the buttons because addBadge works out its place from the finished
    // button's position and size.
    inboxBadge = addBadge(inboxButton, globals->invitesReceivedCount);
    sentBadge = addBadge(sentButton, globals->invitesSentCount);

    addNavBarWithButtons(kNavInbox | kNavSent | kNavMyEvents);
    UploadsStatusLine::create(topLayer.get(), Vec2(0.5f * W, 0.22f * H), Size(0.9f * W, 0.045f * H));

    std::string version = engine::Settings::getInstance().getStringForKey(kVersionKey, "1.0.0");
    // Anchored at its bottom right corner and raised by navBarHeight, so the text sits just above
    // the navigation bar.
    auto versionLabel = TextLabel::create(topLayer.get(), Vec2(0.98f * W, 0.02f * H + navBarHeight), version,
                                          Size(0.5f * W, 0.06f * H), Color4B(200, 200, 200, 255), 0.02f * H,
                                          Vec2(1, 0), kFont, false);
    versionLabel->setAlignment(engine::TextHAlignment::Right, engine::TextVAlignment::Bottom);
}

// Takes the centre as fractions of the window and scales the picture to a fifth of the window's
// width; its height follows from its proportions. In a window 1000 wide, a picture 400 wide gets
// the scale 0.5. Without the picture there is no button, and callers get null.
Button* HomeScreen::addMenuButton(const char* textureName, float x, float y,
                                  void (HomeScreen::*action)(IButton*)) {
    engine::Texture* texture = AssetManager::getTexture(textureName);
    if (!texture) return nullptr;
    auto button = Button::create(topLayer.get(), Vec2(x * winWidth, y * winHeight), texture);
    button->setScale(0.2f * winWidth / texture->getContentSize().width);
    button->setReleasedCallback([this, action](IButton* b) { (this->*action)(b); });
    return button.get();
}

// An empty name stands for "no badge", which covers zero and negative counts. 99 still takes the
// first picture and 100 the second.
std::string HomeScreen::badgeTextureFor(int count) {
    if (count <= 0) return "";
    return count >= 100 ? "dm_inboxBadge2.png" : "dm_inboxBadge1.png";
}

// Places a badge on the button's upper right corner and returns it, or null when there is no
// button, no count to show or no picture.
engine::Node* HomeScreen::addBadge(Button* button, int count) {
    std::string name = badgeTextureFor(count);
    if (!button || name.empty()) return nullptr;
    engine::Texture* texture = AssetManager::getTexture(name);
    if (!texture) return nullptr;
    Size buttonSize = button->getSize();
    // Half the size is added to the position, which takes the position as the button's centre: at
    // (500, 900) with a size of 200 by 160 the corner is (600, 980).
    Vec2 corner(button->getPositionX() + buttonSize.width / 2,
                button->getPositionY() + buttonSize.height / 2);
    auto badge = engine::Sprite::createWithTexture(texture);
    badge->setAnchorPoint(Vec2(0.5f, 0.5f));
    badge->setPosition(corner);
    // Makes the badge 35% as high as the button, whatever the picture's own size. A button 160
    // high gets a badge of 56 and, at 0.6 of that, a count in size 33.6.
    float scale = 0.35f * buttonSize.height / texture->getContentSize().height;
    badge->setScale(scale);
    topLayer->addChild(badge.get());
    float badgeHeight = texture->getContentSize().height * scale;
    // The count sits on the layer, not in the scaled badge, so its font size is in screen pixels.
    TextLabel::create(topLayer.get(), corner, std::to_string(count), 0.6f * badgeHeight, kWhite,
                      Vec2(0.5f, 0.5f), kBoldFont);
    // Only the sprite is returned. The count is a separate child of topLayer, so moving or hiding
    // the badge does not take the number along.
    return badge.get();
}

void HomeScreen::CreatePressed(IButton*) {
    SceneManager::changeToScene(Create_Scene, TRANSITION_SLIDE_RIGHT, true);
}
void HomeScreen::FindPressed(IButton*) {
    SceneManager::changeToScene(Find_Scene, TRANSITION_SLIDE_RIGHT, true);
}
void HomeScreen::SendPressed(IButton*) {
    SceneManager::changeToScene(Send_Email_Scene, TRANSITION_SLIDE_RIGHT, true);
}
void HomeScreen::InvitePressed(IButton*) {
    SceneManager::changeToScene(Invite_Scene, TRANSITION_SLIDE_RIGHT, true);
}
void HomeScreen::OrderTVPressed(IButton*) {}

void HomeScreen::HelpPressed(IButton*) {
    // Passing this brings the answer to messageBoxOptionClicked. The title and option texts are
    // compared there word for word, so a change here has to be made there too.
    UIMessageBox::createMessageBox(this, "Options", "Please select an option below.", 4, "My Account",
                                   "Contact Support", "Logout", "Close");
}

bool HomeScreen::messageBoxOptionClicked(UIMessageBox* box, const std::string& option) {
    // Answers from boxes with another title are left alone. "Close" matches none of the branches
    // below and likewise just returns true.
    if (!box || !Utils::isEqual(box->getTitle(), "Options")) return true;
    if (Utils::isEqual(option, "Logout")) {
        Globals::getInstance()->setDidLogout(true);
        // Stored credentials and session data are both cleared before the change to the login
        // scene is requested, so that scene does not start with the former user's data.
        CredentialStore::clear();
        Globals::clearSessionData();
        SceneManager::changeToScene(Login_Scene, TRANSITION_SLIDE_RIGHT, true);
    } else if (Utils::isEqual(option, "Contact Support")) {
        std::string url = engine::Settings::getInstance().getStringForKey(kSupportURLKey, "");
        // With no address in the settings the problem is only logged; no page opens and the user
        // gets no notice.
        if (url.empty())
            ENGINE_LOG_ERROR("Error: @HomeScreen::messageBoxOptionClicked() - no support page is set (%s)",
                             kSupportURLKey);
        else
            PlatformBridge::showWebviewWithURL(url, "Zedezada Support");
    } else if (Utils::isEqual(option, "My Account")) {
        SceneManager::changeToScene(My_Account_Scene, TRANSITION_SLIDE_RIGHT, true);
    }
    return true;
}
