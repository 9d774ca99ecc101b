/*
 * Moves images between the pages and the tray and keeps each middle page's layout in step with its
 * contents. allAssets owns the assets; pages and toolbox hold plain pointers, so taking an asset
 * off a page or the tray frees nothing. The single add and remove methods update the layout but
 * don't call modelChanged; resizeMiddlePages, distributeImages and dropAssetOnPages do so after
 * their last change. Much of the code relies on the front cover being first in pages and the back
 * cover last.
 */
#include "scenes/photobook/PhotobookModel.h"

#include <algorithm>

int PhotobookModel::numMiddlePages() const {
    int n = 0;
    for (const auto& page : pages)
        if (page->type == kPageType_Middle) ++n;
    return n;
}

PBPage* PhotobookModel::pageAtIndex(int i) const {
    // Out of range gives null, which lets dropAssetOnPages take a source of -1 to mean no page.
    return i >= 0 && i < static_cast<int>(pages.size()) ? pages[static_cast<size_t>(i)].get() : nullptr;
}

PBAsset* PhotobookModel::assetAtIndex(int i) const {
    return i >= 0 && i < static_cast<int>(allAssets.size()) ? allAssets[static_cast<size_t>(i)].get() : nullptr;
}

PBAsset* PhotobookModel::assetAtIndexInPage(int i, const PBPage* page) const {
    if (!page || i < 0 || i >= static_cast<int>(page->assets.size())) return nullptr;
    return page->assets[static_cast<size_t>(i)];
}

PBImageAsset* PhotobookModel::imageAssetWithTypeInPage(int typeMask, const PBPage* page) const {
    if (!page) return nullptr;
    for (PBAsset* asset : page->assets) {
        if (asset->assetType != kAssetType_Image) continue;
        auto* image = static_cast<PBImageAsset*>(asset);
        // The enum value is used as a bit number, so one pass over the page can test for several
        // types.
        if (typeMask & (1 << image->imageType)) return image;
    }
    return nullptr;
}

PBImageAsset* PhotobookModel::mainImageInPage(const PBPage* page) const {
    // Custom images are left out, so a drop on a cover doesn't swap one away.
    return imageAssetWithTypeInPage((1 << kImageType_Quillet) | (1 << kImageType_Photo) | (1 << kImageType_GoPro),
                                    page);
}

PBLabelAsset* PhotobookModel::labelAssetInPage(const PBPage* page) const {
    if (!page) return nullptr;
    for (PBAsset* asset : page->assets)
        if (asset->assetType == kAssetType_Label) return static_cast<PBLabelAsset*>(asset);
    return nullptr;
}

int PhotobookModel::indexOfPage(const PBPage* page) const {
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i].get() == page) return static_cast<int>(i);
    return -1;
}

void PhotobookModel::assignLayoutToPage(PBPage* page) {
    // Covers keep the layout they were created with, whatever they hold.
    if (!page || page->type != kPageType_Middle) return;
    switch (page->assets.size()) {
    case 0: page->layout = kPageLayout_Empty; break;
    case 1: page->layout = kPageLayout_Single; break;
    case 2: page->layout = kPageLayout_Double_PP; break;
    case 3: page->layout = kPageLayout_Triple_PPP; break;
    case 4: page->layout = kPageLayout_Quad_PPPP; break;
    default: break;
    }
}

void PhotobookModel::addAssetToPage(PBAsset* asset, PBPage* page, int position) {
    if (!asset || !page) return;
    // A position equal to the number of assets is still valid and inserts at the end; anything
    // outside that range appends.
    if (position < 0 || position > static_cast<int>(page->assets.size())) page->assets.push_back(asset);
    else page->assets.insert(page->assets.begin() + position, asset);
    assignLayoutToPage(page);
}

bool PhotobookModel::removeAssetFromPage(PBAsset* asset, PBPage* page) {
    if (!page) return false;
    auto it = std::find(page->assets.begin(), page->assets.end(), asset);
    if (it == page->assets.end()) return false;
    page->assets.erase(it);
    assignLayoutToPage(page);
    return true;
}

PBAsset* PhotobookModel::removeAssetAtIndexFromPage(int i, PBPage* page) {
    PBAsset* asset = assetAtIndexInPage(i, page);
    if (!asset) return nullptr;
    // i is known to be in range here, since assetAtIndexInPage returned an asset for it.
    page->assets.erase(page->assets.begin() + i);
    assignLayoutToPage(page);
    return asset;
}

void PhotobookModel::addAssetToToolbox(PBImageAsset* asset) {
    // An image already in the tray isn't added again, so it appears there once at most.
    if (asset && std::find(toolbox.begin(), toolbox.end(), asset) == toolbox.end()) toolbox.push_back(asset);
}

bool PhotobookModel::removeAssetFromToolbox(PBImageAsset* asset) {
    auto it = std::find(toolbox.begin(), toolbox.end(), asset);
    if (it == toolbox.end()) return false;
    toolbox.erase(it);
    return true;
}

int PhotobookModel::resizeMiddlePages(int n) {
    n = std::max(0, n);
    const int before = numMiddlePages();
    // The iterator arithmetic below needs both covers to be present.
    if (pages.size() < 2) return 0; // no covers yet
    int c = before;
    while (c > n) {
        // The last middle page sits just before the back cover.
        auto it = pages.end() - 2;
        // Done before the erase, which destroys the page and its list. Only images go to the tray;
        // a label stays in allAssets alone.
        for (PBAsset* asset : (*it)->assets)
            if (asset->assetType == kAssetType_Image) addAssetToToolbox(static_cast<PBImageAsset*>(asset));
        pages.erase(it);
        --c;
    }
    while (c < n) {
        pages.insert(pages.end() - 1, std::make_unique<PBPage>(kPageType_Middle));
        ++c;
    }
    if (c != before) modelChanged();
    // Going from 10 middle pages to 6 returns -4.
    return c - before;
}

int PhotobookModel::addChance(int count) {
    switch (count) {
    case 0: return 100;
    case 1: return 65;
    case 2: return 45;
    case 3: return 25;
    default: return 0;
    }
}

void PhotobookModel::distributeImages(const Shuffle& shuffle, const Draw& draw) {
    imagesDistributed = true;
    PBPage* front = pages.empty() ? nullptr : pages.front().get();
    PBPage* back = pages.size() < 2 ? nullptr : pages.back().get();
    // With three assets in front, or two on the back, the one at position 0 is the old main image.
    // It goes first to make room for a new one; the cover's other assets stay.
    if (front && front->assets.size() >= 3) removeAssetAtIndexFromPage(0, front);
    if (back && back->assets.size() >= 2) removeAssetAtIndexFromPage(0, back);
    for (auto& page : pages) {
        if (page->type != kPageType_Middle) continue;
        // Drops only pointers; the cards and photos are collected again from allAssets below.
        page->assets.clear();
        assignLayoutToPage(page.get());
    }
    toolbox.clear();

    std::vector<PBImageAsset*> cards, photos;
    for (auto& asset : allAssets) {
        if (asset->assetType != kAssetType_Image) continue;
        auto* image = static_cast<PBImageAsset*>(asset.get());
        if (image->imageType == kImageType_Quillet) cards.push_back(image);
        else if (image->imageType == kImageType_Photo) photos.push_back(image);
    }
    shuffle(cards);
    shuffle(photos);
    size_t nextCard = 0, nextPhoto = 0;
    // Hands out photos until none are left, then cards, then null.
    auto take = [&]() -> PBImageAsset* {
        if (nextPhoto < photos.size()) return photos[nextPhoto++];
        if (nextCard < cards.size()) return cards[nextCard++];
        return nullptr;
    };
    // With one photo and three cards, the front cover gets the photo, the back cover a card, and
    // two cards remain for the pool.
    if (PBImageAsset* image = take(); image && front) addAssetToPage(image, front, 0);
    if (PBImageAsset* image = take(); image && back) addAssetToPage(image, back, 0);

    std::vector<PBImageAsset*> pool(photos.begin() + static_cast<long>(nextPhoto), photos.end());
    pool.insert(pool.end(), cards.begin() + static_cast<long>(nextCard), cards.end());
    // Shuffled again so that photos and cards mix instead of all photos being dealt first.
    shuffle(pool);
    size_t next = 0;
    // A page gains at most one image per pass, so four passes can't exceed kMaxAssetsPerPage. An
    // empty page has chance 100, so the first pass gives each middle page an image while the pool
    // lasts. Filling all four places has a chance of 0.65 * 0.45 * 0.25, about 7 percent.
    for (int pass = 0; pass < 4 && next < pool.size(); ++pass) {
        for (auto& page : pages) {
            if (page->type != kPageType_Middle) continue;
            if (next >= pool.size()) break;
            // r runs from 0 to 99, so at chance 65 a draw of 64 adds an image and 65 doesn't. The
            // draw must not be negative, or even a full page with chance 0 would take one.
            long r = draw() % 100;
            if (r < addChance(static_cast<int>(page->assets.size()))) addAssetToPage(pool[next++], page.get());
        }
    }
    for (; next < pool.size(); ++next) toolbox.push_back(pool[next]);
    modelChanged();
}

PhotobookModel::DropResult PhotobookModel::dropAssetOnPages(PBImageAsset* asset, const std::vector<int>& hitPages,
                                                            int sourcePage, int& refusedFull, int* receivingPage) {
    // The asset is only added here, so the caller must already have taken it off its page or out
    // of the tray, or it would be in two places.
    refusedFull = 0;
    for (int index : hitPages) {
        PBPage* page = pageAtIndex(index);
        if (!page) continue;
        if (page->type == kPageType_Middle) {
            // A full page is passed over, not final: a later page in hitPages can still take the
            // image.
            if (static_cast<int>(page->assets.size()) >= kMaxAssetsPerPage) {
                ++refusedFull;
                continue;
            }
            addAssetToPage(asset, page);
            if (receivingPage) *receivingPage = index;
            modelChanged();
            return DropResult::Page;
        }
        // The old main image leaves before the new one goes in at position 0, so the cover keeps a
        // single main image and the old one stays reachable in the tray.
        if (PBImageAsset* old = mainImageInPage(page)) {
            removeAssetFromPage(old, page);
            addAssetToToolbox(old);
        }
        addAssetToPage(asset, page, 0);
        if (receivingPage) *receivingPage = index;
        modelChanged();
        return DropResult::Cover;
    }
    DropResult result = DropResult::Tray;
    // Reached when no hit page took the image. The source gets no check for being full, as it held
    // the image before the drag.
    if (PBPage* source = pageAtIndex(sourcePage)) {
        addAssetToPage(asset, source);
        if (receivingPage) *receivingPage = sourcePage;
        result = DropResult::ReturnedToSource;
    } else {
        addAssetToToolbox(asset);
        if (receivingPage) *receivingPage = -1;
    }
    // The branches that return early have made this call themselves, so each drop reports once.
    modelChanged();
    return result;
}
