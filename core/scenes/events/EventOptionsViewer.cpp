// The event hub's image grid, full-screen viewer, deleting and the share tab.
#include "scenes/events/EventOptions.h"

#include "bridge/PlatformBridge.h"
#include "frame/Globals.h"
#include "frame/SceneManager.h"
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
#include "widgets/SwipeGestureRecognizer.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include "engine/action/CallFunc.h"
#include "engine/action/MoveBy.h"
#include "engine/action/MoveTo.h"
#include "engine/action/RotateTo.h"
#include "engine/action/Sequence.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {
// Overlays take the scenes' own order and stack by when they are added, so that message
// boxes, toasts and loading notices opened later still come above them.
constexpr int kViewerZ = 0;
constexpr int kShareZ = 0;
constexpr int kMaxStaleRetries = 3;
int staleRetries = 0; // image replies in a row that said the list had changed

engine::RefPtr<engine::Sprite> spriteOf(const char* name) {
    engine::Texture* texture = AssetManager::getTexture(name);
    return texture ? engine::Sprite::createWithTexture(texture) : nullptr;
}

int imageCount() { return static_cast<int>(Globals::getInstance()->imageIndices.size()); }
} // namespace

int EventOptions::wrappedPosition(int position, int step, int count) {
    if (count <= 0) return 0;
    return ((position + step) % count + count) % count;
}

engine::RefPtr<IButton> EventOptions::createButton(ReorderList* list, ReorderListButton* entry) {
    if (!list || !entry) return nullptr;
    if (list == galleryGrid) return createGalleryCell(list, entry);
    if (list != eventGrid) return nullptr;
    const int p = entry->index;
    const Size cell(list->getCellWidth(), list->getCellHeight());
    const float side = 0.8f * std::min(cell.width, cell.height);
    auto button = Button::create(nullptr, Vec2(0, 0), cell, kClear);
    button->setSwallowTouches(false);
    const Vec2 middle(cell.width / 2, cell.height / 2);
    engine::RefPtr<engine::Texture> thumbnail = SlideshowManager::getSlideAtIndex(p, true);
    if (!thumbnail) {
        if (auto placeholder = spriteOf("dm_memoLoading.png")) {
            placeholder->setPosition(middle);
            placeholder->setScale(side / placeholder->getContentSize().width, side / placeholder->getContentSize().height);
            button->addChild(placeholder.get());
        }
        return button;
    }
    auto picture = Button::create(button.get(), middle, thumbnail.get());
    picture->setScale(side / thumbnail->getContentSize().width, side / thumbnail->getContentSize().height);
    picture->setTag(p);
    picture->setSwallowTouches(false);
    picture->setReleasedCallback([this, p](IButton*) { openViewer(p); });
    // A vertical drag scrolls the grid instead of opening the image.
    picture->setMovedCallback([this](IButton* b, Vec2 offset) {
        if (std::fabs(offset.y) > 0.05f * winHeight) b->unpress();
    });
    const Vec2 corner(middle.x - side / 2, middle.y + side / 2);
    if (auto badge = spriteOf("dm_memoNumber.png")) {
        events::scaleToHeight(badge.get(), 0.25f * side);
        badge->setPosition(corner);
        button->addChild(badge.get());
        float badgeHeight = badge->getBoundingBox().size.height;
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

void EventOptions::selectedButton(ReorderList* list, ReorderListButton* entry) {
    if (list == galleryGrid) gallerySelected(entry);
}

void EventOptions::changedButtonIndex(ReorderList* list, ReorderListButton* entry) {
    if (list == galleryGrid) galleryMoved(entry);
}

void EventOptions::openViewer(int position) {
    if (isViewerOpen()) return;
    const float W = winWidth, H = winHeight;
    viewerPosition = position;
    staleRetries = 0;
    for (int i = 0; i < 3; ++i) {
        auto layer = engine::Layer::create();
        addChild(layer.get(), kViewerZ);
        viewerLayers.push_back(layer.get());
    }
    engine::Layer* first = viewerLayers[0];
    const Size area(W, H - navBarHeight);
    if (auto background = spriteOf("dm_bg.jpg")) {
        background->setAnchorPoint(Vec2(0, 0));
        background->setPosition(0, navBarHeight);
        background->setScale(area.width / background->getContentSize().width, area.height / background->getContentSize().height);
        first->addChild(background.get(), -2);
    }
    auto swipe = SwipeGestureRecognizer::create(first, Vec2(0, navBarHeight), nullptr, area, Vec2(0, 0));
    swipe->setDelegate(this);
    swipe->setSwipeTriggerLimit(1);
    swipe->minSwipeDistance = 0.2f * W;
    viewerSwipe = swipe.get();
    // The viewer covers the title bar, so it carries its own way back, above its pages.
    if (backButton) {
        if (engine::Texture* texture = backButton->getNormalTexture()) {
            auto back = Button::create(nullptr, backButton->getPosition(), texture, backButton->getAnchorPoint());
            back->setScale(backButton->getScaleX());
            back->setReleasedCallback([this](IButton*) { closeViewer(); });
            addChild(back.get(), kViewerZ);
            viewerBack = back.get();
        }
    }
    bool fromSearch = SceneManager::getPreviousSceneType() == Find_Scene;
    if (!fromSearch && invitationOK && !isDemoEvent) {
        if (engine::Texture* trash = AssetManager::getTexture("dm_trash_360.png")) {
            auto button = Button::create(first, Vec2(0.97f * W, 0.99f * H), trash, Vec2(1, 1));
            button->setScale(0.08f * W / trash->getContentSize().width);
            button->setReleasedCallback([this](IButton* b) { deletePressed(b); });
            deleteButton = button.get();
        }
    }
    if (isDemoEvent && titleBar) titleBar->setOpacity(0);
    // The share tab lies over the viewer.
    if (shareClip) {
        engine::RefPtr<engine::Node> keep(shareClip);
        shareClip->removeFromParentAndCleanup(false);
        addChild(shareClip, kShareZ);
    }
    showShareTab(true);
    showImageAtPosition();
}

void EventOptions::showImageAtPosition() {
    if (!isViewerOpen()) return;
    if (engine::RefPtr<engine::Texture> full = SlideshowManager::getSlideAtIndex(viewerPosition, false)) {
        displayImage(full.get());
        return;
    }
    Globals* globals = Globals::getInstance();
    int serverIndex = Globals::getNextImageIndex(viewerPosition);
    URLConnection::sendRequest(this, kImagePath,
                               "auth=" + globals->authID + "&EvtID=" + globals->eventID + "&imgID=" +
                                   std::to_string(serverIndex) + "&rtype=evt",
                               [this](ResponsePackage package) { GotEventImage(package); }, "Loading Image...", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

void EventOptions::GotEventImage(const ResponsePackage& package) {
    if (!alive) return;
    if (package.error != REQUEST_ERROR_NONE) {
        UIMessageBox::createMessageBox(nullptr, "Image Load Error", "There was a problem loading this image.", 1, "Okay");
        return;
    }
    const Json::Value* event = AccountJson::member(package.value, "event");
    const Json::Value* mask = event ? AccountJson::member(*event, "EvtImageMask") : nullptr;
    if (mask) {
        // The event's images changed since the list was read: read it again and ask once more,
        // but not for ever if the service keeps saying so.
        Globals::updateListOfImageIndices(AccountJson::text(*mask));
        if (imageCount() == 0) {
            closeViewer();
            return;
        }
        if (++staleRetries > kMaxStaleRetries) {
            UIMessageBox::createMessageBox(nullptr, "Image Load Error", "There was a problem loading this image.", 1, "Okay");
            return;
        }
        showImageAtPosition();
        return;
    }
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

void EventOptions::displayImage(engine::Texture* texture) {
    if (!isViewerOpen() || !texture) return;
    if (viewerImage) viewerImage->removeFromParent();
    viewerTexture = texture;
    auto sprite = engine::Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(Vec2(0.5f, 1));
    sprite->setPosition(0.5f * winWidth, winHeight);
    sprite->setScale(winWidth / texture->getContentSize().width,
                     (winHeight - navBarHeight) / texture->getContentSize().height);
    viewerLayers[0]->addChild(sprite.get(), -1); // under the delete button
    viewerImage = sprite.get();
    if (isDemoEvent) loadDemoPictures();
}

void EventOptions::onSwipeLeft() {
    if (!isViewerOpen() || imageCount() == 0) return;
    viewerPosition = wrappedPosition(viewerPosition, 1, imageCount());
    showImageAtPosition();
}

void EventOptions::onSwipeRight() {
    if (!isViewerOpen() || imageCount() == 0) return;
    viewerPosition = wrappedPosition(viewerPosition, -1, imageCount());
    showImageAtPosition();
}

void EventOptions::closeViewer() {
    if (!isViewerOpen()) return;
    for (engine::Layer* layer : viewerLayers) {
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
    if (isDemoEvent && titleBar) {
        titleBar->stopAllActions();
        titleBar->setPositionY(winHeight);
        titleBar->setOpacity(255);
    }
    demoScreen = 0;
    showShareTab(false);
}

void EventOptions::deletePressed(IButton*) {
    closeOptionsDialog();
    if (!privilege.hasPrivilege(PrivilegeLevel::ManageImages)) {
        displayPrivilegeError();
        return;
    }
    if (imageCount() > 0)
        deleteDialog = UIMessageBox::createMessageBox(this, "Delete Quillet?", "Are you sure you want to delete this quillet?", 2,
                                                      "Cancel", "Delete")
                           .get();
    else
        UIMessageBox::createMessageBox(nullptr, "Notice", "There are currently no photos to delete", 1, "Okay");
}

void EventOptions::DeletedImage(const ResponsePackage& package) {
    if (!alive || package.error != REQUEST_ERROR_NONE) return;
    const Json::Value* stat = AccountJson::member(package.value, "stat");
    if (!stat || !Utils::isEqual(AccountJson::text(*stat), "OK")) return;
    Globals::removeImageAtIndex(viewerPosition);
    SlideshowManager::removeSlideAtIndex(viewerPosition);
    if (eventGrid) {
        if (ReorderListButton* entry = eventGrid->buttonAtIndex(viewerPosition)) {
            for (ReorderListButton* other : eventGrid->getSelectedButtons()) other->selected = false;
            entry->selected = true;
            eventGrid->removeSelectedButtons();
            eventGrid->redrawList();
        }
    }
    int count = imageCount();
    if (count == 0) {
        closeViewer();
        didUpdateEventImageCount(0);
        return;
    }
    viewerPosition = std::min(viewerPosition, count - 1);
    showImageAtPosition();
}

void EventOptions::buildShareTab() {
    const float W = winWidth, H = winHeight;
    const Size area(W, H - navBarHeight);
    auto stencil = engine::DrawNode::create();
    stencil->drawSolidRect(Vec2(0, navBarHeight), Vec2(W, H), engine::Color4F(0, 0, 0, 1));
    auto clip = engine::ClippingNode::create(stencil.get());
    addChild(clip.get(), kShareZ);
    clip->setVisible(false);
    shareClip = clip.get();

    if (auto shade = spriteOf("shade.png")) {
        shade->setAnchorPoint(Vec2(0, 0));
        shade->setPosition(0, navBarHeight);
        shade->setScale(area.width / shade->getContentSize().width, area.height / shade->getContentSize().height);
        shade->setOpacity(0);
        clip->addChild(shade.get());
        shareShade = shade.get();
    }
    const Size panelSize(0.8f * area.width, 0.2f * area.height);
    auto panel = Button::create(clip.get(), Vec2(W / 2, navBarHeight), panelSize, Color4B(50, 50, 50, 255),
                                Color4B(50, 50, 50, 255), static_cast<int>(std::max(1.0f, 0.002f * H)),
                                Color4B(230, 230, 230, 255), Vec2(0.5f, 1));
    panel->setDimOnPress(false);
    sharePanel = panel.get();
    TextLabel::create(panel.get(), Vec2(panelSize.width / 2, 0.8f * panelSize.height), "Share This Quillet?", 0.03f * H,
                      kWhite, Vec2(0.5f, 0.5f), kBoldFont);
    const float inner = panelSize.width - 2 * 0.03f * panelSize.width;
    auto share = newButton(panel.get(), Vec2(panelSize.width / 2, 0.35f * panelSize.height), Size(0.85f * inner, 0.07f * H),
                           [this](IButton* b) { sharePressed(b); }, "", AssetManager::getTexture("icon_share.png"));
    {
        const float bw = share->getWidth(), bh = share->getHeight(), margin = 0.06f * bw;
        float iconRight = margin;
        if (engine::Texture* icon = AssetManager::getTexture("icon_share.png"))
            iconRight += 0.6f * bh * icon->getContentSize().width / icon->getContentSize().height;
        auto label = TextLabel::create(share.get(), Vec2(iconRight + margin, bh / 2), "Share with Friends",
                                       Size(bw - iconRight - 3 * margin, 0.5f * bh), kWhite, 0.4f * bh, Vec2(0, 0.5f),
                                       kFont, false);
        label->setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Center);
    }

    if (engine::Texture* tab = AssetManager::getTexture("share_tab.png")) {
        auto handle = Button::create(clip.get(), Vec2(W / 2, navBarHeight), tab, Vec2(0.5f, 0));
        handle->setScale(0.1f * H / tab->getContentSize().height);
        handle->setCanDragVertically(true);
        handle->setStickToDragMove(true);
        handle->setDimOnPress(false);
        shareHandle = handle.get();
        if (auto arrow = spriteOf("share_arrow.png")) {
            events::scaleToHeight(arrow.get(), 0.25f * 0.1f * H);
            clip->addChild(arrow.get());
            shareArrow = arrow.get();
        }
    }
    placeShareTab(0);
}

void EventOptions::showShareTab(bool shown) {
    if (!shareClip) return;
    shareClip->setVisible(shown);
    if (shareHandle) {
        shareHandle->stopAllActions();
        shareHandle->setEnabled(shown);
    }
    if (sharePanel) sharePanel->setEnabled(shown);
    shareMoving = false;
    placeShareTab(0);
    if (shareArrow) shareArrow->setRotation(0);
}

void EventOptions::placeShareTab(float y) {
    if (!shareHandle) return;
    shareHandle->setPositionY(navBarHeight + y);
}

void EventOptions::updateShareTab(float) {
    if (!shareHandle || !sharePanel || !shareClip || !shareClip->isVisible()) return;
    const float h = sharePanel->getHeight();
    const float handleHeight = shareHandle->getBoundingBox().size.height;
    float y = shareHandle->getPositionY() - navBarHeight;
    if (!shareMoving) {
        if (y < 0) {
            y = 0;
            placeShareTab(y);
            if (shareArrow) shareArrow->setRotation(0);
        } else if (y > h) {
            y = h;
            placeShareTab(y);
            if (shareArrow) shareArrow->setRotation(180);
        }
    }
    if (shareHandle->isPressed()) {
        shareHandle->stopAllActions();
        shareMoving = false;
    } else if (y > 0 && y < h && !shareMoving) {
        float target = y > h / 2 ? h : 0;
        float seconds = std::fabs(target - y) / h * 0.5f;
        shareMoving = true;
        shareHandle->runAction(engine::Sequence::create(
            {engine::MoveTo::create(seconds, Vec2(shareHandle->getPositionX(), navBarHeight + target)),
             engine::CallFunc::create([this] { shareMoving = false; })}));
        if (shareArrow) shareArrow->setRotation(target > 0 ? 180 : 0);
    }
    const float handleY = shareHandle->getPositionY();
    sharePanel->setPositionY(handleY);
    if (shareArrow) {
        float arrowHeight = shareArrow->getBoundingBox().size.height;
        shareArrow->setPosition(shareHandle->getPositionX(), handleY + 0.06f * handleHeight + arrowHeight / 2);
    }
    if (shareShade) {
        float shown = std::clamp((handleY - navBarHeight) / h, 0.0f, 1.0f);
        shareShade->setOpacity(static_cast<std::uint8_t>(shown * 255));
    }
}

void EventOptions::sharePressed(IButton*) {
    if (!viewerTexture || shareTarget) return;
    const float width = 0.6f * winWidth;
    const Size image = viewerTexture->getContentSize();
    const float height = width * image.height / image.width;
    engine::RefPtr<engine::Texture> sidebar = SidebarManager::getInstance()->getSidebarTexture();
    float sidebarWidth = 0;
    if (sidebar && sidebar->getContentSize().height > 0)
        sidebarWidth = height * sidebar->getContentSize().width / sidebar->getContentSize().height;
    auto target = engine::RenderTexture::create(static_cast<int>(std::lround(width + sidebarWidth)),
                                                static_cast<int>(std::lround(height)));
    if (!target) {
        engine::Log::printf(engine::LogLevel::Error, "failed to save the signature to a file");
        return;
    }
    auto photo = engine::Sprite::createWithTexture(viewerTexture.get());
    photo->setAnchorPoint(Vec2(0, 0));
    photo->setScale(width / image.width, height / image.height);
    target->beginWithClear(engine::Color4F(0, 0, 0, 1));
    target->draw(photo.get());
    if (sidebarWidth > 0) {
        auto side = engine::Sprite::createWithTexture(sidebar.get());
        side->setAnchorPoint(Vec2(0, 0));
        side->setPosition(width, 0);
        side->setScale(height / sidebar->getContentSize().height);
        target->draw(side.get());
    }
    target->end();
    shareTarget = target;
    engine::RefPtr<EventOptions> self(this);
    bool started = target->saveToFile(kShareFile, engine::ImageFormat::JPEG, false, [self](engine::RenderTexture*, const std::string& path) {
        self->shareTarget = nullptr;
        if (path.empty()) {
            engine::Log::printf(engine::LogLevel::Error, "failed to save the signature to a file");
            return;
        }
        if (!engine::FileUtils::getInstance().isFileExist(path)) {
            engine::Log::printf(engine::LogLevel::Error, "Error: unable to find the generated Quillet image");
            return;
        }
        PlatformBridge::shareImageOnSocialMedia(path);
    });
    if (!started) {
        shareTarget = nullptr;
        engine::Log::printf(engine::LogLevel::Error, "failed to save the signature to a file");
    }
}

void EventOptions::loadDemoPictures() {
    if (viewerLayers.size() < 3) return;
    for (int i = 1; i <= (viewerPosition == 0 ? 2 : 1); ++i) {
        engine::Layer* layer = viewerLayers[static_cast<size_t>(i)];
        layer->removeAllChildren();
        std::string name = "card" + std::to_string(viewerPosition + 1) + std::to_string(i) + ".jpg";
        engine::Texture* texture = AssetManager::getTexture(name);
        if (!texture) continue;
        // Page i waits i window heights up; each next page moves everything down by one.
        auto picture = engine::Sprite::createWithTexture(texture);
        picture->setAnchorPoint(Vec2(0, 0));
        picture->setPosition(0, static_cast<float>(i) * winHeight);
        picture->setScale(winWidth / texture->getContentSize().width, winHeight / texture->getContentSize().height);
        layer->addChild(picture.get());
    }
}

void EventOptions::moveDemoPages(float distance) {
    for (engine::Layer* layer : viewerLayers) layer->runAction(engine::MoveBy::create(0.5f, Vec2(0, distance)));
    if (titleBar) titleBar->runAction(engine::MoveBy::create(0.5f, Vec2(0, distance)));
}

void EventOptions::onSwipe(Vec2 delta, bool, Vec2 from, Vec2) {
    if (!isDemoEvent || !isViewerOpen()) return;
    if (std::fabs(delta.y) < 0.15f * winWidth) return;
    bool nextAllowed = demoScreen == 0 || (demoScreen == 1 && viewerPosition == 0);
    if (from.y >= 0.75f * winHeight && nextAllowed) {
        ++demoScreen;
        moveDemoPages(-winHeight);
    } else if (from.y <= 0.25f * winHeight + navBarHeight && demoScreen > 0) {
        --demoScreen;
        moveDemoPages(winHeight);
    }
}
