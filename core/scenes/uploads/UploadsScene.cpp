/*
 * Shows the upload queue as a scrolling list of cards, with buttons to retry or remove those that
 * allow it. A queue change only sets a flag; the next didUpdate() sees it and calls refresh(),
 * which throws the rows away and builds them anew from the queue. Decoded thumbnails are kept by
 * card name between rebuilds and dropped once their card has left the queue. The change listener
 * lives from didEnter() to didExit(), with the destructor as a fallback.
 */
#include "scenes/uploads/UploadsScene.h"

#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "media/EventThumbnail.h"
#include "scenes/inbox/ListRowButton.h"
#include "scenes/uploads/UploadCardText.h"
#include "service/PendingUploadName.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/ScrollBox.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include "engine/io/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

#include <algorithm>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {

// The inbox rows' colours.
constexpr Color4B kRowFill(255, 255, 255, 215);
constexpr Color4B kRetryFill(56, 78, 168, 255);
constexpr Color4B kRemoveFill(168, 56, 56, 255);

UploadQueue* queue() { return Globals::getInstance()->uploadQueue.get(); }

// Cards that need the user first, then the queue's own order.
std::vector<UploadQueue::Card> inShownOrder(std::vector<UploadQueue::Card> cards) {
    // The stable form keeps the queue's order inside both groups: waiting A, parked B, sending C,
    // parked D becomes B, D, A, C.
    std::stable_partition(cards.begin(), cards.end(),
                          [](const UploadQueue::Card& card) { return card.state == UploadQueue::CardState::Parked; });
    return cards;
}

} // namespace

UploadsScene::UploadsScene() : _UIScene(Uploads_Scene, 1, 1, 1) {
    const float W = winWidth, H = winHeight;
    // Where the other screens show their name under the title bar.
    TextLabel::create(topLayer.get(), Vec2(0.02f * W, 0.91f * H), "Uploads", 0.035f * H, kWhite, Vec2(0, 1), kBoldFont);

    const float top = 0.86f * H, bottom = 0.01f * H;
    auto box = ScrollBox::create(middleLayer.get(), Vec2(0, bottom), Size(W, top - bottom), Vec2(0, 0), true);
    box->setCanScrollHorizontally(false);
    list = box.get();

    auto empty = TextLabel::create(middleLayer.get(), Vec2(0.5f * W, 0.55f * H), "Nothing is waiting to be sent.",
                                   Size(0.9f * W, 0.1f * H), kWhite, 0.03f * H, Vec2(0.5f, 0.5f), kFont, false);
    empty->setAlignment(engine::TextHAlignment::Center, engine::TextVAlignment::Center);
    empty->setVisible(false);
    emptyLabel = empty.get();
    // Has to come last, since refresh() uses both list and emptyLabel.
    refresh();
}

UploadsScene::~UploadsScene() {
    if (changedListener) engine::Director::getInstance().getEventDispatcher().removeListener(changedListener);
}

// The listener only marks the list stale. Rebuilding inside the event could destroy a row while
// its own button callback is still running, and several changes before the next update now cost
// one rebuild. The refresh here catches changes that came while nothing was listening.
void UploadsScene::didEnter() {
    if (!changedListener)
        changedListener = engine::Director::getInstance().getEventDispatcher().addCustomEventListener(
            UploadQueue::kChangedEvent, [this](void*) { stale = true; }, this);
    refresh();
}

void UploadsScene::didExit() {
    if (changedListener) engine::Director::getInstance().getEventDispatcher().removeListener(changedListener);
    // Zero means no listener: it lets didEnter() register again and keeps the destructor from
    // removing the same one twice.
    changedListener = 0;
}

void UploadsScene::didUpdate(float) {
    if (!stale) return;
    // Cleared before the rebuild, so a change reported during refresh() sets it again and is
    // handled on the next update.
    stale = false;
    refresh();
}

void UploadsScene::refresh() {
    if (!list) return;
    // The offset and the old shown list are read before anything is cleared. firstBuild is also
    // true when the previous list was empty, as there is then no reading position to keep.
    const engine::Vec2 offset = list->getContentOffset();
    const bool firstBuild = shown.empty();
    list->getContentContainer()->removeAllChildren();
    shown = inShownOrder(queue()->listCards());
    emptyLabel->setVisible(shown.empty());

    const float H = winHeight;
    const float boxWidth = list->getViewSize().width, boxHeight = list->getViewSize().height;
    const Size rowSize(0.94f * boxWidth, 0.12f * H);
    float top = boxHeight - 0.01f * H;
    // At most kMostRows rows are built; the remaining cards are only counted in the "and N more"
    // line below them.
    const int rows = std::min(static_cast<int>(shown.size()), kMostRows);
    for (int i = 0; i < rows; ++i) {
        const bool withButtons = addRow(shown[static_cast<size_t>(i)], top, rowSize);
        // A row with buttons needs more room, because they hang below it down to 0.36 of its
        // height. Steps of 1.5 and 1.1 leave gaps of 0.14 and 0.1 row heights.
        top -= (withButtons ? 1.5f : 1.1f) * rowSize.height;
    }
    if (static_cast<int>(shown.size()) > rows) {
        auto more = TextLabel::create(list, Vec2(boxWidth / 2, top), "and " + std::to_string(shown.size() - rows) + " more",
                                      Size(rowSize.width, 0.3f * rowSize.height), kWhite, 0.25f * rowSize.height,
                                      Vec2(0.5f, 1), kFont, false);
        more->setAlignment(engine::TextHAlignment::Center, engine::TextVAlignment::Center);
    }
    // Thumbnails of cards that are gone are let go.
    for (auto it = thumbnails.begin(); it != thumbnails.end();) {
        // Compared with every card in shown, not just the rows built, so a card beyond the row
        // limit keeps its thumbnail.
        bool listed = std::any_of(shown.begin(), shown.end(), [&](const UploadQueue::Card& c) { return c.name == it->first; });
        it = listed ? std::next(it) : thumbnails.erase(it);
    }
    // The content size has to match the new rows before the old offset is put back.
    list->recalculateSize();
    // A change while the user reads the list keeps their place in it.
    if (!firstBuild) list->setContentOffset(offset);
}

// Returns the cached texture or loads it from the card's file in the writable folder. The cache
// owns the texture, so the pointer is good only while the card's entry stays in thumbnails.
engine::Texture* UploadsScene::thumbnailOf(const std::string& name) {
    auto found = thumbnails.find(name);
    if (found != thumbnails.end()) return found->second.get();
    engine::RefPtr<engine::Texture> texture;
    // Never a path from a name the queue refuses.
    if (PendingUploadName::isBareFileName(name)) {
        auto& files = engine::FileUtils::getInstance();
        const std::string path = files.getWritablePath() + name;
        if (auto data = files.getDataFromFile(path); data && !data->empty()) {
            if (auto picture = EventThumbnail::decode(EventThumbnail::Kind::Photo, *data, winHeight))
                texture = engine::Texture::createWithImage(std::move(picture->image));
        }
    }
    // Failures are stored too, as a null texture. A card without a usable picture is therefore not
    // read and decoded again on each refresh.
    thumbnails[name] = texture;
    return texture.get();
}

// Builds one row whose top edge is at top and returns whether action buttons were put under it,
// which refresh() needs to place the next row.
bool UploadsScene::addRow(const UploadQueue::Card& card, float top, Size rowSize) {
    const float boxWidth = list->getViewSize().width;
    auto row = ListRowButton::create(list, Vec2(boxWidth / 2, top), rowSize, kRowFill, kRowFill, list, Vec2(0.5f, 1));
    // Touches pass through the row, so a drag that starts on it can still reach the list behind.
    row->setSwallowTouches(false);
    row->setValueForKey(card.name, "card");

    const float margin = 0.03f * rowSize.width, side = 0.9f * rowSize.height;
    float textLeft = margin;
    engine::Texture* picture = thumbnailOf(card.name);
    engine::Texture* icon = picture ? picture : AssetManager::getTexture("dm_memoIcon.png");
    if (icon) {
        auto sprite = engine::Sprite::createWithTexture(icon);
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        // With a row 100 high, side is 90, and a 1200 by 800 picture is scaled by 0.075 to 90 by
        // 60. The floor of 1 avoids a division by zero.
        Size size = icon->getContentSize();
        // The whole picture inside a square, its shape kept.
        sprite->setScale(side / std::max(1.0f, std::max(size.width, size.height)));
        sprite->setPosition(margin + side / 2, rowSize.height / 2);
        if (!picture) sprite->setColor(engine::Color3B(56, 78, 168)); // the white icon on a light row
        row->addChild(sprite.get());
        // Without a picture or icon the text starts at the plain left margin.
        textLeft = margin + side + margin;
    }
    const float textWidth = std::max(1.0f, rowSize.width - textLeft - margin);
    // The destination fills the top third of the row. The state text is centred at one third with
    // a height of 0.6, so it ends at about 0.63, just below the destination.
    auto where = TextLabel::create(row.get(), Vec2(textLeft, rowSize.height * 5 / 6.0f), UploadCardText::destination(card.name),
                                   Size(textWidth, rowSize.height / 3), kBlack, 0.24f * rowSize.height, Vec2(0, 0.5f),
                                   kBoldFont, false);
    where->setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Center);
    // A reason may take two lines.
    auto state = TextLabel::create(row.get(), Vec2(textLeft, rowSize.height / 3), UploadCardText::state(card),
                                   Size(textWidth, 0.6f * rowSize.height), kBlack, 0.19f * rowSize.height, Vec2(0, 0.5f),
                                   kFont, false);
    state->setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Center);
    if (card.state == UploadQueue::CardState::Parked) state->setFontColor(Color4B(168, 56, 56, 255));

    // The inbox's action buttons, under the row; none for a card being sent or one the queue cannot touch.
    if (card.state == UploadQueue::CardState::Sending || !PendingUploadName::isBareFileName(card.name)) return false;
    // Two buttons 0.4 wide at 0.08 and 0.52 leave 0.04 between them and 0.08 at either end.
    const Size size(0.4f * rowSize.width, 0.3f * rowSize.height);
    // Captures by reference because it is called only within addRow(). The released callback
    // outlives this call, so it copies this and the method pointer instead.
    auto add = [&](float left, const std::string& label, Color4B fill, void (UploadsScene::*action)(IButton*)) {
        auto button = Button::create(row.get(), Vec2(left, -0.06f * rowSize.height), size, fill,
                                     Color4B(fill.r / 2, fill.g / 2, fill.b / 2, 255), 0, kClear, Vec2(0, 1));
        button->setLabel(label, 0.6f * size.height, kWhite, kFont);
        button->setValueForKey(card.name, "card");
        button->setReleasedCallback([this, action](IButton* b) { (this->*action)(b); });
    };
    add(0.08f * rowSize.width, "Retry now", kRetryFill, &UploadsScene::retryPressed);
    add(0.52f * rowSize.width, "Remove", kRemoveFill, &UploadsScene::removePressed);
    return true;
}

void UploadsScene::retryPressed(IButton* button) {
    if (!button) return;
    // Rows carry the card's name, not its position, so a press still means the same card after the
    // queue has changed order.
    queue()->retryNow(button->getValueForKey("card"));
}

void UploadsScene::removePressed(IButton* button) {
    if (!button) return;
    // Copied out before the box opens: a refresh while the question is on screen destroys the
    // button that held the name.
    const std::string name = button->getValueForKey("card");
    auto box = UIMessageBox::createMessageBox(nullptr, "Remove Card?",
                                              "This card will not be sent, and it cannot be brought back.", 2, "Cancel",
                                              "Remove Card");
    if (!box) return;
    // The box may be answered after this scene is gone. The weak pointer is then empty and nothing
    // is removed.
    engine::WeakPtr<UploadsScene> self(this);
    box->setAnswerHandler([self, name](UIMessageBox*, const std::string& option) {
        // The text must match the second button's label above exactly; any other answer leaves the
        // card in the queue.
        if (self && option == "Remove Card") queue()->removeCard(name);
        return true;
    });
}
