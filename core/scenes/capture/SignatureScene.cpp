/*
 * Turns finger strokes into ink and hands the result to the card screen. Touches collect in
 * strokePoints, are smoothed by SignatureCurves into short segments, and become sprites waiting in
 * pendingPieces. Once per frame these are painted onto the live canvas and moved to drawnPieces,
 * the record of what was drawn. Only Done touches the card: it replays that record onto the card's
 * own signatureCanvas, while Cancel just goes back. The flags cleared and inked tell Done whether
 * to drop the earlier signature and whether there is anything to keep.
 */
#include "scenes/capture/SignatureScene.h"

#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "scenes/capture/CameraSceneBase.h"
#include "scenes/capture/SignatureCurves.h"
#include "widgets/Button.h"
#include "widgets/MyDrawNode.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"

#include "engine/base/Log.h"
#include "engine/event/TouchListener.h"
#include "engine/scene/Director.h"

#include <cmath>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {
const engine::Color4F kEmptyCanvas(1, 1, 1, 0); // transparent white: no ink

float distance(Vec2 a, Vec2 b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Stretches the picture to exactly the given size, each axis on its own. If the texture is missing
// it adds nothing and returns null, and the rest of the background is still built.
engine::RefPtr<engine::Sprite> themeSprite(engine::Node* parent, const std::string& name, Vec2 position, Size size) {
    engine::Texture* texture = AssetManager::getTexture(name);
    if (!texture) return nullptr;
    auto sprite = engine::Sprite::createWithTexture(texture);
    sprite->setPosition(position);
    Size own = texture->getContentSize();
    sprite->setScale(size.width / own.width, size.height / own.height);
    parent->addChild(sprite.get());
    return sprite;
}
} // namespace

// The order of the steps counts. The bottom bar sets bottomBarOffset, from which the drawing area
// and the later steps take their positions, and the background creates signHereLabel, which
// buildLiveCanvas may have to hide.
SignatureScene::SignatureScene(CameraSceneBase* capture) : _UIScene(Signature_Scene, 0, 0, 0), captureScreen(capture) {
    buildBottomBar();
    drawingArea = engine::Rect(0, bottomBarOffset, winWidth, winHeight - bottomBarOffset);
    buildCardBackground();
    loadInk();
    buildLiveCanvas();
    listenForStrokes();
}

// Cancel, Clear and Done, and above them the brush and eraser with the highlight of the chosen tool.
void SignatureScene::buildBottomBar() {
    const float W = winWidth, H = winHeight;
    // It takes every touch on it, so nothing that starts there draws.
    auto bar = Button::create(bottomLayer.get(), Vec2(0, 0), Size(W, 0.245f * H), Color4B(35, 35, 35, 255), Vec2(0, 0));
    bar->setDimOnPress(false);
    // Everything above this height is for drawing: in a window 2000 high the bar takes 490 and
    // leaves 1510.
    bottomBarOffset = bar->getContentSize().height;
    // Four gaps of 0.03 W, at the edges and between the buttons, add up to the 0.12 W taken off.
    // With W = 1080 each button is 316.8 wide and each gap 32.4.
    Size barButton((W - 0.12f * W) / 3, 0.06125f * H);
    addBarButton(bar.get(), Vec2(0.03f * W, 0.06125f * H), barButton, Vec2(0, 0.5f), "Cancel", nullptr,
                 &SignatureScene::cancelPressed);
    addBarButton(bar.get(), Vec2(W / 2, 0.06125f * H), barButton, Vec2(0.5f, 0.5f), "Clear", nullptr,
                 &SignatureScene::clearPressed);
    addBarButton(bar.get(), Vec2(W - 0.03f * W, 0.06125f * H), barButton, Vec2(1, 0.5f), "Done", nullptr,
                 &SignatureScene::donePressed);

    auto strip = MyDrawNode::create(Size(W, 0.115f * H), Color4B(50, 50, 50, 255), 0, Color4B(0, 0, 0, 0), Vec2(0, 0));
    strip->setPosition(0, 0.1225f * H);
    bar->addChild(strip.get());
    // The same idea with three gaps of 0.11 W: with W = 1080 the brush covers 118.8 to 480.6 and
    // the eraser 599.4 to 961.2.
    Size toolButton((W - 0.33f * W) / 2, 0.069f * H);
    float stripMiddle = 0.115f * H / 2;
    brushButton = addBarButton(strip.get(), Vec2(0.11f * W, stripMiddle), toolButton, Vec2(0, 0.5f), "Brush",
                               AssetManager::getTexture("icon_brush.png"), &SignatureScene::BrushPressed);
    eraserButton = addBarButton(strip.get(), Vec2(W - 0.11f * W, stripMiddle), toolButton, Vec2(1, 0.5f), "Eraser",
                                AssetManager::getTexture("icon_eraser.png"), &SignatureScene::ErasePressed);
    // It has the size and left-hand anchor of a tool button, so choosing a tool only needs to
    // change its x position.
    auto highlight = MyDrawNode::create(toolButton, kPressed, 0, Color4B(0, 0, 0, 0), Vec2(0, 0.5f));
    highlight->setPosition(0.11f * W, stripMiddle);
    strip->addChild(highlight.get());
    toolHighlight = highlight.get();
}

// The drawing area shows the card's signature area at this height.
void SignatureScene::buildCardBackground() {
    const float W = winWidth, H = winHeight, D = bottomBarOffset;
    CameraSceneBase* capture = captureScreen.get();
    CardGeometry g = CardGeometry::forWindow(W, H);
    g.setSignatureArea(H - D);
    EventThemeInfo theme = Globals::getEventTheme();
    // Stays 1 when the theme has no frame picture.
    float frameScaleX = 1;
    if (engine::Texture* frameTexture = AssetManager::getTexture(theme.signatureFrame))
        frameScaleX = W / frameTexture->getContentSize().width;
    if (engine::Texture* texture = AssetManager::getTexture(theme.signatureBackground)) {
        auto background = engine::Sprite::createWithTexture(texture);
        background->setAnchorPoint(Vec2(0.5f, 0));
        background->setPosition(W / 2, D);
        Size own = texture->getContentSize();
        // The card screen's ratio gives the background the same width relative to the frame as on
        // the card; without a card screen it is 1. The height is simply stretched to fill the
        // drawing area.
        float ratio = capture ? capture->frameToBackgroundScaleRatio : 1.0f;
        background->setScale(frameScaleX * ratio, (H - D) / own.height);
        middleLayer->addChild(background.get());
    }
    themeSprite(middleLayer.get(), theme.signatureFrame, Vec2(W / 2, D + g.margin + g.boxHeight / 2),
                Size(W, g.boxHeight));
    float bannerY = D + g.bannerCentreY();
    themeSprite(middleLayer.get(), theme.titleBanner, Vec2(W / 2, bannerY), Size(W - 2 * g.bandGap, g.bandInner));
    TextLabel::create(middleLayer.get(), Vec2(W / 2, bannerY + 0.1f * g.bandInner), CameraSceneBase::cardTitle(),
                      Size(0.95f * W, 0.7f * g.bandInner), kWhite, 0, Vec2(0.5f, 0.5f), theme.fontFile, false);
    signHereLabel = TextLabel::create(middleLayer.get(), Vec2(W / 2, D + (H - D) / 2), "Sign Here", 0.1f * W,
                                      Color4B(50, 50, 50, 255), Vec2(0.5f, 0.5f), kBoldFont)
                        .get();
}

// The pen is 0.8 % of the screen's height, the eraser six times as wide.
void SignatureScene::loadInk() {
    const float H = winHeight;
    auto ink = [](const char* name) { return engine::RefPtr<engine::Texture>(AssetManager::getTexture(name)); };
    brushLine = ink("line.png");
    brushDot = ink("dot.png");
    eraserLine = ink("eraserLine.png");
    eraserDot = ink("eraserDot.png");
    const float Q = 0.008f * H;
    auto scaleFor = [](const engine::RefPtr<engine::Texture>& t, float size) {
        // The wanted thickness divided by the texture's height. In a window 2000 high the pen is
        // 16 thick, so a 32 pixel texture gets a scale of 0.5, and the eraser is 96 thick. A
        // missing or empty texture gives 1 and avoids the division.
        return t && t->getPixelsHigh() > 0 ? size / static_cast<float>(t->getPixelsHigh()) : 1.0f;
    };
    brushLineScale = scaleFor(brushLine, Q);
    brushDotScale = scaleFor(brushDot, Q);
    eraserLineScale = scaleFor(eraserLine, 6 * Q);
    eraserDotScale = scaleFor(eraserDot, 6 * Q);
}

// The live canvas, continuing the signature the card already has.
void SignatureScene::buildLiveCanvas() {
    const float W = winWidth, H = winHeight, D = bottomBarOffset;
    CameraSceneBase* capture = captureScreen.get();
    // The canvas covers just the drawing area, so its y = 0 is the top edge of the bottom bar.
    // That is why the drawing methods subtract bottomBarOffset from each touch position.
    liveCanvas = engine::RenderTexture::create(static_cast<int>(W), static_cast<int>(H - D));
    if (liveCanvas) {
        liveCanvas->clear(kEmptyCanvas);
        if (capture && capture->signatureCanvas) {
            signHereLabel->setVisible(false);
            engine::Texture* earlier = capture->signatureCanvas->getTexture();
            auto copy = engine::Sprite::createWithTexture(earlier);
            copy->setAnchorPoint(Vec2(0, 0));
            // A render texture's rows run bottom to top compared with a loaded picture, so it has
            // to be flipped both when copied here and when displayed below, or the signature would
            // appear upside down.
            copy->setFlippedY(true);
            // Fits the earlier signature to this canvas even if the two differ in pixel size.
            copy->setScale(W / static_cast<float>(earlier->getPixelsWide()),
                           (H - D) / static_cast<float>(earlier->getPixelsHigh()));
            liveCanvas->begin();
            liveCanvas->draw(copy.get());
            liveCanvas->end();
        }
        // The card gets a canvas of its own only once there is ink for it (Done), so that
        // opening the pad and cancelling, or Done on a blank pad, leaves the card unsigned.
        auto display = engine::Sprite::createWithTexture(liveCanvas->getTexture());
        display->setAnchorPoint(Vec2(0, 0));
        display->setPosition(0, D);
        display->setFlippedY(true);
        applyShader(display.get(), "eraser");
        topLayer->addChild(display.get());
        canvasDisplay = display.get();
    }
}

// The scene's own listener: buttons above it take their touches first.
void SignatureScene::listenForStrokes() {
    auto listener = std::make_shared<engine::TouchListener>();
    listener->swallowTouches = true;
    listener->onTouchBegan = [this](const engine::Touch& t) { return onTouchBegan(t); };
    listener->onTouchMoved = [this](const engine::Touch& t) { onTouchMoved(t); };
    listener->onTouchEnded = [this](const engine::Touch& t) { onTouchEnded(t); };
    // A cancelled touch ends the stroke just as a lifted finger does. Otherwise activeTouchId
    // would stay taken and no further stroke could start.
    listener->onTouchCancelled = [this](const engine::Touch& t) { onTouchEnded(t); };
    touchListener = engine::Director::getInstance().getTouchDispatcher().addListener(listener, this);
}

SignatureScene::~SignatureScene() {
    // The listener's callbacks hold a bare pointer to this scene, so it must be taken off the
    // dispatcher before the scene is gone.
    if (touchListener) engine::Director::getInstance().getTouchDispatcher().removeListener(touchListener);
}

Button* SignatureScene::addBarButton(engine::Node* parent, Vec2 position, Size size, Vec2 anchor,
                                     const std::string& label, engine::Texture* icon,
                                     void (SignatureScene::*action)(IButton*)) {
    int border = static_cast<int>(0.0025f * winHeight);
    auto button = Button::create(parent, position, size, Color4B(0, 0, 0, 0), kPressed, border,
                                 kPressed, anchor);
    // Based on the height of the tool buttons and used for the lower row too, so that all the
    // labels match: 55.2 in a window 2000 high.
    float fontSize = 0.4f * 0.069f * winHeight;
    if (icon) addLabelAndIconToButton(button.get(), label, icon, fontSize, kBoldFont, 0.6f);
    else button->setLabel(label, fontSize, kWhite, kBoldFont);
    button->setReleasedCallback([this, action](IButton* b) { (this->*action)(b); });
    return button.get();
}

// --- Ink -------------------------------------------------------------------------------------

void SignatureScene::drawDotAtPoint(Vec2 p) {
    engine::Texture* texture = eraseMode ? eraserDot.get() : brushDot.get();
    if (!texture) return;
    auto dot = engine::Sprite::createWithTexture(texture);
    dot->setPosition(p.x, p.y - bottomBarOffset);
    dot->setScale(eraseMode ? eraserDotScale : brushDotScale);
    pendingPieces.push_back(dot);
}

// Places a dot at a and a stretched strip from a to b. The dot at b is left to the next segment,
// or to the end cap in onTouchEnded.
void SignatureScene::drawLineFromPointToPoint(Vec2 a, Vec2 b) {
    drawDotAtPoint(a); // round joint and start cap
    engine::Texture* texture = eraseMode ? eraserLine.get() : brushLine.get();
    if (!texture) return;
    float length = distance(a, b);
    float angle = std::atan2(b.y - a.y, b.x - a.x);
    auto line = engine::Sprite::createWithTexture(texture);
    // Anchored at the middle of its left edge, the strip starts exactly at a and both grows and
    // turns around that point.
    line->setAnchorPoint(Vec2(0, 0.5f));
    line->setPosition(a.x, a.y - bottomBarOffset);
    // From (100, 600) to (130, 640) the length is 50, so a texture 10 pixels wide is stretched 5
    // times, and the rotation is about -53.13 degrees. When both points coincide the length is 0
    // and only the dot shows.
    line->setScaleX(length / static_cast<float>(texture->getPixelsWide()));
    line->setScaleY(eraseMode ? eraserLineScale : brushLineScale);
    line->setRotation(-angle * SignatureCurves::kDegreesPerRadian);
    pendingPieces.push_back(line);
}

Vec2 SignatureScene::controlFromPoints(Vec2 v, Vec2 w, float d) const {
    // v is the last point but one, so the point before it is third from the end. With a shorter
    // list v stands in for it and gives no direction. For a point before at (0, 0), v at (10, 0)
    // and w at (10, 20), d is 20 and the control point is v + (5, 0) + (0, 5) = (15, 5).
    Vec2 before = strokePoints.size() >= 3 ? strokePoints[strokePoints.size() - 3] : v;
    return SignatureCurves::controlFromPoints(before, v, w, d);
}

void SignatureScene::drawCurve() {
    size_t n = strokePoints.size();
    // The first curve needs three points, so the first move of a stroke draws nothing yet.
    if (n < 3) return;
    Vec2 start, control, end;
    // The first curve takes the middle touch point as its control point and so bends towards it
    // without passing through it.
    if (curveCounter == 0) {
        start = strokePoints[0];
        control = strokePoints[1];
        end = strokePoints[2];
    } else {
        // After the first curve the list is p0, p1, p2, and the next touch adds p3. The curve runs
        // from p2 to p3 with p1 as the point before, and its control point c is put in ahead of
        // p3. When p4 arrives, the third from the end is c, so the next curve leaves p3 in the
        // direction this one arrived.
        Vec2 v = strokePoints[n - 2], w = strokePoints[n - 1];
        control = controlFromPoints(v, w, distance(v, w));
        // The control point becomes the point before v's successor: the next curve leaves w along it.
        strokePoints.insert(strokePoints.end() - 1, control);
        start = v;
        end = w;
    }
    int segments = SignatureCurves::getSegmentsForLine(start, control, end);
    std::vector<Vec2> points;
    SignatureCurves::getVertsForLine(points, start, control, end, segments);
    // Written as i + 1 < size because size - 1 would wrap round on an empty list.
    for (size_t i = 0; i + 1 < points.size(); ++i) drawLineFromPointToPoint(points[i], points[i + 1]);
    ++curveCounter;
}

// Paints everything queued since the last frame in a single pass, in the order drawn, since an
// eraser piece must come after the ink it removes. The pieces are then kept in drawnPieces for
// Done to replay.
void SignatureScene::paintPendingPieces() {
    if (pendingPieces.empty()) return;
    if (liveCanvas) {
        liveCanvas->begin();
        for (auto& piece : pendingPieces) liveCanvas->draw(piece.get());
        liveCanvas->end();
    }
    drawnPieces.insert(drawnPieces.end(), pendingPieces.begin(), pendingPieces.end());
    pendingPieces.clear();
}

void SignatureScene::didUpdate(float) { paintPendingPieces(); }

// --- Touches ---------------------------------------------------------------------------------

bool SignatureScene::onTouchBegan(const engine::Touch& touch) {
    // -1 means that no finger is writing. Moves and ends are matched against the stored ID, so a
    // second finger neither adds points nor ends the stroke.
    if (activeTouchId != -1) return true; // one finger writes at a time
    Vec2 p = touch.getLocation();
    if (!drawingArea.containsPoint(p)) return true;
    activeTouchId = touch.getId();
    if (signHereLabel && signHereLabel->isVisible()) signHereLabel->setVisible(false);
    drawn = true;
    // Only the brush counts as ink, so rubbing over an empty pad with the eraser does not make a
    // signature.
    if (!eraseMode) inked = true;
    curveCounter = 0;
    // Starting from an empty list keeps the new stroke from being joined to the end of the last
    // one.
    strokePoints.clear();
    strokePoints.push_back(p);
    return true;
}

void SignatureScene::onTouchMoved(const engine::Touch& touch) {
    if (touch.getId() != activeTouchId || activeTouchId == -1) return;
    strokePoints.push_back(touch.getLocation());
    drawCurve();
}

void SignatureScene::onTouchEnded(const engine::Touch& touch) {
    if (touch.getId() != activeTouchId || activeTouchId == -1) return;
    activeTouchId = -1;
    Vec2 p = touch.getLocation();
    strokePoints.push_back(p);
    // With three or more points the lift-off point closes the chain with one last curve. With just
    // two, as after a tap, a straight piece is drawn, because drawCurve would return without
    // drawing.
    if (strokePoints.size() >= 3) drawCurve();
    else if (strokePoints.size() == 2) drawLineFromPointToPoint(strokePoints[0], strokePoints[1]);
    drawDotAtPoint(p); // end cap
}

// --- Tools and leaving -----------------------------------------------------------------------

void SignatureScene::BrushPressed(IButton*) {
    eraseMode = false;
    if (toolHighlight && brushButton) toolHighlight->setPositionX(brushButton->getBoundingBox().getMinX());
}

void SignatureScene::ErasePressed(IButton*) {
    eraseMode = true;
    if (toolHighlight && eraserButton) toolHighlight->setPositionX(eraserButton->getBoundingBox().getMinX());
}

void SignatureScene::clearPressed(IButton*) {
    if (signHereLabel) signHereLabel->setVisible(true);
    // Clearing also goes back to the brush, since there is nothing left to erase.
    BrushPressed(nullptr);
    // Only noted here: the card's own signature stays untouched until Done, so Clear followed by
    // Cancel keeps it.
    cleared = true;
    drawn = false;
    inked = false;
    // The record has to go along with the picture, or Done would replay the strokes the user has
    // just cleared.
    drawnPieces.clear();
    pendingPieces.clear();
    if (liveCanvas) liveCanvas->clear(kEmptyCanvas);
}

void SignatureScene::cancelPressed(IButton*) {
    if (!captureScreen) {
        ENGINE_LOG_ERROR("ERROR: camera scene event is not initialized.");
        return;
    }
    returnToCaptureScreen();
}

void SignatureScene::donePressed(IButton*) {
    CameraSceneBase* capture = captureScreen.get();
    if (!capture) return;
    paintPendingPieces(); // a stroke that ended in this frame counts too
    // Comes before the tests below, which then treat a cleared card like one never signed. Clear
    // followed by Done thus removes the signature, Clear and new ink replaces it, and without
    // Clear the new strokes are added to the old.
    if (cleared) capture->signatureCanvas = nullptr;
    // A canvas without ink is no signature: the card keeps none and still asks to be signed.
    if (!capture->signatureCanvas && !inked) {
        returnToCaptureScreen();
        return;
    }
    // An existing canvas is kept, so that the new pieces go on top of the earlier ink.
    if (!capture->signatureCanvas) initializeCameraSceneRenderer();
    if (capture->signatureCanvas) {
        capture->signatureCanvas->begin();
        // Eraser pieces are replayed too and in their original order, so ink rubbed out on the pad
        // is rubbed out on the card as well.
        for (auto& piece : drawnPieces) capture->signatureCanvas->draw(piece.get());
        capture->signatureCanvas->end();
    }
    returnToCaptureScreen();
}

void SignatureScene::returnToCaptureScreen() {
    // Without a card screen there is nowhere to return to, and the call does nothing.
    if (CameraSceneBase* capture = captureScreen.get())
        SceneManager::changeToScene(capture, TRANSITION_SLIDE_LEFT, false);
}

void SignatureScene::initializeCameraSceneRenderer() {
    CameraSceneBase* capture = captureScreen.get();
    if (!capture) return;
    // The same size as the live canvas, so the recorded pieces land in the same places without any
    // conversion.
    capture->signatureCanvas = engine::RenderTexture::create(static_cast<int>(drawingArea.size.width),
                                                             static_cast<int>(drawingArea.size.height));
    // A new surface has no defined contents, so it is wiped before use. If creating it failed the
    // pointer stays null, which donePressed checks before drawing.
    if (capture->signatureCanvas) capture->signatureCanvas->clear(kEmptyCanvas);
}
