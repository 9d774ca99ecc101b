/*
 * Carries one image at a time between the tray and the pages. Widget callbacks and the touch
 * overlay both feed it: a pick-up takes the image out of the tray or its page at once and shows a
 * sprite under the finger, and the overlay's end of touch puts it back into the tray or offers it
 * to the pages. A set selectedAsset means a drag is under way and blocks any other pick-up. The
 * overlay must record touchLocation first, since pick-ups read it.
 */
#include "scenes/photobook/PhotobookDrag.h"

#include "scenes/photobook/PhotobookGeometry.h"
#include "scenes/photobook/PhotobookImages.h"
#include "scenes/photobook/PhotobookKeys.h"
#include "scenes/photobook/PhotobookModel.h"
#include "scenes/photobook/PhotobookPageList.h"
#include "scenes/photobook/PhotobookTray.h"
#include "utils/Utils.h"
#include "widgets/IButton.h"
#include "widgets/Toast.h"

#include "engine/scene/Sprite.h"

#include <algorithm>

using engine::Size;
using engine::Vec2;

namespace {
// Prefers the thumbnail and falls back on the asset's own texture, which may be null.
engine::RefPtr<engine::Texture> textureForDrag(const PBImageAsset* asset) {
    if (!asset) return nullptr;
    if (auto thumb = PhotobookImages::thumbnail(*asset)) return thumb;
    return asset->texture;
}
} // namespace

PhotobookDrag::PhotobookDrag(engine::Node* scene, Size screen, PhotobookModel& book,
                             const PhotobookGeometry& geometry, PhotobookPageList& pageList,
                             PhotobookTray& tray, std::function<void()> changed)
    : scene(scene), screen(screen), book(book), geometry(geometry), pageList(pageList), tray(tray),
      changed(std::move(changed)) {}

// Drops any earlier drag first, so two sprites never coexist; a null asset therefore just clears.
// A source page of -1 means the image came from the tray.
void PhotobookDrag::setSelectedAsset(PBImageAsset* asset, int sourcePage) {
    clearSelectedAsset();
    if (!asset) return;
    selectedAsset = asset;
    dragSourcePage = sourcePage;
    engine::RefPtr<engine::Texture> texture = textureForDrag(asset);
    // Without a texture an empty sprite is used, so the drag still works with nothing to see.
    engine::RefPtr<engine::Sprite> sprite =
        texture ? engine::Sprite::createWithTexture(texture.get()) : engine::Sprite::create();
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    sprite->setPosition(touchLocation);
    if (texture) {
        Size s = texture->getContentSize();
        // The longer side becomes 9% of the screen's height: a 300 x 200 texture on a screen 1000
        // high is scaled by 90 / 300 = 0.3 to 90 x 60. The floor of 1 avoids dividing by zero.
        sprite->setScale(0.09f * screen.height / std::max(1.0f, std::max(s.width, s.height)));
    }
    scene->addChild(sprite.get(), 900);
    dragSprite = sprite.get();
}

void PhotobookDrag::clearSelectedAsset() {
    selectedAsset = nullptr;
    dragSourcePage = -1;
    if (dragSprite) dragSprite->removeFromParent();
    dragSprite = nullptr;
}

void PhotobookDrag::toolboxAssetDragged(IButton* button, Vec2) {
    if (!button || selectedAsset) return;
    // The thumbnail stops hearing the finger once it leaves it; the overlay carries on from here.
    toolboxCandidate = Utils::intFromString(button->getValueForKey(PhotobookKeys::kListIndexKey));
    pickUpToolboxCandidate();
}

// Waits until the finger has risen to the tray's top edge; until then the candidate is kept and
// tried again on each move.
void PhotobookDrag::pickUpToolboxCandidate() {
    if (toolboxCandidate < 0 || selectedAsset || touchLocation.y < geometry.toolboxTop) return;
    PBAsset* asset = book.assetAtIndex(toolboxCandidate);
    // Used up before the type check, so a label or a missing asset is not looked up again on every
    // move.
    toolboxCandidate = -1;
    if (!asset || asset->assetType != kAssetType_Image) return;
    auto* image = static_cast<PBImageAsset*>(asset);
    setSelectedAsset(image, -1);
    book.removeAssetFromToolbox(image);
    tray.redraw(); // takes the touched button away; the overlay keeps the finger
}

void PhotobookDrag::previewAssetDragged(IButton* button, Vec2 offset) {
    if (!button || selectedAsset) return;
    // Small movements do not count as a drag: on a screen 1000 high the finger must travel more
    // than 15.
    if (offset.length() <= 0.015f * screen.height) return;
    int pageIndex = Utils::intFromString(button->getValueForKey(PhotobookKeys::kPageIndexKey));
    int assetIndex = Utils::intFromString(button->getValueForKey(PhotobookKeys::kAssetIndexKey));
    PBPage* page = book.pageAtIndex(pageIndex);
    PBAsset* asset = book.assetAtIndexInPage(assetIndex, page);
    if (!asset || asset->assetType != kAssetType_Image) return;
    setSelectedAsset(static_cast<PBImageAsset*>(asset), pageIndex);
    // Takes only the page's pointer away; the master list still owns the asset, so the selected
    // pointer stays good.
    book.removeAssetAtIndexFromPage(assetIndex, page);
    changed();
}

void PhotobookDrag::touchOverlayTouchBegan(Vec2 location) {
    toolboxCandidate = -1;
    touchLocation = location;
    // A finger that starts on a tray thumbnail may carry it up onto the pages.
    if (location.y < geometry.toolboxTop) toolboxCandidate = tray.itemAt(location);
    touchStartLocation = location;
}

void PhotobookDrag::touchOverlayTouchMoved(Vec2 location) {
    // Updated before the pick-up attempt, which tests this height and places the new sprite here.
    touchLocation = location;
    if (dragSprite) dragSprite->setPosition(location);
    pickUpToolboxCandidate();
}

void PhotobookDrag::touchOverlayTouchEnded(Vec2 location) {
    toolboxCandidate = -1;
    if (!selectedAsset) return;
    touchLocation = location;
    // Copied out first, because clearing resets both the asset and its source page.
    PBImageAsset* asset = selectedAsset;
    int source = dragSourcePage;
    clearSelectedAsset();
    if (location.y <= geometry.toolboxTop) {
        book.addAssetToToolbox(asset);
    } else {
        // Stays empty for a drop above the tray but outside the page area; the model is still
        // called, with the source page.
        std::vector<int> hits;
        if (geometry.pageArea.containsPoint(location)) hits = pageList.pagesAtPoint(location);
        int refused = 0;
        book.dropAssetOnPages(asset, hits, source, refused);
        if (refused > 0) Toast::MakeToast("Unable to place asset!\n Maximum of 4 assets per page", 3.0f);
    }
    changed();
    tray.redraw();
}
