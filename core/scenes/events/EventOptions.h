#pragma once

#include "bridge/CameraCaptureDelegate.h"
#include "bridge/PhotoPickerDelegate.h"
#include "frame/_UIScene.h"
#include "media/SlideshowDelegate.h"
#include "media/UploadGalleryImage.h"
#include "scenes/events/EventOptionsGallery.h"
#include "scenes/events/EventOptionsShareTab.h"
#include "scenes/events/EventOptionsViewer.h"
#include "scenes/events/GalleryLinkDialog.h"
#include "scenes/events/OptionButtonInfo.h"
#include "scenes/events/PrivilegeLevel.h"
#include "service/ResponsePackage.h"
#include "widgets/ReorderListDelegate.h"
#include "widgets/SwipeGestureRecognizerDelegate.h"
#include "widgets/UIMessageBoxDelegate.h"

#include "engine/render/Texture.h"

#include <memory>
#include <string>
#include <vector>

class Button;
class IButton;
class ReorderList;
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
// The gallery editor, the image viewer and its share tab are parts the hub owns and wires;
// the hub stays the delegate the platform, the cache and the widgets call, and hands on.
class EventOptions : public _UIScene,
                     public UIMessageBoxDelegate,
                     public SwipeGestureRecognizerDelegate,
                     public ReorderListDelegate,
                     public PhotoPickerDelegate,
                     public CameraCaptureDelegate,
                     public SlideshowDelegate {
public:
    static constexpr const char* kEventPath = "events/getEventList.php?";
    static constexpr const char* kDemoEventID = "20000000053";
    static constexpr const char* kPrivilegeErrorText = "Sorry, you are not allowed\nto use this feature";
    static constexpr const char* kImagePath = "events/getEventImage.php?";
    static constexpr const char* kRemovePath = "events/removeEventImage.php?";
    static constexpr const char* kShareUpdateKey = "EventOptions_shareTab";
    static constexpr const char* kShareFile = EventOptionsShareTab::kShareFile;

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
    void closeOptionsDialog();
    void displayPrivilegeError();
    // True when the user holds `flag`; otherwise shows the privilege error.
    bool requirePrivilege(int flag);

    // SlideshowDelegate
    void gotNextUploadGalleryImage() override;
    void didUploadGalleryImage(int imageID) override;
    void didUpdateEventImageCount(int count) override;
    void didDownloadEventImage(int imageNumber) override;
    // ReorderListDelegate, for the event image grid, the upload gallery grid
    engine::RefPtr<IButton> createButton(ReorderList* list, ReorderListButton* entry) override;
    void selectedButton(ReorderList* list, ReorderListButton* entry) override;
    void changedButtonIndex(ReorderList* list, ReorderListButton* entry) override;
    // Photos for the upload gallery
    void didSelectPhoto(engine::Texture* texture, const unsigned char* bytes, std::size_t length) override;
    void didTakeCameraShot(engine::Texture* texture, const unsigned char* bytes, std::size_t length) override;
    // SwipeGestureRecognizerDelegate: the viewer pages, the demonstration pictures
    void onSwipeLeft() override;
    void onSwipeRight() override;
    void onSwipe(engine::Vec2 delta, bool ended, engine::Vec2 from, engine::Vec2 to) override;

    // The parts this screen is made of.
    EventOptionsViewer& imageViewer() { return *viewer; }
    EventOptionsGallery& galleryEditor() { return *gallery; }
    EventOptionsShareTab& shareTab() { return *share; }
    GalleryLinkDialog& galleryLinkDialog() { return *galleryLink; }

    // The parts' rules, under the names the screen has always offered.
    static std::vector<int> visibleGalleryIndices(const std::vector<UploadGalleryImage>& gallery) {
        return EventOptionsGallery::visibleIndices(gallery);
    }
    using UploadShape = EventOptionsGallery::UploadShape;
    static UploadShape uploadShape(engine::Size photo, bool fromCamera) {
        return EventOptionsGallery::uploadShape(photo, fromCamera);
    }
    static int wrappedPosition(int position, int step, int count) {
        return EventOptionsViewer::wrappedPosition(position, step, count);
    }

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
    ReorderList* eventGrid = nullptr;
    bool eventGridRedrawDue = false;
    bool galleryRedrawDue = false;
    void redrawDueGrids();
    TextLabel* noImagesLabel = nullptr;
    bool detailsOpen = false;
    // The image grid's top and height with the details panel shut, and its rows shut and open.
    float gridTop = 0, gridHeight = 0;
    static constexpr int kGridRows = 4;
    static constexpr int kGridRowsUnderDetails = 3;
    bool detailsMoving = false;
    float detailsHeight = 0;

private:
    void buildHeader();
    void buildDetailsButton(float right, float centreY);
    void buildDetailsPanel();
    void buildTiles();
    void buildEventGrid();
    void makeEventGrid(int rows, float top, float height);
    void wireParts();
    void addEventGridCells(int count);
    void removeEventGridCell(int position);
    engine::RefPtr<IButton> createEventCell(ReorderList* list, ReorderListButton* entry);
    void layoutOptions(engine::Node* content, std::vector<OptionButtonInfo>& entries);
    void changeWithPrivilege(int flag, SceneType type);
    // Everything that moves with the details panel.
    std::vector<engine::Node*> nodesBelowDetails() const;

    std::unique_ptr<EventOptionsGallery> gallery;
    std::unique_ptr<EventOptionsViewer> viewer;
    std::unique_ptr<EventOptionsShareTab> share;
    std::unique_ptr<GalleryLinkDialog> galleryLink;
};
