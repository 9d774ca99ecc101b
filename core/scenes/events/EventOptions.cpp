/*
 * Runs the main screen of one event: a header with the event's name, a details panel that slides
 * down, a row of three tiles and a grid of the event's pictures. The constructor builds the nodes
 * and connects the gallery, viewer, share tab and link dialog; didEnter then asks the server for
 * the event and registers for slideshow news. GotEvent fills in the texts, the shared current
 * event and the privilege level that the buttons check before they act. Picture news sets redraw
 * flags, which a scheduled update turns into grid redraws. The details panel, the tiles, the grid
 * and the "no images" label share one vertical layout, so a change to one height moves the others.
 */
#include "scenes/events/EventOptions.h"

#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "bridge/PlatformBridge.h"
#include "media/SidebarManager.h"
#include "media/SlideshowManager.h"
#include "scenes/accounts/AccountJson.h"
#include "scenes/events/EventSceneHelpers.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/MyDrawNode.h"
#include "widgets/ReorderList.h"
#include "widgets/ScreenTheme.h"
#include "widgets/ScrollBox.h"
#include "widgets/TextLabel.h"
#include "widgets/Toast.h"
#include "widgets/UIMessageBox.h"

#include "engine/action/CallFunc.h"
#include "engine/action/MoveBy.h"
#include "engine/action/RotateTo.h"
#include "engine/action/Sequence.h"
#include "engine/base/Log.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {
constexpr float kDetailsSeconds = 0.3f;
constexpr float kToastSeconds = 3;
// Black at alpha 160 of 255, about 63 percent opaque.
constexpr Color4B kNoImagesVeil(0, 0, 0, 160);

// Gives an empty string when the member is absent, so the callers can join the result to a caption
// without testing for it first.
std::string memberText(const Json::Value& value, const char* key) {
    const Json::Value* member = AccountJson::member(value, key);
    return member ? AccountJson::text(*member) : std::string();
}

// Null when the texture can't be had. Callers wrap the use in an if, so a missing picture leaves a
// gap in the layout rather than stopping the build.
engine::RefPtr<engine::Sprite> spriteOf(const char* name) {
    engine::Texture* texture = AssetManager::getTexture(name);
    return texture ? engine::Sprite::createWithTexture(texture) : nullptr;
}
} // namespace

// The order of the build calls matters. isDemoEvent is set first because the details panel and the
// tiles read it, and the tiles come before the event grid because the grid's top is measured from
// the first tile.
EventOptions::EventOptions()
    : _UIScene(Event_Options_Scene, 1, 1, 1), gallery(std::make_unique<EventOptionsGallery>(*this)),
      viewer(std::make_unique<EventOptionsViewer>(*this)), share(std::make_unique<EventOptionsShareTab>(*this)),
      galleryLink(std::make_unique<GalleryLinkDialog>(*this)) {
    // Level 0 holds until the server answers; GotEvent then raises it to 1 and, if the reply
    // carries an event, to the level found there.
    privilege.setPrivilegeLevel(0);
    isDemoEvent = Utils::isEqual(Globals::getEventID(), kDemoEventID);
    buildHeader();
    buildDetailsPanel();
    buildTiles();
    buildEventGrid();
    addNavBarWithButtons(kNavMain);
    share->build();
    wireParts();
}

// The slideshow manager holds a plain pointer to its delegate, so it must be cleared before this
// object goes. The comparison keeps a screen that has registered itself in the meantime from
// losing its place.
EventOptions::~EventOptions() {
    if (SlideshowManager* cache = SlideshowManager::existingInstance())
        if (cache->delegate == this) SlideshowManager::setUpdateGalleryDelegate(nullptr);
}

// The parts don't call each other; they meet through these callbacks. Removing a picture in the
// viewer drops its grid cell, and emptying the viewer brings up the "no images" label through the
// same path as a count of 0 from the manager.
void EventOptions::wireParts() {
    viewer->onOpened = [this] { share->show(true); }; // the share tab lies over the viewer
    viewer->onClosed = [this] { share->show(false); };
    viewer->onRemoved = [this](int position) { removeEventGridCell(position); };
    viewer->onEmptied = [this] { didUpdateEventImageCount(0); };
    share->picture = [this] { return viewer->shownTexture(); };
}

// Works out the room between the tiles and the navigation bar and keeps it in gridTop and
// gridHeight, from which toggleDetails later derives its other sizes. With a window 1000 high and
// a title bar of 50, the tiles are centred at 850 and 70 high, so they end at 815 and the grid
// starts at 800.
void EventOptions::buildEventGrid() {
    // With no tiles to measure from, the grid starts right under the two header bars.
    gridTop = tiles.empty() ? winHeight - 2 * titleBarHeight : tiles.front()->getPositionY() - tiles.front()->getHeight() / 2;
    gridTop -= 0.015f * winHeight;
    gridHeight = gridTop - (navBarHeight + 0.01f * winHeight);
    makeEventGrid(kGridRows, gridTop, gridHeight);
}

// Replaces the event grid by one with another row count, keeping the number of cells and the
// scroll position. The grid hangs from the middle of its top edge, so `top` is where it begins
// whatever its height.
void EventOptions::makeEventGrid(int rows, float top, float height) {
    // A grid's rows are fixed when it is made, so a new one takes the old one's cells and row.
    int cells = 0, firstRow = 0;
    if (eventGrid) {
        cells = eventGrid->getButtonCount();
        firstRow = eventGrid->getCurrentSnapIndex();
        eventGrid->removeFromParent();
        // Cleared at once because the pointer doesn't own the grid, which may be gone after
        // leaving its parent.
        eventGrid = nullptr;
    }
    auto grid = ReorderList::create(middleLayer.get(), Vec2(0.5f * winWidth, top), Size(0.95f * winWidth, height), 3,
                                    rows, ScrollDirection::Vertical, kClear, Vec2(0.5f, 1));
    grid->setReorderable(false);
    grid->setCanMoveVertically(false);
    grid->setCanMoveHorizontally(false);
    grid->setSelectOnPress(false);
    grid->setDelegate(this);
    // Must be set before the cells are added: addEventGridCells works on this pointer, and
    // createButton recognises the list by comparing with it.
    eventGrid = grid.get();
    if (cells > 0) addEventGridCells(cells);
    // Comes after the cells, as there is no row to go to in an empty grid.
    if (firstRow > 0) grid->snapToIndex(firstRow);
}

// Takes the wanted total, not the number to add. With 5 cells and a count of 8 it adds positions
// 5, 6 and 7; with a count of 5 or less it adds none, so this never shrinks the grid. The list is
// redrawn in either case.
void EventOptions::addEventGridCells(int count) {
    if (!eventGrid) return;
    std::vector<std::unique_ptr<ReorderListButton>> entries;
    for (int position = eventGrid->getButtonCount(); position < count; ++position) {
        auto entry = std::make_unique<ReorderListButton>();
        entry->id = position;
        entries.push_back(std::move(entry));
    }
    if (!entries.empty()) eventGrid->addButtons(std::move(entries), -1);
    eventGrid->redrawList();
}

// The list removes by selection, so exactly this entry must be selected: any other selected entry
// would be taken away with it. A position outside the grid yields no entry and changes nothing.
void EventOptions::removeEventGridCell(int position) {
    if (!eventGrid) return;
    ReorderListButton* entry = eventGrid->buttonAtIndex(position);
    if (!entry) return;
    for (ReorderListButton* other : eventGrid->getSelectedButtons()) other->selected = false;
    entry->selected = true;
    eventGrid->removeSelectedButtons();
    eventGrid->redrawList();
}

// Lays the header out from right to left. x is the right edge for the next piece and moves left by
// each piece's scaled width plus a gap; if a texture is missing x stays, and the next piece takes
// its place.
void EventOptions::buildHeader() {
    const float W = winWidth, H = winHeight, T = titleBarHeight;
    const float centreY = H - 1.5f * T;

    float x = 0.95f * W;
    if (engine::Texture* texture = AssetManager::getTexture("dm_settingsButton.png")) {
        auto button = Button::create(topLayer.get(), Vec2(x, centreY), texture, Vec2(1, 0.5f));
        // Scales by height alone, so the icon keeps its proportions, and its width must be read
        // from the bounding box afterwards.
        button->setScale(T / texture->getContentSize().height);
        button->setReleasedCallback([this](IButton* b) { optionsPressed(b); });
        button->setEnabled(false); // until the event says what this user may do
        optionsButton = button.get();
        x -= button->getBoundingBox().size.width + 0.03f * W;
    }
    if (engine::Texture* texture = AssetManager::getTexture("addQuillet.png")) {
        auto button = Button::create(topLayer.get(), Vec2(x, centreY), texture, Vec2(1, 0.5f));
        button->setScale(0.8f * T / texture->getContentSize().height);
        button->setReleasedCallback([this](IButton* b) { ContinuePressed(b); });
        continueButton = button.get();
        x -= button->getBoundingBox().size.width + 0.03f * W;
    }
    if (auto line = spriteOf("whiteLine.png")) {
        line->setAnchorPoint(Vec2(1, 0.5f));
        line->setPosition(x, centreY);
        // The picture is stretched on each axis separately to make a thin upright bar, 0.4 percent
        // of the window wide.
        line->setScale(0.004f * W / line->getContentSize().width, 0.7f * T / line->getContentSize().height);
        topLayer->addChild(line.get());
        x -= 0.03f * W;
    }
    // Whatever width is left of x becomes the details button, so this has to come last in the row.
    buildDetailsButton(x, centreY);

    // The header's lower edge, which moves down with the details panel.
    if (auto line = spriteOf("whiteLine.png")) {
        line->setAnchorPoint(Vec2(0.5f, 1));
        line->setPosition(W / 2, H - 2 * T);
        line->setScale(W / line->getContentSize().width, 0.003f * H / line->getContentSize().height);
        line->setOpacity(120);
        middleLayer->addChild(line.get());
        headerLine = line.get();
    }
}

// The header's left part: the memo icon, the event's name and the arrow; it toggles the details.
void EventOptions::buildDetailsButton(float detailsRight, float centreY) {
    const float W = winWidth, T = titleBarHeight;

    auto details = Button::create(topLayer.get(), Vec2(0, centreY), Size(detailsRight, T), kClear, kPressed, 0, kClear,
                                  Vec2(0, 0.5f));
    details->setDimOnPress(false);
    details->setReleasedCallback([this](IButton* b) { toggleDetails(b); });
    detailsButton = details.get();
    // Left edge of the name; it moves right past the icon when there is one.
    float textLeft = 0.03f * W;
    if (auto icon = spriteOf("dm_memoIcon.png")) {
        icon->setAnchorPoint(Vec2(0, 0.5f));
        icon->setPosition(textLeft, T / 2);
        events::scaleToHeight(icon.get(), 0.7f * T);
        details->addChild(icon.get());
        textLeft += icon->getBoundingBox().size.width + 0.02f * W;
    }
    if (auto arrow = spriteOf("dropdownArrow.png")) {
        arrow->setPosition(detailsRight - 0.04f * W, T / 2);
        events::scaleToHeight(arrow.get(), 0.35f * T);
        // Upside down stands for closed. toggleDetails turns the arrow to 0 when it opens the
        // panel and back to 180 when it closes it, so this start value must agree.
        arrow->setRotation(180);
        details->addChild(arrow.get());
        detailsArrow = arrow.get();
    }
    // The 8 percent kept free on the right is the arrow's room: its centre lies 4 percent in from
    // the button's edge.
    const float textWidth = detailsRight - 0.08f * W - textLeft;
    // One line high, so that a long name shrinks rather than wraps.
    auto name = TextLabel::create(details.get(), Vec2(textLeft, T / 2), "Unknown", Size(textWidth, 0.5f * T), kWhite,
                                  0.4f * T, Vec2(0, 0.5f), kFont, false);
    name->setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Center);
    nameLabel = name.get();
}

// Builds the panel with its texts and leaves it hidden. toggleDetails puts it on the clipping node
// and slides it by exactly detailsHeight, so the sizes here and the distance there belong
// together.
void EventOptions::buildDetailsPanel() {
    const float W = winWidth, H = winHeight, T = titleBarHeight;
    const float fontSize = 0.022f * H, lineHeight = 0.035f * H;
    // Room for four lines at 1.25 times the font size. In a window 1000 high the font is 22 and
    // this is 110; with three lines of 35 and margins of 10 and 15 the panel comes to 240.
    const float descriptionHeight = 4 * 1.25f * fontSize;
    detailsHeight = 0.01f * H + descriptionHeight + 3 * lineHeight + 0.015f * H;
    const float top = H - 2 * T;

    // The stencil covers just the area under the header where the open panel rests, so the panel
    // seems to come out from behind the header while it slides.
    auto stencil = engine::DrawNode::create();
    stencil->drawSolidRect(Vec2(0, top - detailsHeight), Vec2(W, top), engine::Color4F(0, 0, 0, 1));
    auto clip = engine::ClippingNode::create(stencil.get());
    middleLayer->addChild(clip.get());
    detailsClip = clip.get();

    // Built once and kept; it is on the clipping area only while shown.
    auto panel = Button::create(nullptr, Vec2(0, top + detailsHeight), Size(W, detailsHeight), Color4B(0, 0, 0, 25),
                                Color4B(0, 0, 0, 90), 0, kClear, Vec2(0, 1));
    panel->setDimOnPress(false);
    panel->setReleasedCallback([this](IButton* b) { toggleDetails(b); });
    detailsPanel = panel.get();
    // This reference keeps the panel alive while it is closed and has no parent; detailsPanel
    // alone doesn't own it.
    detailsPanelHold = panel;
    const float left = 0.04f * W, width = 0.92f * W;
    float y = detailsHeight - 0.01f * H;
    // Each call places a label at y and then lowers y by its height, so the order of the calls
    // below is the order on the screen.
    auto line = [&](const std::string& text, float height) {
        auto label = TextLabel::create(panel.get(), Vec2(left, y), text, Size(width, height), kWhite, fontSize,
                                       Vec2(0, 1), kFont, true);
        label->setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Top);
        y -= height;
        return label.get();
    };
    descriptionLabel = line("Description : Unknown", descriptionHeight);
    whereLabel = line("Where : Unknown", lineHeight);
    idLabel = line("ID :  Unknown", lineHeight);
    startsLabel = line("Starts : Unknown", lineHeight);
    if (isDemoEvent) {
        if (engine::Texture* texture = AssetManager::getTexture("preferredStore.png")) {
            auto button = Button::create(panel.get(), Vec2(W - 0.03f * W, 0.1f * detailsHeight), texture, Vec2(1, 0));
            button->setScale(0.3f * detailsHeight / texture->getContentSize().height);
            button->setReleasedCallback([this](IButton* b) { showWishList(b); });
            wishListButton = button.get();
        }
    }
}

// Makes the three tiles and gives them one common text size. The third one depends on whether this
// is the demo event.
void EventOptions::buildTiles() {
    const float W = winWidth, H = winHeight, T = titleBarHeight;
    const float tileWidth = 0.285f * W, tileHeight = 0.07f * H;
    const float stripLeft = 0.025f * W, strip = 0.95f * W;
    const float y = H - 2 * T - 0.015f * H - tileHeight / 2;
    struct Tile {
        const char* label;
        const char* icon;
        void (EventOptions::*action)(IButton*);
        float iconScale;
    };
    std::vector<Tile> specs = {{"Photos", "icon_photos.png", &EventOptions::photosPressed, 0.6f},
                               {"Photobook", "icon_photobook.png", &EventOptions::photobookPressed, 0.6f}};
    if (isDemoEvent) specs.push_back({"Hearthmart", "preferredStore_icon.png", &EventOptions::thirdTilePressed, 0.7f});
    else specs.push_back({"GoPro Photos", "icon_camera.png", &EventOptions::thirdTilePressed, 0.6f});
    std::vector<TextLabel*> labels;
    for (size_t i = 0; i < specs.size(); ++i) {
        const Tile& tile = specs[i];
        // Centres the tiles in three equal parts of the strip, at 1/6, 3/6 and 5/6 of it: about
        // 0.183, 0.5 and 0.817 of the window width.
        float x = stripLeft + strip * (2.0f * static_cast<float>(i) + 1) / 6.0f;
        // Copied out because the callback outlives specs; capturing the tile reference would leave
        // it dangling once this method returns.
        auto action = tile.action;
        engine::Texture* icon = AssetManager::getTexture(tile.icon);
        auto button = newButton(middleLayer.get(), Vec2(x, y), Size(tileWidth, tileHeight),
                                [this, action](IButton* b) { (this->*action)(b); }, "", icon, Vec2(0.5f, 0.5f),
                                tile.iconScale);
        // The label as the base scene places it beside the icon, but one line high: a word
        // that does not fit shrinks instead of breaking.
        const float margin = 0.06f * tileWidth;
        // The icon's width on the tile is its height there times the picture's aspect ratio.
        // Without an icon the label begins after two margins.
        float iconRight = margin + (icon ? tile.iconScale * tileHeight * icon->getContentSize().width /
                                               icon->getContentSize().height
                                         : 0);
        auto label = TextLabel::create(button.get(), Vec2(iconRight + margin, tileHeight / 2), tile.label,
                                       Size(tileWidth - iconRight - 3 * margin, 0.45f * tileHeight), kWhite,
                                       0.36f * tileHeight, Vec2(0, 0.5f), kFont, false);
        label->setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Center);
        labels.push_back(label.get());
        tiles.push_back(button.get());
    }
    // One text size for the row: the one that fits the longest label.
    float smallest = 0.36f * tileHeight;
    // Each label may have shrunk on its own to fit its box, so the smallest size reached is one
    // that suits them all. The next loop sets it everywhere.
    for (TextLabel* label : labels) smallest = std::min(smallest, label->getFontSize());
    for (TextLabel* label : labels) events::setFittedText(label, label->getText(), smallest);
}

// Starts the request and the slideshow. The reply arrives later in GotEvent, so until then the
// header and panel show their "Unknown" texts.
void EventOptions::didEnter() {
    Globals* globals = Globals::getInstance();
    URLConnection::sendRequest(this, kEventPath, "auth=" + globals->authID + "&EvtID=" + globals->eventID,
                               [this](ResponsePackage package) { GotEvent(package); }, "Loading Event...", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
    for (const char* prefix : {"UploadGallery_", "Slideshow_", "PhotobookAsset_"})
        Globals::clearOldFilesWithPrefix(prefix, globals->eventID);
    // An interval of 0 runs this every frame. The callback holds a plain this pointer, and didExit
    // stops it by the same key and target, so the two must stay in step.
    engine::Director::getInstance().getScheduler().schedule(
        [this](float dt) {
            share->update(dt);
            redrawDueGrids();
        },
        this, 0, false, kShareUpdateKey);
    SlideshowManager::getInstance();
    // Registered before the event change, so that news arising from that change can reach this
    // screen.
    SlideshowManager::setUpdateGalleryDelegate(this);
    SlideshowManager::changeEvent();
    SlideshowManager::setPaused(false);
    // Slides the manager knows already get their cells at once; later counts come in through
    // didUpdateEventImageCount and add only the difference.
    int known = SlideshowManager::getNumSlides();
    if (known > 0) addEventGridCells(known);
    SidebarManager::updateSidebarImage();
    PlatformBridge::prefetchBookPrices(); // ready before the Photobook tile can be tapped
}

void EventOptions::didExit() { engine::Director::getInstance().getScheduler().unschedule(kShareUpdateKey, this); }

// Back first closes an open viewer and stays on this screen; the next press leaves it.
void EventOptions::backPushed(IButton* button) {
    if (viewer->isOpen()) {
        viewer->close();
        return;
    }
    _UIScene::backPushed(button);
}

// Pictures can arrive several in a frame: the grids are redrawn once, before the frame draws.
void EventOptions::gotNextUploadGalleryImage() { galleryRedrawDue = true; }

// Called from the update scheduled in didEnter. However many pictures set a flag since the last
// frame, each grid is redrawn at most once here.
void EventOptions::redrawDueGrids() {
    if (galleryRedrawDue && gallery) gallery->redraw();
    if (eventGridRedrawDue && eventGrid) eventGrid->redrawList();
    galleryRedrawDue = eventGridRedrawDue = false;
}

void EventOptions::didUploadGalleryImage(int imageID) { gallery->appendUploaded(imageID); }

// A positive count removes the label and tops up the grid. A count of 0 puts up the label, once,
// and leaves the cells alone; the viewer's removals have taken those away one by one.
void EventOptions::didUpdateEventImageCount(int count) {
    if (count > 0) {
        if (noImagesLabel) noImagesLabel->removeFromParent();
        noImagesLabel = nullptr;
        addEventGridCells(count);
        return;
    }
    if (noImagesLabel) return;
    // It stands in the grid's place and moves with it.
    const float y = 0.55f * winHeight - (detailsOpen ? detailsHeight : 0);
    auto label = TextLabel::create(middleLayer.get(), Vec2(0.5f * winWidth, y), "There are no signed images.",
                                   0.02f * winHeight, kWhite, Vec2(0.5f, 0.5f), kBoldFont);
    // White on a dark veil of its own reads over any background the screen may have.
    const Size text = label->getContentSize();
    const float margin = 0.5f * 0.02f * winHeight;
    // The margin is 1 percent of the window height on the left and right and half of that above
    // and below.
    auto veil = MyDrawNode::create(Size(text.width + 2 * margin, text.height + margin), kNoImagesVeil, 0, kClear,
                                   Vec2(0.5f, 0.5f));
    veil->setPosition(text.width / 2, text.height / 2);
    // A negative order among the label's children draws the veil behind the text.
    label->addChild(veil.get(), -1);
    noImagesLabel = label.get();
}

void EventOptions::didDownloadEventImage(int) { eventGridRedrawDue = true; }

// Turns "2024-05-17 18:30:00" into " 05-17-2024     18:30": positions 5 to 7 give "05-", 8 and 9
// the day, 0 to 3 the year, and 10 to 15 the time with its leading space. A text of 17 bytes or
// fewer, including an empty one, gives a single space, which also keeps substr from starting past
// the end and throwing.
std::string EventOptions::FormatDate(const std::string& text) {
    if (text.size() <= 17) return " ";
    return " " + text.substr(5, 3) + text.substr(8, 2) + "-" + text.substr(0, 4) + "    " + text.substr(10, 6);
}

// Up to 26 characters stay as they are. A longer name keeps its first 23 and gets three dots, so
// the result is 26 characters long again.
std::string EventOptions::shortenedName(const std::string& name) {
    if (utf8Length(name) <= 26) return name;
    // Cut by characters, so that a name in any script stays valid text.
    size_t end = 0;
    // Each turn takes a character's first byte and then its UTF-8 continuation bytes, those of the
    // form 10xxxxxx. For "é", stored as C3 A9, A9 & C0 is 80, so both bytes count as one
    // character.
    for (int count = 0; end < name.size() && count < 23; ++count) {
        ++end;
        while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
    }
    return name.substr(0, end) + "...";
}

// A short code of fewer than 8 bytes, or none, is passed over in favour of the event ID.
std::string EventOptions::idLabelText(const std::string& shortCode, const std::string& eventID) {
    return "ID :  " + (shortCode.size() >= 8 ? shortCode : eventID);
}

// Handles both success and failure. Without an event in the reply the texts and the shared event
// stay as they were, and the user is left with level 1.
void EventOptions::GotEvent(const ResponsePackage& package) {
    // The reply can come after the screen has been left; nothing below may touch the nodes then.
    if (!alive) return;
    privilege.setPrivilegeLevel(1);
    const Json::Value* list = package.error == REQUEST_ERROR_NONE ? AccountJson::member(package.value, "evlst") : nullptr;
    const Json::Value* event = list ? AccountJson::member(*list, "event") : nullptr;
    if (event && event->isObject()) {
        const Json::Value* status = AccountJson::member(*event, "EvtInvStatus");
        // A missing status counts as 0, which the next line accepts just as it does 2. A missing
        // management level below also becomes 0, replacing the 1 set above.
        int invitation = status ? AccountJson::integer(*status) : 0;
        invitationOK = invitation == 0 || invitation == 2;
        const Json::Value* level = AccountJson::member(*event, "EvtMgmtLvl");
        int managementLevel = level ? AccountJson::integer(*level) : 0;
        privilege.setPrivilegeLevel(managementLevel);
        engine::Log::printf(engine::LogLevel::Info, "************ privilege level: %d **************", managementLevel);

        Globals* globals = Globals::getInstance();
        std::string name = memberText(*event, "EvtName");
        events::setFittedText(nameLabel, shortenedName(name), 0.4f * titleBarHeight);
        // The shared name stays whole; only the header label gets the shortened one.
        globals->eventName = name;
        // A text longer than its line (or the description's four) ends in "…" rather than
        // running out of its box unseen.
        events::setTextCutToFit(idLabel, idLabelText(memberText(*event, "EvtShortCode"), memberText(*event, "EvtID")));
        events::setTextCutToFit(descriptionLabel, "Description:  " + memberText(*event, "EvtDesc"));
        events::setTextCutToFit(whereLabel, "Where: " + memberText(*event, "EvtLoc"));
        events::setTextCutToFit(startsLabel, "Starts : " + FormatDate(memberText(*event, "EvtStartTime")));

        _Event& current = globals->currentEvent;
        current.name = name;
        current.ID = memberText(*event, "EvtID");
        current.description = memberText(*event, "EvtDesc");
        current.location = memberText(*event, "EvtLoc");
        current.startTime = memberText(*event, "EvtStartTime");
        current.type = memberText(*event, "EvtType");
        current.theme = memberText(*event, "EvtTheme");
    }
    // Outside the block above, so that a failed request settles the button's state too, from level
    // 1.
    if (optionsButton) optionsButton->setEnabled(privilege.hasPrivilege(PrivilegeLevel::AnyOption));
}

void EventOptions::displayPrivilegeError() {
    engine::Log::printf(engine::LogLevel::Info, "@ EventOptions::displayPrivilegeError");
    Toast::MakeToast(kPrivilegeErrorText, kToastSeconds);
}

// Tells the user about a refusal itself, so a caller has only to return when this is false.
bool EventOptions::requirePrivilege(int flag) {
    if (privilege.hasPrivilege(flag)) return true;
    displayPrivilegeError();
    return false;
}

void EventOptions::ContinuePressed(IButton*) {
    if (!requirePrivilege(PrivilegeLevel::Continue)) return;
    SceneManager::changeToScene(Camera__Scene, TRANSITION_SLIDE_RIGHT, true);
}

// Decides which entries the dialog offers and in what order. "Close" stands in when nothing else
// applies, so the list is never empty, and optionsPressed relies on that when it indexes its
// heights by row count.
std::vector<std::string> EventOptions::optionLabels(const PrivilegeLevel& privilege, bool demoEvent) {
    std::vector<std::string> labels;
    if (privilege.hasPrivilege(PrivilegeLevel::InviteGuest)) labels.push_back("Invite Guest");
    if (privilege.hasPrivilege(PrivilegeLevel::EditEvent)) labels.push_back("Edit Event");
    if (privilege.hasPrivilege(PrivilegeLevel::InviteManager)) labels.push_back("Invite Manager");
    // Those who may edit the event may show its pictures to guests without the app.
    if (privilege.hasPrivilege(PrivilegeLevel::EditEvent)) labels.push_back("Share Gallery");
    if (demoEvent) labels.push_back("Wish List");
    if (labels.empty()) labels.push_back("Close");
    return labels;
}

// The dialog goes away before the check, so a refusal shows its message on the plain screen.
void EventOptions::changeWithPrivilege(int flag, SceneType type) {
    closeOptionsDialog();
    if (!requirePrivilege(flag)) return;
    SceneManager::changeToScene(type, TRANSITION_SLIDE_RIGHT, true);
}

// Pairs each label with its action by comparing the text, so a label changed in optionLabels must
// be changed here as well; otherwise it falls through to the last branch and merely closes the
// dialog.
void EventOptions::optionsPressed(IButton*) {
    std::vector<OptionButtonInfo> entries;
    for (const std::string& label : optionLabels(privilege, isDemoEvent)) {
        std::function<void(IButton*)> action;
        if (label == "Invite Guest") action = [this](IButton*) { changeWithPrivilege(PrivilegeLevel::InviteGuest, Invite_Scene); };
        else if (label == "Edit Event") action = [this](IButton*) { changeWithPrivilege(PrivilegeLevel::EditEvent, Edit_Event_Scene); };
        else if (label == "Invite Manager")
            action = [this](IButton*) { changeWithPrivilege(PrivilegeLevel::InviteManager, Manager_Invite_Scene); };
        else if (label == "Share Gallery")
            action = [this](IButton*) {
                closeOptionsDialog();
                galleryLink->open();
            };
        else if (label == "Wish List") action = [this](IButton* b) { showWishList(b); };
        else action = [this](IButton*) { closeOptionsDialog(); };
        entries.emplace_back(label, action, nullptr);
    }
    // The height tables here and in layoutOptions stop at three rows of two, so a seventh entry
    // would read past their ends.
    if (entries.size() > 6) {
        engine::Log::printf(engine::LogLevel::Error, "Error: invalid number of option buttons trying to be displayed!");
        return;
    }
    const float heights[] = {0.14f, 0.23f, 0.32f}; // by rows of two
    // Five entries make (5 + 1) / 2 = 3 rows, so index 2 gives a height of 0.32 of the window; one
    // or two entries use index 0.
    const Size contentSize(0.9f * winWidth, heights[(entries.size() + 1) / 2 - 1] * winHeight);
    auto content = Button::create(nullptr, Vec2(0, 0), contentSize, Color4B(0, 0, 0, 90), Vec2(0.5f, 0.5f));
    content->setDimOnPress(false);
    layoutOptions(content.get(), entries);
    // Closed just before the new box is made, so that optionsDialog doesn't lose track of one
    // still showing.
    closeOptionsDialog();
    auto box = UIMessageBox::createMessageBox(nullptr, "Event Options", content.get(), 0);
    // Only its close button answers; the entries act themselves.
    engine::WeakPtr<EventOptions> owner(this);
    box->setAnswerHandler([owner](UIMessageBox* answered, const std::string&) {
        // Compared so that a late answer from an earlier box can't clear the pointer to a newer
        // one.
        if (EventOptions* hub = owner.get())
            if (hub->optionsDialog == answered) hub->optionsDialog = nullptr;
        return true;
    });
    optionsDialog = box.get();
}

// Expects one to six entries, as optionsPressed ensures; zero would index before the tables. With
// five entries the rows are centred at 0.8, 0.5 and 0.2 of the height, and the fifth sits alone in
// the middle of the lowest one.
void EventOptions::layoutOptions(engine::Node* content, std::vector<OptionButtonInfo>& entries) {
    const Size area = content->getContentSize();
    const size_t n = entries.size();
    // Two a row, an odd last one in the middle; rows from the top.
    const int rows = static_cast<int>((n + 1) / 2);
    const float heights[] = {0.55f, 0.38f, 0.27f};
    // Chosen by row count, then by row. y grows upwards, so the largest value comes first to put
    // the first row on top.
    const float centres[3][3] = {{0.5f}, {0.73f, 0.27f}, {0.8f, 0.5f, 0.2f}};
    const Size buttonSize(0.42f * area.width, heights[rows - 1] * area.height);
    const float leftX = 0.27f * area.width, rightX = 0.73f * area.width, midX = 0.5f * area.width;
    for (size_t i = 0; i < n; ++i) {
        const float y = centres[rows - 1][i / 2] * area.height;
        // True just for the last entry of an odd count; the others alternate between left and
        // right.
        const bool alone = i + 1 == n && n % 2 == 1;
        Vec2 at(alone ? midX : (i % 2 == 0 ? leftX : rightX), y);
        entries[i].position = at;
        entries[i].anchor = Vec2(0.5f, 0.5f);
        auto button = newButton(content, at, buttonSize, entries[i].callback, "", entries[i].icon, entries[i].anchor);
        button->setLabel(entries[i].label, 0.4f * buttonSize.height, kWhite, kFont);
    }
}

// Does nothing when no dialog is open, so actions that can also be reached from elsewhere, such as
// showWishList, may call it first.
void EventOptions::closeOptionsDialog() {
    if (optionsDialog) optionsDialog->removeMessageBox();
    optionsDialog = nullptr;
}

// The boxes this screen opens carry their own answer handlers; any other closes on its answer.
bool EventOptions::messageBoxOptionClicked(UIMessageBox*, const std::string&) { return true; }

// Gathered afresh on each toggle, because the grid is replaced and the label comes and goes
// between toggles.
std::vector<engine::Node*> EventOptions::nodesBelowDetails() const {
    std::vector<engine::Node*> nodes(tiles.begin(), tiles.end());
    if (headerLine) nodes.push_back(headerLine);
    if (eventGrid) nodes.push_back(eventGrid);
    if (noImagesLabel) nodes.push_back(noImagesLabel);
    return nodes;
}

// Slides the panel in or out and moves everything under it by the same distance in the same time.
// Further taps are ignored until the closing callback clears detailsMoving; a second slide on top
// of a running one would leave the nodes shifted.
void EventOptions::toggleDetails(IButton*) {
    if (detailsMoving || !detailsClip || !detailsPanel) return;
    detailsMoving = true;
    detailsOpen = !detailsOpen;
    const float distance = detailsHeight;
    engine::Node* panel = detailsPanel;
    if (detailsOpen) {
        // The clipping node is the panel's parent only from here until the end of the closing
        // slide.
        detailsClip->addChild(detailsPanel);
        // Once down, the grid keeps three rows in the room that is left.
        detailsPanel->runAction(engine::Sequence::create({engine::MoveBy::create(kDetailsSeconds, Vec2(0, -distance)),
                                                          engine::CallFunc::create([this] {
                                                              // The old four-row grid slides down first and is
                                                              // swapped only now. With a top of 800, a height of
                                                              // 710 and a panel of 240, the new one starts at 560
                                                              // and is 470 high, so its lower edge stays at 90.
                                                              makeEventGrid(kGridRowsUnderDetails, gridTop - detailsHeight, gridHeight - detailsHeight);
                                                              detailsMoving = false;
                                                          })}));
    } else {
        // The four-row grid comes back where the three-row one stood and rises with the rest.
        makeEventGrid(kGridRows, gridTop - distance, gridHeight);
        detailsPanel->runAction(engine::Sequence::create({engine::MoveBy::create(kDetailsSeconds, Vec2(0, distance)),
                                                          engine::CallFunc::create([this, panel] {
                                                              // Taken off without cleanup because this runs inside
                                                              // the panel's own action sequence, and the panel is
                                                              // to be used again. detailsPanelHold keeps it in
                                                              // existence meanwhile.
                                                              panel->removeFromParentAndCleanup(false);
                                                              detailsMoving = false;
                                                          })}));
    }
    const float step = detailsOpen ? -distance : distance;
    for (engine::Node* node : nodesBelowDetails()) node->runAction(engine::MoveBy::create(kDetailsSeconds, Vec2(0, step)));
    // The arrow is symmetric: turning it over is its vertical flip.
    if (detailsArrow) detailsArrow->runAction(engine::RotateTo::create(kDetailsSeconds, detailsOpen ? 0.0f : 180.0f));
}

void EventOptions::photosPressed(IButton*) {
    if (!requirePrivilege(PrivilegeLevel::OptionTiles)) return;
    gallery->open();
}

// Checks go from the user's rights to the picture count to the book prices, and the first that
// fails ends the attempt with its own message. The prices were requested in didEnter, so an empty
// list here means none have arrived.
void EventOptions::photobookPressed(IButton*) {
    if (!requirePrivilege(PrivilegeLevel::OptionTiles)) return;
    if (!SlideshowManager::hasEnoughImagesForPhotobook()) {
        UIMessageBox::createMessageBox(nullptr, "Not Enough Images",
                                       "Please add more images to this event before creating a photobook.", 1, "Okay");
        return;
    }
    if (PlatformBridge::getBookPrices().empty()) {
        UIMessageBox::createMessageBox(nullptr, "Error", "Failed to contact photobook maker. Please try again later.", 1,
                                       "Okay");
        return;
    }
    SceneManager::changeToScene(PhotobookScene_Type, TRANSITION_SLIDE_RIGHT, true);
}

void EventOptions::thirdTilePressed(IButton* button) {
    if (!requirePrivilege(PrivilegeLevel::OptionTiles)) return;
    if (isDemoEvent) showWishList(button);
    else Toast::MakeToast("Coming Soon!", kToastSeconds);
}

// Reached from the options dialog, the details panel and the demo event's third tile.
// wishListBackdrop doubles as the sign that the list is open, so a second call adds no second
// backdrop.
void EventOptions::showWishList(IButton*) {
    closeOptionsDialog();
    if (wishListBackdrop) return;
    const float W = winWidth, H = winHeight;
    auto backdrop = Button::create(topLayer.get(), Vec2(0, 0), Size(W, H), Color4B(0, 0, 0, 90), Vec2(0, 0));
    backdrop->setDimOnPress(false);
    // Lifts the backdrop over the header's buttons, which sit in the same layer at the default
    // order.
    backdrop->setLocalZOrder(50);
    backdrop->setReleasedCallback([this](IButton* b) { closeWishList(b); });
    wishListBackdrop = backdrop.get();
    const Size boxSize(0.9f * W, 0.8f * H);
    const Vec2 centre(0.5f * W, 0.5f * H);
    if (auto background = spriteOf("dm_bg.jpg")) {
        background->setPosition(centre);
        background->setScale(boxSize.width / background->getContentSize().width,
                             boxSize.height / background->getContentSize().height);
        backdrop->addChild(background.get());
    }
    auto box = ScrollBox::create(backdrop.get(), centre, boxSize, Vec2(0.5f, 0.5f), true);
    box->setCanScrollHorizontally(false);
    if (auto picture = spriteOf("wishList.png")) {
        events::scaleToWidth(picture.get(), 0.85f * W);
        // Hung by its top edge from the top of the box, so reading starts at the beginning and the
        // part that is too tall is reached by scrolling down.
        picture->setAnchorPoint(Vec2(0.5f, 1));
        picture->setPosition(boxSize.width / 2, boxSize.height);
        box->addChild(picture.get());
    }
    // Called after the picture is added, since the scroll range depends on what the box holds.
    box->updateContent();
}

void EventOptions::closeWishList(IButton*) {
    if (wishListBackdrop) wishListBackdrop->removeFromParent();
    wishListBackdrop = nullptr;
}

// Both grids use this screen as their delegate, so the list pointer decides who builds the cell.
// Any other list gets null.
engine::RefPtr<IButton> EventOptions::createButton(ReorderList* list, ReorderListButton* entry) {
    if (!list || !entry) return nullptr;
    if (list == gallery->grid()) return gallery->createCell(list, entry);
    if (list == eventGrid) return createEventCell(list, entry);
    return nullptr;
}

void EventOptions::selectedButton(ReorderList* list, ReorderListButton* entry) {
    // Testing the list first keeps a null list from matching a gallery that has no grid at the
    // moment. The event grid needs no handling here, as its pictures carry their own callbacks.
    if (list && list == gallery->grid()) gallery->selected(entry);
}

void EventOptions::changedButtonIndex(ReorderList* list, ReorderListButton* entry) {
    if (list && list == gallery->grid()) gallery->moved(entry);
}

// Chosen photos and camera shots take the same upload path; the flag passed to the gallery tells
// them apart. Nothing is uploaded once the screen is no longer alive or when no texture came.
void EventOptions::didSelectPhoto(engine::Texture* texture, const unsigned char*, std::size_t) {
    if (alive && texture) gallery->uploadPicture(texture, false);
}

void EventOptions::didTakeCameraShot(engine::Texture* texture, const unsigned char*, std::size_t) {
    if (alive && texture) gallery->uploadPicture(texture, true);
}

void EventOptions::onSwipeLeft() { viewer->onSwipeLeft(); }

void EventOptions::onSwipeRight() { viewer->onSwipeRight(); }

void EventOptions::onSwipe(Vec2 delta, bool, Vec2 from, Vec2) { viewer->onSwipe(delta, from); }

// Builds one cell for the entry's present index, which is also the slide's index in the slideshow
// manager and what the viewer is opened with.
engine::RefPtr<IButton> EventOptions::createEventCell(ReorderList* list, ReorderListButton* entry) {
    const int p = entry->index;
    const Size cell(list->getCellWidth(), list->getCellHeight());
    // The picture is a square of 80 percent of the cell's shorter side: a cell of 300 by 200 gives
    // 160.
    const float side = 0.8f * std::min(cell.width, cell.height);
    auto button = Button::create(nullptr, Vec2(0, 0), cell, kClear);
    // Neither the cell nor the picture swallows touches, so the list beneath can still follow a
    // drag that begins on them.
    button->setSwallowTouches(false);
    const Vec2 middle(cell.width / 2, cell.height / 2);
    engine::RefPtr<engine::Texture> thumbnail = SlideshowManager::getSlideAtIndex(p, true);
    // A slide not yet at hand shows the placeholder, which can't be tapped. didDownloadEventImage
    // later asks for a redraw, which gives the cell another chance to find its thumbnail.
    if (!thumbnail) {
        if (auto placeholder = spriteOf("dm_memoLoading.png")) {
            placeholder->setPosition(middle);
            placeholder->setScale(side / placeholder->getContentSize().width, side / placeholder->getContentSize().height);
            button->addChild(placeholder.get());
        }
        return button;
    }
    auto picture = Button::create(button.get(), middle, thumbnail.get());
    // Scaled on each axis separately, so any thumbnail fills the square, whatever its proportions.
    picture->setScale(side / thumbnail->getContentSize().width, side / thumbnail->getContentSize().height);
    picture->setTag(p);
    picture->setSwallowTouches(false);
    picture->setReleasedCallback([this, p](IButton*) { viewer->open(p); });
    // A vertical drag scrolls the grid instead of opening the image.
    picture->setMovedCallback([this](IButton* b, Vec2 offset) {
        // Past 5 percent of the window height the press is called off, so that lifting the finger
        // doesn't count as a tap.
        if (std::fabs(offset.y) > 0.05f * winHeight) b->unpress();
    });
    // The picture's upper left corner; the badge and its number are both centred on it.
    const Vec2 corner(middle.x - side / 2, middle.y + side / 2);
    if (auto badge = spriteOf("dm_memoNumber.png")) {
        events::scaleToHeight(badge.get(), 0.25f * side);
        badge->setPosition(corner);
        button->addChild(badge.get());
        float badgeHeight = badge->getBoundingBox().size.height;
        // Positions count from 0 but the badge from 1, so the first picture shows "1".
        TextLabel::create(button.get(), corner, std::to_string(p + 1), 0.5f * badgeHeight, kWhite, Vec2(0.5f, 0.5f), kBoldFont);
    }
    if (isDemoEvent) {
        if (auto gift = spriteOf("giftIcon.png")) {
            events::scaleToWidth(gift.get(), 0.2f * side);
            gift->setAnchorPoint(Vec2(1, 1));
            gift->setPosition(middle.x + side / 2, middle.y + side / 2);
            button->addChild(gift.get());
        }
    }
    return button;
}
