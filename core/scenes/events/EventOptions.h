#pragma once

#include "bridge/CameraCaptureDelegate.h"
#include "bridge/PhotoPickerDelegate.h"
#include "frame/_UIScene.h"
#include "media/SlideshowDelegate.h"
#include "media/UploadGalleryImage.h"
#include "scenes/events/OptionButtonInfo.h"
#include "scenes/events/PrivilegeLevel.h"
#include "service/ResponsePackage.h"
#include "widgets/ReorderListDelegate.h"
#include "widgets/SwipeGestureRecognizerDelegate.h"
#include "widgets/UIMessageBoxDelegate.h"

#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"

#include <string>
#include <vector>

class Button;
class IButton;
class ReorderList;
class SwipeGestureRecognizer;
class TextLabel;
class UIMessageBox;
namespace engine {
class ClippingNode;
class Layer;
class Node;
class RenderTexture;
class Sprite;
}

// The hub of one event: its name with a pull-down details panel, option tiles, the
// event's card images, "Continue" into the event camera and the options dialog. What the
// user may do follows the management level the service reports for the user and event.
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
    static constexpr const char* kShareFile = "SocialShare.jpg";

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

    // The viewer
    void openViewer(int position);
    void showImageAtPosition();
    void GotEventImage(const ResponsePackage& package);
    void displayImage(engine::Texture* texture);
    void closeViewer();
    bool isViewerOpen() const { return !viewerLayers.empty(); }
    void deletePressed(IButton* button);
    void DeletedImage(const ResponsePackage& package);
    // The share tab: its drawer physics every frame, and the shared picture
    void updateShareTab(float dt);
    void sharePressed(IButton* button);

    // The upload gallery editor
    void openGalleryEditor();
    void closeGalleryEditor();
    void closeGalleryPressed(IButton* button);
    void uploadPressed(IButton* button);
    void deleteGalleryPressed(IButton* button);
    void saveGalleryPressed(IButton* button);
    void showPreview(engine::Texture* texture);
    bool isGalleryOpen() const { return galleryEditor != nullptr; }
    // The gallery's visible photos by display order, as grid data indices (image ID - 1).
    static std::vector<int> visibleGalleryIndices(const std::vector<UploadGalleryImage>& gallery);
    // The size a picture is drawn at before it is uploaded, and whether it is turned a quarter.
    struct UploadShape {
        float scale = 1;
        bool turned = false;
        int width = 0, height = 0; // of the saved picture
    };
    static UploadShape uploadShape(engine::Size photo, bool fromCamera);
    // The next page of the viewer when paging by `step` from `position` among `count` images.
    static int wrappedPosition(int position, int step, int count);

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
    ReorderList* eventGrid = nullptr;
    TextLabel* noImagesLabel = nullptr;
    // The viewer: three full-screen layers over the screen, the image on the first.
    std::vector<engine::Layer*> viewerLayers;
    engine::Sprite* viewerImage = nullptr;
    engine::RefPtr<engine::Texture> viewerTexture;
    SwipeGestureRecognizer* viewerSwipe = nullptr;
    Button* viewerBack = nullptr;
    Button* deleteButton = nullptr;
    UIMessageBox* deleteDialog = nullptr;
    // The share tab
    engine::ClippingNode* shareClip = nullptr;
    Button* shareHandle = nullptr;
    engine::Sprite* shareArrow = nullptr;
    engine::Sprite* shareShade = nullptr;
    Button* sharePanel = nullptr;
    bool shareMoving = false;
    engine::RefPtr<engine::RenderTexture> shareTarget;
    // The upload gallery editor
    Button* galleryEditor = nullptr;
    ReorderList* galleryGrid = nullptr;
    engine::Node* previewNode = nullptr;
    std::vector<engine::RefPtr<engine::RenderTexture>> uploadTargets;
    static int galleryFileCounter;
    bool detailsOpen = false;
    bool detailsMoving = false;
    float detailsHeight = 0;

private:
    void buildHeader();
    void buildDetailsPanel();
    void buildTiles();
    void buildEventGrid();
    void buildShareTab();
    void showShareTab(bool shown);
    void placeShareTab(float y);
    void addEventGridCells(int count);
    void uploadPicture(engine::Texture* texture, bool fromCamera);
    void loadDemoPictures();
    void moveDemoPages(float distance);
    engine::RefPtr<IButton> createGalleryCell(ReorderList* list, ReorderListButton* entry);
    void gallerySelected(ReorderListButton* entry);
    void galleryMoved(ReorderListButton* entry);
    void closeOptionsDialog();
    void layoutOptions(engine::Node* content, std::vector<OptionButtonInfo>& entries);
    void changeWithPrivilege(int flag, SceneType type);
    // Everything that moves with the details panel.
    std::vector<engine::Node*> nodesBelowDetails() const;
};
