#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"

#include <functional>

namespace engine {
class Node;
}
class IButton;
class PhotobookModel;
class ReorderList;
class ReorderListDelegate;
struct PhotobookGeometry;
struct ReorderListButton;

// The tray of images on no page: its strip titled "Removed Images", its background, the two
// arrows that scroll it by four and the list of square thumbnails in one row.
class PhotobookTray {
public:
    using DragAction = std::function<void(IButton*, engine::Vec2 offset)>;

    // The pictures go on the bottom layer, the title and arrows on the top one, the list on the middle.
    PhotobookTray(engine::Node* bottomLayer, engine::Node* middleLayer, engine::Node* topLayer,
                  ReorderListDelegate* delegate, const PhotobookModel& book,
                  const PhotobookGeometry& geometry, engine::Size screen, DragAction thumbnailDragged);
    ~PhotobookTray();

    ReorderList* list() const { return toolboxList; }
    // One entry per image in the tray, in order.
    void redraw();
    engine::RefPtr<IButton> createCell(ReorderListButton* entry);
    void scrollLeftPressed(IButton* button);
    void scrollRightPressed(IButton* button);
    // The master-list index of the enabled thumbnail in view under a point, or -1.
    int itemAt(engine::Vec2 location) const;

private:
    const PhotobookModel& book;
    DragAction thumbnailDragged;
    ReorderList* toolboxList = nullptr;
};
