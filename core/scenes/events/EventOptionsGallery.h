#pragma once

#include "media/UploadGalleryImage.h"

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"

#include <vector>

class Button;
class EventOptions;
class IButton;
class ReorderList;
struct ReorderListButton;
namespace engine {
class Node;
}

// The hub's upload gallery editor: the visible photos in display order, selecting,
// previewing, reordering, uploading, hiding and saving. An overlay the hub opens and owns;
// the hub stays the delegate of its grid, of the camera and of the picker, and hands on.
class EventOptionsGallery {
public:
    explicit EventOptionsGallery(EventOptions& hub) : hub(hub) {}

    void open();
    void close();
    bool isOpen() const { return editor != nullptr; }
    ReorderList* grid() const { return galleryGrid; }

    // The grid's delegate calls, as the hub receives them.
    engine::RefPtr<IButton> createCell(ReorderList* list, ReorderListButton* entry);
    void selected(ReorderListButton* entry);
    void moved(ReorderListButton* entry);
    // The image cache's gallery news while the editor is open.
    void redraw();
    void appendUploaded(int imageID);
    // A photo from the camera or the picker, drawn capped and sent to the gallery.
    void uploadPicture(engine::Texture* texture, bool fromCamera);

    void closePressed(IButton* button);
    void uploadPressed(IButton* button);
    void deletePressed(IButton* button);
    void savePressed(IButton* button);
    void showPreview(engine::Texture* texture);

    // The gallery's visible photos by display order, as grid data indices (image ID - 1).
    static std::vector<int> visibleIndices(const std::vector<UploadGalleryImage>& gallery);
    // The size a picture is drawn at before it is uploaded, and whether it is turned a quarter.
    struct UploadShape {
        float scale = 1;
        bool turned = false;
        int width = 0, height = 0; // of the saved picture
    };
    static UploadShape uploadShape(engine::Size photo, bool fromCamera);

    bool galleryUnsaved = false;
    // Names the temporary upload files; shared by every hub.
    static int galleryFileCounter;

private:
    void buildActions(Button* panel, engine::Size panelSize, float band);
    void fillGrid();

    EventOptions& hub;
    Button* editor = nullptr;
    ReorderList* galleryGrid = nullptr;
    engine::Node* previewNode = nullptr;
    std::vector<engine::RefPtr<engine::RenderTexture>> uploadTargets;
};
