#pragma once

#include "frame/_UIScene.h"
#include "scenes/events/OptionButtonInfo.h"
#include "scenes/events/PrivilegeLevel.h"
#include "service/ResponsePackage.h"
#include "widgets/UIMessageBoxDelegate.h"

#include <string>
#include <vector>

class Button;
class IButton;
class TextLabel;
class UIMessageBox;
namespace engine {
class ClippingNode;
class Node;
class Sprite;
}

// The hub of one event: its name with a pull-down details panel, option tiles, the
// event's card images, "Continue" into the event camera and the options dialog. What the
// user may do follows the management level the service reports for the user and event.
class EventOptions : public _UIScene, public UIMessageBoxDelegate {
public:
    static constexpr const char* kEventPath = "events/getEventList.php?";
    static constexpr const char* kDemoEventID = "20000000053";
    static constexpr const char* kPrivilegeErrorText = "Sorry, you are not allowed\nto use this feature";

    EventOptions();
    ~EventOptions() override;

    void didEnter() override;
    void didExit() override;
    void didUpdate(float) override {}
    void backPushed(IButton* button) override;
    bool messageBoxOptionClicked(UIMessageBox* box, const std::string& option) override;

    void GotEvent(const ResponsePackage& package);
    void optionsPressed(IButton* button);
    void ContinuePressed(IButton* button);
    void toggleDetails(IButton* button);
    void photosPressed(IButton* button);
    void photobookPressed(IButton* button);
    void thirdTilePressed(IButton* button);
    void showWishList(IButton* button);
    void closeWishList(IButton* button);
    void displayPrivilegeError();

    // " MM-DD-YYYY     hh:mm" from "YYYY-MM-DD hh:mm:ss"; " " for a shorter text.
    static std::string FormatDate(const std::string& text);
    // Names longer than 26 characters show their first 23 and "...".
    static std::string shortenedName(const std::string& name);
    // "ID :  " with the short code when it has at least 8 characters, else with the ID.
    static std::string idLabelText(const std::string& shortCode, const std::string& eventID);
    // The dialog's entries for a mask, in order (labels only; actions are bound by the screen).
    static std::vector<std::string> optionLabels(const PrivilegeLevel& privilege, bool demoEvent);

    PrivilegeLevel privilege;
    bool invitationOK = false;
    bool isDemoEvent = false;
    int viewerPosition = 0;
    int demoScreen = 0;
    bool galleryUnsaved = false;

    Button* optionsButton = nullptr;
    Button* continueButton = nullptr;
    Button* detailsButton = nullptr;
    TextLabel* nameLabel = nullptr;
    engine::Sprite* detailsArrow = nullptr;
    engine::Node* headerLine = nullptr;
    engine::ClippingNode* detailsClip = nullptr;
    Button* detailsPanel = nullptr;
    TextLabel* descriptionLabel = nullptr;
    TextLabel* whereLabel = nullptr;
    TextLabel* idLabel = nullptr;
    TextLabel* startsLabel = nullptr;
    Button* wishListButton = nullptr;
    std::vector<Button*> tiles;
    UIMessageBox* optionsDialog = nullptr;
    Button* wishListBackdrop = nullptr;
    engine::RefPtr<Button> detailsPanelHold; // the panel is off stage while closed
    bool detailsOpen = false;
    bool detailsMoving = false;
    float detailsHeight = 0;

private:
    void buildHeader();
    void buildDetailsPanel();
    void buildTiles();
    void closeOptionsDialog();
    void layoutOptions(engine::Node* content, std::vector<OptionButtonInfo>& entries);
    void changeWithPrivilege(int flag, SceneType type);
    // Everything that moves with the details panel.
    std::vector<engine::Node*> nodesBelowDetails() const;
};
