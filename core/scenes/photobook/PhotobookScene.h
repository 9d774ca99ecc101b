#pragma once

#include "bridge/PBPriceDetails.h"
#include "frame/EventThemeInfo.h"
#include "frame/_UIScene.h"
#include "scenes/photobook/PhotobookGeometry.h"
#include "scenes/photobook/PhotobookKeys.h"
#include "scenes/photobook/PhotobookModel.h"
#include "service/ResponsePackage.h"
#include "widgets/ReorderListDelegate.h"
#include "widgets/UIMessageBoxDelegate.h"

#include <memory>
#include <string>
#include <vector>

class Button;
class GootenOrderItem;
class IButton;
class PhotobookCellTextures;
class PhotobookCopiesPrompt;
class PhotobookDrag;
class PhotobookImagePreparer;
class PhotobookImagePreview;
class PhotobookPageList;
class PhotobookTitleEditor;
class PhotobookTouchOverlay;
class PhotobookTray;
class PhotobookTypeChooser;
class TextLabel;

// The photobook editor: the user picks a book type and page count, the event's images are dealt
// over the pages, then moved between pages and the tray of unused images by dragging; the cover
// title is edited, images previewed, and the book is ordered. The pages list, the tray, the drag,
// the dialogs and the preparation of the downscaled copies are parts of their own; the editor
// holds the book and wires them together.
class PhotobookScene : public _UIScene,
                       public UIMessageBoxDelegate,
                       public ReorderListDelegate,
                       public PhotobookModel {
public:
    static constexpr const char* kPageIndexKey = PhotobookKeys::kPageIndexKey;
    static constexpr const char* kAssetIndexKey = PhotobookKeys::kAssetIndexKey;
    static constexpr const char* kVenueImageURLKey = "PHOTOBOOK_VENUE_IMAGE_URL";
    static constexpr const char* kLogoImageURLKey = "PHOTOBOOK_LOGO_IMAGE_URL";
    // Cell textures kept: two pages in view of up to four images each, and as many again.
    static constexpr size_t kCellTextures = 16;

    PhotobookScene();
    ~PhotobookScene() override;

    // The order for the book as it stands (the caller owns it).
    std::unique_ptr<GootenOrderItem> createOrderItem();
    std::string exportData();
    void requestCreateBook();
    void createdBook(const ResponsePackage& package);

    // ReorderListDelegate: the cells of the pages list and of the tray.
    engine::RefPtr<IButton> createButton(ReorderList* list, ReorderListButton* entry) override;
    // Each box the editor shows answers through its own handler; one without simply closes.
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
    static std::string priceText(const std::vector<PBPriceDetails>& tiers, int middlePages,
                                 PhotobookType type);

    // Dialogs
    void titleClicked(IButton* button);
    void saveTitleEdits();
    void closeTitleEditor();
    void showPhotobookTypeChooser(IButton* button);
    void closePhotobookTypeChooser();
    void selectPhotobookTypeSoftCover(IButton* button);
    void selectPhotobookTypeHardCover(IButton* button);
    void previewAssetClicked(IButton* button);
    void closePreview();

    // Ordering
    void orderPressed(IButton* button);
    void displayNumberOfCopiesPrompt();

    PhotobookType bookType = kBookType_None;
    std::vector<PBPriceDetails> bookPrices;
    EventThemeInfo theme;
    PhotobookGeometry geometry;
    bool didShowChooser = false;

    // The parts, built with the editor; the dialogs are null while closed.
    std::unique_ptr<PhotobookPageList> pageList;
    std::unique_ptr<PhotobookTray> tray;
    std::unique_ptr<PhotobookDrag> drag;
    std::unique_ptr<PhotobookImagePreparer> preparer;
    std::unique_ptr<PhotobookCellTextures> cellTextures;
    std::unique_ptr<PhotobookTypeChooser> photobookTypeChooser;
    std::unique_ptr<PhotobookTitleEditor> titleEditor;
    std::unique_ptr<PhotobookImagePreview> preview;
    std::unique_ptr<PhotobookCopiesPrompt> copiesPrompt;

    PhotobookTouchOverlay* touchOverlay = nullptr;
    TextLabel* pagesLabel = nullptr;
    TextLabel* priceLabel = nullptr;
    Button* bookTypeButton = nullptr;

protected:
    void modelChanged() override {}

private:
    // The steps of construction, in order.
    void buildBackground();
    void buildTopBar();
    void buildPageList();
    void buildTray();
    void buildImageAssets();
    void buildFrontCover();
    void buildBackCover();
    void buildDrag();
    void buildTouchOverlay();
    void buildImagePreparation();

    void setTitleText(const std::string& text);
    engine::Size screenSize() const { return engine::Size(winWidth, winHeight); }
};
