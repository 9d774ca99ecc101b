#include "ScreenTestFixture.h"

#include "frame/Globals.h"
#include "media/SlideshowManager.h"
#include "model/GootenOrderItem.h"
#include "scenes/photobook/PhotobookImagePreparer.h"
#include "scenes/photobook/PhotobookPageList.h"
#include "scenes/photobook/PhotobookPictures.h"
#include "scenes/photobook/PhotobookScene.h"
#include "service/URLConnection.h"
#include "widgets/Button.h"
#include "widgets/ReorderList.h"
#include "widgets/UIMessageBox.h"

#include "engine/image/Image.h"
#include "engine/render/RenderTexture.h"

#include <chrono>
#include <thread>

#include <json/json.h>

#include <sstream>

namespace {

using engine::Vec2;

// An event with twelve cards in the image cache: full-size pictures and thumbnails on disk.
class PhotobookSceneTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        URLConnection::setNetworkStateSource([] { return false; }); // nothing leaves the test
        Globals* globals = Globals::getInstance();
        globals->authID = "";
        globals->eventID = "777";
        globals->eventName = "Summer Party";
        globals->imageIndices.clear();
        for (int i = 1; i <= 12; ++i) {
            globals->imageIndices.push_back(i);
            writePicture("Slideshow_777_full_" + std::to_string(i) + ".jpg", i % 3 == 0 ? 400 : 900, 600, i);
            writePicture("Slideshow_777_tbn_" + std::to_string(i) + ".jpg", 70, 70, i);
        }
        SlideshowManager::getInstance()->numSlides = 12;
    }
    // The downscaled copies are written on a save thread; their completion comes on the next frame.
    static void awaitSaves() {
        for (int i = 0; i < 2000 && engine::RenderTexture::pendingSaves() > 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            engine::MainThread::drain();
        }
    }
    void TearDown() override {
        // The editor goes first, then nothing is being written when the folder is removed.
        engine::Director::getInstance().end();
        SceneManager::getInstance()->reset();
        engine::Director::getInstance().mainLoop(0);
        awaitSaves();
        URLConnection::setNetworkStateSource(nullptr);
        Globals* globals = Globals::getInstance();
        globals->gootenOrderItem.reset();
        globals->imageIndices.clear();
        globals->eventID.clear();
        ScreenTest::TearDown();
    }
    void writePicture(const std::string& name, int w, int h, int seed) {
        engine::Image image;
        image.width = w;
        image.height = h;
        image.pixels.resize(static_cast<size_t>(w * h * 4));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = image.pixel(x, y);
                p[0] = static_cast<std::uint8_t>(seed * 20 + x / 4);
                p[1] = static_cast<std::uint8_t>(80 + y / 5);
                p[2] = static_cast<std::uint8_t>(200 - seed * 10);
                p[3] = 255;
            }
        ASSERT_TRUE(image.saveFile((folder / name).string(), engine::ImageFormat::JPEG).ok());
    }

    // Prices are set before the scene is shown, since the chooser appears at once and offers them.
    // The local reference ends on return, so the returned pointer is good only while the scene is
    // kept alive as the one on screen.
    PhotobookScene* open() {
        engine::RefPtr<PhotobookScene> scene(new PhotobookScene());
        // Each entry is a page count, the soft cover price and the hard cover price, so tapping
        // $19.99 chooses a soft cover with 20 pages.
        scene->bookPrices = {PBPriceDetails(20, 19.99, 29.99), PBPriceDetails(30, 24.99, 34.99)};
        scene->bookPrices[0].softProductID = "Soft-20";
        scene->bookPrices[0].hardProductID = "Hard-20";
        SceneManager::changeToScene(scene.get(), TRANSITION_NONE, false);
        frames(3);
        return scene.get();
    }

    void tap(Vec2 p) {
        auto& touches = engine::Director::getInstance().getTouchDispatcher();
        touches.touchBegan(1, p);
        frames(1);
        touches.touchEnded(1, p);
        frames(2);
    }
    void tapText(const std::string& text) {
        auto entry = engine::SceneInspector::findTopmostWithText(engine::Director::getInstance().getRunningScene(), text);
        ASSERT_TRUE(entry.has_value()) << "nothing shows " << text;
        tap(Vec2(entry->worldRect.getMidX(), entry->worldRect.getMidY()));
    }
    void drag(Vec2 from, Vec2 to) {
        auto& touches = engine::Director::getInstance().getTouchDispatcher();
        touches.touchBegan(1, from);
        frames(1);
        for (int step = 1; step <= 10; ++step) {
            touches.touchMoved(1, from + (to - from) * (static_cast<float>(step) / 10));
            frames(1);
        }
        touches.touchEnded(1, to);
        frames(2);
    }
    // Centre on screen of the image button showing `asset` on a page, if it is in view.
    static std::optional<Vec2> imageOnScreen(PhotobookScene* scene, int pageIndex, int assetIndex) {
        for (auto& e : engine::SceneInspector::visibleNodes(scene)) {
            auto* button = dynamic_cast<Button*>(e.node);
            if (!button || !button->hasValueForKey(PhotobookScene::kPageIndexKey)) continue;
            if (button->getValueForKey(PhotobookScene::kPageIndexKey) == std::to_string(pageIndex) &&
                button->getValueForKey(PhotobookScene::kAssetIndexKey) == std::to_string(assetIndex))
                return Vec2(e.worldRect.getMidX(), e.worldRect.getMidY());
        }
        return std::nullopt;
    }
    void screenshot(const std::string& name) {
        engine::Image picture = engine::Director::getInstance().captureScreen();
        std::filesystem::create_directories(PHOTOBOOK_ARTIFACT_DIR);
        EXPECT_TRUE(picture.saveFile(std::string(PHOTOBOOK_ARTIFACT_DIR) + "/" + name, engine::ImageFormat::PNG).ok());
    }
    void prepareImages(PhotobookScene* scene) {
        for (int i = 0; i < 400 && !scene->preparer->processingDone; ++i) {
            frames(1);
            awaitSaves();
        }
    }
};

TEST_F(PhotobookSceneTest, ChooserFirstThenTheImagesAreDealtAndPrepared) {
    PhotobookScene* scene = open();
    EXPECT_TRUE(shows("Choose A Photobook"));
    EXPECT_TRUE(shows("Book: None"));
    EXPECT_TRUE(shows("Price: ERROR"));
    tapText("$19.99");
    EXPECT_FALSE(shows("Choose A Photobook"));
    EXPECT_TRUE(shows("Pages: 20"));
    EXPECT_TRUE(shows("Price: $19.99"));
    EXPECT_TRUE(shows("Book: Soft Cover"));
    ASSERT_EQ(scene->pages.size(), 22u);
    // Twelve cards: one per cover and ten on the first ten pages; the rest of the book is empty.
    int placed = 0;
    for (auto& page : scene->pages)
        for (PBAsset* asset : page->assets)
            if (asset->assetType == kAssetType_Image &&
                static_cast<PBImageAsset*>(asset)->imageType == kImageType_Quillet)
                ++placed;
    EXPECT_EQ(placed, 12);
    EXPECT_TRUE(scene->toolbox.empty());

    prepareImages(scene);
    ASSERT_TRUE(scene->preparer->processingDone);
    // The downscaled copies are on disk for the next visit, no larger than the single frame.
    for (auto& asset : scene->allAssets) {
        if (asset->assetType != kAssetType_Image) continue;
        auto* image = static_cast<PBImageAsset*>(asset.get());
        if (image->imageType == kImageType_Custom) continue;
        auto copy = PhotobookPictures::sizeOf((folder / image->filename).string());
        ASSERT_TRUE(copy.has_value()) << image->filename;
        EXPECT_LE(std::max(copy->width, copy->height), scene->geometry.maxProcessedDimension + 1);
        EXPECT_EQ(scene->preparer->displayPath(image), (folder / image->filename).string());
        EXPECT_EQ(image->shape, image->index % 3 == 2 ? kAssetShape_Portrait : kAssetShape_Landscape);
    }
    // Only the images on the pages in view hold textures: the front cover's, page 1's and page
    // 2's when the list made the cell of its partly shown row; not all twelve.
    int textures = 0;
    for (auto& asset : scene->allAssets)
        if (asset->assetType == kAssetType_Image && static_cast<PBImageAsset*>(asset.get())->isEventImage() &&
            static_cast<PBImageAsset*>(asset.get())->texture)
            ++textures;
    EXPECT_GE(textures, 2);
    EXPECT_LE(textures, 3);
    frames(3);
    screenshot("editor-20-pages.png");

    // The chooser opened from the book-type button can be closed without choosing.
    tapText("Book: Soft Cover");
    EXPECT_TRUE(shows("Choose A Photobook"));
    screenshot("editor-type-chooser.png");
}

TEST_F(PhotobookSceneTest, DraggingToTheTrayAndBackOntoAPageAndACover) {
    PhotobookScene* scene = open();
    tapText("$19.99");
    prepareImages(scene);
    frames(3);
    // The front cover and page 1 are in view; page 1 holds one image.
    ASSERT_EQ(scene->pages[1]->assets.size(), 1u);
    auto onPage = imageOnScreen(scene, 1, 0);
    ASSERT_TRUE(onPage.has_value());
    PBAsset* moved = scene->pages[1]->assets[0];
    drag(*onPage, Vec2(kWidth / 2.0f, 0.05f * kHeight));
    EXPECT_TRUE(scene->pages[1]->assets.empty());
    EXPECT_EQ(scene->pages[1]->layout, kPageLayout_Empty);
    ASSERT_EQ(scene->toolbox.size(), 1u);
    EXPECT_EQ(scene->toolbox[0], moved);
    screenshot("editor-tray.png");

    // From the tray onto the empty page 1.
    Vec2 trayItem(0.1f * kWidth + 0.1f * kWidth, 0.05f * kHeight);
    auto pageCentre = [&](int page) {
        for (ReorderListButton* entry : scene->pageList->list()->getVisibleButtons())
            if (entry->id == page && entry->node) return entry->node->convertToWorldSpaceAR(Vec2(0, 0));
        return Vec2(-1, -1);
    };
    drag(trayItem, pageCentre(1));
    EXPECT_TRUE(scene->toolbox.empty());
    ASSERT_EQ(scene->pages[1]->assets.size(), 1u);
    EXPECT_EQ(scene->pages[1]->assets[0], moved);

    // Onto the front cover: its picture goes to the tray.
    PBImageAsset* oldCover = scene->mainImageInPage(scene->pages[0].get());
    drag(*imageOnScreen(scene, 1, 0), Vec2(kWidth / 2.0f, 0.05f * kHeight));
    ASSERT_EQ(scene->toolbox.size(), 1u);
    Vec2 cover = pageCentre(0);
    drag(trayItem, cover);
    EXPECT_EQ(scene->pages[0]->assets[0], moved) << cover.x << "," << cover.y << " toolbox " << scene->toolbox.size();
    ASSERT_EQ(scene->toolbox.size(), 1u);
    EXPECT_EQ(scene->toolbox[0], oldCover);
}

TEST_F(PhotobookSceneTest, OrderingWritesTheEventNameAsTitleAndAsksForCopies) {
    PhotobookScene* scene = open();
    tapText("$19.99");
    // The order is placed without waiting for the pictures to be prepared, since the document
    // refers to them by index and not by content.
    tapText("Order");
    GootenOrderItem* order = Globals::getGootenOrderItem();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->product.productID, "Soft-20");
    EXPECT_DOUBLE_EQ(order->product.price, 19.99);
    EXPECT_EQ(order->numPages, 20);
    EXPECT_EQ(order->bookType, 1);
    Json::Value root;
    std::istringstream in(order->photobookData);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, nullptr));
    EXPECT_EQ(root["SpineText"].asString(), "Summer Party");
    EXPECT_EQ(root["NumPages"].asInt(), 22);
    // The title is at index 1 because the main image comes first on the cover. Its text is the
    // event name from SetUp, which is also used for the spine.
    EXPECT_EQ(root["Pages"][0]["Assets"][1]["Text"].asString(), "Summer Party");
    EXPECT_TRUE(shows("How Many Copies?"));
    // The box shows the current number, and tapping it opens the list of numbers. The choice is
    // confirmed with Okay, and the quantity then shows up in the order object fetched earlier, so
    // the same order is still in use.
    tapText("1");
    EXPECT_TRUE(shows("Number of Copies"));
    tapText("2");
    screenshot("editor-copies.png");
    tapText("Okay");
    EXPECT_EQ(order->quantity, 2);
    (void)scene;
}

TEST_F(PhotobookSceneTest, EachDialogHearsItsOwnAnswers) {
    PhotobookScene* scene = open();
    tapText("$19.99");
    prepareImages(scene);
    frames(3);
    // One image into the tray, so a redistribution shows.
    drag(*imageOnScreen(scene, 1, 0), Vec2(kWidth / 2.0f, 0.05f * kHeight));
    ASSERT_EQ(scene->toolbox.size(), 1u);

    tapText("Book: Soft Cover");
    tapText("$24.99");
    EXPECT_TRUE(shows("Redistribute Images?"));
    tapText("Leave Them");
    EXPECT_FALSE(shows("Redistribute Images?"));
    EXPECT_EQ(scene->numMiddlePages(), 30);
    EXPECT_EQ(scene->toolbox.size(), 1u);

    tapText("Book: Soft Cover");
    tapText("$19.99");
    tapText("Redistribute");
    EXPECT_EQ(scene->numMiddlePages(), 20);
    EXPECT_TRUE(scene->toolbox.empty()) << "twelve cards fill the empty pages' first pass";

    // The title: Cancel keeps it, Done takes the text.
    tapText("Enter Title Here");
    EXPECT_TRUE(shows("Book Cover Title"));
    tapText("Cancel");
    EXPECT_FALSE(shows("Book Cover Title"));
    EXPECT_EQ(scene->titleAsset->text, "");
    tapText("Enter Title Here");
    tapText("Done");
    EXPECT_EQ(scene->titleAsset->text, "Enter Title Here");

    // Cancelling the copies leaves the order at one copy and sends nothing.
    tapText("Order");
    tapText("1");
    tapText("3");
    tapText("Cancel");
    EXPECT_FALSE(shows("How Many Copies?"));
    ASSERT_NE(Globals::getGootenOrderItem(), nullptr);
    EXPECT_EQ(Globals::getGootenOrderItem()->quantity, 1);
    EXPECT_FALSE(shows("Creating Book..."));
}

TEST_F(PhotobookSceneTest, OnlyTheCellsOfChangedPagesAreBuiltAgain) {
    PhotobookScene* scene = open();
    tapText("$19.99");
    prepareImages(scene);
    frames(3);
    auto cellOf = [&](int page) -> Button* {
        for (ReorderListButton* entry : scene->pageList->list()->getVisibleButtons())
            if (entry->id == page) return dynamic_cast<Button*>(entry->node);
        return nullptr;
    };
    // A mark on each cell in view tells whether it is still the one built before.
    auto mark = [&] {
        for (int page : {0, 1}) {
            ASSERT_NE(cellOf(page), nullptr);
            cellOf(page)->setValueForKey("1", "probe");
        }
    };
    auto kept = [&](int page) { return cellOf(page) && cellOf(page)->hasValueForKey("probe"); };
    mark();
    // Page 1's picture into the tray: page 1 shows differently, the cover does not.
    drag(*imageOnScreen(scene, 1, 0), Vec2(kWidth / 2.0f, 0.05f * kHeight));
    ASSERT_EQ(scene->toolbox.size(), 1u);
    EXPECT_TRUE(kept(0));
    EXPECT_FALSE(kept(1));
    // A hard cover puts page 1's marker on the other side; the cover's cell has none.
    mark();
    tapText("Book: Soft Cover");
    tapText("$29.99");
    EXPECT_TRUE(shows("Book: Hard Cover"));
    EXPECT_TRUE(kept(0));
    EXPECT_FALSE(kept(1));
    // The title shows on the cover.
    mark();
    tapText("Enter Title Here");
    tapText("Done");
    EXPECT_FALSE(kept(0));
    EXPECT_TRUE(kept(1));
}

} // namespace
