/*
 * Builds the preview as one tree of nodes: a dimmer over the whole screen, a panel on it, and the
 * title, picture and close button in the panel. Only the dimmer is kept, since removing it takes
 * the rest along.
 */
#include "scenes/photobook/PhotobookImagePreview.h"

#include "scenes/photobook/PBPageLayoutParams.h"
#include "scenes/photobook/PhotobookNodes.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"

#include "engine/scene/Sprite.h"

using namespace ScreenTheme;

using engine::Size;
using engine::Vec2;

PhotobookImagePreview::PhotobookImagePreview(engine::Node* scene, Size screen, engine::Texture* picture,
                                             const std::function<void()>& close) {
    const float W = screen.width, H = screen.height;
    dimmer = Button::create(nullptr, Vec2(0, 0), Size(W, H), kDim, Vec2(0, 0));
    dimmer->setDimOnPress(false);
    // The callback holds its own copy of close, as the constructor's reference may not outlive the
    // call.
    dimmer->setReleasedCallback([close](IButton*) { close(); });
    scene->addChild(dimmer.get(), 500);

    Size panelSize(0.9f * W, 0.6f * H);
    auto panel = Button::create(dimmer.get(), Vec2(W / 2, H / 2), panelSize, kPanel, 2, kWhite);
    panel->setDimOnPress(false);
    const float titleHeight = 0.06f * H;
    TextLabel::create(panel.get(), Vec2(panelSize.width / 2, panelSize.height - titleHeight / 2),
                      "Image Preview", Size(0.7f * panelSize.width, titleHeight), kWhite, 0.45f * titleHeight,
                      Vec2(0.5f, 0.5f), kBoldFont, false);
    if (picture) {
        // The picture gets what the title and margins leave. With H = 1000 the panel is 600 high,
        // the title 60 and the area 510, centred at 15 + 255 = 270, so it ends at 525, below the
        // title's lower edge at 540.
        Size area(panelSize.width - 0.05f * W, panelSize.height - titleHeight - 0.03f * H);
        auto sprite = engine::Sprite::createWithTexture(picture);
        sprite->setPosition(panelSize.width / 2, 0.015f * H + area.height / 2);
        sprite->setScale(PBPageLayoutParams::fitScale(area, picture->getContentSize(), 0));
        panel->addChild(sprite.get());
    }
    PhotobookNodes::addCloseButton(panel.get(), panelSize, 0.05f * H, close);
}

PhotobookImagePreview::~PhotobookImagePreview() {
    dimmer->removeFromParent();
}

engine::Node* PhotobookImagePreview::node() const {
    return dimmer.get();
}
