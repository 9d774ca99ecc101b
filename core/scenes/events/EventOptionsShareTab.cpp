// The share drawer over the event hub's viewer.
#include "scenes/events/EventOptionsShareTab.h"

#include "bridge/PlatformBridge.h"
#include "media/SidebarManager.h"
#include "scenes/events/EventOptions.h"
#include "scenes/events/EventSceneHelpers.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"

#include "engine/action/CallFunc.h"
#include "engine/action/MoveTo.h"
#include "engine/action/Sequence.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {
// Stacked by when it is added, like the viewer under it.
constexpr int kShareZ = 0;

// A missing texture gives null, and build() then leaves out the shade or the arrow; the code that
// moves them tests for that.
engine::RefPtr<engine::Sprite> spriteOf(const char* name) {
    engine::Texture* texture = AssetManager::getTexture(name);
    return texture ? engine::Sprite::createWithTexture(texture) : nullptr;
}
} // namespace

// Sets up the drawer around one moving value, the height of the handle. The panel, arrow and shade
// are placed from it by update(), so nothing else needs to be moved to open or shut the drawer.
void EventOptionsShareTab::build() {
    const float W = hub.winWidth, H = hub.winHeight, bar = hub.navBarHeight;
    const Size area(W, H - bar);
    auto stencil = engine::DrawNode::create();
    // Only what lies above the navigation bar is drawn. A shut panel hangs below that edge and is
    // cut away, which makes it seem to rise out of the bar.
    stencil->drawSolidRect(Vec2(0, bar), Vec2(W, H), engine::Color4F(0, 0, 0, 1));
    auto clip = engine::ClippingNode::create(stencil.get());
    hub.addChild(clip.get(), kShareZ);
    clip->setVisible(false);
    shareClip = clip.get();

    if (auto shade = spriteOf("shade.png")) {
        shade->setAnchorPoint(Vec2(0, 0));
        shade->setPosition(0, bar);
        shade->setScale(area.width / shade->getContentSize().width, area.height / shade->getContentSize().height);
        // Starts fully clear; update() darkens it as the drawer opens.
        shade->setOpacity(0);
        clip->addChild(shade.get());
        shareShade = shade.get();
    }
    const Size panelSize(0.8f * area.width, 0.2f * area.height);
    // Anchored at its top edge, so setting its y to the handle's y makes it hang from the handle.
    // With a window 1100 high and a bar of 100, the panel is 0.2 * 1000 = 200 high.
    auto panel = Button::create(clip.get(), Vec2(W / 2, bar), panelSize, Color4B(50, 50, 50, 255),
                                Color4B(50, 50, 50, 255), static_cast<int>(std::max(1.0f, 0.002f * H)),
                                Color4B(230, 230, 230, 255), Vec2(0.5f, 1));
    panel->setDimOnPress(false);
    sharePanel = panel.get();
    TextLabel::create(panel.get(), Vec2(panelSize.width / 2, 0.8f * panelSize.height), "Share This Quillet?", 0.03f * H,
                      kWhite, Vec2(0.5f, 0.5f), kBoldFont);
    const float inner = panelSize.width - 2 * 0.03f * panelSize.width;
    auto share = hub.newButton(panel.get(), Vec2(panelSize.width / 2, 0.35f * panelSize.height), Size(0.85f * inner, 0.07f * H),
                               [this](IButton* b) { sharePressed(b); }, "", AssetManager::getTexture("icon_share.png"));
    {
        const float bw = share->getWidth(), bh = share->getHeight(), margin = 0.06f * bw;
        // Moves the text clear of the icon, whose width follows from 0.6 of the button height.
        // Without an icon the label begins after the margins.
        float iconRight = margin;
        if (engine::Texture* icon = AssetManager::getTexture("icon_share.png"))
            iconRight += 0.6f * bh * icon->getContentSize().width / icon->getContentSize().height;
        auto label = TextLabel::create(share.get(), Vec2(iconRight + margin, bh / 2), "Share with Friends",
                                       Size(bw - iconRight - 3 * margin, 0.5f * bh), kWhite, 0.4f * bh, Vec2(0, 0.5f),
                                       kFont, false);
        label->setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Center);
    }

    if (engine::Texture* tab = AssetManager::getTexture("share_tab.png")) {
        // Anchored at its bottom edge, so the handle stands on the panel's top edge.
        auto handle = Button::create(clip.get(), Vec2(W / 2, bar), tab, Vec2(0.5f, 0));
        handle->setScale(0.1f * H / tab->getContentSize().height);
        // The handle follows the finger by itself, with no limits set here; update() brings it
        // back into range.
        handle->setCanDragVertically(true);
        handle->setStickToDragMove(true);
        handle->setDimOnPress(false);
        shareHandle = handle.get();
        if (auto arrow = spriteOf("share_arrow.png")) {
            events::scaleToHeight(arrow.get(), 0.25f * 0.1f * H);
            // A child of the clip and not of the handle, so it does not move along by itself and
            // is placed each frame in update().
            clip->addChild(arrow.get());
            shareArrow = arrow.get();
        }
    }
    place(0);
}

void EventOptionsShareTab::show(bool shown) {
    // Nothing to show or hide before build() has run.
    if (!shareClip) return;
    if (shown) {
        // Over whatever the hub added since, the viewer's layers first of all.
        engine::RefPtr<engine::Node> keep(shareClip);
        // Children of equal order stack by when they were added, so taking the clip out and adding
        // it again puts it on top. `keep` holds it while it has no parent, and no cleanup is asked
        // for because it goes straight back.
        shareClip->removeFromParentAndCleanup(false);
        hub.addChild(shareClip, kShareZ);
    }
    shareClip->setVisible(shown);
    if (shareHandle) {
        // A settling move still running would carry the handle off again after place(0). Stopping
        // it also stops the step that clears `shareMoving`, so the flag is cleared by hand below.
        shareHandle->stopAllActions();
        shareHandle->setEnabled(shown);
    }
    if (sharePanel) sharePanel->setEnabled(shown);
    shareMoving = false;
    // Showing and hiding both leave the drawer shut, so it never reappears half open.
    place(0);
    if (shareArrow) shareArrow->setRotation(0);
}

// Takes the height above the navigation bar: 0 is shut, the panel's height is fully open. It moves
// just the handle; the other parts follow at the next update().
void EventOptionsShareTab::place(float y) {
    if (!shareHandle) return;
    shareHandle->setPositionY(hub.navBarHeight + y);
}

// Each frame first keeps the handle in range, then starts or drops a settling move, and last
// places panel, arrow and shade by the handle. The frame time is not needed, since the move action
// keeps its own time.
void EventOptionsShareTab::update(float) {
    if (!shareHandle || !sharePanel || !shareClip || !shareClip->isVisible()) return;
    const float bar = hub.navBarHeight;
    const float h = sharePanel->getHeight();
    const float handleHeight = shareHandle->getBoundingBox().size.height;
    float y = shareHandle->getPositionY() - bar;
    // Holds a dragged handle between shut and open. With a panel 200 high, a drag to 230 is set
    // back to 200 and the arrow is turned over.
    if (!shareMoving) {
        if (y < 0) {
            y = 0;
            place(y);
            if (shareArrow) shareArrow->setRotation(0);
        } else if (y > h) {
            y = h;
            place(y);
            if (shareArrow) shareArrow->setRotation(180);
        }
    }
    // A finger on the handle wins over a settling move, which would otherwise pull against the
    // drag.
    if (shareHandle->isPressed()) {
        shareHandle->stopAllActions();
        shareMoving = false;
    } else if (y > 0 && y < h && !shareMoving) {
        // Let go part way, the handle goes to the nearer end, and exactly half counts as shut. The
        // time shrinks with the distance: in a panel 200 high, a handle at 130 goes to 200 in 70 /
        // 200 * 0.5 = 0.175 seconds.
        float target = y > h / 2 ? h : 0;
        float seconds = std::fabs(target - y) / h * 0.5f;
        // Stays set until the sequence ends, so the frames in between do not start the same move
        // again.
        shareMoving = true;
        shareHandle->runAction(engine::Sequence::create(
            {engine::MoveTo::create(seconds, Vec2(shareHandle->getPositionX(), bar + target)),
             engine::CallFunc::create([this] { shareMoving = false; })}));
        if (shareArrow) shareArrow->setRotation(target > 0 ? 180 : 0);
    }
    // Read afresh, because the range check above may have moved the handle.
    const float handleY = shareHandle->getPositionY();
    sharePanel->setPositionY(handleY);
    if (shareArrow) {
        float arrowHeight = shareArrow->getBoundingBox().size.height;
        shareArrow->setPosition(shareHandle->getPositionX(), handleY + 0.06f * handleHeight + arrowHeight / 2);
    }
    if (shareShade) {
        // The share of the drawer that is out, as 0 to 1. The clamp keeps the result within a
        // byte: a handle 50 up a panel of 200 gives 0.25 and an opacity of 63.
        float shown = std::clamp((handleY - bar) / h, 0.0f, 1.0f);
        shareShade->setOpacity(static_cast<std::uint8_t>(shown * 255));
    }
}

void EventOptionsShareTab::sharePressed(IButton*) {
    engine::RefPtr<engine::Texture> shown(picture ? picture() : nullptr);
    // `shareTarget` is set while a save is under way, so a second press in that time is ignored
    // and the one share file is not written twice at once.
    if (!shown || shareTarget) return;
    const float width = 0.6f * hub.winWidth;
    const Size image = shown->getContentSize();
    // The photo keeps its proportions at 0.6 of the window width, and the sidebar is scaled to the
    // same height beside it. In a window 1000 wide an 800 by 600 photo becomes 600 by 450, and a
    // 200 by 900 sidebar adds 100, for a picture of 700 by 450.
    const float height = width * image.height / image.width;
    engine::RefPtr<engine::Texture> sidebar = SidebarManager::getInstance()->getSidebarTexture();
    float sidebarWidth = 0;
    // Without a sidebar, or with one of no height to divide by, the width stays 0 and the photo is
    // shared alone.
    if (sidebar && sidebar->getContentSize().height > 0)
        sidebarWidth = height * sidebar->getContentSize().width / sidebar->getContentSize().height;
    auto target = engine::RenderTexture::create(static_cast<int>(std::lround(width + sidebarWidth)),
                                                static_cast<int>(std::lround(height)));
    if (!target) {
        engine::Log::printf(engine::LogLevel::Error, "failed to save the signature to a file");
        return;
    }
    auto photo = engine::Sprite::createWithTexture(shown.get());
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
    // Keeps the target alive until the save answers. It is set before the save starts, because the
    // callback clears it.
    shareTarget = target;
    // The hub, and with it this tab, stays until the save has answered.
    engine::RefPtr<EventOptions> keep(&hub);
    bool started = target->saveToFile(kShareFile, engine::ImageFormat::JPEG, false,
                                      [this, keep](engine::RenderTexture*, const std::string& path) {
        // Cleared before the checks, so the button works again however the save ended.
        shareTarget = nullptr;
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
        // Released here as well, or the button would stay blocked after a save that did not start.
        shareTarget = nullptr;
        engine::Log::printf(engine::LogLevel::Error, "failed to save the signature to a file");
    }
}
