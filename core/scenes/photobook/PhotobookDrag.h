#pragma once

#include "engine/math/Geometry.h"

#include <functional>

namespace engine {
class Node;
class Sprite;
} // namespace engine
class IButton;
class PBImageAsset;
class PhotobookModel;
class PhotobookPageList;
class PhotobookTray;
struct PhotobookGeometry;

// Moving an image with the finger: picked up from a page (once dragged far enough) or from the
// tray (once carried up to its top edge), followed by a sprite, and dropped on a page, a cover
// or the tray. The editor's full-screen overlay feeds it every touch.
class PhotobookDrag {
public:
    // `changed` redraws the pages and the book's details after a pick-up or a drop.
    PhotobookDrag(engine::Node* scene, engine::Size screen, PhotobookModel& book,
                  const PhotobookGeometry& geometry, PhotobookPageList& pageList, PhotobookTray& tray,
                  std::function<void()> changed);

    bool isDragging() const { return selectedAsset != nullptr; }

    void setSelectedAsset(PBImageAsset* asset, int sourcePage);
    void clearSelectedAsset();
    void toolboxAssetDragged(IButton* button, engine::Vec2 offset);
    void previewAssetDragged(IButton* button, engine::Vec2 offset);
    void touchOverlayTouchBegan(engine::Vec2 location);
    void touchOverlayTouchMoved(engine::Vec2 location);
    void touchOverlayTouchEnded(engine::Vec2 location);

    PBImageAsset* selectedAsset = nullptr;
    engine::Sprite* dragSprite = nullptr;
    int dragSourcePage = -1;
    engine::Vec2 touchLocation;
    engine::Vec2 touchStartLocation;
    int toolboxCandidate = -1; // tray item under the finger, picked up once it reaches the tray's top

private:
    void pickUpToolboxCandidate();

    engine::Node* scene;
    engine::Size screen;
    PhotobookModel& book;
    const PhotobookGeometry& geometry;
    PhotobookPageList& pageList;
    PhotobookTray& tray;
    std::function<void()> changed;
};
