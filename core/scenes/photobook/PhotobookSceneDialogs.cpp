/*
 * Builds the editor's pop-ups: the table of book types and prices, the cover title box, the image
 * preview and the prompt for the number of copies. The chooser and the preview are full-screen
 * dimmer buttons with a panel as child, so removing the dimmer takes the dialog away, while the
 * other two put their content in a message box that has the scene as its delegate. The pointers to
 * the open dialogs double as open flags, so a close method must clear its pointer. Choices flow
 * back into the book through setNumPages and setTitleText, and the pages are then redrawn.
 */
#include "frame/Globals.h"
#include "model/GootenOrderItem.h"
#include "scenes/photobook/PhotobookImages.h"
#include "scenes/photobook/PhotobookScene.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/MyDrawNode.h"
#include "widgets/ScreenTheme.h"
#include "widgets/ScrollList.h"
#include "widgets/TextField.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include "engine/scene/Sprite.h"

#include <algorithm>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {

// A close button in a panel's top-right corner.
Button* addCloseButton(engine::Node* panel, Size panelSize, float side, const std::function<void()>& action) {
    engine::Texture* texture = AssetManager::getTexture("dm_close.png");
    // Without the picture the panel simply gets no close button, and the caller receives null.
    if (!texture) return nullptr;
    auto close = Button::create(panel, Vec2(panelSize.width - 0.6f * side, panelSize.height - 0.6f * side), texture);
    // Scales by width so that the button comes out side units wide; the lower bound of 1 avoids
    // dividing by zero for an empty texture.
    close->setScale(side / std::max(1.0f, texture->getContentSize().width));
    close->setReleasedCallback([action](IButton*) { action(); });
    return close.get();
}
} // namespace

// ---- book type ----

void PhotobookScene::showPhotobookTypeChooser(IButton* button) {
    // Removes a chooser that is still open, so there are never two dimmers with only the newer one
    // tracked.
    closePhotobookTypeChooser();
    const float W = winWidth, H = winHeight;
    auto dimmer = Button::create(nullptr, Vec2(0, 0), Size(W, H), kDim, Vec2(0, 0));
    dimmer->setDimOnPress(false);
    addChild(dimmer.get(), 500);
    photobookTypeChooser = dimmer.get();

    const int rows = static_cast<int>(bookPrices.size());
    // Rows shrink once there are more than seven tiers, so the panel stays under 0.6 of the screen
    // height. Three tiers give min(0.06H, 0.6H / 6) = 0.06H; twelve give 0.6H / 15 = 0.04H and a
    // panel of 14.7 rows, or 0.588H. The extra three rows cover the title, the header and the
    // margins.
    const float rowHeight = std::min(0.06f * H, 0.6f * H / static_cast<float>(std::max(rows, 1) + 3));
    const Size panelSize(0.92f * W, rowHeight * (static_cast<float>(rows) + 2.7f));
    auto panel = Button::create(dimmer.get(), Vec2(W / 2, H / 2), panelSize, kPanel, 2, kWhite);
    panel->setDimOnPress(false);
    const float fontSize = 0.45f * rowHeight;
    // y is the centre of the current row and runs downwards from the panel's top: 0.7 rows to the
    // title, 1.1 more to the header, then one per tier. The last tier ends up centred 0.9 rows
    // above the bottom edge, which is where the 2.7 in the panel height comes from.
    float y = panelSize.height - 0.7f * rowHeight;
    TextLabel::create(panel.get(), Vec2(panelSize.width / 2, y), "Choose A Photobook",
                      Size(0.8f * panelSize.width, rowHeight), kWhite, 0.55f * rowHeight, Vec2(0.5f, 0.5f), kBoldFont,
                      false);
    // Column centres as fractions of the panel width. With cells 0.3 wide they span 0.02 to 0.32,
    // 0.35 to 0.65 and 0.67 to 0.97, so neighbours don't overlap; widening a cell means moving
    // these too.
    const float columns[3] = {0.17f, 0.5f, 0.82f};
    const float cellWidth = 0.3f * panelSize.width;
    y -= 1.1f * rowHeight;
    TextLabel::create(panel.get(), Vec2(columns[0] * panelSize.width, y), "Pages", Size(cellWidth, rowHeight), kWhite,
                      fontSize, Vec2(0.5f, 0.5f), kBoldFont, false);
    TextLabel::create(panel.get(), Vec2(columns[1] * panelSize.width, y + 0.2f * rowHeight), "Soft Cover",
                      Size(cellWidth, 0.6f * rowHeight), kWhite, fontSize, Vec2(0.5f, 0.5f), kBoldFont, false);
    TextLabel::create(panel.get(), Vec2(columns[1] * panelSize.width, y - 0.3f * rowHeight), "(8\" x 6.43\")",
                      Size(cellWidth, 0.4f * rowHeight), kWhite, 0.7f * fontSize, Vec2(0.5f, 0.5f), kFont, false);
    TextLabel::create(panel.get(), Vec2(columns[2] * panelSize.width, y + 0.2f * rowHeight), "Hard Cover",
                      Size(cellWidth, 0.6f * rowHeight), kWhite, fontSize, Vec2(0.5f, 0.5f), kBoldFont, false);
    TextLabel::create(panel.get(), Vec2(columns[2] * panelSize.width, y - 0.3f * rowHeight), "(11.5\" x 8.5\")",
                      Size(cellWidth, 0.4f * rowHeight), kWhite, 0.7f * fontSize, Vec2(0.5f, 0.5f), kFont, false);
    for (const PBPriceDetails& tier : bookPrices) {
        y -= rowHeight;
        TextLabel::create(panel.get(), Vec2(columns[0] * panelSize.width, y), tier.pagesText,
                          Size(cellWidth, 0.9f * rowHeight), kWhite, fontSize, Vec2(0.5f, 0.5f), kFont, false);
        Size buttonSize(0.9f * cellWidth, 0.8f * rowHeight);
        auto soft = Button::create(panel.get(), Vec2(columns[1] * panelSize.width, y), buttonSize,
                                   Color4B(80, 80, 80, 255), Color4B(120, 120, 120, 255), 1, kWhite);
        soft->setLabel(tier.softPriceText, fontSize, kWhite, kFont);
        // The page count travels on the button as text, and the select handlers read it back under
        // the same key, so they need no reference to the tier.
        soft->setValueForKey(std::to_string(tier.pages), kNumPagesKey);
        soft->setReleasedCallback([this](IButton* b) { selectPhotobookTypeSoftCover(b); });
        auto hard = Button::create(panel.get(), Vec2(columns[2] * panelSize.width, y), buttonSize,
                                   Color4B(80, 80, 80, 255), Color4B(120, 120, 120, 255), 1, kWhite);
        hard->setLabel(tier.hardPriceText, fontSize, kWhite, kFont);
        hard->setValueForKey(std::to_string(tier.pages), kNumPagesKey);
        hard->setReleasedCallback([this](IButton* b) { selectPhotobookTypeHardCover(b); });
    }
    // Chosen on entry, the type must be picked; from the book-type button it may be left alone.
    if (button) addCloseButton(panel.get(), panelSize, 0.8f * rowHeight, [this] { closePhotobookTypeChooser(); });
}

// Does nothing when no chooser is open. The pages are redrawn because the side on which a page
// number and its arrow appear depends on the book type.
void PhotobookScene::closePhotobookTypeChooser() {
    if (!photobookTypeChooser) return;
    photobookTypeChooser->removeFromParent();
    photobookTypeChooser = nullptr;
    updateBookDetails();
    redrawPages();
}

// The type is set before the page count is applied, and the chooser is closed last because the
// pressed button belongs to it and its value must be read first.
void PhotobookScene::selectPhotobookTypeSoftCover(IButton* button) {
    if (!button) return;
    bookType = kBookType_SoftCover;
    setNumPages(Utils::intFromString(button->getValueForKey(kNumPagesKey)));
    closePhotobookTypeChooser();
}

void PhotobookScene::selectPhotobookTypeHardCover(IButton* button) {
    if (!button) return;
    bookType = kBookType_HardCover;
    setNumPages(Utils::intFromString(button->getValueForKey(kNumPagesKey)));
    closePhotobookTypeChooser();
}

// ---- cover title ----

void PhotobookScene::setTitleText(const std::string& text) {
    // The front cover takes its caption from titleAsset when it is drawn, so the redraw has to
    // follow the assignment.
    if (titleAsset) titleAsset->text = text;
    redrawPages();
}

// Ignored while a title box is open or an image is being dragged.
void PhotobookScene::titleClicked(IButton*) {
    if (titleEditor || selectedAsset) return;
    const float W = winWidth, H = winHeight;
    Size fieldSize(0.7f * W, 0.06f * H);
    auto content = engine::Node::create();
    content->setContentSize(Size(0.72f * W, 0.1f * H));
    auto field = TextField::create(content.get(), Vec2(0.36f * W, 0.05f * H), AssetManager::getTexture("dm_dialogBox.png"),
                                   kEnterTitle, fieldSize, kWhite, static_cast<int>(0.025f * H), Vec2(0.5f, 0.5f), kFont);
    // The prompt text is also what an unnamed book stores as its title, so it is not copied into
    // the field as if the user had typed it.
    if (titleAsset && titleAsset->text != kEnterTitle) field->setText(titleAsset->text);
    // A plain pointer into the box's content, valid only as long as the box; closeTitleEditor
    // clears it together with titleEditor.
    titleField = field.get();
    titleEditor = UIMessageBox::createMessageBox(this, "Book Cover Title", content.get(), 2, "Cancel", "Done").get();
}

void PhotobookScene::saveTitleEdits() {
    // Must read the field before closeTitleEditor drops the pointer. An empty entry is stored as
    // kEnterTitle, so the cover shows the prompt again and the next edit starts with a blank
    // field.
    std::string text = titleField ? titleField->getText() : "";
    setTitleText(text.empty() ? kEnterTitle : text);
    closeTitleEditor();
}

void PhotobookScene::closeTitleEditor() {
    // The box closes itself after its option.
    titleEditor = nullptr;
    // Clearing both pointers lets titleClicked open a new box and keeps saveTitleEdits from
    // reading a field that has gone.
    titleField = nullptr;
}

// ---- image preview ----

void PhotobookScene::previewAssetClicked(IButton* button) {
    // The check on selectedAsset matters because the same button also starts drags: a release that
    // arrives while an image is being carried must not open a preview.
    if (!button || selectedAsset || previewNode) return;
    PBPage* page = pageAtIndex(Utils::intFromString(button->getValueForKey(kPageIndexKey)));
    PBAsset* asset = assetAtIndexInPage(Utils::intFromString(button->getValueForKey(kAssetIndexKey)), page);
    if (!asset || asset->assetType != kAssetType_Image) return;
    auto* image = static_cast<PBImageAsset*>(asset);
    const float W = winWidth, H = winHeight;
    auto dimmer = Button::create(nullptr, Vec2(0, 0), Size(W, H), kDim, Vec2(0, 0));
    dimmer->setDimOnPress(false);
    dimmer->setReleasedCallback([this](IButton*) { closePreview(); });
    addChild(dimmer.get(), 500);
    previewNode = dimmer.get();

    Size panelSize(0.9f * W, 0.6f * H);
    auto panel = Button::create(dimmer.get(), Vec2(W / 2, H / 2), panelSize, kPanel, 2, kWhite);
    panel->setDimOnPress(false);
    const float titleHeight = 0.06f * H;
    TextLabel::create(panel.get(), Vec2(panelSize.width / 2, panelSize.height - titleHeight / 2), "Image Preview",
                      Size(0.7f * panelSize.width, titleHeight), kWhite, 0.45f * titleHeight, Vec2(0.5f, 0.5f),
                      kBoldFont, false);
    // Prefers the full-size file, and falls back to the texture already used on the page when
    // there is no path or loading fails. With neither, the panel opens without a picture and can
    // still be closed.
    std::string path = PhotobookImages::fullSizePath(*image);
    engine::RefPtr<engine::Texture> picture = path.empty() ? image->texture : Utils::loadTexture(path);
    if (!picture) picture = image->texture;
    if (picture) {
        // The space under the title: 0.6H - 0.06H - 0.03H = 0.51H high and 0.9W - 0.05W = 0.85W
        // wide. Centred 0.27H above the panel's bottom, it leaves a margin of 0.015H above and
        // below.
        Size area(panelSize.width - 0.05f * W, panelSize.height - titleHeight - 0.03f * H);
        auto sprite = engine::Sprite::createWithTexture(picture.get());
        sprite->setPosition(panelSize.width / 2, 0.015f * H + area.height / 2);
        sprite->setScale(PBPageLayoutParams::fitScale(area, picture->getContentSize(), 0));
        panel->addChild(sprite.get());
    }
    addCloseButton(panel.get(), panelSize, 0.05f * H, [this] { closePreview(); });
}

// Can be reached from the dimmer as well as the close button; once the pointer is cleared a
// further call does nothing.
void PhotobookScene::closePreview() {
    if (!previewNode) return;
    previewNode->removeFromParent();
    previewNode = nullptr;
}

// ---- copies ----

void PhotobookScene::displayNumberOfCopiesPrompt() {
    GootenOrderItem* order = Globals::getGootenOrderItem();
    const float W = winWidth, H = winHeight;
    auto content = engine::Node::create();
    Size area(0.72f * W, 0.14f * H);
    content->setContentSize(area);
    TextLabel::create(content.get(), Vec2(area.width / 2, area.height), "How many photobook copies would you like to order?",
                      Size(area.width, 0.07f * H), kWhite, 0.024f * H, Vec2(0.5f, 1), kFont, false);
    auto copies = Button::create(content.get(), Vec2(area.width / 2, 0.035f * H), Size(0.25f * W, 0.055f * H),
                                 Color4B(80, 80, 80, 255), Color4B(120, 120, 120, 255), 2, kWhite);
    // Starts from the quantity of the current order, or from 1 when there is none.
    copies->setLabel(std::to_string(order ? order->quantity : 1), 0.03f * H, kWhite, kBoldFont);
    copies->setReleasedCallback([this](IButton* b) { numberOfCopiesPressed(b); });
    // Kept so that copiesSelected can write the picked number onto this button, whose label holds
    // the choice while the prompt is open.
    copiesButton = copies.get();
    UIMessageBox::createMessageBox(this, "How Many Copies?", content.get(), 2, "Cancel", "Okay");
}

void PhotobookScene::numberOfCopiesPressed(IButton*) {
    const float W = winWidth, H = winHeight;
    const float itemHeight = 0.06f * H;
    std::vector<std::string> choices;
    for (int i = 1; i <= 8; ++i) choices.push_back(std::to_string(i));
    // Nine rows high for eight choices, which leaves one row's worth of height for the title. The
    // list is added to the scene itself, not to the prompt, hence the high z-order set next.
    auto list = ScrollList::create(this, Vec2(W / 2, H / 2), Size(0.5f * W, itemHeight * 9), Vec2(0.5f, 0.5f), true);
    list->setLocalZOrder(2000);
    list->setDefaultItemSize(Size(0.5f * W, itemHeight));
    int fontSize = static_cast<int>(0.5f * itemHeight);
    list->setListTitle("Number of Copies", fontSize, kWhite, kPanel);
    list->addButtonsFromList(choices, fontSize, Color4B(0, 0, 0, 255));
    list->setScrollListButtonCallback([this](ScrollList* l, IButton* item) { copiesSelected(l, item); });
}

void PhotobookScene::copiesSelected(ScrollList*, IButton* item) {
    // Changes only the text on the prompt's button; the order's quantity is not touched here.
    if (copiesButton && item && item->getLabel()) copiesButton->setLabelText(item->getLabel()->getString());
}
