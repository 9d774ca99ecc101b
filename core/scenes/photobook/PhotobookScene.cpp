/*
 * Runs the photobook editor screen and is itself the book model its helpers read. The constructor
 * builds the layers, lists, picture assets and two covers; allAssets owns the assets, while the
 * pages refer to them by plain pointer. On first entry a chooser asks for the book type, whose
 * page count resizes the middle pages and sets off the first distribution of images. Later edits
 * change the model and then redraw the cells. Ordering exports the book into the global order
 * item, asks for the number of copies, sends the data and opens the purchase scene when the reply
 * names a book link.
 */
#include "scenes/photobook/PhotobookScene.h"

#include "bridge/PlatformBridge.h"
#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "media/SidebarManager.h"
#include "model/GootenOrderItem.h"
#include "scenes/checkout/PurchaseScene.h"
#include "scenes/photobook/PhotobookCellTextures.h"
#include "scenes/photobook/PhotobookCopiesPrompt.h"
#include "scenes/photobook/PhotobookDocument.h"
#include "scenes/photobook/PhotobookDrag.h"
#include "scenes/photobook/PhotobookImagePreparer.h"
#include "scenes/photobook/PhotobookImagePreview.h"
#include "scenes/photobook/PhotobookImages.h"
#include "scenes/photobook/PhotobookNodes.h"
#include "scenes/photobook/PhotobookPageList.h"
#include "scenes/photobook/PhotobookTitleEditor.h"
#include "scenes/photobook/PhotobookTouchOverlay.h"
#include "scenes/photobook/PhotobookTray.h"
#include "scenes/photobook/PhotobookTypeChooser.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/ReorderList.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include "engine/base/Log.h"
#include "engine/io/Settings.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {
const char* kPictureHostKey = "PICTURE_HOST_KEY";
const char* kVenuePath = "wp-content/plugins/zedezada_cmp/assets/soc/venue_Zedezada.png";
const char* kLogoPath = "wp-content/plugins/zedezada_cmp/assets/soc/logo_Zedezada.png";

// The product's own pictures live on the picture host unless a setting names them.
std::string productImageURL(const char* key, const char* path) {
    // The setting under `key` replaces the whole address. Otherwise host and path are joined as
    // they are, with no slash put between them, so the host setting has to end in one.
    auto& settings = engine::Settings::getInstance();
    std::string url = settings.getStringForKey(key, "");
    if (!url.empty()) return url;
    return settings.getStringForKey(kPictureHostKey, "") + path;
}
} // namespace

// The order of the build steps matters. The theme is read before the page list and the title take
// it, the image assets exist before the cover assets are inserted among them, both covers are in
// place before the list makes its entries, and the drag comes after the page list and the tray
// because it is given references to both.
PhotobookScene::PhotobookScene() : _UIScene(PhotobookScene_Type, 1, 1, 1), geometry(winWidth, winHeight) {
    Globals::getInstance()->gootenOrderItem.reset();
    bookPrices = PlatformBridge::getBookPrices();
    theme = Globals::getEventTheme();

    buildImagePreparation();
    buildBackground();
    buildTopBar();
    buildPageList();
    buildTray();
    buildImageAssets();
    buildFrontCover();
    buildBackCover();
    pageList->rebuildEntries();
    // The cover assets went in near the front and moved the ones behind them, so positions are
    // numbered again after the last insertion. With three cards, the second one ends at index 3,
    // behind the title and the venue picture.
    for (size_t i = 0; i < allAssets.size(); ++i)
        allAssets[i]->listIndex = static_cast<int>(i);
    buildDrag();
    buildTouchOverlay();
    updateBookDetails();
}

PhotobookScene::~PhotobookScene() = default;

// The cells show the prepared copies; only the textures of the pages in view and a few more
// are kept.
void PhotobookScene::buildImagePreparation() {
    preparer = std::make_unique<PhotobookImagePreparer>(*this, geometry.maxProcessedDimension,
                                                        [this](PBImageAsset* image) {
                                                            // A picture that becomes ready outside the view
                                                            // needs no redraw.
                                                            if (pageList->pageIsVisible(image)) redrawPages();
                                                        });
    cellTextures = std::make_unique<PhotobookCellTextures>(kCellTextures);
}

void PhotobookScene::buildBackground() {
    auto dark = engine::LayerColor::create(Color4B(35, 35, 35, 255), winWidth, winHeight);
    bottomLayer->addChild(dark.get());
}

void PhotobookScene::buildTopBar() {
    const float W = winWidth, H = winHeight;
    const float barHeight = 0.13f * H;
    PhotobookNodes::stretchedSprite(bottomLayer.get(), "pbEdit_topBar.png", Vec2(0, H), Size(W, barHeight),
                                    Vec2(0, 1));
    const float upperRow = H - 0.045f * H, lowerRow = H - 0.1f * H;
    const float fontSize = 0.022f * H;

    // The references returned by create end within this function, and the scene keeps plain
    // pointers to the two labels and the type button, so the layer has to hold them. Their first
    // texts are placeholders that updateBookDetails replaces at the end of construction.
    auto order =
        Button::create(topLayer.get(), Vec2(0.97f * W, upperRow), Size(0.22f * W, 0.05f * H),
                       Color4B(60, 140, 60, 255), Color4B(40, 100, 40, 255), 2, kWhite, Vec2(1, 0.5f));
    order->setLabel("Order", 0.026f * H, kWhite, kFont);
    order->setReleasedCallback([this](IButton* b) { orderPressed(b); });

    pagesLabel = TextLabel::create(topLayer.get(), Vec2(0.03f * W, lowerRow), "Pages: 0",
                                   Size(0.22f * W, 0.04f * H), kWhite, fontSize, Vec2(0, 0.5f), kFont, false)
                     .get();
    pagesLabel->setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Center);
    if (engine::Texture* line = AssetManager::getTexture("dm_lineHoriz1.png")) {
        auto divider = engine::Sprite::createWithTexture(line);
        divider->setRotation(90);
        divider->setPosition(0.27f * W, lowerRow);
        Size s = line->getContentSize();
        if (s.width > 0 && s.height > 0) divider->setScale(0.04f * H / s.width, 2.0f / s.height);
        topLayer->addChild(divider.get());
    }
    priceLabel = TextLabel::create(topLayer.get(), Vec2(0.3f * W, lowerRow), "Price: $0.00",
                                   Size(0.3f * W, 0.04f * H), kWhite, fontSize, Vec2(0, 0.5f), kFont, false)
                     .get();
    priceLabel->setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Center);
    auto type = Button::create(topLayer.get(), Vec2(0.97f * W, lowerRow), Size(0.36f * W, 0.045f * H),
                               Color4B(70, 70, 70, 255), Color4B(50, 50, 50, 255), 2, kWhite, Vec2(1, 0.5f));
    type->setLabel("Book: None", fontSize, kWhite, kFont);
    type->setReleasedCallback([this](IButton* b) { showPhotobookTypeChooser(b); });
    bookTypeButton = type.get();
}

// The callbacks look up `drag` when they run and not when they are made, which lets the page list
// be built before the drag that needs it.
void PhotobookScene::buildPageList() {
    PhotobookPageList::Actions actions;
    actions.titleClicked = [this](IButton* b) { titleClicked(b); };
    actions.imageDragged = [this](IButton* b, Vec2 offset) { drag->previewAssetDragged(b, offset); };
    actions.imageClicked = [this](IButton* b) { previewAssetClicked(b); };
    auto imageTexture = [this](PBImageAsset* image) {
        return cellTextures->textureFor(image, preparer->displayPath(image));
    };
    // An empty display path is the sign that the copy is not prepared yet. Asking for the path
    // alone keeps this test from loading a texture.
    auto imageReady = [this](const PBImageAsset* image) { return !preparer->displayPath(image).empty(); };
    pageList = std::make_unique<PhotobookPageList>(middleLayer.get(), this, *this, geometry, theme, bookType,
                                                   std::move(imageTexture), std::move(imageReady),
                                                   std::move(actions));
}

void PhotobookScene::buildTray() {
    tray = std::make_unique<PhotobookTray>(
        bottomLayer.get(), middleLayer.get(), topLayer.get(), this, *this, geometry, screenSize(),
        [this](IButton* b, Vec2 offset) { drag->toolboxAssetDragged(b, offset); });
}

// The event's cards, then its visible gallery photos.
void PhotobookScene::buildImageAssets() {
    for (int i = 0; i < PhotobookImages::numSlides(); ++i)
        allAssets.push_back(
            std::make_unique<PBImageAsset>(kImageType_Quillet, i, static_cast<int>(allAssets.size())));
    // The gallery's image IDs count from 1 and the asset's index from 0, so ID 1 becomes index 0.
    for (int imageID : PhotobookImages::visibleGalleryImageIDs())
        allAssets.push_back(std::make_unique<PBImageAsset>(kImageType_Photo, imageID - 1,
                                                           static_cast<int>(allAssets.size())));
}

// The cover title and the venue picture: the venue's own logo when the event has one, the
// product's otherwise.
void PhotobookScene::buildFrontCover() {
    auto front = std::make_unique<PBPage>(kPageType_FrontCover, kPageLayout_FrontCover);
    auto title = std::make_unique<PBLabelAsset>(1, 1);
    title->fontFile = theme.fontFile;
    title->fontName = theme.fontName;
    title->fontSize = static_cast<int>(0.25f * geometry.params(kPageLayout_FrontCover)->sizes[1].height);
    title->color = theme.textColour;
    // titleAsset and the page's list are plain pointers. They stay valid when the owner moves into
    // allAssets, because moving a unique_ptr or growing the vector does not move the asset itself.
    titleAsset = title.get();
    front->assets.push_back(titleAsset);
    // The min stops the insertion at the end of a short list: with no cards or photos the title
    // goes to 0 and the venue picture to 1, where a fixed offset would point past the end.
    allAssets.insert(allAssets.begin() + std::min<long>(1, static_cast<long>(allAssets.size())),
                     std::move(title));
    auto venue = std::make_unique<PBImageAsset>(kImageType_Custom, 2, 2);
    SidebarManager* sidebar = SidebarManager::getInstance();
    // Texture and address are taken from the same branch, so a logo with a texture but no address
    // is passed over for the product's picture.
    if (auto logo = sidebar->getVenueLogoTexture(); logo && !sidebar->venueLogoURL.empty()) {
        venue->texture = logo;
        venue->imageURL = sidebar->venueLogoURL;
    } else {
        venue->texture = AssetManager::getTexture("pbEdit_venue_Zedezada.jpg");
        venue->imageURL = productImageURL(kVenueImageURLKey, kVenuePath);
    }
    front->assets.push_back(venue.get());
    allAssets.insert(allAssets.begin() + std::min<long>(2, static_cast<long>(allAssets.size())),
                     std::move(venue));
    pages.push_back(std::move(front));
}

// The product's logo.
void PhotobookScene::buildBackCover() {
    auto back = std::make_unique<PBPage>(kPageType_BackCover, kPageLayout_BackCover_No_Venue);
    auto logo = std::make_unique<PBImageAsset>(kImageType_Custom, static_cast<int>(allAssets.size()), 0);
    logo->texture = AssetManager::getTexture("pbEdit_zedezadaLogo.png");
    logo->imageURL = productImageURL(kLogoImageURLKey, kLogoPath);
    back->assets.push_back(logo.get());
    // Added at the end, so the positions of the earlier assets do not change.
    allAssets.push_back(std::move(logo));
    pages.push_back(std::move(back));
}

void PhotobookScene::buildDrag() {
    drag = std::make_unique<PhotobookDrag>(this, screenSize(), *this, geometry, *pageList, *tray,
                                           [this] { redrawPages(); });
}

// Passes the touches the overlay reports on to the drag. The scene graph holds the overlay after
// addChild, and touchOverlay is a plain pointer to it.
void PhotobookScene::buildTouchOverlay() {
    auto overlay = PhotobookTouchOverlay::create(nullptr, screenSize());
    addChild(overlay.get(), 1000);
    overlay->setPressedCallback([this](Vec2 p) { drag->touchOverlayTouchBegan(p); });
    overlay->setMovedCallback([this](Vec2 p) { drag->touchOverlayTouchMoved(p); });
    overlay->setReleasedCallback([this](Vec2 p) { drag->touchOverlayTouchEnded(p); });
    touchOverlay = overlay.get();
}

// The chooser opens by itself on the first entry only; entering again, for instance on return from
// another scene, leaves the book as it was. The null button marks this opening as one that offers
// no way to close without a choice.
void PhotobookScene::didEnter() {
    if (didShowChooser) return;
    didShowChooser = true;
    showPhotobookTypeChooser(nullptr);
}

void PhotobookScene::didUpdate(float) {
    preparer->update();
}

void PhotobookScene::backPushed(IButton* button) {
    drag->clearSelectedAsset();
    _UIScene::backPushed(button);
}

// The scene is the delegate of both the page list and the tray and tells them apart by the list
// pointer. The null tests matter during construction: if a list asks for cells before its owner
// has been stored in the member, the answer is null.
engine::RefPtr<IButton> PhotobookScene::createButton(ReorderList* list, ReorderListButton* entry) {
    if (!entry) return nullptr;
    if (pageList && list == pageList->list()) return pageList->createCell(entry);
    if (tray && list == tray->list()) return tray->createCell(entry);
    return nullptr;
}

bool PhotobookScene::messageBoxOptionClicked(UIMessageBox*, const std::string&) {
    return true;
}

// A negative count becomes 0. When the resize reports no change, nothing else happens, so picking
// the other cover type at the same length keeps the pictures where they are. After a change the
// first distribution runs without asking; later ones need the user's consent.
void PhotobookScene::setNumPages(int n) {
    if (n < 0) n = 0;
    if (resizeMiddlePages(n) == 0) return;
    pageList->rebuildEntries();
    redrawToolbox();
    if (!imagesDistributed) {
        randomizeImages();
        return;
    }
    auto box =
        UIMessageBox::createMessageBox(this, "Redistribute Images?",
                                       "Would you like us to redistribute the images to fill all the pages? "
                                       "This will also redistribute any images that have been removed.",
                                       2, "Leave Them", "Redistribute");
    // The pages have been resized by the time this question appears. Any answer other than
    // "Redistribute" keeps the new page count and leaves the pictures alone.
    box->setAnswerHandler([this](UIMessageBox*, const std::string& option) {
        if (Utils::isEqual(option, "Redistribute")) randomizeImages();
        return true;
    });
}

// Two random sources are handed in: the shuffle uses a generator seeded from the system, and
// single numbers come from lrand48, seeded with the time in seconds. The shuffle holds the local
// generator by reference, so it must not be kept beyond this call.
void PhotobookScene::randomizeImages() {
    srand48(static_cast<long>(std::time(nullptr)));
    std::mt19937 generator(std::random_device{}());
    distributeImages(
        [&](std::vector<PBImageAsset*>& list) { std::shuffle(list.begin(), list.end(), generator); },
        [] { return lrand48(); });
    redrawPages();
    redrawToolbox();
}

// The page list decides which cells to build again, so this can be called after any change to the
// model. The count, type and price texts are refreshed along with it.
void PhotobookScene::redrawPages() {
    if (pageList) pageList->redraw();
    updateBookDetails();
}

void PhotobookScene::redrawToolbox() {
    if (tray) tray->redraw();
}

// Picks the last tier whose page count does not exceed the book's, so the tiers have to be in
// ascending order. With tiers at 20, 30 and 40 pages, 34 pages show the price of 30, and 10 pages
// match none and give the error text. A book without middle pages shows the first tier's price.
std::string PhotobookScene::priceText(const std::vector<PBPriceDetails>& tiers, int middlePages,
                                      PhotobookType type) {
    if (tiers.empty()) return "Price: ERROR";
    const PBPriceDetails* tier = nullptr;
    if (middlePages == 0) {
        tier = &tiers.front();
    } else {
        for (const auto& t : tiers)
            if (t.pages <= middlePages) tier = &t;
    }
    if (!tier) return "Price: ERROR";
    if (type == kBookType_SoftCover) return "Price: " + tier->softPriceText;
    if (type == kBookType_HardCover) return "Price: " + tier->hardPriceText;
    return "Price: ERROR";
}

void PhotobookScene::updateBookDetails() {
    if (pagesLabel) pagesLabel->setText("Pages: " + std::to_string(numMiddlePages()));
    if (bookTypeButton)
        bookTypeButton->setLabelText(bookType == kBookType_SoftCover   ? "Book: Soft Cover"
                                     : bookType == kBookType_HardCover ? "Book: Hard Cover"
                                                                       : "Book: None");
    if (priceLabel) priceLabel->setText(priceText(bookPrices, numMiddlePages(), bookType));
}

// ---- dialogs ----

void PhotobookScene::showPhotobookTypeChooser(IButton* button) {
    // An open chooser is closed first, which also refreshes the pages and the price before the new
    // one appears.
    closePhotobookTypeChooser();
    PhotobookTypeChooser::Actions actions;
    actions.softCover = [this](IButton* b) { selectPhotobookTypeSoftCover(b); };
    actions.hardCover = [this](IButton* b) { selectPhotobookTypeHardCover(b); };
    // Chosen on entry, the type must be picked; from the book-type button it may be left alone.
    if (button) actions.close = [this] { closePhotobookTypeChooser(); };
    photobookTypeChooser =
        std::make_unique<PhotobookTypeChooser>(this, screenSize(), bookPrices, std::move(actions));
}

// Does nothing when no chooser is open, which makes it harmless as the first step of opening one.
void PhotobookScene::closePhotobookTypeChooser() {
    if (!photobookTypeChooser) return;
    photobookTypeChooser.reset();
    updateBookDetails();
    redrawPages();
}

// The type is set before the page count, so that a redraw started by setNumPages already shows the
// right price. The count is read from the button before closing, because closing destroys the
// chooser that the button belongs to. Closing also refreshes the texts when the count did not
// change.
void PhotobookScene::selectPhotobookTypeSoftCover(IButton* button) {
    if (!button) return;
    bookType = kBookType_SoftCover;
    setNumPages(Utils::intFromString(button->getValueForKey(PhotobookKeys::kNumPagesKey)));
    closePhotobookTypeChooser();
}

void PhotobookScene::selectPhotobookTypeHardCover(IButton* button) {
    if (!button) return;
    bookType = kBookType_HardCover;
    setNumPages(Utils::intFromString(button->getValueForKey(PhotobookKeys::kNumPagesKey)));
    closePhotobookTypeChooser();
}

void PhotobookScene::setTitleText(const std::string& text) {
    if (titleAsset) titleAsset->text = text;
    redrawPages();
}

void PhotobookScene::titleClicked(IButton*) {
    // Only one editor can be open, and a press that belongs to a running drag does not open it.
    if (titleEditor || drag->isDragging()) return;
    std::string current = titleAsset ? titleAsset->text : PhotobookKeys::kEnterTitle;
    titleEditor = std::make_unique<PhotobookTitleEditor>(
        this, screenSize(), current, [this] { saveTitleEdits(); }, [this] { closeTitleEditor(); });
}

// The text is copied to a local before closeTitleEditor destroys the editor. An empty entry turns
// back into the placeholder, which orderPressed recognises and replaces with the event's name.
void PhotobookScene::saveTitleEdits() {
    std::string text = titleEditor ? titleEditor->text() : "";
    setTitleText(text.empty() ? PhotobookKeys::kEnterTitle : text);
    closeTitleEditor();
}

// The box closes itself after its answer.
void PhotobookScene::closeTitleEditor() {
    titleEditor.reset();
}

void PhotobookScene::previewAssetClicked(IButton* button) {
    if (!button || drag->isDragging() || preview) return;
    PBPage* page = pageAtIndex(Utils::intFromString(button->getValueForKey(PhotobookKeys::kPageIndexKey)));
    PBAsset* asset =
        assetAtIndexInPage(Utils::intFromString(button->getValueForKey(PhotobookKeys::kAssetIndexKey)), page);
    // The same page lists can hold the title's label asset, so the type has to be checked before
    // the cast below.
    if (!asset || asset->assetType != kAssetType_Image) return;
    auto* image = static_cast<PBImageAsset*>(asset);
    std::string path = PhotobookImages::fullSizePath(*image);
    // The full-size file is preferred. Without a path, or when loading gives nothing, the texture
    // the asset already holds is shown instead.
    engine::RefPtr<engine::Texture> picture = path.empty() ? image->texture : Utils::loadTexture(path);
    if (!picture) picture = image->texture;
    preview = std::make_unique<PhotobookImagePreview>(this, screenSize(), picture.get(),
                                                      [this] { closePreview(); });
}

void PhotobookScene::closePreview() {
    preview.reset();
}

// ---- ordering ----

std::unique_ptr<GootenOrderItem> PhotobookScene::createOrderItem() {
    // The product is filled in only when a tier has exactly this page count and a cover type is
    // chosen; otherwise it keeps its default. This is stricter than priceText, which accepts the
    // nearest lower tier.
    auto order = std::make_unique<GootenOrderItem>();
    order->photobookData = exportData();
    order->bookType = bookType;
    order->numPages = numMiddlePages();
    for (const auto& tier : bookPrices) {
        if (tier.pages != order->numPages) continue;
        if (bookType == kBookType_SoftCover)
            order->product = ProductDetails{tier.softProductID, tier.softPrice};
        else if (bookType == kBookType_HardCover)
            order->product = ProductDetails{tier.hardProductID, tier.hardPrice};
        break;
    }
    return order;
}

std::string PhotobookScene::exportData() {
    std::string document =
        PhotobookDocument::build(*this, bookType, Globals::getEventID(), theme.theme, geometry.pageHeight);
    ENGINE_LOG_INFO("\n\nPhotobook JSON Data: \n%s\n\n", document.c_str());
    return document;
}

// The title has to be settled before createOrderItem, because the export copies the book as it
// stands at that moment. A title left empty or at the placeholder becomes the event's name, both
// in the order and on the cover. The new item replaces the one from an earlier press.
void PhotobookScene::orderPressed(IButton*) {
    drag->clearSelectedAsset();
    if (titleAsset && (titleAsset->text.empty() || titleAsset->text == PhotobookKeys::kEnterTitle))
        setTitleText(Globals::getInstance()->eventName);
    Globals::getInstance()->gootenOrderItem = createOrderItem();
    displayNumberOfCopiesPrompt();
}

// The quantity is written to the global order item, which is looked up again when the answer comes
// because it may have been replaced or cleared. An answer of 0 or less counts as one copy.
// Cancelling leaves the item in place and sends nothing.
void PhotobookScene::displayNumberOfCopiesPrompt() {
    GootenOrderItem* order = Globals::getGootenOrderItem();
    copiesPrompt = std::make_unique<PhotobookCopiesPrompt>(
        this, this, screenSize(), order ? order->quantity : 1,
        [this](int copies) {
            if (GootenOrderItem* item = Globals::getGootenOrderItem()) item->quantity = std::max(1, copies);
            copiesPrompt.reset();
            requestCreateBook();
        },
        [this] { copiesPrompt.reset(); });
}

void PhotobookScene::requestCreateBook() {
    GootenOrderItem* order = Globals::getGootenOrderItem();
    if (!order) return;
    RequestParams body;
    body.addParam("auth", Globals::getAuthID());
    body.addParam("EvtID", Globals::getEventID());
    body.addParam("EvtField", "EvtBookElements");
    // The JSON travels as a single parameter and can hold user text such as the title, so it is
    // encoded to keep characters like & and = from being read as separators.
    body.addParam("EvtData", Utils::UriEncode(order->photobookData));
    body.addParam("makeBook", "true");
    body.addParam("async", "true");
    URLConnection::sendRequest(
        this, "book/submitBookData.php", RequestParams(), body,
        [this](ResponsePackage package) { createdBook(package); }, "Creating Book...",
        URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

// Both addresses are cleared first, so a failed attempt cannot leave those of an earlier one
// behind, and an empty bookPageURLsURL then stands for failure. The order is looked up again
// because it may have gone while the request ran.
void PhotobookScene::createdBook(const ResponsePackage& package) {
    GootenOrderItem* order = Globals::getGootenOrderItem();
    if (!order) return;
    order->bookPageIndexURL.clear();
    order->bookPageURLsURL.clear();
    const Json::Value& root = package.value;
    // Each type is tested before the value is used as that type, since the reply may be any JSON
    // or none. A missing link reads as a null value and fails the isString test.
    if (package.error == REQUEST_ERROR_NONE && root.isObject() && !root.empty() && root.isMember("stat") &&
        root["stat"].isString() && Utils::isEqual(root["stat"].asString(), "OK") && root.isMember("book") &&
        root["book"].isObject()) {
        const Json::Value& link = root["book"]["symlinkurl"];
        if (link.isString() && !link.asString().empty()) {
            order->bookPageIndexURL = link.asString() + "/BookPageIndex.txt";
            order->bookPageURLsURL = link.asString() + "/BookPageURLs.json";
            ENGINE_LOG_INFO("PhotobookScene: the book renders at %s", link.asString().c_str());
        }
    }
    // A network error, a status other than OK and a reply without a link all end here. The order
    // item stays, and pressing Order again builds a new one.
    if (order->bookPageURLsURL.empty()) {
        UIMessageBox::createMessageBox(nullptr, "Error",
                                       "There was a problem trying to create the book. Please check your "
                                       "network connection then try again.",
                                       1, "Okay");
        return;
    }
    engine::RefPtr<PurchaseScene> shipping(new PurchaseScene(this));
    SceneManager::changeToScene(shipping.get(), TRANSITION_SLIDE_RIGHT, false);
}
