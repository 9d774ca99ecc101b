#include "scenes/events/My_EventScene.h"

#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "scenes/accounts/AccountJson.h"
#include "scenes/events/EventSceneHelpers.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/ScrollBox.h"
#include "widgets/TextField.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include "engine/action/CallFunc.h"
#include "engine/action/MoveTo.h"
#include "engine/action/RotateTo.h"
#include "engine/action/Sequence.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

#include <cmath>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {
constexpr float kPanelSeconds = 0.5f;

// Sizes of the event list, worked out once: the window does not change while the app runs.
struct ListSizes {
    // Stays false until the first drawEventsList fills in the sizes, which needs a search field to
    // measure.
    bool known = false;
    Size area;
    float firstColumn = 0, secondColumn = 0;
    Size button;
};
ListSizes& listSizes() {
    // One static object serves every instance of the scene, so a scene opened later reuses the
    // sizes worked out by the first.
    static ListSizes sizes;
    return sizes;
}

bool hasMember(const Json::Value& value, const char* key) { return AccountJson::member(value, key) != nullptr; }
// A member the reply lacks reads as empty text, which is how an event without a short code gets
// through.
std::string textOf(const Json::Value& value, const char* key) {
    const Json::Value* member = AccountJson::member(value, key);
    return member ? AccountJson::text(*member) : std::string();
}
} // namespace

My_EventScene::My_EventScene() : _UIScene(My_Events_Scene, 1, 1, 1) {
    const float W = winWidth, H = winHeight;
    addSceneLabel(events::textureIDOf("dm_myEvents.png"));

    typePanel = Button::create(middleLayer.get(), Vec2(0, 0), Size(0.3f * W, H - titleBarHeight),
                               Color4B(0, 0, 0, 60), Vec2(0, 0))
                    .get();

    const float fieldHeight = 0.03f * H;
    // The search matches names and short codes as well as IDs.
    searchField = TextField::create(topLayer.get(), Vec2(0.8f * W, 0.89f * H), AssetManager::getTexture("dm_dialogBox.png"),
                                    "ID, name, code", Size(0.35f * W, fieldHeight), kWhite, 0, Vec2(0.5f, 0.5f),
                                    kFont)
                      .get();
    searchField->setPlaceholderFontColor(kWhite);
    searchField->setInputChangedCallback([this](TextField* field, const char* text) { idInputChangedCallback(field, text); });

    if (engine::Texture* line = AssetManager::getTexture("dm_lineHoriz1.png")) {
        auto sprite = engine::Sprite::createWithTexture(line);
        sprite->setAnchorPoint(Vec2(0.5f, 1));
        sprite->setPosition(0.8f * W, H - titleBarHeight - 2.5f * fieldHeight);
        sprite->setScaleX(searchField->getWidth() / line->getContentSize().width);
        topLayer->addChild(sprite.get());
    }

    addNavBarWithButtons(kNavHome | kNavInbox | kNavSent);
}

My_EventScene::~My_EventScene() {
    // Covers a scene destroyed without didExit. The listener captures this and must not outlive
    // the scene; an id of 0 means none is registered.
    if (eventListListener) engine::Director::getInstance().getEventDispatcher().removeListener(eventListListener);
}

void My_EventScene::didEnter() {
    URLConnection::sendRequest(this, kListPath, "auth=" + Globals::getAuthID() + "&EvtID=0",
                               [this](ResponsePackage package) { Getevent(package); }, "Fetching Events", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);

    Globals* globals = Globals::getInstance();
    if (!globals->eventTypes.empty()) {
        if (typeList.empty()) {
            fillTypeList();
            createEventOptions();
        }
    } else {
        Globals::updateEventTypes();
    }
    auto& dispatcher = engine::Director::getInstance().getEventDispatcher();
    if (eventListListener) dispatcher.removeListener(eventListListener);
    eventListListener = dispatcher.addCustomEventListener(
        Globals::kEventListUpdatedEvent,
        [this](void*) {
            if (!typeList.empty()) return;
            fillTypeList();
            createEventOptions();
        },
        this);
}

void My_EventScene::didExit() {
    if (eventListListener) engine::Director::getInstance().getEventDispatcher().removeListener(eventListListener);
    // Resetting the id keeps the destructor from removing the same listener a second time.
    eventListListener = 0;
}

// Puts an "All" entry, with only its name set, ahead of the types from Globals, so 12 types give
// 13 rows.
void My_EventScene::fillTypeList() {
    typeList.clear();
    EventType all;
    all.name = "All";
    typeList.push_back(all);
    for (const EventType& type : Globals::getInstance()->eventTypes) typeList.push_back(type);
}

// Statuses 1, -1 and -3 are hidden; any other value, such as 0, 2 or -2, leaves the event on the
// list.
bool My_EventScene::isHiddenInvitationStatus(int status) { return status == 1 || status == -1 || status == -3; }

// A false result leaves `out` untouched. Entries are added behind whatever `out` already holds,
// since it is not cleared here.
bool My_EventScene::readEventList(const ResponsePackage& package, std::vector<eventData>& out) {
    const Json::Value* stat = AccountJson::member(package.value, "stat");
    if (package.error != REQUEST_ERROR_NONE || !stat || !Utils::isEqual(AccountJson::text(*stat), "OK")) return false;
    const Json::Value* list = AccountJson::member(package.value, "evlst");
    const Json::Value* events = list ? AccountJson::member(*list, "event") : nullptr;
    // A successful reply without events is still a success, so the user gets an empty list and no
    // error notice.
    if (!events) return true;
    auto complete = [](const Json::Value& e) {
        return hasMember(e, "EvtID") && hasMember(e, "EvtName") && hasMember(e, "EvtType");
    };
    // Dereferences the status member without a check, so callers must test hasMember for
    // "EvtInvStatus" first. The order of the conditions below ensures that.
    auto hidden = [](const Json::Value& e) {
        return isHiddenInvitationStatus(AccountJson::integer(*AccountJson::member(e, "EvtInvStatus")));
    };
    auto append = [&out](const Json::Value& e) {
        out.push_back(eventData{textOf(e, "EvtID"), textOf(e, "EvtName"), textOf(e, "EvtType"), textOf(e, "EvtShortCode")});
    };
    // "event" may be an array or one bare object, and the two are filtered differently: an array
    // entry without an invitation status is kept, a lone object without one is dropped.
    if (events->isArray()) {
        for (const Json::Value& e : *events) {
            engine::Log::printf(engine::LogLevel::Info, "next event: %s", e.toStyledString().c_str());
            if (complete(e) && (!hasMember(e, "EvtInvStatus") || !hidden(e))) append(e);
        }
    } else if (events->isObject()) {
        // A single event counts only with a known invitation state.
        if (complete(*events) && hasMember(*events, "EvtInvStatus") && !hidden(*events)) append(*events);
    }
    return true;
}

// The search text has to occur in the ID, the name or the short code, and then the type has to
// agree too. An event "Party" of type "3" passes for the text "Par" with type "3" or no type, but
// not with type "4".
bool My_EventScene::eventMatches(const eventData& entry, const std::string& searchText, const std::string& selectedType) {
    // An entry with nothing to identify it is left out whatever the filters are.
    if (entry.eventID.empty() && entry.eventName.empty() && entry.shortCode.empty()) return false;
    if (!Utils::containsString(entry.eventID, searchText) && !Utils::containsString(entry.eventName, searchText) &&
        !Utils::containsString(entry.shortCode, searchText))
        return false;
    return selectedType.empty() || Utils::isEqual(entry.eventType, selectedType);
}

void My_EventScene::Getevent(const ResponsePackage& package) {
    if (!alive) return;
    // After a failure the notice is shown and the list is still drawn, from whatever eventList
    // holds.
    if (!readEventList(package, eventList))
        UIMessageBox::createMessageBox(nullptr, "Notice!", "The server failed to return the requested event", 1, "Close");
    drawEventsList();
}

// The arguments are not needed because drawEventsList reads the text from the field itself.
void My_EventScene::idInputChangedCallback(TextField*, const char*) { drawEventsList(); }

void My_EventScene::drawEventsList() {
    if (!searchField || !backgroundLayer) return;
    for (Button* button : eventButtons) button->removeFromParent();
    eventButtons.clear();
    if (listBox) listBox->removeFromParent();
    listBox = nullptr;

    ListSizes& sizes = listSizes();
    if (!sizes.known) {
        sizes.area = Size(winWidth, winHeight - navBarHeight - titleBarHeight - 2.5f * searchField->getHeight());
        sizes.firstColumn = 0.2f * sizes.area.width;
        sizes.secondColumn = 0.5f * sizes.area.width;
        sizes.button = Size(0.3f * sizes.area.width, 0.15f * sizes.area.height);
        sizes.known = true;
    }
    auto box = ScrollBox::create(backgroundLayer.get(), Vec2(0.3f * winWidth, navBarHeight), sizes.area, Vec2(0, 0), true);
    box->setCanScrollHorizontally(false);
    listBox = box.get();

    const Size buttonSize = sizes.button;
    engine::Texture* icon = AssetManager::getTexture("dm_memoIcon.png");
    const std::string& search = searchField->getText();
    float y = 0.9f * listBox->getHeight();
    int n = 0;
    for (const eventData& entry : eventList) {
        if (!eventMatches(entry, search, selectedType)) continue;
        float x = n % 2 == 0 ? sizes.firstColumn : sizes.secondColumn;
        auto button = Button::create(listBox, Vec2(x, y), buttonSize, kClear, kPressed, 0, kClear);
        if (icon) {
            auto sprite = engine::Sprite::createWithTexture(icon);
            sprite->setAnchorPoint(Vec2(0, 0.5f));
            sprite->setPosition(0, buttonSize.height / 2);
            events::scaleToWidth(sprite.get(), 0.25f * buttonSize.width);
            button->addChild(sprite.get());
        }
        auto name = TextLabel::create(button.get(), Vec2(0.3f * buttonSize.width, buttonSize.height / 2), entry.eventName,
                                      Size(0.7f * buttonSize.width, buttonSize.height), kWhite, 0.12f * buttonSize.width,
                                      Vec2(0, 0.5f), kFont, true);
        name->setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Center);
        button->setValueForKey(entry.eventID, "evt_id");
        button->setReleasedCallback([this](IButton* b) { GoToEventDetails(b); });
        button->setMovedCallback([this](IButton* b, Vec2 offset) { eventButtonMoved(b, offset); });
        button->setSwallowTouches(false);
        eventButtons.push_back(button.get());
        if (n % 2 == 1) y -= 0.02f * sizes.area.height + buttonSize.height;
        ++n;
    }
    listBox->recalculateSize();
    updateAllEventsLabel();
}

std::string My_EventScene::allEventsText() const {
    int count = 0;
    for (const eventData& entry : eventList)
        if (eventMatches(entry, "", "")) ++count;
    return "  All Events (" + std::to_string(count) + ")";
}

void My_EventScene::updateAllEventsLabel() {
    if (!allEventsButton || !typePanel) return;
    allEventsButton->setLabelText(allEventsText());
    // The text starts after the arrow and shrinks rather than run under it on a narrow panel.
    if (engine::Label* text = allEventsButton->getLabel()) {
        const float panelWidth = typePanel->getWidth();
        const float left = 0.14f * panelWidth, room = panelWidth - left;
        text->setScale(1);
        float width = text->getContentSize().width;
        if (width > room) text->setScale(room / width);
        text->setPositionX(left + room / 2);
    }
}

void My_EventScene::eventButtonMoved(IButton* button, Vec2 offset) {
    // A vertical move of more than 5% of the window's height, 50 in a window 1000 high, releases
    // the button so that scrolling does not open an event.
    if (button && std::fabs(offset.y) > 0.05f * winHeight) button->unpress();
}

void My_EventScene::GoToEventDetails(IButton* button) {
    if (!button) return;
    Globals* globals = Globals::getInstance();
    globals->eventID = button->getValueForKey("evt_id");
    // The button knows only the ID, so the name of a previously chosen event is cleared rather
    // than left beside the new ID.
    globals->eventName.clear();
    SceneManager::changeToScene(Event_Options_Scene, TRANSITION_SLIDE_RIGHT, true);
}

void My_EventScene::createEventOptions() {
    if (!topLayer || !sceneLabel || !typePanel || allEventsButton) return;
    const float panelWidth = typePanel->getWidth();
    const float labelHeight = sceneLabel->getBoundingBox().size.height;
    const float headerY = sceneLabel->getPositionY() - 2 * labelHeight;

    if (engine::Texture* arrow = AssetManager::getTexture("dm_pulldownArrow.png")) {
        auto sprite = engine::Sprite::createWithTexture(arrow);
        sprite->setPosition(0.072f * panelWidth, headerY);
        events::scaleToWidth(sprite.get(), 0.12f * panelWidth);
        topLayer->addChild(sprite.get());
        pulldownArrow = sprite.get();
    }

    auto header = Button::create(topLayer.get(), Vec2(0, headerY), Size(panelWidth, labelHeight), kClear, kPressed, 0,
                                 kClear, Vec2(0, 0.5f));
    header->setLabel(allEventsText(), 0.55f * labelHeight, kWhite, kBoldFont);
    header->setReleasedCallback([this](IButton* b) { toggleEventOptions(b); });
    allEventsButton = header.get();
    updateAllEventsLabel();

    const float boxTop = headerY - 0.5f * labelHeight;
    auto box = ScrollBox::create(topLayer.get(), Vec2(0, navBarHeight), Size(panelWidth, boxTop - navBarHeight),
                                 Vec2(0, 0), true);
    box->setCanScrollHorizontally(false);
    typeBox = box.get();
    const float boxWidth = typeBox->getWidth(), boxHeight = typeBox->getHeight();

    if (engine::Texture* line = AssetManager::getTexture("dm_lineHoriz1.png")) {
        auto sprite = engine::Sprite::createWithTexture(line);
        sprite->setPosition(panelWidth / 2, headerY); // above the visible part until a type is chosen
        sprite->setScale(boxWidth / line->getContentSize().width, 0.06f * boxHeight / line->getContentSize().height);
        typeBox->addChild(sprite.get());
        typeHighlight = sprite.get();
    }

    const Size buttonSize(boxWidth, 0.06f * boxHeight);
    float y = boxHeight - 0.5f * buttonSize.height;
    for (const EventType& type : typeList) {
        auto button = Button::create(typeBox, Vec2(boxWidth / 2, y), buttonSize, kClear, kPressed, 0, kClear);
        button->setSwallowTouches(false);
        button->setValueForKey(type.type, "type");
        // A box one line high: a long name shrinks instead of wrapping out of its row.
        auto label = TextLabel::create(button.get(), Vec2(buttonSize.width / 2, buttonSize.height / 2), "- " + type.name,
                                       Size(0.8f * buttonSize.width, 0.6f * buttonSize.height), kWhite, 0.4f * buttonSize.height,
                                       Vec2(0.5f, 0.5f), kBoldFont, false);
        label->setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Center);
        button->setReleasedCallback([this](IButton* b) { eventTypePushed(b); });
        typeButtons.push_back(button.get());
        typeButtonYs.push_back(y);
        y -= 1.1f * buttonSize.height;
    }
    typeBox->recalculateSize();
    if (!typeButtons.empty() && y + 1.1f * buttonSize.height - 0.5f * buttonSize.height > 0)
        typeBox->setCanScrollVertically(false);
}

void My_EventScene::eventTypePushed(IButton* button) {
    if (!button) return;
    selectedType = button->getValueForKey("type");
    drawEventsList();
    if (!typeHighlight) return;
    for (Button* typeButton : typeButtons) {
        if (Utils::isEqual(typeButton->getValueForKey("type"), selectedType)) {
            // A folding or unfolding movement still running would carry the highlight away from
            // the chosen row.
            typeHighlight->stopAllActions();
            typeHighlight->setPositionY(typeButton->getPositionY());
            break;
        }
    }
}

void My_EventScene::toggleEventOptions(IButton*) {
    if (!allEventsButton) return;
    typesExpanded = !typesExpanded;
    const float headerY = allEventsButton->getPositionY();
    // Absolute targets, so a second tap during a movement ends in the right place.
    if (pulldownArrow) {
        pulldownArrow->stopAllActions();
        // The arrow stands at 0 degrees while the types are open and at -90 when they are folded.
        pulldownArrow->runAction(engine::RotateTo::create(kPanelSeconds, typesExpanded ? 0.0f : -90.0f));
    }
    if (!typesExpanded) {
        // Noted before the movement below starts, because unfolding uses it to bring the highlight
        // back.
        if (typeHighlight) savedHighlightY = typeHighlight->getPositionY();
        // Hidden once out of view, so that nothing folded away can be touched.
        for (Button* button : typeButtons) {
            button->stopAllActions();
            // The target of 1.5 times headerY lies above the box's visible part, as the box is
            // lower than headerY. The row is hidden only when the movement has ended, so it is
            // seen sliding out.
            button->runAction(engine::Sequence::create(
                {engine::MoveTo::create(kPanelSeconds, Vec2(button->getPositionX(), 1.5f * headerY)),
                 engine::CallFunc::create([button] { button->setVisible(false); })}));
        }
        if (typeHighlight) {
            typeHighlight->stopAllActions();
            typeHighlight->runAction(engine::MoveTo::create(kPanelSeconds, Vec2(typeHighlight->getPositionX(), 1.5f * headerY)));
        }
        return;
    }
    for (size_t i = 0; i < typeButtons.size(); ++i) {
        Button* button = typeButtons[i];
        // Also cancels a pending hide from an unfinished fold, which would otherwise make the row
        // vanish after it was shown again.
        button->stopAllActions();
        button->setVisible(true);
        button->runAction(engine::MoveTo::create(kPanelSeconds, Vec2(button->getPositionX(), typeButtonYs[i])));
    }
    if (typeHighlight) {
        float target = savedHighlightY < 0.1f ? headerY : savedHighlightY;
        typeHighlight->stopAllActions();
        typeHighlight->runAction(engine::MoveTo::create(kPanelSeconds, Vec2(typeHighlight->getPositionX(), target)));
    }
}
