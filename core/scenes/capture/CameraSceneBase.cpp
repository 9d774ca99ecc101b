#include "scenes/capture/CameraSceneBase.h"

#include "frame/Globals.h"
#include "widgets/Button.h"
#include "widgets/LoadingMessage.h"
#include "widgets/MySprite.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"

#include <new>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

// The photo and signature areas split what is left above the navigation bar 40 to 60. A window of
// 600 by 1000 gives a bar of 52, 948 available, a photo height of 379.2 and a signature height of
// 568.8. The width must be set before setSignatureArea, which derives the box width from it.
CardGeometry CardGeometry::forWindow(float width, float height) {
    CardGeometry g;
    g.width = width;
    g.navBarHeight = 0.052f * height;
    float available = height - g.navBarHeight;
    g.photoHeight = 0.4f * available;
    g.hintFontSize = 0.032f * height;
    g.setSignatureArea(0.6f * available);
    return g;
}

// The measures follow from the area's height, so they scale together. For a width of 640 and a
// height of 500, the band is 40 (gap 4, inner 36), the margin 15 and the box 610 by 430. From the
// bottom, margin, box, margin and band add up to 500 again.
void CardGeometry::setSignatureArea(float areaHeight) {
    signatureHeight = areaHeight;
    band = 0.08f * areaHeight;
    bandGap = 0.1f * band;
    bandInner = band - bandGap;
    margin = 0.03f * areaHeight;
    boxWidth = width - 2 * margin;
    boxHeight = areaHeight - band - 2 * margin;
}

CameraSceneBase::CameraSceneBase(SceneType type, int withBackground, int withTitleBar, int withBackButton)
    : _UIScene(type, withBackground, withTitleBar, withBackButton) {}

CameraSceneBase::~CameraSceneBase() = default;

std::string CameraSceneBase::cardTitle() {
    // An event without a name gets a fixed title, so the banner is not left blank.
    const std::string& name = Globals::getInstance()->eventName;
    return name.empty() ? "Zedezada" : name;
}

namespace {
// A sprite scaled separately in x and y to fill `size`.
engine::RefPtr<engine::Sprite> fittedSprite(engine::Node* parent, const std::string& textureName, Vec2 position,
                                            Size size) {
    engine::Texture* texture = AssetManager::getTexture(textureName);
    // A missing picture gives null and adds nothing to the parent, so a caller that uses the
    // result must test it.
    if (!texture) return nullptr;
    auto sprite = engine::Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    sprite->setPosition(position);
    Size own = texture->getContentSize();
    // The proportions are not kept: a 200 by 100 texture fitted to 400 by 50 is scaled by 2 across
    // and 0.5 down.
    sprite->setScale(size.width / own.width, size.height / own.height);
    parent->addChild(sprite.get());
    return sprite;
}
} // namespace

void CameraSceneBase::createQuilletPreviewUI() {
    const float W = winWidth, H = winHeight;
    card = CardGeometry::forWindow(W, H);
    const float Hp = card.photoHeight, Hs = card.signatureHeight;
    photoAreaHeight = Hp;
    signatureAreaHeight = Hs;
    signatureBoxWidth = card.boxWidth;

    auto& settings = engine::Settings::getInstance();
    settings.setFloatForKey(kAspectRatioKey, Hp / W);
    settings.flush();

    previewRootLayer = engine::Layer::create(middleLayer.get());
    screens.push_back(previewRootLayer.get());
    auto cardNode = engine::Layer::create(previewRootLayer.get());
    cardNode->setPosition(0, card.navBarHeight);
    cardLayer = cardNode.get();
    photoLayer = engine::Layer::create(cardLayer).get();
    signatureLayer = engine::Layer::create(cardLayer).get();
    overlayLayer = engine::Layer::create(cardLayer).get();

    // Photo area: the whole area is the button; the photo goes on the same layer.
    auto photo = Button::create(photoLayer, Vec2(W / 2, Hs + Hp / 2), Size(W, Hp), Color4B(0, 0, 0, 0));
    photo->setReleasedCallback([this](IButton* b) { _picturePressed(b); });
    photoButton = photo.get();
    takePhotoLabel = TextLabel::create(photoLayer, Vec2(W / 2, Hs + Hp / 2), "Tap here to take photo",
                                       card.hintFontSize, kWhite, Vec2(0.5f, 0.5f),
                                       kBoldFont)
                         .get();

    // Signature area: the theme's background is the button, its frame over it.
    EventThemeInfo theme = Globals::getEventTheme();
    if (engine::Texture* texture = AssetManager::getTexture(theme.signatureBackground)) {
        auto button = Button::create(signatureLayer, Vec2(W / 2, Hs / 2), texture);
        Size own = texture->getContentSize();
        button->setScale(W / own.width, Hs / own.height);
        button->setReleasedCallback([this](IButton* b) { _memoPressed(b); });
        signatureButton = button.get();
    } else {
        auto button = Button::create(signatureLayer, Vec2(W / 2, Hs / 2), Size(W, Hs), kWhite);
        button->setReleasedCallback([this](IButton* b) { _memoPressed(b); });
        signatureButton = button.get();
    }
    auto frame = fittedSprite(signatureLayer, theme.signatureFrame, Vec2(W / 2, card.boxHeight / 2 + card.margin),
                              Size(card.boxWidth, card.boxHeight));
    if (frame && signatureButton) frameToBackgroundScaleRatio = signatureButton->getScaleX() / frame->getScaleX();

    // Overlay: the hint, the title banner and the title.
    signHereLabel = TextLabel::create(overlayLayer, signatureButton->getPosition(), "Tap here to sign",
                                      card.hintFontSize, Color4B(50, 50, 50, 255), Vec2(0.5f, 0.5f),
                                      kBoldFont)
                        .get();
    float bannerY = card.bannerCentreY();
    fittedSprite(overlayLayer, theme.titleBanner, Vec2(W / 2, bannerY), Size(W - 2 * card.bandGap, card.bandInner));
    TextLabel::create(overlayLayer, Vec2(W / 2, bannerY + 0.1f * card.bandInner), cardTitle(),
                      Size(0.95f * W, 0.7f * card.bandInner), kWhite, 0, Vec2(0.5f, 0.5f),
                      theme.fontFile, false);
}

void CameraSceneBase::displaySignaturePreview() {
    // The old preview goes first, so repeated calls do not stack sprites. The pointer is cleared
    // because, with no canvas, nothing below would replace it.
    if (signaturePreview) {
        signaturePreview->removeFromParent();
        signaturePreview = nullptr;
    }
    hasSignature = signatureCanvas.get() != nullptr;
    if (hasSignature) {
        engine::Texture* texture = signatureCanvas->getTexture();
        auto sprite = MySprite::create(signatureLayer, Vec2(winWidth / 2, signatureAreaHeight / 2), texture);
        Size own = texture->getContentSize();
        sprite->setScale(signatureBoxWidth / own.width, signatureAreaHeight / own.height);
        sprite->setFlippedY(true); // render-to-texture images are stored upside down
        applyShader(sprite.get(), "eraser");
        signaturePreview = sprite.get();
    }
    // The hint is on the overlay, which is drawn into the saved card, so it has to be hidden once
    // there is a signature.
    if (signHereLabel) signHereLabel->setVisible(!hasSignature);
}

void CameraSceneBase::prepareToSend() {
    try {
        prepareQuillet();
    } catch (const std::bad_alloc&) {
        // Out of memory before the save got going: a failed save, not a screen left waiting.
        ENGINE_LOG_ERROR("failed to save the signature to a file");
        endPreparation();
    }
}

void CameraSceneBase::endPreparation() {
    // The notice is moved out of the member before it is removed, so a later call does not remove
    // it again.
    if (engine::RefPtr<LoadingMessage> notice = std::move(loadingMessage)) notice->remove();
    cardLayer->setPositionY(card.navBarHeight);
    composedCard = nullptr;
    scaledCard = nullptr;
}

void CameraSceneBase::prepareQuillet() {
    loadingMessage = LoadingMessage::showWithMessage(this, "Preparing Quillet");
    // The texture is only as high as the card, with no room for the navigation bar, so the card is
    // drawn from the origin. endPreparation puts the offset back.
    cardLayer->setPositionY(0);
    // The label is on the photo layer and would otherwise be drawn into the picture.
    if (takePhotoLabel) takePhotoLabel->setVisible(false);

    const int width = static_cast<int>(winWidth);
    // The cast drops any fraction, so a height of 1136.6 gives a texture of 1136.
    const int height = static_cast<int>(photoAreaHeight + signatureAreaHeight);
    composedCard = engine::RenderTexture::create(width, height);
    scaledCard = nullptr;
    engine::RenderTexture* target = composedCard.get();
    if (target) {
        target->beginWithClear(engine::Color4F(0, 0, 0, 1));
        // Later layers cover earlier ones, so the overlay with the banner and title has to come
        // last.
        target->draw(photoLayer);
        target->draw(signatureLayer);
        target->draw(overlayLayer);
        target->end();

        auto sprite = engine::Sprite::createWithTexture(target->getTexture());
        // With the anchor in the corner, scaling shrinks the picture towards the origin and it
        // still fills the smaller texture from there.
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(0, 0);
        sprite->setFlippedY(true);
        Size size = sprite->getContentSize();
        ENGINE_LOG_INFO("size: (%.0f, %.0f)", size.width, size.height);
        // Only cards that are too wide are redrawn; narrower ones are never enlarged. If the limit
        // were 640, a card of 1280 by 2000 would get a scale of 0.5 and become 640 by 1000.
        if (size.width > kMaxCardWidth) {
            float scale = kMaxCardWidth / size.width;
            sprite->setScale(scale);
            scaledCard = engine::RenderTexture::create(static_cast<int>(kMaxCardWidth),
                                                       static_cast<int>(size.height * scale));
            if (scaledCard) {
                scaledCard->beginWithClear(engine::Color4F(0, 0, 0, 1));
                scaledCard->draw(sprite.get());
                scaledCard->end();
            }
            // If the smaller texture could not be created this is null, and the save below counts
            // as not started; the full-size card is not sent instead.
            target = scaledCard.get();
        }
    }
    // The save may finish after the scene has gone, so its callback holds a weak pointer and does
    // nothing in that case.
    engine::WeakPtr<CameraSceneBase> weak(this);
    bool started = target && target->saveToFile(kCardFile, engine::ImageFormat::JPEG, false,
                                                [weak](engine::RenderTexture* texture, const std::string& path) {
                                                    if (CameraSceneBase* self = weak.get())
                                                        self->finishedSavingQuillet(texture, path);
                                                });
    // A save that never started calls the finishing step itself, with an empty path, so the notice
    // is still cleared.
    if (!started) {
        ENGINE_LOG_ERROR("failed to save the signature to a file");
        finishedSavingQuillet(target, "");
    }
}

void CameraSceneBase::finishedSavingQuillet(engine::RenderTexture*, const std::string& path) {
    engine::WeakPtr<CameraSceneBase> weak;
    try {
        weak = engine::WeakPtr<CameraSceneBase>(this);
        // Posted before the file is checked, so each early return below still leaves the clean-up
        // queued.
        engine::MainThread::post([weak] {
            if (CameraSceneBase* self = weak.get()) self->endPreparation();
        });
    } catch (const std::bad_alloc&) {
        endPreparation(); // the notice goes now rather than never
        return;
    }
    // Lets go of the card textures before the file is read and decoded, which needs memory for the
    // picture again.
    composedCard = nullptr;
    scaledCard = nullptr;
    try {
        auto& files = engine::FileUtils::getInstance();
        if (path.empty() || !files.isFileExist(path)) {
            ENGINE_LOG_ERROR("Memo was not saved correctly.");
            return;
        }
        auto data = files.getDataFromFile(path);
        if (!data.ok()) return;
        auto image = engine::Image::decode(data.value());
        // The decoded image and the texture serve only as a test and are dropped. A file that
        // fails it returns here, so finishedPreparingToSend is not called.
        if (!image.ok() || !engine::Texture::createWithImage(image.value())) return;
        engine::MainThread::post([weak] {
            if (CameraSceneBase* self = weak.get()) self->finishedPreparingToSend();
        });
    } catch (const std::bad_alloc&) {
        // The card could not be checked: not ready, and the user may compose it again.
        ENGINE_LOG_ERROR("Memo was not saved correctly.");
    }
}

void CameraSceneBase::didExit() {
    // Leaving the scene can cut a touch short, so the button is reset rather than left looking
    // pressed. It is null until the preview has been built.
    if (signatureButton) signatureButton->unpress();
}
