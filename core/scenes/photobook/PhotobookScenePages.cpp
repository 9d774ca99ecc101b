/*
 * Draws the book's pages and the tray of unused images as list cells, and carries images between
 * them by dragging. The lists hold entries with just an id; createButton turns an id back into a
 * page or an asset and builds its cell. A drag starts from a cell's moved callback or from the
 * touch overlay, which takes the image out of its page or the tray and makes it selectedAsset. The
 * overlay then moves the sprite with the finger, and on release the image goes to the tray or is
 * offered to the pages under the finger. Changes to the model must be followed by a redraw,
 * because buttons carry indexes that go stale.
 */
#include "scenes/photobook/PhotobookImages.h"
#include "scenes/photobook/PhotobookScene.h"
#include "widgets/Button.h"
#include "widgets/ReorderList.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"
#include "widgets/Toast.h"

#include "utils/Utils.h"

#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {

// Empties a list by marking its entries as selected and then removing the selection.
void removeAllEntries(ReorderList* list) {
    if (!list) return;
    for (ReorderListButton* entry : list->getButtons()) entry->selected = true;
    list->removeSelectedButtons();
}

// Converts two opposite corners and sorts them, so the box is right for nodes that are moved,
// scaled or mirrored by themselves or their parents. A corner pair of (50, 80) and (10, 20) gives
// origin (10, 20) and size 40 by 60.
Rect worldBox(const engine::Node* node) {
    Vec2 a = node->convertToWorldSpace(Vec2(0, 0));
    Size s = node->getContentSize();
    Vec2 b = node->convertToWorldSpace(Vec2(s.width, s.height));
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}
} // namespace

// ---- the two lists ----

void PhotobookScene::rebuildPageEntries() {
    // An entry's id is the page's position in pages, and drawing, hit testing and visibility
    // checks look the page up by it. The entries therefore have to be rebuilt when the number of
    // pages changes, while a change of content needs only redrawPages.
    if (!pagesList) return;
    removeAllEntries(pagesList);
    std::vector<std::unique_ptr<ReorderListButton>> entries;
    for (size_t i = 0; i < pages.size(); ++i) {
        auto entry = std::make_unique<ReorderListButton>();
        entry->id = static_cast<int>(i);
        entries.push_back(std::move(entry));
    }
    pagesList->addButtons(std::move(entries), -1);
}

void PhotobookScene::redrawPages() {
    if (pagesList) pagesList->redrawList();
    updateBookDetails();
}

// Rebuilds the entries instead of just redrawing, since images join and leave the tray during
// drags.
void PhotobookScene::redrawToolbox() {
    if (!toolboxList) return;
    removeAllEntries(toolboxList);
    std::vector<std::unique_ptr<ReorderListButton>> entries;
    for (PBImageAsset* asset : toolbox) {
        auto entry = std::make_unique<ReorderListButton>();
        // The asset's own listIndex, not its position in the tray, so the id still finds the same
        // asset through assetAtIndex after others have been taken out.
        entry->id = asset->listIndex;
        entries.push_back(std::move(entry));
    }
    toolboxList->addButtons(std::move(entries), -1);
}

// Both lists share this delegate method, so the list pointer decides which kind of cell is built;
// an unknown list or a null entry gets no cell.
engine::RefPtr<IButton> PhotobookScene::createButton(ReorderList* list, ReorderListButton* entry) {
    if (!entry) return nullptr;
    if (list == pagesList) return createPageButton(entry);
    if (list == toolboxList) return createToolboxButton(entry);
    return nullptr;
}

engine::RefPtr<IButton> PhotobookScene::createPageButton(ReorderListButton* entry) {
    PBPage* page = pageAtIndex(entry->id);
    if (!page) return nullptr;
    auto cell = Button::create(nullptr, Vec2(0, 0), Size(pageWidth, pageHeight), kWhite);
    cell->setDimOnPress(false);
    // The background is stretched separately in width and height to fill the page, so its
    // proportions may change. Without a texture the cell stays white.
    if (engine::Texture* background = AssetManager::getTexture(getBackgroundForPage(page))) {
        auto sprite = engine::Sprite::createWithTexture(background);
        sprite->setAnchorPoint(Vec2(0, 0));
        Size s = background->getContentSize();
        if (s.width > 0 && s.height > 0) sprite->setScale(pageWidth / s.width, pageHeight / s.height);
        cell->addChild(sprite.get());
    }
    drawPageInNode(page, cell.get(), entry->id);

    // Which page this is: a corner marker pointing to the side the page sits on in the book.
    const float markSize = 0.07f * pageHeight;
    std::string caption;
    bool leftSide = true;
    if (page->type == kPageType_FrontCover) {
        caption = "Front";
    } else if (page->type == kPageType_BackCover) {
        caption = "Back";
    } else {
        caption = std::to_string(entry->id);
        // The two book types put odd pages on opposite sides: page 1 is on the left in a soft
        // cover and on the right in a hard cover, page 2 the other way round. A type other than
        // soft cover follows the hard-cover rule. Covers skip this, so they keep leftSide true and
        // get no arrow.
        bool odd = entry->id % 2 == 1;
        leftSide = bookType == kBookType_SoftCover ? odd : !odd;
        if (engine::Texture* arrow = AssetManager::getTexture(leftSide ? "pbEdit_pageArrowL.png" : "pbEdit_pageArrowR.png")) {
            auto sprite = engine::Sprite::createWithTexture(arrow);
            sprite->setAnchorPoint(Vec2(leftSide ? 0.0f : 1.0f, 0));
            sprite->setPosition(leftSide ? 0 : pageWidth, 0);
            sprite->setScale(markSize / std::max(1.0f, arrow->getContentSize().height));
            cell->addChild(sprite.get());
        }
    }
    // Set in by 1.3 marker heights to leave room for the arrow in the corner, and anchored to the
    // same side as the arrow so that longer captions grow towards the middle of the page.
    auto label = TextLabel::create(cell.get(), Vec2(leftSide ? 1.3f * markSize : pageWidth - 1.3f * markSize, 0),
                                   caption, Size(0.2f * pageWidth, markSize),
                                   page->type == kPageType_Middle ? Color4B(40, 40, 40, 255) : kWhite,
                                   0.8f * markSize, Vec2(leftSide ? 0.0f : 1.0f, 0), kFont, false);
    label->setAlignment(leftSide ? engine::TextHAlignment::Left : engine::TextHAlignment::Right,
                        engine::TextVAlignment::Bottom);
    return cell;
}

engine::RefPtr<IButton> PhotobookScene::createToolboxButton(ReorderListButton* entry) {
    PBAsset* asset = assetAtIndex(entry->id);
    if (!asset || asset->assetType != kAssetType_Image) return nullptr;
    auto* image = static_cast<PBImageAsset*>(asset);
    // Uses the shorter cell side, so an image of either orientation fits with a tenth to spare.
    const float side = 0.9f * std::min(toolboxList->getCellWidth(), toolboxList->getCellHeight());
    engine::RefPtr<engine::Texture> thumb = PhotobookImages::thumbnail(*image);
    // Until a thumbnail exists, a loading picture stands in its place. That button is disabled,
    // which also makes touchOverlayTouchBegan pass over it, so the image can't be dragged yet.
    bool placeholder = !thumb;
    engine::Texture* texture = placeholder ? AssetManager::getTexture("dm_memoLoading.png") : thumb.get();
    if (!texture) return nullptr;
    auto button = Button::create(nullptr, Vec2(0, 0), texture);
    Size s = texture->getContentSize();
    // Fits the longer edge: with side 90, a 200 by 100 texture is scaled by 0.45 to 90 by 45.
    button->setScale(side / std::max(1.0f, std::max(s.width, s.height)));
    button->setValueForKey(std::to_string(entry->id), kListIndexKey);
    if (placeholder) {
        button->setEnabled(false);
    } else {
        button->setMovedCallback([this](IButton* b, Vec2 offset) { toolboxAssetDragged(b, offset); });
    }
    return button;
}

// Pages through the tray four snap positions at a time; the right-hand button does the same in the
// other direction.
void PhotobookScene::scrollLeftPressed(IButton*) {
    if (toolboxList) toolboxList->snapToIndex(toolboxList->getCurrentSnapIndex() - 4);
}

void PhotobookScene::scrollRightPressed(IButton*) {
    if (toolboxList) toolboxList->snapToIndex(toolboxList->getCurrentSnapIndex() + 4);
}

// ---- drawing a page ----

std::string PhotobookScene::getBackgroundForPage(const PBPage* page) const {
    // A null page has no background, and a type that is neither cover falls back to the
    // middle-page picture.
    if (!page) return "";
    switch (page->type) {
    case kPageType_FrontCover: return theme.photobookFront;
    case kPageType_BackCover: return theme.photobookBack;
    default: return theme.photobookMiddle;
    }
}

std::string PhotobookScene::getBorderForAsset(const PBImageAsset* asset) const {
    // An empty name means no border, and drawImageAssetButton then leaves out both the frame and
    // the inset.
    if (!asset) return "";
    switch (asset->shape) {
    case kAssetShape_Square: return theme.borderSquare;
    case kAssetShape_Portrait: return theme.borderPortrait;
    case kAssetShape_Landscape: return theme.borderLandscape;
    default: return "";
    }
}

void PhotobookScene::drawPageInNode(PBPage* page, engine::Node* node, int pageIndex) {
    if (!page || !node) return;
    // A page whose layout is unknown or has no containers draws no images and no title; the cell
    // still gets its background and caption.
    auto found = layoutParams.find(page->layout);
    if (found == layoutParams.end() || found->second->numContainers == 0) return;
    const PBPageLayoutParams& params = *found->second;
    // Gives the asset's position in the page's list, which is what the button must carry for
    // preview and dragging. It can differ from the container number: a cover's main image is drawn
    // in container 0 even if it is second in the list.
    auto positionOf = [&](const PBAsset* asset) {
        auto it = std::find(page->assets.begin(), page->assets.end(), asset);
        return static_cast<int>(it - page->assets.begin());
    };
    // The lookup takes a bit mask of image types, hence the shift.
    auto custom = [&] { return imageAssetWithTypeInPage(1 << kImageType_Custom, page); };
    switch (page->type) {
    // Front-cover containers have fixed roles: 0 for the main image, 1 for the title and 2 for the
    // custom image. The layout must supply at least the first two.
    case kPageType_FrontCover: {
        if (PBImageAsset* main = mainImageInPage(page))
            drawImageAssetButton(main, node, params, 0, pageIndex, positionOf(main));
        Size box = params.sizes[1];
        auto titleButton = Button::create(node, params.positions[1], box, kClear);
        titleButton->setReleasedCallback([this](IButton* b) { titleClicked(b); });
        // A missing or empty title shows the prompt. The style falls back piece by piece: without
        // a title asset the text is white, in the standard font, at a fifth of the box height.
        std::string text = titleAsset && !titleAsset->text.empty() ? titleAsset->text : kEnterTitle;
        float size = titleAsset ? static_cast<float>(titleAsset->fontSize) : 0.2f * box.height;
        Color4B colour = titleAsset ? titleAsset->color : kWhite;
        std::string font = titleAsset && !titleAsset->fontFile.empty() ? titleAsset->fontFile : kFont;
        TextLabel::create(titleButton.get(), Vec2(box.width / 2, box.height / 2), text, box, colour, size,
                          Vec2(0.5f, 0.5f), font, false);
        if (PBImageAsset* image = custom()) drawImageAssetButton(image, node, params, 2, pageIndex, positionOf(image));
        break;
    }
    // There is no title here, so the custom image uses container 1 instead of 2.
    case kPageType_BackCover:
        if (PBImageAsset* main = mainImageInPage(page))
            drawImageAssetButton(main, node, params, 0, pageIndex, positionOf(main));
        if (PBImageAsset* image = custom()) drawImageAssetButton(image, node, params, 1, pageIndex, positionOf(image));
        break;
    case kPageType_Middle:
        // Container and asset are paired by position. An asset that is not an image leaves its
        // container blank, and assets beyond the last container are not drawn.
        for (int i = 0; i < params.numContainers && i < static_cast<int>(page->assets.size()); ++i) {
            PBAsset* asset = page->assets[static_cast<size_t>(i)];
            if (asset->assetType == kAssetType_Image)
                drawImageAssetButton(static_cast<PBImageAsset*>(asset), node, params, i, pageIndex, i);
        }
        break;
    default: ENGINE_LOG_ERROR("Error: Unhandled PBPageType: %d", static_cast<int>(page->type)); break;
    }
}

void PhotobookScene::drawImageAssetButton(PBImageAsset* asset, engine::Node* node, const PBPageLayoutParams& params,
                                          int container, int pageIndex, int assetIndex) {
    // Covers pass fixed container numbers, so a layout with fewer containers simply goes without
    // that image.
    if (!asset || container < 0 || container >= params.numContainers) return;
    engine::Texture* texture = asset->texture ? asset->texture.get() : AssetManager::getTexture("dm_memoLoading.png");
    if (!texture) return;
    std::string borderName = getBorderForAsset(asset);
    engine::Texture* border = borderName.empty() ? nullptr : AssetManager::getTexture(borderName);
    const Vec2 centre = params.positions[static_cast<size_t>(container)];
    // With a border, the inset is passed on so that the picture is fitted with room left for the
    // frame.
    const float scale = params.fitScale(container, texture->getContentSize(), border ? borderInset : 0);
    auto button = Button::create(node, centre, texture);
    button->setScale(scale);
    // Only an image whose texture is loaded, and which is not a custom one, can be previewed or
    // dragged. The two indexes are valid until the page's assets change, so a removal has to be
    // followed by a redraw.
    if (asset->texture && asset->imageType != kImageType_Custom) {
        button->setValueForKey(std::to_string(pageIndex), kPageIndexKey);
        button->setValueForKey(std::to_string(assetIndex), kAssetIndexKey);
        button->setStickToDragMove(true);
        button->setMovedCallback([this](IButton* b, Vec2 offset) { previewAssetDragged(b, offset); });
        button->setReleasedCallback([this](IButton* b) { previewAssetClicked(b); });
    } else {
        button->setDimOnPress(false);
    }
    if (border) {
        auto frame = engine::Sprite::createWithTexture(border);
        frame->setPosition(centre);
        // The frame is a sibling of the button, so the button's scale has to be applied by hand. A
        // 400 by 300 texture at scale 0.5 with an inset of 10 gives a frame of 210 by 160, 5
        // beyond the picture on each side.
        Size shown(texture->getContentSize().width * scale + borderInset,
                   texture->getContentSize().height * scale + borderInset);
        Size s = border->getContentSize();
        if (s.width > 0 && s.height > 0) frame->setScale(shown.width / s.width, shown.height / s.height);
        node->addChild(frame.get());
    }
}

bool PhotobookScene::pageIsVisible(const PBAsset* asset) const {
    if (!pagesList) return false;
    // Looks only at the cells now in view, so an asset on a page that is scrolled away, or one in
    // the tray, gives false.
    for (ReorderListButton* entry : pagesList->getVisibleButtons()) {
        PBPage* page = pageAtIndex(entry->id);
        if (page && std::find(page->assets.begin(), page->assets.end(), asset) != page->assets.end()) return true;
    }
    return false;
}

void PhotobookScene::redrawPreview() { redrawPages(); }

// ---- dragging ----

engine::RefPtr<engine::Texture> PhotobookScene::textureForDrag(const PBImageAsset* asset) const {
    // The thumbnail is tried first, then the page texture; the result may be null, which
    // setSelectedAsset allows for.
    if (!asset) return nullptr;
    if (auto thumb = PhotobookImages::thumbnail(*asset)) return thumb;
    return asset->texture;
}

void PhotobookScene::setSelectedAsset(PBImageAsset* asset, int sourcePage) {
    // Drops an earlier drag first; otherwise its sprite would stay on the screen with nothing
    // pointing to it. A sourcePage of -1 means that the image came from the tray.
    clearSelectedAsset();
    if (!asset) return;
    selectedAsset = asset;
    dragSourcePage = sourcePage;
    engine::RefPtr<engine::Texture> texture = textureForDrag(asset);
    // An empty sprite is used when there is no texture, so the drag itself works the same without
    // a visible picture.
    engine::RefPtr<engine::Sprite> sprite =
        texture ? engine::Sprite::createWithTexture(texture.get()) : engine::Sprite::create();
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    sprite->setPosition(touchLocation);
    if (texture) {
        Size s = texture->getContentSize();
        // Makes the longer edge 9% of the screen height: at a height of 1000, a 300 by 200 texture
        // is scaled by 0.3 to 90 by 60.
        sprite->setScale(0.09f * winHeight / std::max(1.0f, std::max(s.width, s.height)));
    }
    addChild(sprite.get(), 900);
    dragSprite = sprite.get();
}

// Ends the drag without putting the image anywhere. By then it has been taken out of its page or
// the tray, so a caller that still wants to place it must copy selectedAsset and dragSourcePage
// beforehand.
void PhotobookScene::clearSelectedAsset() {
    selectedAsset = nullptr;
    dragSourcePage = -1;
    if (dragSprite) dragSprite->removeFromParent();
    dragSprite = nullptr;
}

void PhotobookScene::toolboxAssetDragged(IButton* button, Vec2) {
    if (!button || selectedAsset) return;
    // The thumbnail stops hearing the finger once it leaves it; the overlay carries on from here.
    toolboxCandidate = Utils::intFromString(button->getValueForKey(kListIndexKey));
    pickUpToolboxCandidate();
}

void PhotobookScene::pickUpToolboxCandidate() {
    // Waits until the finger has risen to the tray's top edge; below that the candidate is kept,
    // and the next move tries again. This leaves movement within the tray free for scrolling.
    if (toolboxCandidate < 0 || selectedAsset || touchLocation.y < toolboxTop) return;
    PBAsset* asset = assetAtIndex(toolboxCandidate);
    // Cleared before the checks that follow, so a candidate is tried only once.
    toolboxCandidate = -1;
    if (!asset || asset->assetType != kAssetType_Image) return;
    auto* image = static_cast<PBImageAsset*>(asset);
    // The image must leave the toolbox before the redraw, which lists whatever the toolbox still
    // holds.
    setSelectedAsset(image, -1);
    removeAssetFromToolbox(image);
    redrawToolbox(); // takes the touched button away; the overlay keeps the finger
}

void PhotobookScene::previewAssetDragged(IButton* button, Vec2 offset) {
    if (!button || selectedAsset) return;
    // A dead zone of 1.5% of the screen height separates a tap from a drag: at a height of 1000,
    // movement of up to 15 units still counts as a tap and can open the preview.
    if (offset.length() <= 0.015f * winHeight) return;
    int pageIndex = Utils::intFromString(button->getValueForKey(kPageIndexKey));
    int assetIndex = Utils::intFromString(button->getValueForKey(kAssetIndexKey));
    PBPage* page = pageAtIndex(pageIndex);
    PBAsset* asset = assetAtIndexInPage(assetIndex, page);
    if (!asset || asset->assetType != kAssetType_Image) return;
    setSelectedAsset(static_cast<PBImageAsset*>(asset), pageIndex);
    // Removal shifts the later assets down, so with index 1 gone the former 2 becomes 1. The
    // redraw renews the indexes on the buttons, and the overlay goes on moving the sprite.
    removeAssetAtIndexFromPage(assetIndex, page);
    redrawPages();
}

// Runs for a new touch and forgets the candidate of the previous one, so an old thumbnail can't be
// picked up by a finger that started elsewhere.
void PhotobookScene::touchOverlayTouchBegan(Vec2 location) {
    toolboxCandidate = -1;
    touchLocation = location;
    // A finger that starts on a tray thumbnail may carry it up onto the pages.
    if (toolboxList && location.y < toolboxTop) {
        for (ReorderListButton* entry : toolboxList->getVisibleButtons()) {
            auto* button = dynamic_cast<Button*>(entry->node);
            if (button && button->isEnabled() && worldBox(button).containsPoint(location)) toolboxCandidate = entry->id;
        }
    }
    touchStartLocation = location;
}

void PhotobookScene::touchOverlayTouchMoved(Vec2 location) {
    // Stored first, because picking up a candidate compares this position with the tray's edge and
    // places the new sprite there.
    touchLocation = location;
    if (dragSprite) dragSprite->setPosition(location);
    pickUpToolboxCandidate();
}

// Returns the ids of the visible cells under the point in list order, whatever order the list
// reports them in. There can be more than one where cells touch or overlap.
std::vector<int> PhotobookScene::pagesAtPoint(Vec2 location) const {
    std::vector<int> hits;
    if (!pagesList) return hits;
    auto visible = pagesList->getVisibleButtons();
    std::sort(visible.begin(), visible.end(),
              [](const ReorderListButton* a, const ReorderListButton* b) { return a->index < b->index; });
    for (ReorderListButton* entry : visible) {
        if (!entry->node) continue;
        if (worldBox(entry->node).containsPoint(location)) hits.push_back(entry->id);
    }
    return hits;
}

void PhotobookScene::touchOverlayTouchEnded(Vec2 location) {
    toolboxCandidate = -1;
    if (!selectedAsset) return;
    touchLocation = location;
    // Copies the drag's state before clearing it, since the placement below needs both values and
    // clearSelectedAsset resets them.
    PBImageAsset* asset = selectedAsset;
    int source = dragSourcePage;
    clearSelectedAsset();
    // A release exactly on the edge counts as the tray, although a pick-up is already allowed at
    // that height.
    if (location.y <= toolboxTop) {
        addAssetToToolbox(asset);
    } else {
        std::vector<int> hits;
        // Cells can reach beyond the visible page area, so a release outside it counts as hitting
        // no page. The drop is still made with an empty list, and the source page is passed along
        // with it.
        if (pageArea.containsPoint(location)) hits = pagesAtPoint(location);
        int refused = 0;
        dropAssetOnPages(asset, hits, source, refused);
        if (refused > 0) Toast::MakeToast("Unable to place asset!\n Maximum of 4 assets per page", 3.0f);
    }
    // Both are redrawn whatever the outcome, because the image may have ended up on a page or in
    // the tray.
    redrawPages();
    redrawToolbox();
}
