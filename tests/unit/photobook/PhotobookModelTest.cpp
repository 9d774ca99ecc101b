/*
 * Tests how a photobook model deals its images over covers, middle pages and the tray, and how it
 * reacts to drops and to a changed page count. The model takes its shuffle and its random draw as
 * callbacks, so most tests pass fixed ones and can state exact results. The rule behind most
 * checks is that an image sits in just one place, on one page or in the toolbox. The asset list
 * owns the images, and pages and toolbox only point to them.
 */
#include "scenes/photobook/PhotobookModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>

namespace {

// Covers as the editor builds them: front [title, venue], back [logo], then the images.
struct Book : PhotobookModel {
    // Cards are added first, so card i is also at position i of allAssets, and the photos follow.
    // The title and the two custom images come after them. The middle pages are made last, between
    // the two covers already in place, so the front cover stays at index 0 and the back cover at
    // the end.
    Book(int cards, int photos, int middlePages) {
        pages.push_back(std::make_unique<PBPage>(kPageType_FrontCover, kPageLayout_FrontCover));
        pages.push_back(std::make_unique<PBPage>(kPageType_BackCover, kPageLayout_BackCover_No_Venue));
        for (int i = 0; i < cards; ++i) addImage(kImageType_Quillet, i);
        for (int i = 0; i < photos; ++i) addImage(kImageType_Photo, i);
        allAssets.push_back(std::make_unique<PBLabelAsset>(1, 1));
        titleAsset = static_cast<PBLabelAsset*>(allAssets.back().get());
        pages[0]->assets.push_back(titleAsset);
        pages[0]->assets.push_back(addImage(kImageType_Custom, 2));
        pages[1]->assets.push_back(addImage(kImageType_Custom, 99));
        resizeMiddlePages(middlePages);
    }
    PBImageAsset* addImage(PBImageType type, int index) {
        // The list index is the size before the new element is added, which is the position the
        // image is about to get.
        allAssets.push_back(std::make_unique<PBImageAsset>(type, index, static_cast<int>(allAssets.size())));
        return static_cast<PBImageAsset*>(allAssets.back().get());
    }
    // The cast is unchecked, so listIndex has to be that of an image and not of the title label.
    PBImageAsset* image(int listIndex) { return static_cast<PBImageAsset*>(allAssets[static_cast<size_t>(listIndex)].get()); }
    // Where every card and photo is: how many times on a page or in the tray.
    std::map<PBAsset*, int> placements() {
        // An asset that is nowhere has no entry here. Looking it up with [] in the returned map
        // gives 0, so a lost image fails a test for 1.
        std::map<PBAsset*, int> seen;
        for (auto& page : pages)
            for (PBAsset* a : page->assets) ++seen[a];
        for (PBAsset* a : toolbox) ++seen[a];
        return seen;
    }
};

// Keeps the images in list order, so a test knows which card goes where.
void noShuffle(std::vector<PBImageAsset*>&) {}
// A draw of 0 is below the chance of adding at each step, so a page with room takes an image on
// every pass.
long alwaysAdd() { return 0; }

TEST(PhotobookDistributionTest, SeededDealPlacesEveryImageExactlyOnce) {
    for (long seed : {1L, 7L, 12345L}) {
        Book book(30, 12, 20);
        std::mt19937 rng(static_cast<unsigned>(seed));
        srand48(seed);
        // Shuffle and draw are both seeded from the same number, so a failing seed can be run
        // again with the same result. lrand48 keeps its state for the whole process, hence the
        // srand48 for each book.
        book.distributeImages([&](std::vector<PBImageAsset*>& v) { std::shuffle(v.begin(), v.end(), rng); },
                              [] { return lrand48(); });
        auto seen = book.placements();
        for (auto& asset : book.allAssets) {
            if (asset->assetType == kAssetType_Image &&
                static_cast<PBImageAsset*>(asset.get())->imageType != kImageType_Custom) {
                EXPECT_EQ(seen[asset.get()], 1) << "seed " << seed << " image " << asset->listIndex;
            }
        }
        // Both covers show a photo when there are two.
        EXPECT_EQ(book.mainImageInPage(book.pages.front().get())->imageType, kImageType_Photo);
        EXPECT_EQ(book.mainImageInPage(book.pages.back().get())->imageType, kImageType_Photo);
        for (auto& page : book.pages) {
            // Holds for covers too: the front has its main image, the title and the venue, the
            // back its main image and the logo.
            EXPECT_LE(page->assets.size(), 4u);
            if (page->type == kPageType_Middle) {
                // Indexed by the number of assets on the page: two assets give
                // kPageLayout_Double_PP, none gives kPageLayout_Empty.
                PBPageLayout expected[] = {kPageLayout_Empty, kPageLayout_Single, kPageLayout_Double_PP,
                                           kPageLayout_Triple_PPP, kPageLayout_Quad_PPPP};
                EXPECT_EQ(page->layout, expected[page->assets.size()]);
            }
        }
    }
}

TEST(PhotobookDistributionTest, CoversTakePhotosFirstThenCards) {
    struct Case {
        int cards, photos;
        PBImageType front, back;
    };
    // The front cover is served before the back one, so a single photo goes to the front and the
    // back falls back to a card.
    for (const Case& c : {Case{5, 0, kImageType_Quillet, kImageType_Quillet},
                          Case{5, 1, kImageType_Photo, kImageType_Quillet},
                          Case{0, 3, kImageType_Photo, kImageType_Photo}}) {
        Book book(c.cards, c.photos, 4);
        book.distributeImages(noShuffle, alwaysAdd);
        EXPECT_EQ(book.mainImageInPage(book.pages.front().get())->imageType, c.front) << c.cards << "/" << c.photos;
        EXPECT_EQ(book.mainImageInPage(book.pages.back().get())->imageType, c.back) << c.cards << "/" << c.photos;
        // The main image comes first on the cover, before the title and the logos.
        EXPECT_EQ(book.pages.front()->assets[0], book.mainImageInPage(book.pages.front().get()));
        EXPECT_EQ(book.pages.front()->assets.size(), 3u);
        EXPECT_EQ(book.pages.back()->assets.size(), 2u);
    }
}

TEST(PhotobookDistributionTest, FewImagesLeaveLaterPagesEmptyAndManyFillTheTray) {
    Book few(12, 0, 20); // two go to the covers, ten to the first ten pages
    few.distributeImages(noShuffle, alwaysAdd);
    for (int p = 1; p <= 20; ++p) {
        EXPECT_EQ(few.pages[static_cast<size_t>(p)]->assets.size(), p <= 10 ? 1u : 0u) << p;
        EXPECT_EQ(few.pages[static_cast<size_t>(p)]->layout, p <= 10 ? kPageLayout_Single : kPageLayout_Empty) << p;
    }
    EXPECT_TRUE(few.toolbox.empty());

    Book many(40, 0, 5); // four passes fill 5 pages with 4 each; 40 - 2 - 20 are left
    many.distributeImages(noShuffle, alwaysAdd);
    EXPECT_EQ(many.toolbox.size(), 18u);
    for (int p = 1; p <= 5; ++p) EXPECT_EQ(many.pages[static_cast<size_t>(p)]->layout, kPageLayout_Quad_PPPP);

    // A draw of 50 only adds to pages with none (100) or one (65) asset.
    Book half(40, 0, 5);
    // The draw counts modulo 100, so 150 acts as 50. Each page takes two images and then stops: 40
    // - 2 - 10 leaves the 28 in the tray.
    half.distributeImages(noShuffle, [] { return 150L; });
    for (int p = 1; p <= 5; ++p) EXPECT_EQ(half.pages[static_cast<size_t>(p)]->assets.size(), 2u);
    EXPECT_EQ(half.toolbox.size(), 28u);
}

TEST(PhotobookDistributionTest, RedistributingKeepsEveryImageOnce) {
    Book book(8, 3, 6);
    book.distributeImages(noShuffle, alwaysAdd);
    book.resizeMiddlePages(2); // the removed pages' images go to the tray
    // Finds duplicates only, since a lost image has no entry to loop over. The loop at the end
    // goes through allAssets and so finds losses as well, for the title and the logos too.
    for (auto& [asset, count] : book.placements()) EXPECT_EQ(count, 1);
    book.distributeImages(noShuffle, alwaysAdd);
    auto seen = book.placements();
    for (auto& asset : book.allAssets) EXPECT_EQ(seen[asset.get()], 1) << asset->listIndex;
}

TEST(PhotobookDropTest, DropRules) {
    Book book(10, 0, 3);
    book.distributeImages(noShuffle, alwaysAdd); // the covers take cards 0 and 1
    // Make page 1 full, page 2 hold one, page 3 empty; the rest in the tray.
    for (int p = 1; p <= 3; ++p) book.pages[static_cast<size_t>(p)]->assets.clear();
    book.toolbox.clear();
    for (int i = 2; i < 6; ++i) book.addAssetToPage(book.image(i), book.pages[1].get());
    book.addAssetToPage(book.image(6), book.pages[2].get());
    PBImageAsset* dragged = book.image(7);
    PBImageAsset* frontMain = book.mainImageInPage(book.pages[0].get());
    // The receiver starts at -2, a value no call gives back, so that the -1 for no page can be
    // told from a result that was never written.
    int refused = 0, receiver = -2;

    // Page 1 is full with four images and there is no source page, given as -1, so the image ends
    // up last in the tray.
    EXPECT_EQ(book.dropAssetOnPages(dragged, {1}, -1, refused, &receiver), PhotobookModel::DropResult::Tray);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(book.toolbox.back(), dragged);
    // The image is taken out by hand between drops, as it would be when a drag begins; otherwise
    // it would be in two places after the next one.
    book.removeAssetFromToolbox(dragged);

    // The full page refuses again, but this time the image came from page 3 and goes back there.
    EXPECT_EQ(book.dropAssetOnPages(dragged, {1}, 3, refused, &receiver),
              PhotobookModel::DropResult::ReturnedToSource);
    EXPECT_EQ(receiver, 3);
    EXPECT_EQ(book.pages[3]->layout, kPageLayout_Single);
    book.removeAssetFromPage(dragged, book.pages[3].get());
    EXPECT_EQ(book.pages[3]->layout, kPageLayout_Empty);

    // The pages are tried in order: page 1 refuses and page 2 accepts. The count of refusals is
    // that of this call alone and does not add up over calls.
    EXPECT_EQ(book.dropAssetOnPages(dragged, {1, 2}, -1, refused, &receiver), PhotobookModel::DropResult::Page);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(receiver, 2);
    EXPECT_EQ(book.pages[2]->assets.back(), dragged);
    EXPECT_EQ(book.pages[2]->layout, kPageLayout_Double_PP);
    book.removeAssetFromPage(dragged, book.pages[2].get());

    // A cover has one main image, so it never refuses for being full. The dropped image takes the
    // first place, the old one moves to the tray, and both the number of assets and the layout
    // stay the same.
    EXPECT_EQ(book.dropAssetOnPages(dragged, {0}, -1, refused, &receiver), PhotobookModel::DropResult::Cover);
    EXPECT_EQ(book.pages[0]->assets[0], dragged);
    EXPECT_EQ(book.pages[0]->assets.size(), 3u);
    EXPECT_EQ(book.pages[0]->layout, kPageLayout_FrontCover);
    EXPECT_NE(std::find(book.toolbox.begin(), book.toolbox.end(), frontMain), book.toolbox.end());

    EXPECT_EQ(book.dropAssetOnPages(book.image(8), {}, -1, refused, &receiver), PhotobookModel::DropResult::Tray);
    EXPECT_EQ(receiver, -1);
}

TEST(PhotobookDropTest, ShrinkingTheBookMovesImagesToTheTray) {
    Book book(14, 0, 4);
    book.distributeImages(noShuffle, alwaysAdd); // 12 over 4 pages: 3 each
    // The result is the change in middle pages, 2 - 4 = -2. The two removed pages held three
    // images each, which makes six in the tray.
    EXPECT_EQ(book.resizeMiddlePages(2), -2);
    EXPECT_EQ(book.numMiddlePages(), 2);
    EXPECT_EQ(book.toolbox.size(), 6u);
    EXPECT_EQ(book.pages.back()->type, kPageType_BackCover);
    EXPECT_EQ(book.resizeMiddlePages(5), 3);
    EXPECT_EQ(book.pages[4]->layout, kPageLayout_None); // new pages have no layout until they change
    EXPECT_EQ(book.pages.back()->type, kPageType_BackCover);
}

} // namespace
