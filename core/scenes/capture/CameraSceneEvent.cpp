/*
 * Runs the screen on which a card is made, from the empty preview to the upload. Presses on the
 * preview lead to the camera, the photo picker or the signature pad, and their results land in
 * hasPhoto and in the base's signatureCanvas. Send checks that both halves are there and has the
 * base compose the card file. Once that is saved, the send dialog opens, and both the upload and
 * the social picture read that file. The screen holds a reference to itself, so each way of
 * leaving it for good must end in releaseSelf.
 */
#include "scenes/capture/CameraSceneEvent.h"

#include "bridge/PlatformBridge.h"
#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "media/SidebarManager.h"
#include "scenes/capture/SignatureScene.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/MySprite.h"
#include "widgets/ScreenTheme.h"
#include "widgets/SwipeGestureRecognizer.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include "engine/action/MoveBy.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/TextureCache.h"

#include <cmath>
#include <new>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {

std::string writablePath(const char* name) { return engine::FileUtils::getInstance().getWritablePath() + name; }
} // namespace

CameraSceneEvent::CameraSceneEvent() : CameraSceneBase(Camera__Scene, 1, 0, 0) {
    // A deliberate reference to itself: the count cannot reach zero while another scene is
    // showing, and the screen lives until releaseSelf clears this.
    selfHold = this;
    const float W = winWidth, H = winHeight;
    createQuilletPreviewUI();

    // Without the texture there is no button and backButtonOnCard stays null. The anchor (0, 1)
    // pins the top left corner, and the scale makes the button a tenth of the window wide: on a
    // 1080 wide window it is 108 wide and starts 32.4 from the left edge.
    if (engine::Texture* texture = AssetManager::getTexture("dm_backButton.png")) {
        auto button = Button::create(previewRootLayer.get(), Vec2(0.03f * W, 0.97f * H), texture, Vec2(0, 1));
        button->setScale(0.1f * W / texture->getContentSize().width);
        button->setReleasedCallback([this](IButton* b) { BackPressed(b); });
        backButtonOnCard = button.get();
        markBackButton(backButtonOnCard);
    }
    // Compared once, here. The demonstration event gets no send button, so sendButton stays null,
    // and in its place it gets the swipe recognizer and the picture pages below.
    isDemoEvent = Utils::isEqual(Globals::getInstance()->eventID, kDemoEventID);
    if (!isDemoEvent) {
        if (engine::Texture* texture = AssetManager::getTexture("dm_sendButton.png")) {
            auto button = Button::create(previewRootLayer.get(), Vec2(0.97f * W, 0.97f * H), texture, Vec2(1, 1));
            button->setScale(0.1f * W / texture->getContentSize().width);
            button->setReleasedCallback([this](IButton* b) { SendPressed(b); });
            sendButton = button.get();
        }
    }
    addNavBarWithButtons(kNavMain);
    if (isDemoEvent) {
        auto swipe = SwipeGestureRecognizer::create(topLayer.get(), Vec2(0, 0), nullptr, Size(W, H), Vec2(0, 0));
        swipe->setDelegate(this);
        swipe->setSwipeTriggerLimit(1);
        swipe->setSwallowTouches(false); // taps still reach the buttons below
        swipe->minSwipeDistance = 0.15f * H;
        swipeRecognizer = swipe.get();
        addDemoScreens();
    }
}

CameraSceneEvent::~CameraSceneEvent() = default;

// The recipient is cleared before the screen is built, and uploadQuery later takes an empty
// recipient to mean the event. The returned reference comes on top of selfHold, so dropping it
// alone does not destroy the screen.
engine::RefPtr<_UIScene> CameraSceneEvent::createForNavigator(bool fromHistory) {
    // From the back stack the session values are those saved with the screen, recipient included.
    if (!fromHistory) Globals::getInstance()->recipientEmail = "";
    return engine::RefPtr<_UIScene>(new CameraSceneEvent());
}

// This may drop the last reference and destroy the screen. Callers that go on using the object
// afterwards hold a local RefPtr to it first.
void CameraSceneEvent::releaseSelf() { selfHold = nullptr; }

// --- Demonstration pages ---------------------------------------------------------------------

void CameraSceneEvent::addDemoScreens() {
    // Static, so the alternation carries over from one instance of the screen to the next rather
    // than starting again with each.
    static bool gift = false;
    gift = !gift; // "demoGift" first, then alternating
    const std::string prefix = gift ? "demoGift" : "demoCard";
    // The card itself is page 0 and the five pictures are pages 1 to 5.
    numScreens = 6;
    for (int i = 1; i <= 5; ++i) {
        auto page = engine::Layer::create(middleLayer.get());
        // The page is registered before its picture is looked up. A missing picture therefore
        // leaves a blank page, and the others keep their places and numbers.
        screens.push_back(page.get());
        engine::Texture* texture = engine::TextureCache::getInstance().addImage(prefix + std::to_string(i) + ".jpg");
        if (!texture) continue;
        auto picture = engine::Sprite::createWithTexture(texture);
        picture->setAnchorPoint(Vec2(0, 0));
        // Page i starts i window heights up. With a height of 2000, page 2 starts at y = 4000, and
        // two calls of showNextScreen, each moving it down 2000, bring it to 0.
        picture->setPosition(0, static_cast<float>(i) * winHeight);
        Size own = texture->getContentSize();
        // Width and height are scaled separately, so the picture fills the window whatever its own
        // proportions.
        picture->setScale(winWidth / own.width, winHeight / own.height);
        page->addChild(picture.get());
    }
}

void CameraSceneEvent::showNextScreen() {
    // Outside the demonstration numScreens keeps its default of 1, so this returns at once. The
    // index changes before the half-second move has finished, which means the card's buttons
    // already go by the new page during the animation.
    if (currentScreenIndex >= numScreens - 1) return;
    ++currentScreenIndex;
    for (engine::Layer* layer : screens) layer->runAction(engine::MoveBy::create(0.5f, Vec2(0, -winHeight)));
}

void CameraSceneEvent::showPrevScreen() {
    // Page 0 is the card, and there is nothing before it.
    if (currentScreenIndex < 1) return;
    --currentScreenIndex;
    for (engine::Layer* layer : screens) layer->runAction(engine::MoveBy::create(0.5f, Vec2(0, winHeight)));
}

void CameraSceneEvent::onSwipe(Vec2 delta, bool, Vec2 from, Vec2) {
    // Mostly sideways movement is ignored. With a height of 2000 the swipe must cover at least 200
    // vertically; one starting at y = 1300 or above then goes forward, one starting at 700 plus
    // the navigation bar or below goes back, and one starting in between does nothing.
    if (std::fabs(delta.y) < 0.1f * winHeight) return;
    // The swipe is not a tap on the card.
    if (photoButton) photoButton->unpress();
    if (signatureButton) signatureButton->unpress();
    // Where the swipe starts decides, not its direction.
    if (from.y >= 0.65f * winHeight) showNextScreen();
    else if (from.y <= 0.35f * winHeight + navBarHeight) showPrevScreen();
}

// --- Photo -----------------------------------------------------------------------------------

void CameraSceneEvent::picturePressed(IButton*) {
    // The card reacts to presses only while it is the page shown, not while a demonstration
    // picture is.
    if (currentScreenIndex != 0) return;
    auto box = UIMessageBox::createMessageBox(
        nullptr, "Photo Options", "Would you like to take a photo, or would you like to select one from your gallery?",
        3, "Take Photo", "Select Photo", "Close");
    // The answer arrives as the button's text, so these strings must stay identical to the labels
    // passed above. "Close" matches neither branch and starts nothing.
    box->setAnswerHandler([this](UIMessageBox*, const std::string& option) {
        if (Utils::isEqual(option, "Take Photo")) TakePicturePressed();
        else if (Utils::isEqual(option, "Select Photo")) PlatformBridge::showPhotoPicker(this);
        return true;
    });
}

void CameraSceneEvent::TakePicturePressed() {
    auto box = UIMessageBox::createMessageBox(nullptr, "Notice!",
                                              "Please take the picture sideways for the best picture quality", 1, "Okay");
    // Whichever way the notice is closed, the camera comes up.
    box->setAnswerHandler([this](UIMessageBox*, const std::string&) {
        PlatformBridge::bringUpCamera(this);
        return true;
    });
}

// The photo is first fitted to the area's height, and only a camera photo that is then too narrow
// is enlarged to the width. For an area of 1080 by 720 and a photo of 3000 by 4000, the height
// gives 0.18 and a shown width of 540. A picked photo stays at that; a camera photo goes to 1080 /
// 3000 = 0.36 and is 1440 high, more than the area.
float CameraSceneEvent::photoScale(float photoWidth, float photoHeight, float areaWidth, float areaHeight,
                                   bool fromCamera) {
    // Guards the divisions below; a photo without a size is left unscaled.
    if (photoWidth <= 0 || photoHeight <= 0) return 1;
    float scale = areaHeight / photoHeight;
    if (fromCamera && photoWidth * scale < areaWidth) scale = areaWidth / photoWidth;
    return scale;
}

// Both the camera and the picker end here. A null texture returns before anything changes, so a
// photo chosen earlier stays on the card and hasPhoto keeps its value.
void CameraSceneEvent::placePhoto(engine::Texture* texture, bool fromCamera) {
    if (!texture) return; // the user backed out of the camera or the picker
    hasPhoto = true;
    // The earlier photo goes first, or the old and the new sprite would both stay on the layer.
    if (photoSprite) photoSprite->removeFromParent();
    // The photo area lies on top of the signature area, hence the offset: with a signature area
    // 1200 high and a photo area 800 high the centre is at 1200 + 400 = 1600.
    auto sprite = MySprite::create(photoLayer, Vec2(winWidth / 2, signatureAreaHeight + photoAreaHeight / 2), texture);
    Size own = texture->getContentSize();
    sprite->setScale(photoScale(own.width, own.height, winWidth, photoAreaHeight, fromCamera));
    photoSprite = sprite.get();
    // The prompt is removed with the first photo, and the pointer is cleared so that a second
    // photo does not touch the removed label.
    if (takePhotoLabel) {
        takePhotoLabel->removeFromParent();
        takePhotoLabel = nullptr;
    }
}

void CameraSceneEvent::didTakeCameraShot(engine::Texture* texture, const unsigned char*, std::size_t) {
    placePhoto(texture, true);
}

void CameraSceneEvent::didSelectPhoto(engine::Texture* texture, const unsigned char*, std::size_t) {
    placePhoto(texture, false);
}

// --- Signature -------------------------------------------------------------------------------

void CameraSceneEvent::memoPressed(IButton*) {
    if (currentScreenIndex != 0) return;
    // The pad is handed this screen and writes the result straight into its signatureCanvas.
    // selfHold keeps the screen alive until the pad changes back to it.
    engine::RefPtr<SignatureScene> pad(new SignatureScene(this));
    SceneManager::changeToScene(pad.get(), TRANSITION_SLIDE_RIGHT, false);
}

// The pad changes signatureCanvas before it returns here, so redrawing on entry is what makes a
// new or cleared signature show on the card.
void CameraSceneEvent::didEnter() { displaySignaturePreview(); }

// --- Sending ---------------------------------------------------------------------------------

void CameraSceneEvent::SendPressed(IButton*) {
    if (currentScreenIndex != 0) return;
    // The photo is checked first, so with both halves missing the user is told about the photo
    // only.
    if (!hasPhoto) {
        UIMessageBox::createMessageBox(nullptr, "Quillet Not Ready", "Please select a photo before sending the Quillet",
                                       1, "Okay");
    } else if (!hasSignature) {
        UIMessageBox::createMessageBox(nullptr, "Quillet Not Ready", "Please sign a message before sending the Quillet",
                                       1, "Okay");
    } else {
        // The dialog does not open here. The base composes and saves the card, then calls
        // finishedPreparingToSend, which opens it.
        prepareToSend();
    }
}

// Must run after the card file has been saved, because both choices offered here read that file.
// The share button is part of the box's content, not one of its answers, so pressing it runs
// shareWithFriends without passing through the answer handler below.
void CameraSceneEvent::displaySendDialog() {
    const float W = winWidth, H = winHeight;
    const float cw = 0.8f * W, ch = 0.2f * H;
    auto content = engine::Node::create();
    content->setContentSize(Size(cw, ch));
    auto backdrop = Button::create(content.get(), Vec2(0, 0), Size(cw, ch), Color4B(0, 0, 0, 90), Vec2(0, 0));
    backdrop->setDimOnPress(false);
    TextLabel::create(content.get(), Vec2(0.5f * cw, 0.85f * ch), "Share this Quillet with your friends?", 0.02f * H,
                      kWhite, Vec2(0.5f, 1), kBoldFont);
    auto share = Button::create(content.get(), Vec2(0.5f * cw, 0.45f * ch), Size(0.85f * cw, 0.07f * H),
                                Color4B(0, 0, 0, 0), Color4B(255, 255, 255, 37), static_cast<int>(0.0015f * H),
                                Color4B(230, 230, 230, 255), Vec2(0.5f, 0.5f));
    share->setReleasedCallback([this](IButton* b) { shareWithFriends(b); });
    Size shareSize = share->getContentSize();
    // The icon and the label are sized from the button's actual height: at 140 high the icon is 98
    // high and the text 56.
    const float b = shareSize.height;
    if (engine::Texture* icon = AssetManager::getTexture("icon_share.png")) {
        auto sprite = engine::Sprite::createWithTexture(icon);
        sprite->setAnchorPoint(Vec2(0, 0.5f));
        sprite->setPosition(0.02f * shareSize.width, b / 2);
        sprite->setScale(0.7f * b / icon->getContentSize().height);
        share->addChild(sprite.get());
    }
    auto label = TextLabel::create(share.get(), Vec2(0.25f * shareSize.width, b / 2), "Share with Friends", 0.4f * b,
                                   kWhite, Vec2(0, 0.5f), kFont);
    label->setHorizontalAlignment(engine::TextHAlignment::Left);
    auto box = UIMessageBox::createMessageBox(nullptr, "Send Quillet", content.get(), 2, "Cancel", "Send");
    box->setAnswerHandler([this](UIMessageBox*, const std::string& option) {
        if (Utils::isEqual(option, "Send")) {
            SendMemo();
        } else if (Utils::isEqual(option, "Cancel")) {
            // The card may be changed before the next send, so the social picture made from this
            // one must not be reused. With both flags down, the next share composes a new one.
            socialImageRequested = false;
            socialImageReady = false;
        }
        return true;
    });
}

// Every box this screen shows carries its own answer handler; a box that names this screen as
// its delegate only closes.
bool CameraSceneEvent::messageBoxOptionClicked(UIMessageBox*, const std::string&) { return true; }

// An empty recipient sends the card to the event, any other to that user's inbox. The event's ID
// must be filled in by then, which SendMemo sees to. The hash is the first 12 hex digits of the
// digest over the very bytes uploaded, so the same file gives the same value on a retry.
std::string CameraSceneEvent::uploadQuery(const std::string& cardBytes) {
    Globals* globals = Globals::getInstance();
    std::string query = "auth=" + globals->authID + "&ver=3&app=mem&dbg=2&plt=iph&env=dev&tok=" +
                        globals->uploadToken + "&fmt=json";
    if (globals->recipientEmail.empty()) query += "&rtype=evt&EvtID=" + globals->eventID;
    // A typed address may hold "+" or "&", which would change the query.
    else query += "&rtype=ibx&email=" + Utils::UriEncode(globals->recipientEmail);
    // One card per digest on the service: a retry after an uncertain failure cannot send it twice.
    query += "&imgHash=" + Utils::sha256Hex(cardBytes).substr(0, 12);
    return query;
}

namespace {

// Building the box allocates, so this can itself throw bad_alloc; SendMemo allows for that where
// memory has already run out.
void showSendFailure() {
    UIMessageBox::createMessageBox(
        nullptr, "Failed to send!",
        "Your Quillet failed to send. Please check your network connection then try again later", 1, "Okay");
}

} // namespace

void CameraSceneEvent::SendMemo() {
    // The flag goes up before any work, so a second confirmation while the request is under way
    // does nothing. The early exits below and a failed reply in PostMemo take it down again; after
    // a success it stays up.
    if (sent) return;
    sent = true;
    try {
        std::string path = writablePath(kCardFile);
        auto& files = engine::FileUtils::getInstance();
        if (!files.isFileExist(path)) {
            ENGINE_LOG_ERROR("Error: no image data was saved before sending the memo! Aborting the send memo.");
            sent = false; // nothing went out: composing the card again may send it
            return;
        }
        auto data = files.getDataFromFile(path);
        if (!data.ok()) {
            // The card is there but could not be read: the user is told, and may confirm again.
            ENGINE_LOG_ERROR("Error: no image data was saved before sending the memo! Aborting the send memo.");
            sent = false;
            showSendFailure();
            return;
        }
        // One copy of the file serves as the digest's input, the Content-Length and the request
        // body, so the three cannot disagree.
        std::string bytes(data.value().begin(), data.value().end());
        Globals* globals = Globals::getInstance();
        // Has to come before uploadQuery, which reads the ID. The change is made in the shared
        // Globals, so it outlasts this call.
        if (globals->eventID.empty()) {
            globals->eventID = "0";
            globals->eventName = "";
        }
        std::string url = URLConnection::getBaseAddress() + kUploadPath + uploadQuery(bytes);
        std::vector<std::string> headers = {"Content-Type: application/octet-stream",
                                            "Content-Length: " + std::to_string(bytes.size())};
        bool wentOut = URLConnection::sendRequestWithHeaders(
            this, url, bytes, [this](ResponsePackage package) { PostMemo(std::move(package)); }, headers,
            "Sending Quillet", URLConnection::kWholeURL, URLConnection::kShowNoNetwork);
        if (!wentOut) sent = false; // nothing left the device: the user may confirm again
    } catch (const std::bad_alloc&) {
        // Out of memory before the card went out: a failed send the user can try again.
        ENGINE_LOG_ERROR("Error: @CameraSceneEvent::SendMemo() - out of memory");
        sent = false;
        // The box needs memory as well. A second failure is swallowed here, with sent already
        // down, so it does not escape from the handler.
        try {
            showSendFailure();
        } catch (const std::bad_alloc&) {
        }
    }
}

void CameraSceneEvent::PostMemo(ResponsePackage package) {
    const Json::Value& value = package.value;
    // The order of the tests matters. The value must be known to be an object before "stat" is
    // looked up, and a string before asString, since JsonCpp can throw on other types. A missing
    // "stat" reads as null, fails isString and counts as a failed send.
    bool ok = package.error == REQUEST_ERROR_NONE && value.isObject() && !value.empty() &&
              value["stat"].isString() && !value["stat"].asString().empty() &&
              Utils::isEqual(value["stat"].asString(), "OK");
    if (ok) {
        // Going back and then releaseSelf may drop the other references, and this one keeps the
        // object valid until the function returns.
        engine::RefPtr<CameraSceneEvent> protector(this);
        try {
            SceneManager::goBackToPreviousScene();
        } catch (const std::bad_alloc&) {
            // The card is on the service: the user hears so here, and cannot send it twice.
            ENGINE_LOG_ERROR("Error: @CameraSceneEvent::PostMemo() - out of memory going back");
        }
        releaseSelf(); // first: the box below may fail for want of memory too
        UIMessageBox::createMessageBox(nullptr, "Success!", "Your Quillet has been sent", 1, "Close");
        return;
    }
    // The card stays: the user can confirm the send again.
    sent = false;
    showSendFailure();
}

// --- Social share ----------------------------------------------------------------------------

void CameraSceneEvent::shareWithFriends(IButton*) {
    // Three states: a finished picture is shared again without being rebuilt, a press while one is
    // being made is ignored, and otherwise the making starts. The request flag is raised before
    // the work, so a second press cannot start a second save.
    if (socialImageReady) {
        PlatformBridge::shareImageOnSocialMedia(kSocialFile);
        return;
    }
    if (socialImageRequested) return;
    socialImageRequested = true;
    prepareSocialShareImage();
}

// The try covers composing the picture and starting its save. The save reports back later through
// preparedSocialShareImage, which guards its own allocations.
void CameraSceneEvent::prepareSocialShareImage() {
    try {
        composeSocialShareImage();
    } catch (const std::bad_alloc&) {
        // Out of memory before the save went out: "Share with Friends" may be pressed again.
        ENGINE_LOG_ERROR("failed to save the signature to a file");
        socialCanvas = nullptr;
        socialImageRequested = false;
    }
}

void CameraSceneEvent::composeSocialShareImage() {
    std::string path = writablePath(kCardFile);
    if (!engine::FileUtils::getInstance().isFileExist(path)) {
        ENGINE_LOG_ERROR("Error: unable to find the generated Quillet image");
        return;
    }
    engine::RefPtr<engine::Texture> cardTexture = Utils::loadTexture(path);
    if (!cardTexture) {
        // Unread, nothing was started: "Share with Friends" may be pressed again.
        socialImageRequested = false;
        return;
    }
    engine::RefPtr<engine::Texture> sidebar = SidebarManager::getInstance()->getSidebarTexture();

    auto cardSprite = engine::Sprite::createWithTexture(cardTexture.get());
    cardSprite->setAnchorPoint(Vec2(0, 0));
    const float Wc = static_cast<float>(cardTexture->getPixelsWide());
    const float Hc = static_cast<float>(cardTexture->getPixelsHigh());
    // These defaults make the formulas hold without a sidebar: the card's scale comes out as 1 and
    // nothing is divided by zero.
    float sideW = 0, sideH = 1;
    if (sidebar) {
        sideW = static_cast<float>(sidebar->getPixelsWide());
        sideH = static_cast<float>(sidebar->getPixelsHigh());
    }
    // The card shrinks by the width the sidebar would take at the card's full height, and the
    // sidebar is then drawn at the shrunken height beside it. For a card of 1080 by 1600 and a
    // sidebar of 200 by 800, k is 2 and the sidebar would take 400. The scale is 680 / 1080, the
    // card shows as 680 by about 1007, the sidebar is about 252 wide, and the canvas becomes 931
    // by 1007.
    const float k = Hc / sideH;
    const float cardScale = (Wc - k * sideW) / Wc;
    cardSprite->setScale(cardScale);
    const float shownW = Wc * cardScale, shownH = Hc * cardScale;
    engine::RefPtr<engine::Sprite> sideSprite;
    float sideShownW = 0;
    if (sidebar) {
        sideSprite = engine::Sprite::createWithTexture(sidebar.get());
        sideSprite->setAnchorPoint(Vec2(0, 0));
        sideSprite->setPosition(shownW, 0);
        sideSprite->setScale(shownH / sideH);
        sideShownW = sideW * shownH / sideH;
    }
    int width = static_cast<int>(shownW + sideShownW), height = static_cast<int>(shownH);
    // A sidebar that would take the card's whole width or more makes the scale zero or negative.
    // No canvas is created then, and no save starts.
    socialCanvas = width > 0 && height > 0 ? engine::RenderTexture::create(width, height) : nullptr;
    bool started = false;
    if (socialCanvas) {
        // JPEG has no transparency, so the canvas starts out opaque white.
        socialCanvas->beginWithClear(engine::Color4F(1, 1, 1, 1));
        socialCanvas->draw(cardSprite.get());
        if (sideSprite) socialCanvas->draw(sideSprite.get());
        socialCanvas->end();
        // The save may finish after the screen has gone. The weak pointer then yields null and the
        // callback does nothing.
        engine::WeakPtr<CameraSceneEvent> weak(this);
        started = socialCanvas->saveToFile(kSocialFile, engine::ImageFormat::JPEG, false,
                                           [weak](engine::RenderTexture* texture, const std::string& saved) {
                                               if (CameraSceneEvent* self = weak.get())
                                                   self->preparedSocialShareImage(texture, saved);
                                           });
    }
    if (!started) {
        ENGINE_LOG_ERROR("failed to save the signature to a file");
        socialCanvas = nullptr;
    }
}

void CameraSceneEvent::preparedSocialShareImage(engine::RenderTexture*, const std::string& path) {
    // The canvas was kept as a member so that it outlives the save, and it can go now that the
    // save has reported back.
    socialCanvas = nullptr;
    socialImageReady = true;
    if (path.empty() || !engine::FileUtils::getInstance().isFileExist(path)) {
        ENGINE_LOG_ERROR("Error: unable to find the generated Quillet image");
        return;
    }
    try {
        // Loading the file checks that it can be read as a picture before it is offered for
        // sharing; the texture itself is dropped straight away.
        if (Utils::loadTexture(path)) PlatformBridge::shareImageOnSocialMedia(kSocialFile);
    } catch (const std::bad_alloc&) {
        ENGINE_LOG_ERROR("Error: unable to find the generated Quillet image");
    }
}

// --- Leaving ---------------------------------------------------------------------------------

void CameraSceneEvent::BackPressed(IButton*) {
    if (currentScreenIndex != 0) return;
    auto box = UIMessageBox::createMessageBox(nullptr, "Warning!", "Are you sure you want to leave this screen?", 2, "No",
                                              "Yes");
    box->setAnswerHandler([this](UIMessageBox*, const std::string& option) {
        if (Utils::isEqual(option, "Yes")) {
            // Leaving may drop the scene manager's reference and releaseSelf drops the screen's
            // own, so this local one keeps the object alive through both calls.
            engine::RefPtr<CameraSceneEvent> protector(this);
            SceneManager::goBackToPreviousScene();
            releaseSelf();
        }
        return true;
    });
}

// The base handler goes first, because it still works on this object, and the hold is given up
// after it. The local reference bridges the two steps. The three handlers below keep the same
// order for the same reason.
void CameraSceneEvent::homePushed(IButton* button) {
    engine::RefPtr<CameraSceneEvent> protector(this);
    _UIScene::homePushed(button);
    releaseSelf();
}

void CameraSceneEvent::inboxPushed(IButton* button) {
    engine::RefPtr<CameraSceneEvent> protector(this);
    _UIScene::inboxPushed(button);
    releaseSelf();
}

void CameraSceneEvent::sentPushed(IButton* button) {
    engine::RefPtr<CameraSceneEvent> protector(this);
    _UIScene::sentPushed(button);
    releaseSelf();
}

void CameraSceneEvent::myEventsPushed(IButton* button) {
    engine::RefPtr<CameraSceneEvent> protector(this);
    _UIScene::myEventsPushed(button);
    releaseSelf();
}
