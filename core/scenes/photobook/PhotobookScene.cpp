#include "scenes/photobook/PhotobookScene.h"

#include "bridge/PlatformBridge.h"
#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "media/SidebarManager.h"
#include "model/GootenOrderItem.h"
#include "scenes/checkout/PurchaseScene.h"
#include "scenes/photobook/PhotobookDocument.h"
#include "scenes/photobook/PhotobookImages.h"
#include "scenes/photobook/PhotobookTouchOverlay.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/ReorderList.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include "engine/base/Log.h"
#include "engine/io/Settings.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {
const char* kPictureHostKey = "PICTURE_HOST_KEY";
const char* kVenuePath = "wp-content/plugins/zedezada_cmp/assets/soc/venue_Zedezada.png";
const char* kLogoPath = "wp-content/plugins/zedezada_cmp/assets/soc/logo_Zedezada.png";

// The product's own pictures live on the picture host unless a setting names them.
std::string productImageURL(const char* key, const char* path) {
    auto& settings = engine::Settings::getInstance();
    std::string url = settings.getStringForKey(key, "");
    if (!url.empty()) return url;
    return settings.getStringForKey(kPictureHostKey, "") + path;
}

engine::Sprite* stretchedSprite(engine::Node* parent, const std::string& texture, Vec2 position, Size size,
                                Vec2 anchor) {
    engine::Texture* t = AssetManager::getTexture(texture);
    if (!t || !parent) return nullptr;
    auto sprite = engine::Sprite::createWithTexture(t);
    sprite->setAnchorPoint(anchor);
    sprite->setPosition(position);
    Size s = t->getContentSize();
    if (s.width > 0 && s.height > 0) sprite->setScale(size.width / s.width, size.height / s.height);
    parent->addChild(sprite.get());
    return sprite.get();
}
} // namespace

PhotobookScene::PhotobookScene() : _UIScene(PhotobookScene_Type, 1, 1, 1) {
    Globals* globals = Globals::getInstance();
    globals->gootenOrderItem.reset();
    bookPrices = PlatformBridge::getBookPrices();
    theme = Globals::getEventTheme();

    const float W = winWidth, H = winHeight;
    auto dark = engine::LayerColor::create(Color4B(35, 35, 35, 255), W, H);
    bottomLayer->addChild(dark.get());

    // Preview pages keep the hard cover's 11.5 : 8.5 proportion for both book types.
    const float listHeight = 0.73f * H;
    const float spacing = 0.02f * listHeight;
    pageHeight = (listHeight - spacing) / 2;
    pageWidth = pageHeight / 0.73913044f;
    for (int layout = 1; layout < kPageLayoutCount; ++layout) {
        auto key = static_cast<PBPageLayout>(layout);
        layoutParams[key] = std::make_unique<PBPageLayoutParams>(key, Size(pageWidth, pageHeight));
    }
    borderInset = 0.022f * pageHeight;
    const Size single = layoutParams[kPageLayout_Single]->sizes[0];
    maxProcessedDimension = std::max(single.width, single.height);
    printScaleHard = PhotobookDocument::printScale(kBookType_HardCover, pageHeight);
    printScaleSoft = PhotobookDocument::printScale(kBookType_SoftCover, pageHeight);
    toolboxTop = 0.12f * H;
    pageArea = Rect(0, 0.14f * H, W, listHeight);

    buildTopBar();

    auto list = ReorderList::create(middleLayer.get(), Vec2(0, pageArea.origin.y), pageArea.size, 1, 2,
                                    ScrollDirection::Vertical, kClear, Vec2(0, 0));
    list->setReorderable(false);
    list->setSelectOnPress(false);
    list->setDelegate(this);
    pagesList = list.get();
    buildToolbox();

    // The event's cards, then its visible gallery photos.
    for (int i = 0; i < PhotobookImages::numSlides(); ++i)
        allAssets.push_back(
            std::make_unique<PBImageAsset>(kImageType_Quillet, i, static_cast<int>(allAssets.size())));
    for (int imageID : PhotobookImages::visibleGalleryImageIDs())
        allAssets.push_back(
            std::make_unique<PBImageAsset>(kImageType_Photo, imageID - 1, static_cast<int>(allAssets.size())));

    auto front = std::make_unique<PBPage>(kPageType_FrontCover, kPageLayout_FrontCover);
    auto title = std::make_unique<PBLabelAsset>(1, 1);
    title->fontFile = theme.fontFile;
    title->fontName = theme.fontName;
    title->fontSize = static_cast<int>(0.25f * layoutParams[kPageLayout_FrontCover]->sizes[1].height);
    title->color = theme.textColour;
    titleAsset = title.get();
    front->assets.push_back(titleAsset);
    allAssets.insert(allAssets.begin() + std::min<long>(1, static_cast<long>(allAssets.size())), std::move(title));
    // The venue picture: the venue's own logo when the event has one, the product's otherwise.
    auto venue = std::make_unique<PBImageAsset>(kImageType_Custom, 2, 2);
    SidebarManager* sidebar = SidebarManager::getInstance();
    if (auto logo = sidebar->getVenueLogoTexture(); logo && !sidebar->venueLogoURL.empty()) {
        venue->texture = logo;
        venue->imageURL = sidebar->venueLogoURL;
    } else {
        venue->texture = AssetManager::getTexture("pbEdit_venue_Zedezada.jpg");
        venue->imageURL = productImageURL(kVenueImageURLKey, kVenuePath);
    }
    front->assets.push_back(venue.get());
    allAssets.insert(allAssets.begin() + std::min<long>(2, static_cast<long>(allAssets.size())), std::move(venue));
    pages.push_back(std::move(front));

    auto back = std::make_unique<PBPage>(kPageType_BackCover, kPageLayout_BackCover_No_Venue);
    auto logo = std::make_unique<PBImageAsset>(kImageType_Custom, static_cast<int>(allAssets.size()), 0);
    logo->texture = AssetManager::getTexture("pbEdit_zedezadaLogo.png");
    logo->imageURL = productImageURL(kLogoImageURLKey, kLogoPath);
    back->assets.push_back(logo.get());
    allAssets.push_back(std::move(logo));
    pages.push_back(std::move(back));

    rebuildPageEntries();
    for (size_t i = 0; i < allAssets.size(); ++i) allAssets[i]->listIndex = static_cast<int>(i);

    auto overlay = PhotobookTouchOverlay::create(nullptr, Size(W, H));
    addChild(overlay.get(), 1000);
    overlay->setPressedCallback([this](Vec2 p) { touchOverlayTouchBegan(p); });
    overlay->setMovedCallback([this](Vec2 p) { touchOverlayTouchMoved(p); });
    overlay->setReleasedCallback([this](Vec2 p) { touchOverlayTouchEnded(p); });
    touchOverlay = overlay.get();

    updateBookDetails();
}

PhotobookScene::~PhotobookScene() {
    // The lists call back into the editor while they go: detach them first.
    if (pagesList) pagesList->setDelegate(nullptr);
    if (toolboxList) toolboxList->setDelegate(nullptr);
}

void PhotobookScene::buildTopBar() {
    const float W = winWidth, H = winHeight;
    const float barHeight = 0.13f * H;
    stretchedSprite(bottomLayer.get(), "pbEdit_topBar.png", Vec2(0, H), Size(W, barHeight), Vec2(0, 1));
    const float upperRow = H - 0.045f * H, lowerRow = H - 0.1f * H;
    const float fontSize = 0.022f * H;

    auto order = Button::create(topLayer.get(), Vec2(0.97f * W, upperRow), Size(0.22f * W, 0.05f * H),
                                Color4B(60, 140, 60, 255), Color4B(40, 100, 40, 255), 2, kWhite, Vec2(1, 0.5f));
    order->setLabel("Order", 0.026f * H, kWhite, kFont);
    order->setReleasedCallback([this](IButton* b) { orderPressed(b); });

    pagesLabel = TextLabel::create(topLayer.get(), Vec2(0.03f * W, lowerRow), "Pages: 0", Size(0.22f * W, 0.04f * H),
                                   kWhite, fontSize, Vec2(0, 0.5f), kFont, false)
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
    priceLabel = TextLabel::create(topLayer.get(), Vec2(0.3f * W, lowerRow), "Price: $0.00", Size(0.3f * W, 0.04f * H),
                                   kWhite, fontSize, Vec2(0, 0.5f), kFont, false)
                     .get();
    priceLabel->setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Center);
    auto type = Button::create(topLayer.get(), Vec2(0.97f * W, lowerRow), Size(0.36f * W, 0.045f * H),
                               Color4B(70, 70, 70, 255), Color4B(50, 50, 50, 255), 2, kWhite, Vec2(1, 0.5f));
    type->setLabel("Book: None", fontSize, kWhite, kFont);
    type->setReleasedCallback([this](IButton* b) { showPhotobookTypeChooser(b); });
    bookTypeButton = type.get();
}

void PhotobookScene::buildToolbox() {
    const float W = winWidth, H = winHeight;
    const float stripHeight = 0.025f * H;
    stretchedSprite(bottomLayer.get(), "pbEdit_imageTray.png", Vec2(0, 0), Size(W, toolboxTop - stripHeight),
                    Vec2(0, 0));
    stretchedSprite(bottomLayer.get(), "pbEdit_imageTrayTop.png", Vec2(0, toolboxTop), Size(W, stripHeight),
                    Vec2(0, 1));
    TextLabel::create(topLayer.get(), Vec2(W / 2, toolboxTop - stripHeight / 2), "Removed Images",
                      Size(0.6f * W, stripHeight), kWhite, 0.7f * stripHeight, Vec2(0.5f, 0.5f), kFont, false);

    const float trayHeight = toolboxTop - stripHeight;
    const float arrowWidth = 0.08f * W;
    if (engine::Texture* arrow = AssetManager::getTexture("pbEdit_imageTray_arrow.png")) {
        float scale = std::min(arrowWidth / arrow->getContentSize().width,
                               0.6f * trayHeight / arrow->getContentSize().height);
        auto left = Button::create(topLayer.get(), Vec2(0.05f * W, trayHeight / 2), arrow);
        left->setScale(scale);
        left->setRotation(180);
        left->setReleasedCallback([this](IButton* b) { scrollLeftPressed(b); });
        auto right = Button::create(topLayer.get(), Vec2(0.95f * W, trayHeight / 2), arrow);
        right->setScale(scale);
        right->setReleasedCallback([this](IButton* b) { scrollRightPressed(b); });
    }
    auto tray = ReorderList::create(middleLayer.get(), Vec2(0.1f * W, 0.05f * trayHeight),
                                    Size(0.8f * W, 0.9f * trayHeight), 4, 1, ScrollDirection::Horizontal, kClear,
                                    Vec2(0, 0));
    tray->setReorderable(false);
    tray->setSelectOnPress(false);
    tray->setDelegate(this);
    toolboxList = tray.get();
}

void PhotobookScene::didEnter() {
    if (didShowChooser) return;
    didShowChooser = true;
    showPhotobookTypeChooser(nullptr);
}

void PhotobookScene::didUpdate(float) {
    if (processingDone || savingImage) return;
    processFullsizeImage();
}

void PhotobookScene::backPushed(IButton* button) {
    clearSelectedAsset();
    _UIScene::backPushed(button);
}

void PhotobookScene::setNumPages(int n) {
    if (n < 0) n = 0;
    if (resizeMiddlePages(n) == 0) return;
    rebuildPageEntries();
    redrawToolbox();
    if (!imagesDistributed) {
        randomizeImages();
        return;
    }
    UIMessageBox::createMessageBox(this, "Redistribute Images?",
                                   "Would you like us to redistribute the images to fill all the pages? This will "
                                   "also redistribute any images that have been removed.",
                                   2, "Leave Them", "Redistribute");
}

void PhotobookScene::randomizeImages() {
    srand48(static_cast<long>(std::time(nullptr)));
    std::mt19937 generator(std::random_device{}());
    distributeImages([&](std::vector<PBImageAsset*>& list) { std::shuffle(list.begin(), list.end(), generator); },
                     [] { return lrand48(); });
    redrawPages();
    redrawToolbox();
}

std::string PhotobookScene::priceText(const std::vector<PBPriceDetails>& tiers, int middlePages, PhotobookType type) {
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

bool PhotobookScene::messageBoxOptionClicked(UIMessageBox* box, const std::string& option) {
    if (!box) return true;
    const std::string& title = box->getTitle();
    if (Utils::isEqual(title, "Redistribute Images?")) {
        if (Utils::isEqual(option, "Redistribute")) randomizeImages();
    } else if (Utils::isEqual(title, "Book Cover Title")) {
        if (Utils::isEqual(option, "Done")) saveTitleEdits();
        else closeTitleEditor();
    } else if (Utils::isEqual(title, "How Many Copies?")) {
        if (Utils::isEqual(option, "Okay")) {
            int quantity = copiesButton && copiesButton->getLabel()
                               ? Utils::intFromString(copiesButton->getLabel()->getString())
                               : 1;
            if (GootenOrderItem* order = Globals::getGootenOrderItem()) order->quantity = std::max(1, quantity);
            copiesButton = nullptr;
            requestCreateBook();
        } else {
            copiesButton = nullptr;
        }
    }
    return true;
}

// ---- ordering ----

std::unique_ptr<GootenOrderItem> PhotobookScene::createOrderItem() {
    auto order = std::make_unique<GootenOrderItem>();
    order->photobookData = exportData();
    order->bookType = bookType;
    order->numPages = numMiddlePages();
    for (const auto& tier : bookPrices) {
        if (tier.pages != order->numPages) continue;
        if (bookType == kBookType_SoftCover) order->product = ProductDetails{tier.softProductID, tier.softPrice};
        else if (bookType == kBookType_HardCover) order->product = ProductDetails{tier.hardProductID, tier.hardPrice};
        break;
    }
    return order;
}

std::string PhotobookScene::exportData() {
    std::string document = PhotobookDocument::build(*this, bookType, Globals::getEventID(), theme.theme, pageHeight);
    ENGINE_LOG_INFO("\n\nPhotobook JSON Data: \n%s\n\n", document.c_str());
    return document;
}

void PhotobookScene::orderPressed(IButton*) {
    clearSelectedAsset();
    if (titleAsset && (titleAsset->text.empty() || titleAsset->text == kEnterTitle))
        setTitleText(Globals::getInstance()->eventName);
    Globals* globals = Globals::getInstance();
    globals->gootenOrderItem = createOrderItem();
    displayNumberOfCopiesPrompt();
}

void PhotobookScene::requestCreateBook() {
    GootenOrderItem* order = Globals::getGootenOrderItem();
    if (!order) return;
    RequestParams body;
    body.addParam("auth", Globals::getAuthID());
    body.addParam("EvtID", Globals::getEventID());
    body.addParam("EvtField", "EvtBookElements");
    body.addParam("EvtData", Utils::UriEncode(order->photobookData));
    body.addParam("makeBook", "true");
    body.addParam("async", "true");
    URLConnection::sendRequest(
        this, "book/submitBookData.php", RequestParams(), body,
        [this](ResponsePackage package) { createdBook(package); }, "Creating Book...", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

void PhotobookScene::createdBook(const ResponsePackage& package) {
    GootenOrderItem* order = Globals::getGootenOrderItem();
    if (!order) return;
    order->bookPageIndexURL.clear();
    order->bookPageURLsURL.clear();
    const Json::Value& root = package.value;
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
    if (order->bookPageURLsURL.empty()) {
        UIMessageBox::createMessageBox(
            nullptr, "Error",
            "There was a problem trying to create the book. Please check your network connection then try again.", 1,
            "Okay");
        return;
    }
    engine::RefPtr<PurchaseScene> shipping(new PurchaseScene(this));
    SceneManager::changeToScene(shipping.get(), TRANSITION_SLIDE_RIGHT, false);
}
