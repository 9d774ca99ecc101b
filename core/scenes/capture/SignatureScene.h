#pragma once

#include "frame/_UIScene.h"

#include "engine/event/TouchDispatcher.h"
#include "engine/render/RenderTexture.h"

#include <vector>

class Button;
class CameraSceneBase;
class IButton;
class MyDrawNode;
class TextLabel;

// The full-screen pad for a signature or message. Strokes are smoothed into quadratic
// curves drawn as ink sprites into a live canvas, only the pieces new since the last frame;
// "Done" paints them into the capture screen's signature canvas.
class SignatureScene : public _UIScene {
public:
    explicit SignatureScene(CameraSceneBase* captureScreen);
    ~SignatureScene() override;

    void BrushPressed(IButton* button);
    void ErasePressed(IButton* button);
    void clearPressed(IButton* button);
    void cancelPressed(IButton* button);
    void donePressed(IButton* button);

    bool onTouchBegan(const engine::Touch& touch);
    void onTouchMoved(const engine::Touch& touch);
    void onTouchEnded(const engine::Touch& touch);

    void didEnter() override {}
    void didExit() override {}
    void didUpdate(float seconds) override;

    engine::Vec2 controlFromPoints(engine::Vec2 v, engine::Vec2 w, float d) const;
    void drawCurve();
    void drawDotAtPoint(engine::Vec2 p);
    void drawLineFromPointToPoint(engine::Vec2 a, engine::Vec2 b);
    void initializeCameraSceneRenderer();

    // Paints the pending pieces into the live canvas and keeps them with the drawn ones.
    void paintPendingPieces();

    engine::WeakPtr<CameraSceneBase> captureScreen; // not owned: the capture screen keeps itself alive
    engine::TouchDispatcher::ListenerId touchListener = 0;
    engine::Rect drawingArea;
    engine::Sprite* canvasDisplay = nullptr;
    TextLabel* signHereLabel = nullptr;
    float bottomBarOffset = 0; // D
    Button* brushButton = nullptr;
    Button* eraserButton = nullptr;
    MyDrawNode* toolHighlight = nullptr;
    engine::RefPtr<engine::RenderTexture> liveCanvas;
    engine::RefPtr<engine::Texture> brushLine, brushDot, eraserLine, eraserDot;
    float brushLineScale = 1, brushDotScale = 1, eraserLineScale = 1, eraserDotScale = 1;
    bool eraseMode = false;
    bool cleared = false;
    bool drawn = false;
    bool inked = false; // a brush stroke (not the eraser) since the pad opened or was cleared
    std::vector<engine::Vec2> strokePoints;
    std::vector<engine::RefPtr<engine::Sprite>> pendingPieces;
    std::vector<engine::RefPtr<engine::Sprite>> drawnPieces;
    int activeTouchId = -1;
    int curveCounter = 0;

private:
    // The construction, step by step.
    void buildBottomBar();
    void buildCardBackground();
    void loadInk();
    void buildLiveCanvas();
    void listenForStrokes();

    Button* addBarButton(engine::Node* parent, engine::Vec2 position, engine::Size size, engine::Vec2 anchor,
                         const std::string& label, engine::Texture* icon, void (SignatureScene::*action)(IButton*));
    void returnToCaptureScreen();
};
