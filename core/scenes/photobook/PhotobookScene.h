#pragma once

#include "bridge/PBPriceDetails.h"
#include "frame/EventThemeInfo.h"
#include "frame/_UIScene.h"
#include "scenes/photobook/PBPageLayoutParams.h"
#include "scenes/photobook/PhotobookModel.h"
#include "service/ResponsePackage.h"
#include "widgets/ReorderListDelegate.h"
#include "widgets/UIMessageBoxDelegate.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class RenderTexture;
class Sprite;
}
class Button;
class GootenOrderItem;
class IButton;
class ReorderList;
class ScrollList;
class TextField;
class TextLabel;
class PhotobookTouchOverlay;

// The photobook editor: the user picks a book type and page count, the event's images are dealt
// over the pages, then moved between pages and the tray of unused images by dragging; the cover
// title is edited, images previewed, and the book is ordered. Downscaled copies of the images are
// made in the background, one per frame, and kept on disk for the next visit.
class PhotobookScene : public _UIScene,
                       public UIMessageBoxDelegate,
                       public ReorderListDelegate,
                       public PhotobookModel {
public:
    static constexpr const char* kListIndexKey = "listIndex_key";
    static constexpr const char* kPageIndexKey = "pageIndex_key";
    static constexpr const char* kAssetIndexKey = "assetIndex_key";
    static constexpr const char* kNumPagesKey = "numPages";
    static constexpr const char* kEnterTitle = "Enter Title Here";
    static constexpr const char* kVenueImageURLKey = "PHOTOBOOK_VENUE_IMAGE_URL";
    static constexpr const char* kLogoImageURLKey = "PHOTOBOOK_LOGO_IMAGE_URL";

    PhotobookScene();
    ~PhotobookScene() override;

    // The order for the book as it stands (the caller owns it).
    std::unique_ptr<GootenOrderItem> createOrderItem();
    std::string exportData();
    void requestCreateBook();
    void createdBook(const ResponsePackage& package);

    // ReorderListDelegate
    engine::RefPtr<IButton> createButton(ReorderList* list, ReorderListButton* entry) override;
    bool messageBoxOptionClicked(UIMessageBox* box, const std::string& option) override;

    void didEnter() override;
    void didExit() override {}
    void didUpdate(float seconds) override;
    void backPushed(IButton* button) override;
    const char* kindName() const override { return "PhotobookScene"; }

    void setNumPages(int n);
    void randomizeImages();
    void redrawPages();
    void redrawToolbox();
    void updateBookDetails();
    // The price label's text for the tiers, the number of middle pages and the book type.
    static std::string priceText(const std::vector<PBPriceDetails>& tiers, int middlePages, PhotobookType type);

    // Drawing
    std::string getBackgroundForPage(const PBPage* page) const;
    std::string getBorderForAsset(const PBImageAsset* asset) const;
    void drawPageInNode(PBPage* page, engine::Node* node, int pageIndex);
    void drawImageAssetButton(PBImageAsset* asset, engine::Node* node, const PBPageLayoutParams& params, int container,
                              int pageIndex, int assetIndex);
    void redrawPreview();

    // Dragging
    void setSelectedAsset(PBImageAsset* asset, int sourcePage);
    void clearSelectedAsset();
    void toolboxAssetDragged(IButton* button, engine::Vec2 offset);
    void previewAssetDragged(IButton* button, engine::Vec2 offset);
    void previewAssetClicked(IButton* button);
    void closePreview();
    void touchOverlayTouchBegan(engine::Vec2 location);
    void touchOverlayTouchMoved(engine::Vec2 location);
    void touchOverlayTouchEnded(engine::Vec2 location);
    // The page indices whose visible cell contains a point, in list order.
    std::vector<int> pagesAtPoint(engine::Vec2 location) const;

    // Dialogs
    void titleClicked(IButton* button);
    void saveTitleEdits();
    void closeTitleEditor();
    void showPhotobookTypeChooser(IButton* button);
    void closePhotobookTypeChooser();
    void selectPhotobookTypeSoftCover(IButton* button);
    void selectPhotobookTypeHardCover(IButton* button);
    void scrollLeftPressed(IButton* button);
    void scrollRightPressed(IButton* button);

    // Background preparation of the downscaled copies
    void processFullsizeImage();
    std::string nextProcessImageFilename() const;
    void setProcessedTexture(engine::Texture* texture);
    void finishedSavingImage(const std::string& fullPath);
    void incrementProcessingIndex();

    // Ordering
    void orderPressed(IButton* button);
    void displayNumberOfCopiesPrompt();
    void numberOfCopiesPressed(IButton* button);
    void copiesSelected(ScrollList* list, IButton* button);

    PhotobookType bookType = kBookType_None;
    std::map<PBPageLayout, std::unique_ptr<PBPageLayoutParams>> layoutParams;
    std::vector<PBPriceDetails> bookPrices;
    EventThemeInfo theme;

    PBImageAsset* selectedAsset = nullptr;
    engine::Sprite* dragSprite = nullptr;
    int dragSourcePage = -1;
    engine::Vec2 touchLocation;
    engine::Vec2 touchStartLocation;
    int toolboxCandidate = -1; // tray item under the finger, picked up once it reaches the tray's top

    int processingIndex = 0;
    bool processingDone = false;
    bool savingImage = false;

    float pageHeight = 0;
    float pageWidth = 0;
    float borderInset = 0;
    float maxProcessedDimension = 0;
    float printScaleHard = 0;
    float printScaleSoft = 0;
    float toolboxTop = 0;
    engine::Rect pageArea;

    bool didShowChooser = false;

    ReorderList* pagesList = nullptr;
    ReorderList* toolboxList = nullptr;
    PhotobookTouchOverlay* touchOverlay = nullptr;
    TextLabel* pagesLabel = nullptr;
    TextLabel* priceLabel = nullptr;
    Button* bookTypeButton = nullptr;
    Button* copiesButton = nullptr;
    engine::Node* previewNode = nullptr;
    engine::Node* photobookTypeChooser = nullptr;
    UIMessageBox* titleEditor = nullptr;
    TextField* titleField = nullptr;

protected:
    void modelChanged() override {}

private:
    void buildTopBar();
    void buildToolbox();
    engine::RefPtr<IButton> createPageButton(ReorderListButton* entry);
    engine::RefPtr<IButton> createToolboxButton(ReorderListButton* entry);
    void rebuildPageEntries();
    void setTitleText(const std::string& text);
    engine::RefPtr<engine::Texture> textureForDrag(const PBImageAsset* asset) const;
    bool pageIsVisible(const PBAsset* asset) const;
    void pickUpToolboxCandidate();

    bool holdsItself = false;
    engine::RefPtr<engine::RenderTexture> processingTarget;
};
