// The event hub's upload gallery editor: the visible photos in display order, selecting,
// previewing, reordering, uploading, hiding and saving.
#include "scenes/events/EventOptionsGallery.h"

#include "bridge/PlatformBridge.h"
#include "frame/Globals.h"
#include "media/SlideshowManager.h"
#include "scenes/events/EventOptions.h"
#include "scenes/events/EventSceneHelpers.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/MyDrawNode.h"
#include "widgets/ReorderList.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"
#include "widgets/Toast.h"
#include "widgets/UIMessageBox.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {
constexpr int kEditorZ = 0; // stacked by when it opens, under later message boxes
constexpr float kToastSeconds = 3;
// Caps one side of an upload, in pixels: the height of a camera picture, the width of a picked
// one. The other side may stay longer, so a picked photo of 1080 by 1920 is not shrunk.
constexpr float kUploadSide = 1080;
const char* const kSelectionName = "selection";
// createCell() gives the label this name and moved() looks it up again, so both must go on using
// the same constant.
const char* const kNumberName = "number";

// Gives null when the texture is missing, so a caller has to test the result and do without the
// picture.
engine::RefPtr<engine::Sprite> spriteOf(const char* name) {
    engine::Texture* texture = AssetManager::getTexture(name);
    return texture ? engine::Sprite::createWithTexture(texture) : nullptr;
}

// A sprite scaled to fit inside `box`, keeping its proportions.
void fitInside(engine::Node* node, Size box) {
    Size own = node->getContentSize();
    // An empty node would mean dividing by zero, so its scale is left as it was.
    if (own.width <= 0 || own.height <= 0) return;
    // The tighter side decides. A 400 by 300 picture in a 100 by 100 box gets min(0.25, 0.33) =
    // 0.25 and is drawn at 100 by 75.
    node->setScale(std::min(box.width / own.width, box.height / own.height));
}
} // namespace

// Counts up with each upload and is not tied to one editor, so two saves under way at once write
// to different files.
int EventOptionsGallery::galleryFileCounter = 0;

// Drops the hidden photos, sorts the rest by display order and turns image IDs into indices. IDs
// 1, 2 and 3 with display orders 2, 1 and 1 give the indices 1, 2, 0.
std::vector<int> EventOptionsGallery::visibleIndices(const std::vector<UploadGalleryImage>& gallery) {
    std::vector<const UploadGalleryImage*> shown;
    for (const UploadGalleryImage& photo : gallery)
        if (!photo.hidden) shown.push_back(&photo);
    // The sort is stable so that photos sharing a display order keep their gallery sequence and do
    // not swap places between two openings.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const UploadGalleryImage* a, const UploadGalleryImage* b) { return a->displayOrder < b->displayOrder; });
    std::vector<int> indices;
    // Image IDs count from 1 and indices from 0. moved() uses this number directly to reach into
    // the gallery vector, so the photo with ID n has to sit at place n - 1.
    for (const UploadGalleryImage* photo : shown) indices.push_back(photo->imageID - 1);
    return indices;
}

// One side alone sets the scale, and the other follows to keep the proportions. A camera picture
// of 3000 by 4000 is measured by its height: 1080 / 4000 = 0.27, giving 810 by 1080. A picked one
// of 2160 by 1440 is measured by its width: 0.5, giving 1080 by 720.
EventOptionsGallery::UploadShape EventOptionsGallery::uploadShape(Size photo, bool fromCamera) {
    UploadShape shape;
    // The platform hands over pictures upright (it applies the camera's orientation), so
    // neither source is turned here; only the size is capped.
    float limited = fromCamera ? photo.height : photo.width;
    // A picture at or under the cap keeps scale 1, so small photos are never enlarged.
    shape.scale = limited > kUploadSide ? kUploadSide / limited : 1.0f;
    shape.turned = false;
    // Rounded, not cut off, because the scaled float can land just under a whole number and would
    // then lose a pixel.
    shape.width = static_cast<int>(std::lround(photo.width * shape.scale));
    shape.height = static_cast<int>(std::lround(photo.height * shape.scale));
    return shape;
}

// Builds the overlay from the outside in: a cover over the window, the panel on it, then grid,
// title and buttons on the panel. The grid is filled last, once everything it relies on is set. A
// call while the editor is open does nothing.
void EventOptionsGallery::open() {
    if (editor) return;
    const float W = hub.winWidth, H = hub.winHeight;
    auto cover = Button::create(nullptr, Vec2(0, 0), Size(W, H), Color4B(0, 0, 0, 90), Vec2(0, 0));
    cover->setDimOnPress(false);
    hub.addChild(cover.get(), kEditorZ);
    // The cover is the root of the whole overlay, so close() needs to remove just this one node.
    // The pointer also serves as the open flag that isOpen() reads.
    editor = cover.get();

    const Size panelSize(0.9f * W, 0.8f * H);
    auto panel = Button::create(cover.get(), Vec2(W / 2, H / 2), panelSize, Color4B(50, 50, 50, 255), Vec2(0.5f, 0.5f));
    panel->setDimOnPress(false);
    const Size gridSize(panelSize.width, 0.7f * panelSize.height);
    // The grid is centred, so the height left over splits into two equal bands, the title in the
    // upper and the buttons in the lower. A panel 1000 high has a grid of 700 and bands of 150.
    const float band = (panelSize.height - gridSize.height) / 2;
    auto grid = ReorderList::create(panel.get(), Vec2(panelSize.width / 2, panelSize.height / 2), gridSize, 3, 3,
                                    ScrollDirection::Vertical, Color4B(0, 0, 0, 90), Vec2(0.5f, 0.5f));
    grid->setItemSize(Size(gridSize.width / 5, gridSize.height / 5));
    // Decided once, when the editor opens. The buttons under the grid check their privilege again
    // at each press.
    grid->setReorderable(hub.privilege.hasPrivilege(PrivilegeLevel::InviteManager));
    // Set before fillGrid() runs, so that the first entries already find the hub, which passes the
    // grid's calls on to createCell(), selected() and moved().
    grid->setDelegate(&hub);
    grid->setHasScrollbar(true, 0.04f * gridSize.width);
    galleryGrid = grid.get();

    TextLabel::create(panel.get(), Vec2(panelSize.width / 2, panelSize.height - band / 2), "Upload Gallery", 0.35f * band,
                      kWhite, Vec2(0.5f, 0.5f), kFont);
    if (engine::Texture* close = AssetManager::getTexture("dm_close.png")) {
        const float margin = 0.02f * panelSize.width;
        auto button = Button::create(panel.get(), Vec2(panelSize.width - margin, panelSize.height - margin), close, Vec2(1, 1));
        // Measured against the texture's own height, so the button comes out at 0.6 of the band
        // whatever size the picture file has.
        button->setScale(0.6f * band / close->getContentSize().height);
        button->setReleasedCallback([this](IButton* b) { closePressed(b); });
    }
    buildActions(panel.get(), panelSize, band);
    fillGrid();
}

// "Upload", "Delete" and "Save" side by side under the grid, one text size for the row.
void EventOptionsGallery::buildActions(Button* panel, Size panelSize, float band) {
    struct Action {
        const char* label;
        const char* icon;
        void (EventOptionsGallery::*handler)(IButton*);
    } actions[] = {{"Upload", "iconUpload.png", &EventOptionsGallery::uploadPressed},
                   {"Delete", "dm_closeRed.png", &EventOptionsGallery::deletePressed},
                   {"Save", "iconSave.png", &EventOptionsGallery::savePressed}};
    const Size buttonSize(0.28f * panelSize.width, 0.6f * band);
    std::vector<TextLabel*> labels;
    for (int i = 0; i < 3; ++i) {
        // Copied out of the table because the lambda outlives it: `actions` is a local array and
        // is gone by the time a button is pressed.
        auto handler = actions[i].handler;
        engine::Texture* icon = AssetManager::getTexture(actions[i].icon);
        // The centres fall at 1/6, 3/6 and 5/6 of the panel, the middle of each third. A button is
        // 0.28 wide in a third of 0.33, which leaves the gaps between them.
        auto button = hub.newButton(panel, Vec2(panelSize.width * (1 + 2 * i) / 6.0f, band / 2), buttonSize,
                                    [this, handler](IButton* b) { (this->*handler)(b); }, "", icon, Vec2(0.5f, 0.5f), 0.6f);
        const float margin = 0.06f * buttonSize.width;
        // The right edge of the icon, drawn at 0.6 of the button height with its proportions kept.
        // In a button 100 high a square icon adds 60 to the margin; without an icon the text
        // starts right after the margins.
        float iconRight = margin + (icon ? 0.6f * buttonSize.height * icon->getContentSize().width / icon->getContentSize().height : 0);
        auto label = TextLabel::create(button.get(), Vec2(iconRight + margin, buttonSize.height / 2), actions[i].label,
                                       Size(buttonSize.width - iconRight - 2 * margin, 0.5f * buttonSize.height), kWhite,
                                       0.4f * buttonSize.height, Vec2(0, 0.5f), kFont, false);
        label->setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Center);
        labels.push_back(label.get());
    }
    // Each label has been fitted to its own width by now, so the sizes may differ. The second pass
    // sets them all to the smallest: 20, 18 and 20 become 18 for the row.
    float smallest = 0.4f * buttonSize.height;
    for (TextLabel* label : labels) smallest = std::min(smallest, label->getFontSize());
    for (TextLabel* label : labels) events::setFittedText(label, label->getText(), smallest);
}

// Each entry carries a gallery index as its id, not its place in the grid. When there is no
// gallery list yet, the grid is handed an empty set of entries.
void EventOptionsGallery::fillGrid() {
    std::vector<std::unique_ptr<ReorderListButton>> entries;
    if (std::vector<UploadGalleryImage>* gallery = SlideshowManager::uploadGalleryList()) {
        for (int index : visibleIndices(*gallery)) {
            auto entry = std::make_unique<ReorderListButton>();
            entry->id = index;
            entries.push_back(std::move(entry));
        }
    }
    galleryGrid->addButtons(std::move(entries), -1);
}

void EventOptionsGallery::redraw() {
    // Gallery news can come while the editor is shut, and then there is no grid to draw.
    if (galleryGrid) galleryGrid->redrawList();
}

void EventOptionsGallery::appendUploaded(int imageID) {
    // With the editor shut nothing is lost, since the next open() reads the whole gallery again in
    // fillGrid().
    if (!galleryGrid) return;
    std::vector<std::unique_ptr<ReorderListButton>> entries;
    auto entry = std::make_unique<ReorderListButton>();
    entry->id = imageID - 1;
    entries.push_back(std::move(entry));
    galleryGrid->addButtons(std::move(entries), -1);
}

engine::RefPtr<IButton> EventOptionsGallery::createCell(ReorderList* list, ReorderListButton* entry) {
    const Size cell = list->getItemSize();
    engine::RefPtr<engine::Texture> thumbnail = SlideshowManager::getUploadTexture(entry->id, ImageType::Thumbnail);
    // Without a thumbnail the cell is a plain grey box that can still be pressed, until a redraw
    // finds the picture. With one the button itself is clear, as the fitted photo may not cover
    // the whole cell.
    auto button = Button::create(nullptr, Vec2(0, 0), cell, thumbnail ? kClear : Color4B(150, 150, 150, 255));
    if (thumbnail) {
        auto picture = engine::Sprite::createWithTexture(thumbnail.get());
        picture->setPosition(cell.width / 2, cell.height / 2);
        fitInside(picture.get(), cell);
        button->addChild(picture.get());
    }
    // `index` is the place in the grid and `id` the place in the gallery, and the two drift apart
    // once photos are hidden or moved. The number shown is the grid place, counted from 1.
    auto number = TextLabel::create(button.get(), Vec2(0.05f * cell.width, 0.05f * cell.height), std::to_string(entry->index + 1),
                                    0.2f * cell.height, kWhite, Vec2(0, 0), kBoldFont);
    number->setName(kNumberName);
    // The marks are built just here, as part of the cell. A change of selection therefore shows
    // only after a new cell is made, which is why selected() asks for a new node.
    if (entry->selected) {
        auto overlay = MyDrawNode::create(cell, Color4B(0, 0, 0, 51), 0, kClear, Vec2(0, 0));
        overlay->setName(kSelectionName);
        button->addChild(overlay.get());
        if (auto cross = spriteOf("uploadDelete.png")) {
            events::scaleToWidth(cross.get(), 0.25f * cell.width);
            cross->setAnchorPoint(Vec2(1, 1));
            cross->setPosition(cell.width, cell.height);
            overlay->addChild(cross.get());
        }
    }
    return button;
}

// A short tap on a photo whose full picture is at hand opens the preview and flips the selection
// flag back. A long press, or any tap while the full picture is missing, lets the selection stand
// and has the cell redrawn.
void EventOptionsGallery::selected(ReorderListButton* entry) {
    if (!entry || !galleryGrid) return;
    // An entry without a node has no press to ask about and counts as a short tap.
    bool longPress = entry->node && entry->node->longPress;
    engine::RefPtr<engine::Texture> full = SlideshowManager::getUploadTexture(entry->id, ImageType::Full);
    if (!longPress && full) {
        entry->selected = !entry->selected; // a short tap looks, it does not select
        showPreview(full.get());
        return;
    }
    // The cell is drawn again with or without its selection marks.
    entry->needsNewNode = true;
}

// Writes the entry's new grid place into the photo's display order, counted from 1: a photo
// dropped at index 2 gets order 3. The change lives in the gallery list in memory until the
// gallery is saved.
void EventOptionsGallery::moved(ReorderListButton* entry) {
    std::vector<UploadGalleryImage>* gallery = SlideshowManager::uploadGalleryList();
    // The id is used as a vector index below, so one that no longer fits the gallery is ignored.
    if (!entry || !gallery || entry->id < 0 || entry->id >= static_cast<int>(gallery->size())) return;
    (*gallery)[static_cast<size_t>(entry->id)].displayOrder = entry->index + 1;
    // From here on closePressed() asks before it shuts the editor.
    galleryUnsaved = true;
    // The label is changed in place, which spares building the cell anew. The cast yields null
    // when the cell has no such child, and the text is then left alone.
    if (entry->node)
        if (auto* number = dynamic_cast<TextLabel*>(entry->node->getChildByName(kNumberName)))
            number->setText(std::to_string(entry->index + 1));
}

void EventOptionsGallery::showPreview(engine::Texture* texture) {
    // One preview at a time: a second request is dropped until the first is closed.
    if (previewNode || !texture) return;
    const float W = hub.winWidth, H = hub.winHeight;
    auto cover = Button::create(nullptr, Vec2(0, 0), Size(W, H), Color4B(0, 0, 0, 150), Vec2(0, 0));
    cover->setDimOnPress(false);
    // The preview hangs on the hub and not on the editor's cover, so close() has to remove it
    // separately.
    hub.addChild(cover.get(), kEditorZ);
    previewNode = cover.get();
    const Size box(0.92f * W, 0.92f * H);
    const float band = 0.06f * H;
    auto panel = MyDrawNode::create(box, Color4B(50, 50, 50, 255), 0, kClear, Vec2(0.5f, 0.5f));
    panel->setPosition(W / 2, H / 2);
    cover->addChild(panel.get());
    TextLabel::create(panel.get(), Vec2(box.width / 2, box.height - band / 2), "Image Preview", 0.5f * band, kWhite,
                      Vec2(0.5f, 0.5f), kFont);
    auto photo = engine::Sprite::createWithTexture(texture);
    // Centred in the space under the title band. In a window 1000 high the box is 920 and the band
    // 60, so the photo's centre is at 430.
    photo->setPosition(box.width / 2, (box.height - band) / 2);
    fitInside(photo.get(), Size(box.width, box.height - band));
    panel->addChild(photo.get());
    if (engine::Texture* close = AssetManager::getTexture("dm_close.png")) {
        auto button = Button::create(panel.get(), Vec2(box.width - 0.01f * W, box.height - 0.01f * W), close, Vec2(1, 1));
        button->setScale(0.8f * band / close->getContentSize().height);
        button->setReleasedCallback([this](IButton*) {
            if (previewNode) previewNode->removeFromParent();
            // Cleared so that showPreview() accepts the next photo.
            previewNode = nullptr;
        });
    }
}

// Takes down the preview and the editor and forgets their pointers, so it may be called with
// either of them absent. Uploads already under way are not touched.
void EventOptionsGallery::close() {
    if (previewNode) previewNode->removeFromParent();
    previewNode = nullptr;
    if (editor) editor->removeFromParent();
    editor = nullptr;
    galleryGrid = nullptr;
}

void EventOptionsGallery::closePressed(IButton*) {
    if (!galleryUnsaved) {
        close();
        return;
    }
    auto box = UIMessageBox::createMessageBox(
        nullptr, "Unsaved Changes!",
        "There are unsaved changes to the Upload Gallery. Would you like to cancel those changes or keep editing?", 2,
        "Cancel", "Keep Editing");
    box->setCancelAnswer("Keep Editing"); // Escape keeps the changes
    // The message box may be answered after the hub has gone, and this editor goes with it. The
    // weak pointer is therefore tested first, before anything reached through `this`.
    engine::WeakPtr<EventOptions> owner(&hub);
    box->setAnswerHandler([this, owner](UIMessageBox*, const std::string& option) {
        if (owner.get() && Utils::isEqual(option, "Cancel")) close();
        return true;
    });
}

void EventOptionsGallery::uploadPressed(IButton*) {
    // Uploading needs the same privilege as reordering; deleting and saving ask for ManageImages
    // instead.
    if (!hub.requirePrivilege(PrivilegeLevel::InviteManager)) return;
    auto box = UIMessageBox::createMessageBox(nullptr, "Add Image?",
                                              "Would you like to take a photo, or would you like to select one from your gallery?",
                                              3, "Take Photo", "Select Photo", "Cancel");
    engine::WeakPtr<EventOptions> owner(&hub);
    // Captures the weak pointer and not `this`, since the hub is all it needs. "Cancel" matches
    // neither branch and simply ends the question.
    box->setAnswerHandler([owner](UIMessageBox*, const std::string& option) {
        EventOptions* scene = owner.get();
        if (!scene) return true;
        // The hub hears the photo and hands it back to the editor.
        if (Utils::isEqual(option, "Take Photo")) PlatformBridge::bringUpCamera(scene);
        else if (Utils::isEqual(option, "Select Photo")) PlatformBridge::showPhotoPicker(scene);
        return true;
    });
}

void EventOptionsGallery::deletePressed(IButton*) {
    if (!hub.requirePrivilege(PrivilegeLevel::ManageImages)) return;
    if (!galleryGrid) return;
    std::vector<ReorderListButton*> selection = galleryGrid->getSelectedButtons();
    if (selection.empty()) {
        UIMessageBox::createMessageBox(nullptr, "No Items Selected",
                                       "First, select items you would like to delete by long-pressing the item; once "
                                       "selected, a red 'X' will appear at the top right corner of the item.",
                                       1, "Okay");
        return;
    }
    // The ids have to be read before removeSelectedButtons() takes the entries out of the grid;
    // `selection` is not used after that.
    for (ReorderListButton* entry : selection) SlideshowManager::deleteGalleryImageAtIndex(entry->id);
    galleryGrid->removeSelectedButtons();
    // The cells that remain have moved up, so they are drawn again to get their new numbers.
    galleryGrid->redrawList();
    SlideshowManager::saveUploadGallery();
    // The save covers the gallery as it now stands, earlier reordering included, so nothing is
    // left to warn about on closing.
    galleryUnsaved = false;
    Toast::MakeToast("Selected Item(s) Removed", kToastSeconds);
}

void EventOptionsGallery::savePressed(IButton*) {
    if (!hub.requirePrivilege(PrivilegeLevel::ManageImages)) return;
    SlideshowManager::saveUploadGallery();
    galleryUnsaved = false;
    Toast::MakeToast("Changes Saved", kToastSeconds);
}

// The texture is drawn at its capped size into an off-screen target, saved as a JPEG file, read
// back as bytes and passed to the gallery upload. The texture must not be null, as its size is
// read at once.
void EventOptionsGallery::uploadPicture(engine::Texture* texture, bool fromCamera) {
    UploadShape shape = uploadShape(texture->getContentSize(), fromCamera);
    auto target = engine::RenderTexture::create(shape.width, shape.height);
    if (!target) {
        engine::Log::printf(engine::LogLevel::Error, "Error: failed to save the upload gallery image");
        return;
    }
    auto photo = engine::Sprite::createWithTexture(texture);
    // Anchored at the lower left corner, so that the scaled photo starts at the target's origin
    // and fills it exactly.
    photo->setAnchorPoint(Vec2(0, 0));
    photo->setScale(shape.scale);
    // Cleared to solid black because JPEG has no transparency; see-through parts of a picture come
    // out black.
    target->beginWithClear(engine::Color4F(0, 0, 0, 1));
    target->draw(photo.get());
    target->end();
    std::string name = "UploadGallery_" + Globals::getEventID() + "_" + std::to_string(galleryFileCounter++) + ".jpg";
    // The save answers later, when the local handle is gone, so the target is held here until
    // then. A list allows several uploads to run side by side.
    uploadTargets.push_back(target);
    // The hub, and with it this editor's state, stays until the save has answered.
    engine::RefPtr<EventOptions> keep(&hub);
    bool started = target->saveToFile(name, engine::ImageFormat::JPEG, false,
                                      [this, keep](engine::RenderTexture* saved, const std::string& path) {
        // The answered target is found by its address, as saves need not finish in the order they
        // began.
        std::erase_if(uploadTargets, [saved](const auto& t) { return t.get() == saved; });
        auto& files = engine::FileUtils::getInstance();
        if (path.empty() || !files.isFileExist(path)) {
            engine::Log::printf(engine::LogLevel::Error, "Error: failed to save the upload gallery image");
            return;
        }
        auto data = files.getDataFromFile(path);
        if (data && !data->empty()) SlideshowManager::uploadGalleryImage(*data, "Sending Image");
        else engine::Log::printf(engine::LogLevel::Error, "Error: failed to save the upload gallery image");
        // Runs even when the file could not be read or was empty, so no temporary file is left
        // behind on those paths.
        if (!files.removeFile(path))
            engine::Log::printf(engine::LogLevel::Error, "Error: failed to remove temporary file: %s", path.c_str());
    });
    if (!started) {
        // The target pushed just above is the last in the list, so this drops the right one.
        uploadTargets.pop_back();
        engine::Log::printf(engine::LogLevel::Error, "Error: failed to save the upload gallery image");
    }
}
