#pragma once

#include "frame/EventThemeInfo.h"
#include "scenes/photobook/PhotobookTypes.h"

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Node;
class Texture;
} // namespace engine
class IButton;
class PBAsset;
class PBImageAsset;
class PBPage;
class PBPageLayoutParams;
class PhotobookModel;
class ReorderList;
class ReorderListDelegate;
struct PhotobookGeometry;
struct ReorderListButton;

// The pages list: one column of two page previews, each a cell with the page's background,
// its images in their frames, the cover title and the page marker. The list's delegate (the
// editor) asks it for the cells.
class PhotobookPageList {
public:
    // What the cells' buttons do.
    struct Actions {
        std::function<void(IButton*)> titleClicked;
        std::function<void(IButton*, engine::Vec2 offset)> imageDragged;
        std::function<void(IButton*)> imageClicked;
    };

    // The texture a cell shows for an event image, or null while it is not prepared; and
    // whether it is prepared (without loading it).
    using ImageTexture = std::function<engine::Texture*(PBImageAsset*)>;
    using ImageReady = std::function<bool(const PBImageAsset*)>;

    PhotobookPageList(engine::Node* layer, ReorderListDelegate* delegate, const PhotobookModel& book,
                      const PhotobookGeometry& geometry, const EventThemeInfo& theme,
                      const PhotobookType& bookType, ImageTexture imageTexture, ImageReady imageReady,
                      Actions actions);
    ~PhotobookPageList();

    ReorderList* list() const { return pagesList; }
    // One entry per page of the book, in order.
    void rebuildEntries();
    // Rebuilds the cells in view whose page shows differently now; the others stay as drawn.
    void redraw();
    engine::RefPtr<IButton> createCell(ReorderListButton* entry);

    std::string getBackgroundForPage(const PBPage* page) const;
    std::string getBorderForAsset(const PBImageAsset* asset) const;
    void drawPageInNode(PBPage* page, engine::Node* node, int pageIndex);
    void drawImageAssetButton(PBImageAsset* asset, engine::Node* node, const PBPageLayoutParams& params,
                              int container, int pageIndex, int assetIndex);

    // Whether a page in view holds the asset.
    bool pageIsVisible(const PBAsset* asset) const;
    // The page indices whose visible cell contains a point, in list order.
    std::vector<int> pagesAtPoint(engine::Vec2 location) const;

private:
    // Everything a page's cell shows, to tell whether it must be built again.
    std::string cellContent(const PBPage* page, int pageIndex) const;

    const PhotobookModel& book;
    const PhotobookGeometry& geometry;
    const EventThemeInfo& theme;
    const PhotobookType& bookType;
    ImageTexture imageTexture;
    ImageReady imageReady;
    Actions actions;
    ReorderList* pagesList = nullptr;
    std::map<int, std::string> drawnContent; // by page index, of the cells built
};
