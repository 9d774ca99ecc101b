#pragma once

#include "bridge/CameraCaptureDelegate.h"
#include "bridge/PhotoPickerDelegate.h"
#include "scenes/capture/CameraSceneBase.h"
#include "service/ResponsePackage.h"
#include "widgets/SwipeGestureRecognizerDelegate.h"
#include "widgets/UIMessageBoxDelegate.h"

#include <string>

class Button;
class IButton;
class SwipeGestureRecognizer;

// The event camera: take or pick a photo, sign it on the pad and send the card into the
// event's gallery, or into a user's inbox when a recipient was chosen; or share it with the
// sidebar picture beside it. The demonstration event pages through its pictures instead.
class CameraSceneEvent : public CameraSceneBase,
                         public CameraCaptureDelegate,
                         public PhotoPickerDelegate,
                         public UIMessageBoxDelegate,
                         public SwipeGestureRecognizerDelegate {
public:
    static constexpr const char* kDemoEventID = "20000000053";
    static constexpr const char* kSocialFile = "SocialShare.jpg";
    static constexpr const char* kUploadPath = "images/uploadMemo.php?";

    CameraSceneEvent();
    ~CameraSceneEvent() override;
    // The navigator's way in (the event hub, or the back stack). Opened afresh it makes a card
    // for the event: a recipient left from an earlier card for a user must not redirect it.
    static engine::RefPtr<_UIScene> createForNavigator(bool fromHistory);

    void BackPressed(IButton* button);
    void SendPressed(IButton* button);
    void TakePicturePressed();
    void showNextScreen();
    void showPrevScreen();
    void addDemoScreens();
    void displaySendDialog();
    void shareWithFriends(IButton* button);
    void prepareSocialShareImage();
    void preparedSocialShareImage(engine::RenderTexture* renderTexture, const std::string& path);
    void SendMemo();
    void PostMemo(ResponsePackage package);

    void homePushed(IButton* button) override;
    void inboxPushed(IButton* button) override;
    void sentPushed(IButton* button) override;
    void myEventsPushed(IButton* button) override;
    void didEnter() override;
    void didUpdate(float) override {}
    void picturePressed(IButton* button) override;
    void memoPressed(IButton* button) override;
    void finishedPreparingToSend() override { displaySendDialog(); }
    void didTakeCameraShot(engine::Texture* texture, const unsigned char* bytes, std::size_t length) override;
    void didSelectPhoto(engine::Texture* texture, const unsigned char* bytes, std::size_t length) override;
    bool messageBoxOptionClicked(UIMessageBox* box, const std::string& option) override;
    void onSwipe(engine::Vec2 delta, bool ended, engine::Vec2 from, engine::Vec2 to) override;

    // How much a photo is scaled on the card: a camera photo covers the whole width and at least
    // the photo area's height; a picked photo is exactly as high as the photo area.
    static float photoScale(float photoWidth, float photoHeight, float areaWidth, float areaHeight, bool fromCamera);
    // The upload's query: auth, the common parameters, the target, the card's digest.
    static std::string uploadQuery(const std::string& cardBytes);

    Button* sendButton = nullptr;
    Button* backButtonOnCard = nullptr;
    SwipeGestureRecognizer* swipeRecognizer = nullptr;
    bool sent = false;
    bool socialImageRequested = false;
    bool socialImageReady = false;

private:
    void placePhoto(engine::Texture* texture, bool fromCamera);
    // Gives up the screen's hold on itself: it is being left for good.
    void releaseSelf();
    engine::RefPtr<CameraSceneEvent> selfHold; // alive while the signature pad stands in for it
    engine::RefPtr<engine::RenderTexture> socialCanvas;
    // The social picture's composition, which prepareSocialShareImage guards.
    void composeSocialShareImage();
};
