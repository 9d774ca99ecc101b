#pragma once

#include "frame/_UIScene.h"

#include "engine/render/RenderTexture.h"

#include <string>
#include <vector>

class Button;
class IButton;
class LoadingMessage;
class MySprite;
class TextLabel;

// Lengths of the card, from the window size: a photo area above a signature area, which
// carries the theme's frame and title banner; everything sits on the navigation bar.
struct CardGeometry {
    float width = 0;         // W
    float navBarHeight = 0;  // y0, where the card starts
    float photoHeight = 0;   // Hp = 0.4 (H - y0)
    float signatureHeight = 0; // Hs = 0.6 (H - y0)
    float band = 0, bandGap = 0, bandInner = 0; // t, u, v
    float margin = 0;        // m
    float boxWidth = 0, boxHeight = 0; // the signature box inside the frame
    float hintFontSize = 0;

    // `areaHeight` is the signature area's height (the card's, or the signature pad's drawing area).
    static CardGeometry forWindow(float width, float height);
    void setSignatureArea(float areaHeight);
    // Where the title banner's centre sits within the signature area.
    float bannerCentreY() const { return signatureHeight - bandGap - bandInner / 2; }
};

// The common base of the screens that make a card: the preview of photo, signature and
// themed title, and its composition into "tempVQ.jpg".
class CameraSceneBase : public _UIScene {
public:
    static constexpr const char* kCardFile = "tempVQ.jpg";
    static constexpr const char* kAspectRatioKey = "CameraAspectRatio";
    static constexpr float kMaxCardWidth = 1080.0f;

    CameraSceneBase(SceneType type, int withBackground, int withTitleBar, int withBackButton);
    ~CameraSceneBase() override;

    void createQuilletPreviewUI();
    void _picturePressed(IButton* button) { picturePressed(button); }
    void _memoPressed(IButton* button) { memoPressed(button); }
    void displaySignaturePreview();
    void prepareToSend();
    void prepareQuillet();
    void finishedSavingQuillet(engine::RenderTexture* renderTexture, const std::string& path);

    void didExit() override;
    virtual void picturePressed(IButton* button) = 0;
    virtual void memoPressed(IButton* button) = 0;
    virtual void finishedPreparingToSend() = 0;

    // The title on the card: the event's name, or the app's.
    static std::string cardTitle();
    const CardGeometry& geometry() const { return card; }
    // Saves in flight that will call finishedSavingQuillet.
    bool isPreparing() const { return loadingMessage.get() != nullptr; }

    engine::RefPtr<engine::RenderTexture> signatureCanvas;
    float frameToBackgroundScaleRatio = 1.0f;
    engine::RefPtr<engine::Layer> previewRootLayer;
    engine::Layer* cardLayer = nullptr;
    engine::Layer* photoLayer = nullptr;
    engine::Layer* signatureLayer = nullptr;
    engine::Layer* overlayLayer = nullptr;
    float photoAreaHeight = 0;
    float signatureAreaHeight = 0;
    float signatureBoxWidth = 0;
    Button* photoButton = nullptr;
    MySprite* photoSprite = nullptr;
    TextLabel* takePhotoLabel = nullptr;
    Button* signatureButton = nullptr;
    MySprite* signaturePreview = nullptr;
    TextLabel* signHereLabel = nullptr;
    bool hasPhoto = false;
    bool hasSignature = false;
    engine::RefPtr<LoadingMessage> loadingMessage;
    std::vector<engine::Layer*> screens;
    int currentScreenIndex = 0;
    int numScreens = 1;
    bool isDemoEvent = false;

protected:
    CardGeometry card;

private:
    // The notice off, the card back in place and the surfaces let go.
    void endPreparation();
    // The last composition's surfaces, kept until the save has finished.
    engine::RefPtr<engine::RenderTexture> composedCard;
    engine::RefPtr<engine::RenderTexture> scaledCard;
};
