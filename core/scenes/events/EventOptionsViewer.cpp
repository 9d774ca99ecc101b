// The event hub's full-screen viewer: paging, deleting, and the demonstration pages.
#include "scenes/events/EventOptionsViewer.h"

#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "media/SlideshowManager.h"
#include "scenes/accounts/AccountJson.h"
#include "scenes/events/EventOptions.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/SwipeGestureRecognizer.h"
#include "widgets/UIMessageBox.h"

#include "engine/action/MoveBy.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>

using engine::Size;
using engine::Vec2;

namespace {
// Overlays take the scenes' own order and stack by when they are added, so that message
// boxes, toasts and loading notices opened later still come above them.
constexpr int kViewerZ = 0;
// Bounds the stale answers in a row: three are followed by another request, the fourth shows the
// load error.
constexpr int kMaxStaleRetries = 3;

engine::RefPtr<engine::Sprite> spriteOf(const char* name) {
    engine::Texture* texture = AssetManager::getTexture(name);
    return texture ? engine::Sprite::createWithTexture(texture) : nullptr;
}

// The length of the shared list of event images. `viewerPosition` is a place in that list, so this
// is also the number that paging wraps around.
int imageCount() { return static_cast<int>(Globals::getInstance()->imageIndices.size()); }

void showLoadError() {
    UIMessageBox::createMessageBox(nullptr, "Image Load Error", "There was a problem loading this image.", 1, "Okay");
}
} // namespace

int EventOptionsViewer::wrappedPosition(int position, int step, int count) {
    // Guards the remainder below against a division by zero; callers that page check for an empty
    // list themselves.
    if (count <= 0) return 0;
    // In C++ the remainder of a negative number is negative, so the count is added and the
    // remainder taken again. From position 0 of 5, a step of -1 gives -1, then 4, the last
    // picture.
    return ((position + step) % count + count) % count;
}

// Sets up the layers, the swipe recognizer and the buttons, and asks for the first picture last,
// when there is something to put it on.
void EventOptionsViewer::open(int position) {
    if (isOpen()) return;
    const float W = hub.winWidth, H = hub.winHeight, bar = hub.navBarHeight;
    viewerPosition = position;
    staleRetries = 0;
    // The first layer holds the picture and its controls. The other two carry the demonstration
    // pages that loadDemoPictures() fills, and stay empty for other events.
    for (int i = 0; i < 3; ++i) {
        auto layer = engine::Layer::create();
        hub.addChild(layer.get(), kViewerZ);
        viewerLayers.push_back(layer.get());
    }
    engine::Layer* first = viewerLayers[0];
    const Size area(W, H - bar);
    if (auto background = spriteOf("dm_bg.jpg")) {
        background->setAnchorPoint(Vec2(0, 0));
        background->setPosition(0, bar);
        background->setScale(area.width / background->getContentSize().width, area.height / background->getContentSize().height);
        // The lowest of the first layer's children: the picture goes above it at -1, and the
        // delete button above both.
        first->addChild(background.get(), -2);
    }
    auto swipe = SwipeGestureRecognizer::create(first, Vec2(0, bar), nullptr, area, Vec2(0, 0));
    swipe->setDelegate(&hub);
    swipe->setSwipeTriggerLimit(1);
    // A horizontal swipe has to cover a fifth of the window, 200 in a window 1000 wide.
    swipe->minSwipeDistance = 0.2f * W;
    viewerSwipe = swipe.get();
    // The viewer covers the title bar, so it carries its own way back, above its pages.
    if (Button* backButton = hub.backButton) {
        if (engine::Texture* texture = backButton->getNormalTexture()) {
            // Takes its place, picture and scale from the hub's own back button, so it appears in
            // the same spot. It is added after the layers at the same order and so lies over them,
            // and it closes the viewer, not the hub.
            auto back = Button::create(nullptr, backButton->getPosition(), texture, backButton->getAnchorPoint());
            back->setScale(backButton->getScaleX());
            back->setReleasedCallback([this](IButton*) { close(); });
            hub.addChild(back.get(), kViewerZ);
            viewerBack = back.get();
            hub.markBackButton(viewerBack);
        }
    }
    bool fromSearch = SceneManager::getPreviousSceneType() == Find_Scene;
    // Deleting is offered just when the event was not reached through the search, the invitation
    // is in order and it is not the demonstration.
    if (!fromSearch && hub.invitationOK && !hub.isDemoEvent) {
        if (engine::Texture* trash = AssetManager::getTexture("dm_trash_360.png")) {
            auto button = Button::create(first, Vec2(0.97f * W, 0.99f * H), trash, Vec2(1, 1));
            button->setScale(0.08f * W / trash->getContentSize().width);
            button->setReleasedCallback([this](IButton* b) { deletePressed(b); });
            deleteButton = button.get();
        }
    }
    // Made clear rather than removed, because moveDemoPages() goes on moving the bar and close()
    // brings it back.
    if (hub.isDemoEvent && hub.titleBar) hub.titleBar->setOpacity(0);
    if (onOpened) onOpened();
    showImageAtPosition();
}

// Uses the full picture if the slideshow has it and otherwise asks the service, whose answer goes
// through GotEventImage() to the same displayImage().
void EventOptionsViewer::showImageAtPosition() {
    if (!isOpen()) return;
    if (engine::RefPtr<engine::Texture> full = SlideshowManager::getSlideAtIndex(viewerPosition, false)) {
        displayImage(full.get());
        return;
    }
    Globals* globals = Globals::getInstance();
    // The request carries the index that Globals gives for this position, not the position itself.
    int serverIndex = Globals::getNextImageIndex(viewerPosition);
    URLConnection::sendRequest(&hub, EventOptions::kImagePath,
                               "auth=" + globals->authID + "&EvtID=" + globals->eventID + "&imgID=" +
                                   std::to_string(serverIndex) + "&rtype=evt",
                               [this](ResponsePackage package) { GotEventImage(package); }, "Loading Image...",
                               URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

void EventOptionsViewer::GotEventImage(const ResponsePackage& package) {
    // An answer that arrives after the hub has ended is dropped.
    if (!hub.alive) return;
    if (package.error != REQUEST_ERROR_NONE) {
        showLoadError();
        return;
    }
    const Json::Value* event = AccountJson::member(package.value, "event");
    const Json::Value* mask = event ? AccountJson::member(*event, "EvtImageMask") : nullptr;
    // The answer comes in two forms: an image mask means that the list of images is out of date,
    // and anything else is taken as the bytes of the picture.
    if (mask) {
        // The event's images changed since the list was read: read it again and ask once more,
        // but not for ever if the service keeps saying so.
        Globals::updateListOfImageIndices(AccountJson::text(*mask));
        // The fresh list may turn out empty, and then there is no picture left to ask for.
        if (imageCount() == 0) {
            close();
            return;
        }
        if (++staleRetries > kMaxStaleRetries) {
            showLoadError();
            return;
        }
        showImageAtPosition();
        return;
    }
    // An answer without a mask ends the run, so the limit counts stale answers in a row and not
    // over the whole visit.
    staleRetries = 0;
    auto image = engine::Image::decode(reinterpret_cast<const std::uint8_t*>(package.response.data()), package.response.size());
    if (!image) {
        engine::Log::printf(engine::LogLevel::Error, "Error: failed to load image @ EventOptions::GotEventImage");
        return;
    }
    auto texture = engine::Texture::createWithImage(std::move(image.value()));
    if (!texture) {
        engine::Log::printf(engine::LogLevel::Error, "Error: failed to load texture @ EventOptions::GotEventImage");
        return;
    }
    displayImage(texture.get());
}

// Both ways of getting a picture end here. The old sprite goes first, so there is one picture on
// the layer at a time.
void EventOptionsViewer::displayImage(engine::Texture* texture) {
    if (!isOpen() || !texture) return;
    if (viewerImage) viewerImage->removeFromParent();
    viewerTexture = texture;
    auto sprite = engine::Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(Vec2(0.5f, 1));
    sprite->setPosition(0.5f * hub.winWidth, hub.winHeight);
    // Width and height are scaled separately, so the picture fills the space above the navigation
    // bar whatever its proportions.
    sprite->setScale(hub.winWidth / texture->getContentSize().width,
                     (hub.winHeight - hub.navBarHeight) / texture->getContentSize().height);
    viewerLayers[0]->addChild(sprite.get(), -1); // under the delete button
    viewerImage = sprite.get();
    // The cards belong to the position shown, so they are loaded again with each picture.
    if (hub.isDemoEvent) loadDemoPictures();
}

void EventOptionsViewer::onSwipeLeft() {
    // With an empty list wrappedPosition() would still answer 0, and a picture that does not exist
    // would be requested.
    if (!isOpen() || imageCount() == 0) return;
    viewerPosition = wrappedPosition(viewerPosition, 1, imageCount());
    showImageAtPosition();
}

void EventOptionsViewer::onSwipeRight() {
    if (!isOpen() || imageCount() == 0) return;
    // Stepping back from the first picture goes round to the last.
    viewerPosition = wrappedPosition(viewerPosition, -1, imageCount());
    showImageAtPosition();
}

// Removes the layers and the back button, forgets the pointers to what they held, and puts the
// hub's title bar back. When the viewer is not open it does nothing, so the callback is not run
// twice.
void EventOptionsViewer::close() {
    if (!isOpen()) return;
    for (engine::Layer* layer : viewerLayers) {
        // A demonstration page may still be sliding when the viewer closes.
        layer->stopAllActions();
        layer->removeFromParent();
    }
    viewerLayers.clear();
    if (viewerBack) viewerBack->removeFromParent();
    viewerBack = nullptr;
    viewerImage = nullptr;
    viewerTexture = nullptr;
    viewerSwipe = nullptr;
    deleteButton = nullptr;
    if (hub.isDemoEvent && hub.titleBar) {
        hub.titleBar->stopAllActions();
        // Set outright and not moved back, since the bar may be one or two window heights down or
        // in the middle of a move.
        hub.titleBar->setPositionY(hub.winHeight);
        hub.titleBar->setOpacity(255);
    }
    demoScreen = 0;
    // Runs last, so whoever listens finds the viewer already shut and reset.
    if (onClosed) onClosed();
}

void EventOptionsViewer::deletePressed(IButton*) {
    hub.closeOptionsDialog();
    if (!hub.requirePrivilege(PrivilegeLevel::ManageImages)) return;
    if (imageCount() > 0) askToDelete();
    else UIMessageBox::createMessageBox(nullptr, "Notice", "There are currently no photos to delete", 1, "Okay");
}

void EventOptionsViewer::askToDelete() {
    auto box = UIMessageBox::createMessageBox(nullptr, "Delete Quillet?", "Are you sure you want to delete this quillet?", 2,
                                              "Cancel", "Delete");
    engine::WeakPtr<EventOptions> owner(&hub);
    // The question can outlast the hub, so the weak pointer is tested before the viewer's own
    // members are used.
    box->setAnswerHandler([this, owner](UIMessageBox*, const std::string& option) {
        if (!owner.get() || !Utils::isEqual(option, "Delete")) return true;
        engine::Log::printf(engine::LogLevel::Info, "+++++++++++++++++++++DELETING IMAGE AT INDEX: %i", viewerPosition);
        Globals* globals = Globals::getInstance();
        int serverIndex = Globals::getNextImageIndex(viewerPosition);
        URLConnection::sendRequest(&hub, EventOptions::kRemovePath,
                                   "auth=" + globals->authID + "&EvtID=" + globals->eventID + "&imgID=" +
                                       std::to_string(serverIndex) + "&rtype=evt",
                                   [this](ResponsePackage package) { DeletedImage(package); }, "Deleting Quillet...",
                                   URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
        return true;
    });
}

void EventOptionsViewer::DeletedImage(const ResponsePackage& package) {
    if (!hub.alive || package.error != REQUEST_ERROR_NONE) return;
    const Json::Value* stat = AccountJson::member(package.value, "stat");
    // Pictures are removed here only once the service has confirmed it; any other answer leaves
    // list and screen as they were.
    if (!stat || !Utils::isEqual(AccountJson::text(*stat), "OK")) return;
    // The list of images and the slides are both addressed by this position, so the two are
    // shortened together. The listener gets the same position, before it is adjusted below.
    Globals::removeImageAtIndex(viewerPosition);
    SlideshowManager::removeSlideAtIndex(viewerPosition);
    if (onRemoved) onRemoved(viewerPosition);
    int count = imageCount();
    if (count == 0) {
        close();
        if (onEmptied) onEmptied();
        return;
    }
    // The next picture slides into the freed position, so the position changes only when the last
    // one was deleted: at position 4 of 5, four remain and min(4, 3) gives 3.
    viewerPosition = std::min(viewerPosition, count - 1);
    showImageAtPosition();
}

void EventOptionsViewer::loadDemoPictures() {
    if (viewerLayers.size() < 3) return;
    // The first picture has two pages under it, the others one; onSwipe() allows the same numbers.
    for (int i = 1; i <= (viewerPosition == 0 ? 2 : 1); ++i) {
        engine::Layer* layer = viewerLayers[static_cast<size_t>(i)];
        // Emptied before the texture is looked up, so a missing card leaves a blank page and not
        // the card of another picture.
        layer->removeAllChildren();
        // Picture number from 1, then page number: position 0 and page 2 give "card12.jpg",
        // position 3 and page 1 give "card41.jpg".
        std::string name = "card" + std::to_string(viewerPosition + 1) + std::to_string(i) + ".jpg";
        engine::Texture* texture = AssetManager::getTexture(name);
        if (!texture) continue;
        // Page i waits i window heights up; each next page moves everything down by one.
        auto picture = engine::Sprite::createWithTexture(texture);
        picture->setAnchorPoint(Vec2(0, 0));
        picture->setPosition(0, static_cast<float>(i) * hub.winHeight);
        picture->setScale(hub.winWidth / texture->getContentSize().width, hub.winHeight / texture->getContentSize().height);
        layer->addChild(picture.get());
    }
}

// Moves all layers and the title bar by the same distance in the same half second, so the pages
// stay in line. A negative distance moves them down and brings in the next page.
void EventOptionsViewer::moveDemoPages(float distance) {
    for (engine::Layer* layer : viewerLayers) layer->runAction(engine::MoveBy::create(0.5f, Vec2(0, distance)));
    if (hub.titleBar) hub.titleBar->runAction(engine::MoveBy::create(0.5f, Vec2(0, distance)));
}

void EventOptionsViewer::onSwipe(Vec2 delta, Vec2 from) {
    if (!hub.isDemoEvent || !isOpen()) return;
    // Shorter vertical movement is ignored. The limit is taken from the window's width: 150 in a
    // window 1000 wide.
    if (std::fabs(delta.y) < 0.15f * hub.winWidth) return;
    // `demoScreen` counts the pages moved past, with 0 for the picture itself. A second step is
    // open to the first picture alone, as it has two pages.
    bool nextAllowed = demoScreen == 0 || (demoScreen == 1 && viewerPosition == 0);
    // Where the swipe began decides the direction, not the sign of its movement. In a window 1000
    // high with a bar of 100, a start at 750 or higher goes to the next page, and one at 350 or
    // lower goes back.
    if (from.y >= 0.75f * hub.winHeight && nextAllowed) {
        ++demoScreen;
        moveDemoPages(-hub.winHeight);
    } else if (from.y <= 0.25f * hub.winHeight + hub.navBarHeight && demoScreen > 0) {
        --demoScreen;
        moveDemoPages(hub.winHeight);
    }
}
