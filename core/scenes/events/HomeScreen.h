#pragma once

#include "frame/RotatableScene.h"
#include "frame/_UIScene.h"
#include "widgets/UIMessageBoxDelegate.h"

#include <string>

class Button;
class IButton;
class TextLabel;

// The menu after login: picture buttons to the event, card, inbox and invitation screens,
// invitation badges, and an options box with the account, support and logout.
class HomeScreen : public _UIScene, public RotatableScene, public UIMessageBoxDelegate {
public:
    static constexpr const char* kVersionKey = "version";
    static constexpr const char* kSupportURLKey = "SUPPORT_URL_KEY";

    HomeScreen();

    void CreatePressed(IButton* button);
    void FindPressed(IButton* button);
    void SendPressed(IButton* button);
    void InvitePressed(IButton* button);
    void OrderTVPressed(IButton* button);
    void HelpPressed(IButton* button);
    bool messageBoxOptionClicked(UIMessageBox* box, const std::string& option) override;

    // The badge picture for a count: none at 0 or below, the wide one from three digits on.
    static std::string badgeTextureFor(int count);

    void didEnter() override {}
    void didExit() override {}
    void didUpdate(float) override {}
    void screenDidRotate(int, int) override {}

    TextLabel* welcomeLabel = nullptr;
    Button* createButton = nullptr;
    Button* findButton = nullptr;
    Button* sendButton = nullptr;
    Button* myEventsButton = nullptr;
    Button* inboxButton = nullptr;
    Button* sentButton = nullptr;
    Button* inviteButton = nullptr;
    Button* orderTVButton = nullptr;
    Button* optionsButton = nullptr;
    engine::Node* inboxBadge = nullptr;
    engine::Node* sentBadge = nullptr;

private:
    Button* addMenuButton(const char* texture, float x, float y, void (HomeScreen::*action)(IButton*));
    engine::Node* addBadge(Button* button, int count);
};
