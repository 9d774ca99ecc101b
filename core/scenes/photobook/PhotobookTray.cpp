/*
 * Lays out the tray of removed images across three layers and fills its list from the model's
 * toolbox. redraw() gives the list entries that hold only an index, and createCell() later turns
 * such an entry into a thumbnail button by looking that index up in the book. Dragging a thumbnail
 * goes out through the callback given at construction, while itemAt() answers which image lies
 * under a point. The tray keeps a reference to the book, not a copy, so the model has to outlive
 * it.
 */
#include "scenes/photobook/PhotobookTray.h"

#include "scenes/photobook/PhotobookGeometry.h"
#include "scenes/photobook/PhotobookImages.h"
#include "scenes/photobook/PhotobookKeys.h"
#include "scenes/photobook/PhotobookModel.h"
#include "scenes/photobook/PhotobookNodes.h"
#include "utils/AssetManager.h"
#include "widgets/Button.h"
#include "widgets/ReorderList.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"

#include <algorithm>

using namespace ScreenTheme;

using engine::Size;
using engine::Vec2;

PhotobookTray::PhotobookTray(engine::Node* bottomLayer, engine::Node* middleLayer, engine::Node* topLayer,
                             ReorderListDelegate* delegate, const PhotobookModel& book,
                             const PhotobookGeometry& geometry, Size screen, DragAction thumbnailDragged)
    : book(book), thumbnailDragged(std::move(thumbnailDragged)) {
    const float W = screen.width;
    const float toolboxTop = geometry.toolboxTop;
    const float stripHeight = 0.025f * screen.height;
    // The background fills the space below the title strip, and the strip hangs down from
    // toolboxTop by its top-left anchor. With a screen height of 1000 and toolboxTop at 200, the
    // strip covers 175 to 200 and the background 0 to 175.
    PhotobookNodes::stretchedSprite(bottomLayer, "pbEdit_imageTray.png", Vec2(0, 0),
                                    Size(W, toolboxTop - stripHeight), Vec2(0, 0));
    PhotobookNodes::stretchedSprite(bottomLayer, "pbEdit_imageTrayTop.png", Vec2(0, toolboxTop),
                                    Size(W, stripHeight), Vec2(0, 1));
    TextLabel::create(topLayer, Vec2(W / 2, toolboxTop - stripHeight / 2), "Removed Images",
                      Size(0.6f * W, stripHeight), kWhite, 0.7f * stripHeight, Vec2(0.5f, 0.5f), kFont,
                      false);

    const float trayHeight = toolboxTop - stripHeight;
    const float arrowWidth = 0.08f * W;
    if (engine::Texture* arrow = AssetManager::getTexture("pbEdit_imageTray_arrow.png")) {
        // The smaller ratio wins, so the arrow fits both limits with its shape kept. For a 100 by
        // 100 texture with W at 1000 and trayHeight at 175, the ratios are 0.8 and 1.05, giving
        // 0.8.
        float scale = std::min(arrowWidth / arrow->getContentSize().width,
                               0.6f * trayHeight / arrow->getContentSize().height);
        auto left = Button::create(topLayer, Vec2(0.05f * W, trayHeight / 2), arrow);
        left->setScale(scale);
        // Both arrows share one texture; the left one is turned half round.
        left->setRotation(180);
        left->setReleasedCallback([this](IButton* b) { scrollLeftPressed(b); });
        auto right = Button::create(topLayer, Vec2(0.95f * W, trayHeight / 2), arrow);
        right->setScale(scale);
        right->setReleasedCallback([this](IButton* b) { scrollRightPressed(b); });
    }
    // The list runs from 0.1 W to 0.9 W. The arrows, centred at 0.05 W and 0.95 W and at most 0.08
    // W wide, stay clear of it on either side.
    auto tray = ReorderList::create(middleLayer, Vec2(0.1f * W, 0.05f * trayHeight),
                                    Size(0.8f * W, 0.9f * trayHeight), 4, 1, ScrollDirection::Horizontal,
                                    kClear, Vec2(0, 0));
    tray->setReorderable(false);
    tray->setSelectOnPress(false);
    tray->setDelegate(delegate);
    toolboxList = tray.get();
}

PhotobookTray::~PhotobookTray() {
    // The list calls back into the editor while it goes.
    if (toolboxList) toolboxList->setDelegate(nullptr);
}

// Rebuilds the whole list from the toolbox. Each entry's id is the asset's listIndex, not its
// place in the tray, because createCell() and the callers of itemAt() use it to find the asset in
// the book.
void PhotobookTray::redraw() {
    PhotobookNodes::removeAllEntries(toolboxList);
    std::vector<std::unique_ptr<ReorderListButton>> entries;
    for (PBImageAsset* asset : book.toolbox) {
        auto entry = std::make_unique<ReorderListButton>();
        entry->id = asset->listIndex;
        entries.push_back(std::move(entry));
    }
    toolboxList->addButtons(std::move(entries), -1);
}

// Returns null when the entry's index leads to no image asset or when no texture can be had. The
// type check has to come before the static_cast, which checks nothing itself.
engine::RefPtr<IButton> PhotobookTray::createCell(ReorderListButton* entry) {
    PBAsset* asset = book.assetAtIndex(entry->id);
    if (!asset || asset->assetType != kAssetType_Image) return nullptr;
    auto* image = static_cast<PBImageAsset*>(asset);
    const float side = 0.9f * std::min(toolboxList->getCellWidth(), toolboxList->getCellHeight());
    engine::RefPtr<engine::Texture> thumb = PhotobookImages::thumbnail(*image);
    bool placeholder = !thumb;
    // texture is a plain pointer; thumb holds its reference until the function returns, which
    // covers the building of the button.
    engine::Texture* texture = placeholder ? AssetManager::getTexture("dm_memoLoading.png") : thumb.get();
    if (!texture) return nullptr;
    auto button = Button::create(nullptr, Vec2(0, 0), texture);
    Size s = texture->getContentSize();
    // The longer edge is scaled to side, so a 400 by 300 texture with side 90 gets 0.225 and shows
    // as 90 by 67.5. The inner floor of 1 prevents a division by zero for an empty texture.
    button->setScale(side / std::max(1.0f, std::max(s.width, s.height)));
    button->setValueForKey(std::to_string(entry->id), PhotobookKeys::kListIndexKey);
    if (placeholder) {
        // A placeholder is disabled and gets no drag callback. itemAt() passes over disabled
        // buttons, so an image without its thumbnail cannot be picked up by either route.
        button->setEnabled(false);
    } else {
        button->setMovedCallback([this](IButton* b, Vec2 offset) { thumbnailDragged(b, offset); });
    }
    return button;
}

void PhotobookTray::scrollLeftPressed(IButton*) {
    // Moves by one view of four cells: from snap index 6 it asks for 2.
    toolboxList->snapToIndex(toolboxList->getCurrentSnapIndex() - 4);
}

void PhotobookTray::scrollRightPressed(IButton*) {
    toolboxList->snapToIndex(toolboxList->getCurrentSnapIndex() + 4);
}

// Entries whose node is not a Button are skipped. The loop runs to the end, so if boxes overlap
// the last match wins.
int PhotobookTray::itemAt(Vec2 location) const {
    int found = -1;
    for (ReorderListButton* entry : toolboxList->getVisibleButtons()) {
        auto* button = dynamic_cast<Button*>(entry->node);
        if (button && button->isEnabled() && PhotobookNodes::worldBox(button).containsPoint(location))
            found = entry->id;
    }
    return found;
}
