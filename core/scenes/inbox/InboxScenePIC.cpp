/*
 * Shows the pictures of one user's memo list, received or sent, one at a time and deletes the one
 * on show. Entering asks the server for the count; a positive count leads to the first picture
 * request, and each swipe or applied delete that leaves pictures leads to another. currentIndex is
 * a position in the list, which Globals turns into the server's image index just before a picture
 * or delete request. The busy flag ties these steps together: it is set once such a request is
 * sent, and swipes and confirmed deletes are dropped while it holds.
 */
#include "scenes/inbox/InboxScenePIC.h"

#include "frame/Globals.h"
#include "scenes/accounts/AccountJson.h"
#include "scenes/inbox/MemoViewerRules.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/SwipeGestureRecognizer.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/scene/Sprite.h"

#include <algorithm>

using engine::Size;
using engine::Vec2;

InboxScenePIC::InboxScenePIC(SceneType type) : _UIScene(type, 1, 0, 1) {
    const float W = winWidth, H = winHeight;
    addNavBarWithButtons(kNavMain);
    // The button exists only when its texture loads, so code that uses deleteButton has to test it
    // for null first.
    if (engine::Texture* bin = AssetManager::getTexture("dm_trash_360.png")) {
        auto button = Button::create(topLayer.get(), Vec2(0.97f * W, 0.99f * H), bin, Vec2(1, 1));
        // Sizes the bin by screen width whatever the texture's resolution: with W = 1000 and a
        // texture 200 wide, the scale is 80 / 200 = 0.4.
        button->setScale(0.08f * W / bin->getContentSize().width);
        button->setReleasedCallback([this](IButton* b) { DeletePressed(b); });
        deleteButton = button.get();
    }
    // The area starts at 0.1 of the screen height and is 0.7 high, so it ends at 0.8 and leaves
    // the bin at the top outside it.
    auto swipe = SwipeGestureRecognizer::create(topLayer.get(), Vec2(0, 0.1f * H), nullptr, Size(W, 0.7f * H),
                                                Vec2(0, 0));
    swipe->setDelegate(this);
    swipe->setSwipeTriggerLimit(1);
    // A tenth of the width, so the finger travel needed grows with the screen: 100 on a screen
    // 1000 wide.
    swipe->minSwipeDistance = 0.1f * W;
    swipeArea = swipe.get();
}

// Goes into the count, picture and delete requests alike, so that all three refer to the same
// list.
std::string InboxScenePIC::rtypeParam() const { return isSentList() ? "&rtype=snt" : "&rtype=ibx"; }

// The name is URI-encoded because a character such as & or = in it would otherwise split the
// parameter string.
std::string InboxScenePIC::unameParam() const {
    return "&uname=" + Utils::UriEncode(Globals::getInstance()->inboxUserName);
}

void InboxScenePIC::didEnter() {
    URLConnection::sendRequest(
        this, kImageCountPath, "auth=" + Globals::getAuthID() + unameParam() + rtypeParam(),
        [this](ResponsePackage reply) { GetImageCount(reply); }, "Fetching image count", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

void InboxScenePIC::GetImageCount(const ResponsePackage& reply) {
    // A reply can arrive after the screen has stopped being alive; it is then dropped before any
    // widget or request is touched.
    if (!alive) return;
    imageCount = Globals::getImageCount(reply);
    if (imageCount > 0) {
        currentIndex = 0;
        getEventImage();
        UIMessageBox::createMessageBox(nullptr, "Note",
                                       "The total number of memos are: " + std::to_string(imageCount) +
                                           ".  Please swipe left or right to navigate images",
                                       1, "Okay");
    } else {
        showEmptyState(true);
    }
}

// Requests the picture at currentIndex, so callers set the index first. The parameters travel in
// the path and the body stays empty.
void InboxScenePIC::getEventImage() {
    int serverIndex = Globals::getNextImageIndex(currentIndex);
    std::string path = std::string(kMemoImagePath) + "auth=" + Globals::getAuthID() +
                       "&imgID=" + std::to_string(serverIndex) + unameParam() + rtypeParam();
    URLConnection::sendRequest(
        this, path, "", [this](ResponsePackage reply) { gotEventImage(reply); }, "Fetching Quillet", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
    busy = true;
}

// Puts the screen in its empty state. Zeroing imageCount also makes a later press of the bin show
// the notice instead of the delete question.
void InboxScenePIC::showEmptyState(bool withNotice) {
    imageCount = 0;
    currentIndex = 0;
    if (pictureSprite) {
        pictureSprite->removeFromParent();
        // Cleared because the layer has let go of the sprite; a later picture reply tests this
        // pointer before removing the old one.
        pictureSprite = nullptr;
    }
    // The screen says it is empty, also once the notice is closed, and the bin has nothing to take.
    if (!emptyLabel) {
        // Created on first need and reused afterwards. It is centred in the space above the
        // navigation bar: with a bar of 200 and a height of 2000, y is 200 + 900 = 1100.
        emptyLabel = TextLabel::create(middleLayer.get(), Vec2(0.5f * winWidth, navBarHeight + (winHeight - navBarHeight) / 2),
                                       kEmptyText, engine::Size(0.8f * winWidth, 0.2f * winHeight), ScreenTheme::kWhite,
                                       0.03f * winHeight, Vec2(0.5f, 0.5f), ScreenTheme::kBoldFont, false)
                         .get();
        emptyLabel->setAlignment(engine::TextHAlignment::Center, engine::TextVAlignment::Center);
    }
    emptyLabel->setVisible(true);
    if (deleteButton) deleteButton->setEnabled(false); // dimmed
    if (withNotice) UIMessageBox::createMessageBox(nullptr, "Welcome!", kEmptyText, 1, "Okay");
}

// Handles two kinds of answer: a JSON object, which may report a changed list, and a body with no
// JSON value, which is taken as image bytes. A failed request, or an object without both ALT and a
// mask, leaves the present picture and only ends the wait.
void InboxScenePIC::gotEventImage(const ResponsePackage& reply) {
    if (!alive) return;
    if (reply.error == REQUEST_ERROR_NONE && reply.value.isObject() && !reply.value.empty()) {
        const Json::Value* stat = AccountJson::member(reply.value, "stat");
        const Json::Value* event = AccountJson::member(reply.value, "event");
        const Json::Value* mask = event ? AccountJson::member(*event, "EvtImageMask") : nullptr;
        if (stat && Utils::isEqual(AccountJson::text(*stat), "ALT") && mask) {
            // The mask has to be applied before asking again, since the same currentIndex may now
            // stand for another server index.
            Globals::updateListOfImageIndices(AccountJson::text(*mask));
            engine::Log::printf(engine::LogLevel::Info, "InboxScenePIC: the memo list changed, %d left",
                                static_cast<int>(Globals::getInstance()->imageIndices.size()));
            // Nothing left to ask for: the list is empty rather than stale.
            if (Globals::getInstance()->imageIndices.empty()) {
                altRetries = 0;
                busy = false;
                showEmptyState(true);
                return;
            }
            // Bounds the retries when ALT keeps coming. With a limit of 3, the first three ALT
            // replies in a row each ask again, and the fourth is logged and falls through to the
            // reset below. The early return keeps the count and the busy flag between tries.
            if (++altRetries <= MemoViewerRules::kMaxAltRetries) {
                getEventImage();
                return;
            }
            engine::Log::printf(engine::LogLevel::Error,
                                "Error: @InboxScenePIC::gotEventImage() - the service keeps answering ALT");
        }
    } else if (reply.error == REQUEST_ERROR_NONE && reply.value.isNull() && !reply.response.empty()) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(reply.response.data());
        auto image = engine::Image::decode(bytes, reply.response.size());
        engine::RefPtr<engine::Texture> texture = image.ok() ? engine::Texture::createWithImage(image.value()) : nullptr;
        if (texture) {
            // The old picture goes only once the new texture exists, so data that can't be decoded
            // leaves the old one on show.
            if (pictureSprite) pictureSprite->removeFromParent();
            auto sprite = engine::Sprite::createWithTexture(texture.get());
            Size size = texture->getContentSize();
            float height = winHeight - navBarHeight;
            // Fitted whole, never stretched: a card keeps its shape on any screen, the screen's
            // background showing in the bars beside or above it.
            float scale = std::min(winWidth / size.width, height / size.height);
            sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
            sprite->setPosition(0.5f * winWidth, navBarHeight + height / 2);
            sprite->setScale(scale);
            backgroundLayer->addChild(sprite.get());
            pictureSprite = sprite.get();
        } else {
            engine::Log::printf(engine::LogLevel::Error, "Error: @InboxScenePIC::gotEventImage() - not a picture: %s",
                                image.ok() ? "no texture" : image.error().c_str());
        }
    }
    altRetries = 0;
    busy = false;
}

void InboxScenePIC::onSwipeLeft() {
    // A swipe during a request is ignored, not queued, so the index can't move away from the
    // picture being fetched.
    if (busy) return;
    currentIndex = MemoViewerRules::next(currentIndex, imageCount);
    getEventImage();
}

void InboxScenePIC::onSwipeRight() {
    if (busy) return;
    currentIndex = MemoViewerRules::previous(currentIndex, imageCount);
    getEventImage();
}

void InboxScenePIC::DeletePressed(IButton*) {
    if (imageCount != 0) {
        auto box = UIMessageBox::createMessageBox(nullptr, "Delete", "Are you sure you want to delete current photo?",
                                                  2, "Yes", "No");
        // Only Yes starts the delete; the other answer changes nothing.
        box->setAnswerHandler([this](UIMessageBox*, const std::string& option) {
            if (Utils::isEqual(option, "Yes")) deleteConfirmed();
            return true;
        });
    } else
        UIMessageBox::createMessageBox(nullptr, "Notice!", "There are currently no photos to delete", 1, "Close");
}

// The delete question carries its own answer handler; a box that names this screen as its
// delegate only closes.
bool InboxScenePIC::messageBoxOptionClicked(UIMessageBox*, const std::string&) { return true; }

void InboxScenePIC::deleteConfirmed() {
    if (busy) return;
    // Looked up when the user confirms, so the index sent is the one that currentIndex stands for
    // at that moment.
    int serverIndex = Globals::getNextImageIndex(currentIndex);
    URLConnection::sendRequest(
        this, kRemovePath,
        "&auth=" + Globals::getAuthID() + unameParam() + "&imgID=" + std::to_string(serverIndex) + rtypeParam(),
        [this](ResponsePackage reply) { DeleteImage(reply); }, "", URLConnection::kUseBaseAddress,
        URLConnection::kShowNoNetwork);
    busy = true;
}

void InboxScenePIC::DeleteImage(const ResponsePackage& reply) {
    if (!alive) return;
    // The rules work out the new count, index and follow-up from the reply, the failure flag and
    // the present state; this method only carries out the result.
    auto after = MemoViewerRules::afterDelete(reply.value, reply.error != REQUEST_ERROR_NONE, imageCount, currentIndex);
    if (!after.applied) return; // stays busy, as a failed delete leaves the screen
    imageCount = after.imageCount;
    currentIndex = after.currentIndex;
    if (after.removePicture) {
        // The last one went: no picture request follows, so nothing else would end the wait.
        busy = false;
        showEmptyState(false);
    }
    // Runs after the new index is stored, because the request reads it. The busy flag stays set
    // from the delete through this fetch, until the picture reply clears it.
    if (after.fetchPicture) getEventImage();
}
