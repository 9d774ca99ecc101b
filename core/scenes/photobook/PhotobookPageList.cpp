/*
 * Shows the book's pages as a vertical list whose entries carry only a page index. A cell is built
 * from the model when createCell is called for its entry: background, then images and title, then
 * the corner marker. Each build stores a text describing what was drawn, and redraw compares it
 * with the page's present state to decide which cells must be built again. Taps and drags go out
 * through the actions given at construction, and the book itself is only read here. The lookups at
 * the end relate visible cells to assets and touch points.
 */
#include "scenes/photobook/PhotobookPageList.h"

#include "scenes/photobook/PhotobookGeometry.h"
#include "scenes/photobook/PhotobookKeys.h"
#include "scenes/photobook/PhotobookModel.h"
#include "scenes/photobook/PhotobookNodes.h"
#include "utils/AssetManager.h"
#include "widgets/Button.h"
#include "widgets/MyDrawNode.h"
#include "widgets/ReorderList.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"

#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"

#include <algorithm>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

PhotobookPageList::PhotobookPageList(engine::Node* layer, ReorderListDelegate* delegate,
                                     const PhotobookModel& book, const PhotobookGeometry& geometry,
                                     const EventThemeInfo& theme, const PhotobookType& bookType,
                                     ImageTexture imageTexture, ImageReady imageReady, Actions actions)
    : book(book), geometry(geometry), theme(theme), bookType(bookType), imageTexture(std::move(imageTexture)),
      imageReady(std::move(imageReady)), actions(std::move(actions)) {
    const engine::Rect& area = geometry.pageArea;
    auto list = ReorderList::create(layer, Vec2(0, area.origin.y), area.size, 1, 2, ScrollDirection::Vertical,
                                    kClear, Vec2(0, 0));
    // Pages have a fixed order and a press is meant for the images on them, so the list neither
    // reorders nor selects.
    list->setReorderable(false);
    list->setSelectOnPress(false);
    list->setDelegate(delegate);
    pagesList = list.get();
}

PhotobookPageList::~PhotobookPageList() {
    // The list calls back into the editor while it goes.
    if (pagesList) pagesList->setDelegate(nullptr);
}

// Needed when the number of pages changes, because redraw only looks at existing entries. The id
// is the index into book.pages, and the other methods rely on that.
void PhotobookPageList::rebuildEntries() {
    PhotobookNodes::removeAllEntries(pagesList);
    std::vector<std::unique_ptr<ReorderListButton>> entries;
    for (size_t i = 0; i < book.pages.size(); ++i) {
        auto entry = std::make_unique<ReorderListButton>();
        entry->id = static_cast<int>(i);
        entries.push_back(std::move(entry));
    }
    pagesList->addButtons(std::move(entries), -1);
}

void PhotobookPageList::redraw() {
    // A cell built again looks the same when its page does: only the changed ones are, so a
    // frame redraws those pages and not the whole list.
    for (ReorderListButton* entry : pagesList->getButtons()) {
        // An entry without a node has nothing outdated on screen; its cell will read the page as
        // it is when it gets built.
        if (!entry->node) continue;
        auto drawn = drawnContent.find(entry->id);
        if (drawn == drawnContent.end() ||
            drawn->second != cellContent(book.pageAtIndex(entry->id), entry->id))
            entry->needsNewNode = true;
    }
}

// Must cover every part of the book's state that createCell draws from: anything left out can
// change without the cell being built again. Asset addresses are included in page order, so
// swapping two images also changes the text.
std::string PhotobookPageList::cellContent(const PBPage* page, int pageIndex) const {
    if (!page) return "";
    auto address = [](const void* p) { return std::to_string(reinterpret_cast<std::uintptr_t>(p)); };
    // The side of a middle page's marker follows the book type.
    std::string content = std::to_string(pageIndex) + "|" + std::to_string(page->type) + "|" +
                          std::to_string(page->layout) + "|" +
                          std::to_string(page->type == kPageType_Middle ? bookType : kBookType_None);
    for (const PBAsset* asset : page->assets) {
        content += "|" + address(asset);
        if (asset->assetType != kAssetType_Image) continue;
        auto* image = static_cast<const PBImageAsset*>(asset);
        // An event image counts by whether it is ready, so its cell is rebuilt once when the
        // picture replaces the loading image. A custom image counts by its texture's address, so
        // exchanging the picture is noticed.
        if (image->isEventImage())
            content += imageReady(image) ? ":ready:" : ":waiting:";
        else
            content += ":" + address(image->texture.get()) + ":";
        content += std::to_string(image->shape);
    }
    // The title is drawn on the front cover alone, so editing it rebuilds only that cell.
    if (page->type == kPageType_FrontCover && book.titleAsset) {
        const PBLabelAsset* title = book.titleAsset;
        content += "|" + title->text + "|" + title->fontFile + "|" + std::to_string(title->fontSize) + "|" +
                   std::to_string(title->color.r) + "," + std::to_string(title->color.g) + "," +
                   std::to_string(title->color.b) + "," + std::to_string(title->color.a);
    }
    return content;
}

engine::RefPtr<IButton> PhotobookPageList::createCell(ReorderListButton* entry) {
    PBPage* page = book.pageAtIndex(entry->id);
    if (!page) return nullptr;
    // Recorded as the cell is built, so that the next redraw compares against exactly this state.
    drawnContent[entry->id] = cellContent(page, entry->id);
    const float pageWidth = geometry.pageWidth, pageHeight = geometry.pageHeight;
    auto cell = Button::create(nullptr, Vec2(0, 0), Size(pageWidth, pageHeight), kWhite);
    cell->setDimOnPress(false);
    // Without a background picture the cell simply stays white.
    if (engine::Texture* background = AssetManager::getTexture(getBackgroundForPage(page))) {
        auto sprite = engine::Sprite::createWithTexture(background);
        sprite->setAnchorPoint(Vec2(0, 0));
        Size s = background->getContentSize();
        if (s.width > 0 && s.height > 0) sprite->setScale(pageWidth / s.width, pageHeight / s.height);
        cell->addChild(sprite.get());
        // The page's picture covers the cell's white: not drawing it spares a layer each frame.
        if (background->isOpaque() && cell->getBackgroundRect()) cell->getBackgroundRect()->setVisible(false);
    }
    drawPageInNode(page, cell.get(), entry->id);

    // Which page this is: a corner marker pointing to the side the page sits on in the book.
    const float markSize = 0.07f * pageHeight;
    std::string caption;
    // Covers keep this value: they have no arrow, and their caption stands at the left.
    bool leftSide = true;
    if (page->type == kPageType_FrontCover) {
        caption = "Front";
    } else if (page->type == kPageType_BackCover) {
        caption = "Back";
    } else {
        caption = std::to_string(entry->id);
        bool odd = entry->id % 2 == 1;
        // The two book types put the same page on opposite sides: page 3 is a left page in a soft
        // cover and a right page in a hard cover.
        leftSide = bookType == kBookType_SoftCover ? odd : !odd;
        if (engine::Texture* arrow =
                AssetManager::getTexture(leftSide ? "pbEdit_pageArrowL.png" : "pbEdit_pageArrowR.png")) {
            auto sprite = engine::Sprite::createWithTexture(arrow);
            // The arrow is anchored at the corner it sits in, so it grows inward from the page's
            // edge on either side.
            sprite->setAnchorPoint(Vec2(leftSide ? 0.0f : 1.0f, 0));
            sprite->setPosition(leftSide ? 0 : pageWidth, 0);
            sprite->setScale(markSize / std::max(1.0f, arrow->getContentSize().height));
            cell->addChild(sprite.get());
        }
    }
    // The caption clears the arrow by starting 1.3 marker sizes from the edge: a page 400 high has
    // a marker of 28 and a caption 36.4 in. It is dark on middle pages and white on covers.
    auto label = TextLabel::create(
        cell.get(), Vec2(leftSide ? 1.3f * markSize : pageWidth - 1.3f * markSize, 0), caption,
        Size(0.2f * pageWidth, markSize), page->type == kPageType_Middle ? Color4B(40, 40, 40, 255) : kWhite,
        0.8f * markSize, Vec2(leftSide ? 0.0f : 1.0f, 0), kFont, false);
    label->setAlignment(leftSide ? engine::TextHAlignment::Left : engine::TextHAlignment::Right,
                        engine::TextVAlignment::Bottom);
    return cell;
}

std::string PhotobookPageList::getBackgroundForPage(const PBPage* page) const {
    if (!page) return "";
    switch (page->type) {
    case kPageType_FrontCover:
        return theme.photobookFront;
    case kPageType_BackCover:
        return theme.photobookBack;
    default:
        return theme.photobookMiddle;
    }
}

// A shape other than these three yields no border, and drawImageAssetButton then fits the picture
// without an inset.
std::string PhotobookPageList::getBorderForAsset(const PBImageAsset* asset) const {
    if (!asset) return "";
    switch (asset->shape) {
    case kAssetShape_Square:
        return theme.borderSquare;
    case kAssetShape_Portrait:
        return theme.borderPortrait;
    case kAssetShape_Landscape:
        return theme.borderLandscape;
    default:
        return "";
    }
}

void PhotobookPageList::drawPageInNode(PBPage* page, engine::Node* node, int pageIndex) {
    if (!page || !node) return;
    const PBPageLayoutParams* found = geometry.params(page->layout);
    // A layout without frames leaves the page with its background only.
    if (!found || found->numContainers == 0) return;
    const PBPageLayoutParams& params = *found;
    // Finds where an asset stands in the page's list, which is not the same as its container. On a
    // cover, a main image that is second in the list goes into container 0 but its button carries
    // position 1.
    auto positionOf = [&](const PBAsset* asset) {
        auto it = std::find(page->assets.begin(), page->assets.end(), asset);
        return static_cast<int>(it - page->assets.begin());
    };
    auto custom = [&] { return book.imageAssetWithTypeInPage(1 << kImageType_Custom, page); };
    switch (page->type) {
    // Containers on the front cover have fixed roles: 0 for the main image, 1 for the title, 2 for
    // a custom image. The back cover has no title, so its custom image uses 1.
    case kPageType_FrontCover: {
        if (PBImageAsset* main = book.mainImageInPage(page))
            drawImageAssetButton(main, node, params, 0, pageIndex, positionOf(main));
        Size box = params.sizes[1];
        auto titleButton = Button::create(node, params.positions[1], box, kClear);
        titleButton->setReleasedCallback([this](IButton* b) { actions.titleClicked(b); });
        const PBLabelAsset* titleAsset = book.titleAsset;
        // The title button is made even when there is no text, showing the placeholder, so there
        // is always something to tap.
        std::string text =
            titleAsset && !titleAsset->text.empty() ? titleAsset->text : PhotobookKeys::kEnterTitle;
        float size = titleAsset ? static_cast<float>(titleAsset->fontSize) : 0.2f * box.height;
        Color4B colour = titleAsset ? titleAsset->color : kWhite;
        std::string font = titleAsset && !titleAsset->fontFile.empty() ? titleAsset->fontFile : kFont;
        TextLabel::create(titleButton.get(), Vec2(box.width / 2, box.height / 2), text, box, colour, size,
                          Vec2(0.5f, 0.5f), font, false);
        if (PBImageAsset* image = custom())
            drawImageAssetButton(image, node, params, 2, pageIndex, positionOf(image));
        break;
    }
    case kPageType_BackCover:
        if (PBImageAsset* main = book.mainImageInPage(page))
            drawImageAssetButton(main, node, params, 0, pageIndex, positionOf(main));
        if (PBImageAsset* image = custom())
            drawImageAssetButton(image, node, params, 1, pageIndex, positionOf(image));
        break;
    case kPageType_Middle:
        // Container and list position are the same on middle pages. The loop stops at the shorter
        // of the two, so five assets in a layout of four containers show the first four.
        for (int i = 0; i < params.numContainers && i < static_cast<int>(page->assets.size()); ++i) {
            PBAsset* asset = page->assets[static_cast<size_t>(i)];
            if (asset->assetType == kAssetType_Image)
                drawImageAssetButton(static_cast<PBImageAsset*>(asset), node, params, i, pageIndex, i);
        }
        break;
    default:
        ENGINE_LOG_ERROR("Error: Unhandled PBPageType: %d", static_cast<int>(page->type));
        break;
    }
}

void PhotobookPageList::drawImageAssetButton(PBImageAsset* asset, engine::Node* node,
                                             const PBPageLayoutParams& params, int container, int pageIndex,
                                             int assetIndex) {
    if (!asset || container < 0 || container >= params.numContainers) return;
    const bool eventImage = asset->imageType != kImageType_Custom;
    engine::Texture* shown = eventImage ? imageTexture(asset) : asset->texture.get();
    // While an image has no texture yet, the loading picture takes its place and is fitted to the
    // same container.
    engine::Texture* texture = shown ? shown : AssetManager::getTexture("dm_memoLoading.png");
    if (!texture) return;
    std::string borderName = getBorderForAsset(asset);
    engine::Texture* border = borderName.empty() ? nullptr : AssetManager::getTexture(borderName);
    const float inset = geometry.borderInset;
    const Vec2 centre = params.positions[static_cast<size_t>(container)];
    const float scale = params.fitScale(container, texture->getContentSize(), border ? inset : 0);
    auto button = Button::create(node, centre, texture);
    button->setScale(scale);
    // Only an event image whose real picture is shown can be dragged or tapped; the loading
    // picture and custom images do not react. The page and position written here stay right
    // because a change in the page's asset order makes redraw replace the cell.
    if (shown && eventImage) {
        button->setValueForKey(std::to_string(pageIndex), PhotobookKeys::kPageIndexKey);
        button->setValueForKey(std::to_string(assetIndex), PhotobookKeys::kAssetIndexKey);
        button->setStickToDragMove(true);
        button->setMovedCallback([this](IButton* b, Vec2 offset) { actions.imageDragged(b, offset); });
        button->setReleasedCallback([this](IButton* b) { actions.imageClicked(b); });
    } else {
        button->setDimOnPress(false);
    }
    if (border) {
        auto frame = engine::Sprite::createWithTexture(border);
        frame->setPosition(centre);
        // The frame is larger than the scaled picture by one inset in total, half on each side: a
        // 200 x 150 picture at scale 0.5 with an inset of 8 gets a frame of 108 x 83. The fit
        // above was given the same inset to leave room for it.
        Size shown(texture->getContentSize().width * scale + inset,
                   texture->getContentSize().height * scale + inset);
        Size s = border->getContentSize();
        if (s.width > 0 && s.height > 0) frame->setScale(shown.width / s.width, shown.height / s.height);
        node->addChild(frame.get());
    }
}

// Compares by address, so it finds this very asset and not another one with the same picture.
bool PhotobookPageList::pageIsVisible(const PBAsset* asset) const {
    for (ReorderListButton* entry : pagesList->getVisibleButtons()) {
        PBPage* page = book.pageAtIndex(entry->id);
        if (page && std::find(page->assets.begin(), page->assets.end(), asset) != page->assets.end())
            return true;
    }
    return false;
}

std::vector<int> PhotobookPageList::pagesAtPoint(Vec2 location) const {
    std::vector<int> hits;
    auto visible = pagesList->getVisibleButtons();
    // Sorted by place in the list so that hits come out in page order. This matters because a drop
    // goes to the first hit page that accepts it.
    std::sort(visible.begin(), visible.end(),
              [](const ReorderListButton* a, const ReorderListButton* b) { return a->index < b->index; });
    for (ReorderListButton* entry : visible) {
        if (!entry->node) continue;
        // The location must be in world coordinates, like the box. The result holds page indices,
        // and is empty when the point is on no visible page.
        if (PhotobookNodes::worldBox(entry->node).containsPoint(location)) hits.push_back(entry->id);
    }
    return hits;
}
