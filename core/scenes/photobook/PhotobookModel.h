#pragma once

#include "scenes/photobook/PBImageAsset.h"
#include "scenes/photobook/PBLabelAsset.h"
#include "scenes/photobook/PBPage.h"

#include <functional>
#include <memory>
#include <vector>

// The book being designed, without any drawing: the master asset list, the pages, the tray of
// images on no page, and the rules that move images between them. The editor screen draws it.
class PhotobookModel {
public:
    // Random numbers of the distribution: a shuffle of a list and a non-negative draw.
    using Shuffle = std::function<void(std::vector<PBImageAsset*>&)>;
    using Draw = std::function<long()>;

    static constexpr int kMaxAssetsPerPage = 4;

    virtual ~PhotobookModel() = default;

    int numMiddlePages() const;
    PBPage* pageAtIndex(int i) const;
    PBAsset* assetAtIndex(int i) const;
    PBAsset* assetAtIndexInPage(int i, const PBPage* page) const;
    // The first image on the page of one of the types (a mask of 1 << PBImageType), or null.
    PBImageAsset* imageAssetWithTypeInPage(int typeMask, const PBPage* page) const;
    // The cover's main image: the first card, photo or action-camera image.
    PBImageAsset* mainImageInPage(const PBPage* page) const;
    PBLabelAsset* labelAssetInPage(const PBPage* page) const;
    int indexOfPage(const PBPage* page) const;

    // Middle pages only: the layout follows the number of assets (5 or more keep theirs).
    void assignLayoutToPage(PBPage* page);
    // position -1 appends.
    void addAssetToPage(PBAsset* asset, PBPage* page, int position = -1);
    bool removeAssetFromPage(PBAsset* asset, PBPage* page);
    PBAsset* removeAssetAtIndexFromPage(int i, PBPage* page);
    void addAssetToToolbox(PBImageAsset* asset);
    bool removeAssetFromToolbox(PBImageAsset* asset);

    // Adds empty middle pages before the back cover or removes the last ones, their images
    // going to the tray. Returns the change in the number of middle pages.
    int resizeMiddlePages(int n);

    // Shuffles the cards and photos, puts a photo (else a card) on each cover and deals the
    // rest over the middle pages in four passes, each page less likely to take one more the
    // fuller it is; what is left goes to the tray.
    void distributeImages(const Shuffle& shuffle, const Draw& draw);
    // Chance in percent that a page holding `count` assets takes one more in a pass.
    static int addChance(int count);

    enum class DropResult { Page, Cover, ReturnedToSource, Tray };
    // Drops an image on the first page of hitPages (in order) that takes it: a full middle
    // page refuses (counted in refusedFull), a cover swaps its main image into the tray. When
    // none takes it, it goes back to sourcePage, or the tray when that is no page.
    DropResult dropAssetOnPages(PBImageAsset* asset, const std::vector<int>& hitPages, int sourcePage,
                                int& refusedFull, int* receivingPage = nullptr);

    std::vector<std::unique_ptr<PBAsset>> allAssets;
    std::vector<std::unique_ptr<PBPage>> pages;
    std::vector<PBImageAsset*> toolbox; // the tray, in order
    PBLabelAsset* titleAsset = nullptr;
    bool imagesDistributed = false;

protected:
    // Called after the pages' contents or the tray changed.
    virtual void modelChanged() {}
};
