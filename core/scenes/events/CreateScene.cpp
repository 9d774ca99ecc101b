/*
 * Builds the form for creating or editing an event, fills it when editing, and sends it to the
 * service. The constructor stacks the rows from top to bottom through a shared FormLayout whose y
 * each builder lowers. Picker buttons keep their choice as their own label text, so readForm
 * collects labels, field texts, chosenType and theme into a Form. CreatePressed checks that form
 * with hasBlankFields, turns it into a request body and sends it; CreateAccount or editedEvent
 * handles the reply, and success leads to the event options scene.
 */
#include "scenes/events/CreateScene.h"

#include "frame/EventThemeInfo.h"
#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "scenes/accounts/AccountJson.h"
#include "scenes/events/EventSceneHelpers.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/ReorderList.h"
#include "widgets/ScreenTheme.h"
#include "widgets/ScrollList.h"
#include "widgets/TextField.h"
#include "widgets/TextLabel.h"
#include "widgets/Toast.h"
#include "widgets/UIMessageBox.h"

#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {
constexpr float kToastSeconds = 3;
// Serves both as the month picker's entries and as the table monthNumber searches, so the calendar
// order matters: the index plus one is the month number.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Sizes of the theme chooser, worked out at its first use: the window does not change.
struct ThemeChooserSizes {
    bool known = false;
    Size panel;
    float arrowZone = 0;
    Size list;
};
// One static object serves every scene of this class, so the sizes survive closing and reopening
// the form.
ThemeChooserSizes& chooserSizes() {
    static ThemeChooserSizes sizes;
    return sizes;
}

// Leading and trailing spaces off; a text of spaces only is blank.
std::string trimmed(const std::string& text) {
    if (text.find_first_not_of(' ') == std::string::npos) return "";
    return Utils::stripString(text, true, false, true);
}

// The format must take exactly one int; formatted("%02d", 7) gives "07". snprintf cuts a result
// longer than 15 characters to fit the buffer.
std::string formatted(const char* format, int value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// topLeft is the picture's upper left corner. A missing texture gives null and adds nothing, but
// the callers lower y by the heading height anyway, so the rows below stay in place.
engine::RefPtr<engine::Sprite> headingPicture(engine::Node* parent, const char* name, Vec2 topLeft, float height) {
    engine::Texture* texture = AssetManager::getTexture(name);
    if (!texture) return nullptr;
    auto sprite = engine::Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(Vec2(0, 1));
    sprite->setPosition(topLeft);
    events::scaleToHeight(sprite.get(), height);
    parent->addChild(sprite.get());
    return sprite;
}
} // namespace

// The order of these calls is the order on screen. buildContentArea must come first, because it
// creates the content node the other builders add to and sets the starting y.
CreateScene::CreateScene(SceneType type) : _UIScene(type, 1, 1, 1), mode(type) {
    FormLayout form = buildContentArea();
    buildTextRows(form);
    buildStartRow(form);
    buildThemeRow(form);
    buildSubmitButton(form);
    addNavBarWithButtons(kNavMain);
}

CreateScene::FormLayout CreateScene::buildContentArea() {
    const float W = winWidth, H = winHeight;
    addSceneLabel(events::textureIDOf(mode == Edit_Event_Scene ? "dm_editEvent.png" : "dm_createEvent.png"));
    // Without a scene label 4% of the window height is assumed, so that the form still gets a
    // sensible size.
    const float labelHeight = sceneLabel ? sceneLabel->getBoundingBox().size.height : 0.04f * H;
    FormLayout form;
    // What the bars and the label leave over. With H 1000, a title bar of 80, a navigation bar of
    // 100 and a label of 40, the form gets 1000 - 80 - 100 - 50 = 770.
    form.height = H - titleBarHeight - navBarHeight - 1.25f * labelHeight;
    form.width = 0.8f * W;
    const float C = form.width, L = form.height;

    auto contentNode = engine::Node::create();
    contentNode->setContentSize(Size(C, L));
    // Anchored at the middle of its bottom edge and placed on top of the navigation bar. Inside it
    // y runs from 0 at the bottom up to L, which is why the builders subtract.
    contentNode->setAnchorPoint(Vec2(0.5f, 0));
    contentNode->setPosition(0.5f * W, navBarHeight);
    topLayer->addChild(contentNode.get());
    content = contentNode.get();

    form.gap = 0.015f * L;
    form.wideGap = 0.05f * L;
    form.headingGap = 0.01f * L;
    form.rowHeight = 0.07f * L;
    form.headingHeight = 0.04f * L;
    form.y = L - 0.02f * L; // clear of the scene label's underline
    return form;
}

void CreateScene::buildTextRows(FormLayout& form) {
    const float H = winHeight, C = form.width, L = form.height;
    const int fontSize = static_cast<int>(0.032f * H);
    engine::Texture* fieldBackground = AssetManager::getTexture("dm_dialogBox.png");
    // A reference into the layout, so each subtraction carries over to the next builder.
    float& y = form.y;
    // Places a field with its top edge at y and lowers y by the field's height only; the gap below
    // is left to the caller, since it differs between rows.
    auto field = [&](const std::string& placeholder, float height) {
        auto made = TextField::create(content, Vec2(C / 2, y), fieldBackground, placeholder, Size(C, height), kWhite, fontSize,
                                      Vec2(0.5f, 1), kFont);
        y -= height;
        return made.get();
    };
    // Wraps a member function as a text callback. The handler pointer is captured by value,
    // because the callback outlives this function.
    auto bind = [this](void (CreateScene::*handler)(TextField*, const char*)) {
        return [this, handler](TextField* f, const char* text) { (this->*handler)(f, text); };
    };

    const float rowHeight = form.rowHeight;
    nameField = field(" Event Name", rowHeight);
    nameField->setInputChangedCallback(bind(&CreateScene::eventNameChanged));
    y -= form.gap;
    locationField = field(" Event Location", rowHeight);
    locationField->setInputChangedCallback(bind(&CreateScene::eventLocationChanged));
    y -= form.gap;

    // Created without a label of its own; the text is a separate left-aligned TextLabel, so
    // changes of the event type go to typeLabel and not to the button.
    typeButton = createButton(Vec2(C / 2, y), "", [this](IButton* b) { eventTypePressed(b); }, Size(C, rowHeight),
                              Vec2(0.5f, 1));
    auto typeText = TextLabel::create(typeButton, Vec2(0.02f * C, rowHeight / 2), "Event Type", Size(0.96f * C, rowHeight),
                                  Color4B(200, 200, 200, 255), 0.032f * H, Vec2(0, 0.5f), kFont, true);
    typeText->setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Center);
    typeLabel = typeText.get();
    y -= rowHeight + form.gap;

    descriptionField = field("Event Description", 0.2f * L);
    descriptionField->setPlaceholderFont(kFont, static_cast<float>(fontSize));
    descriptionField->setInputMode(engine::EditBox::InputMode::Any);
    descriptionField->multiLineAllowed = true;
    descriptionField->setInputChangedCallback(bind(&CreateScene::eventDescriptionChanged));
    y -= form.wideGap;
}

void CreateScene::buildStartRow(FormLayout& form) {
    const float C = form.width, L = form.height;
    float& y = form.y;
    headingPicture(content, "dm_eventStart.png", Vec2(0, y), form.headingHeight);
    y -= form.headingHeight + form.headingGap;
    const float pickerHeight = 0.06f * L, small = 0.105f * C, spacing = 0.01f * C;
    const float rowMiddle = y - pickerHeight / 2;
    // Returns the width the icon takes up, or 0 when its texture is missing, in which case the day
    // picker moves left into the free space.
    auto icon = [&](const char* name, float x, Vec2 anchor) {
        engine::Texture* texture = AssetManager::getTexture(name);
        if (!texture) return 0.0f;
        auto sprite = engine::Sprite::createWithTexture(texture);
        sprite->setAnchorPoint(anchor);
        sprite->setPosition(x, rowMiddle);
        events::scaleToHeight(sprite.get(), 0.8f * pickerHeight);
        content->addChild(sprite.get());
        return sprite->getBoundingBox().size.width;
    };
    auto picker = [&](const std::string& label, float x, float width, Vec2 anchor, void (CreateScene::*action)(IButton*)) {
        return createButton(Vec2(x, rowMiddle), label, [this, action](IButton* b) { (this->*action)(b); },
                            Size(width, pickerHeight), anchor);
    };
    float x = icon("dm_iconCalendar.png", 0, Vec2(0, 0.5f)) + spacing;
    // "DD", "MM" and "YYYY" are also what hasBlankFields recognises as not picked, so the texts
    // must be changed in both places. The time pickers start at 12:00 AM, a valid time that may be
    // left as it is.
    dayButton = picker("DD", x, small, Vec2(0, 0.5f), &CreateScene::Start_btn_Day_Pressed);
    x += small + spacing;
    monthButton = picker("MM", x, small, Vec2(0, 0.5f), &CreateScene::Start_btn_Month_Pressed);
    x += small + spacing;
    yearButton = picker("YYYY", x, 0.2f * C, Vec2(0, 0.5f), &CreateScene::Start_btn_Year_Pressed);
    // The time group is laid out from the right edge inwards. With C 1000 each step is 105 + 10 =
    // 115, so the right edges are 1000 for AM/PM, 885 for minutes, 770 for hours and 655 for the
    // clock.
    x = C;
    ampmButton = picker("AM", x, small, Vec2(1, 0.5f), &CreateScene::Start_btn_AMPM_Pressed);
    x -= small + spacing;
    minuteButton = picker("00", x, small, Vec2(1, 0.5f), &CreateScene::Start_btn_Min_Pressed);
    x -= small + spacing;
    hourButton = picker("12 :", x, small, Vec2(1, 0.5f), &CreateScene::Start_btn_Hour_Pressed);
    x -= small + spacing;
    icon("dm_iconClock.png", x, Vec2(1, 0.5f));
    y -= pickerHeight + form.wideGap;
}

void CreateScene::buildThemeRow(FormLayout& form) {
    const float C = form.width;
    float& y = form.y;
    headingPicture(content, "dm_theme.png", Vec2(0, y), form.headingHeight);
    y -= form.headingHeight + form.headingGap;
    const float themeHeight = 1.15f * form.rowHeight;
    std::string themeName;
    // Besides filling themeName this call sets the theme member, so a form sent without opening
    // the chooser still has a theme.
    engine::Texture* preview = getThemePreview(mode == Create_Scene, themeName);
    float previewWidth = 0;
    if (preview) {
        auto sprite = engine::Sprite::createWithTexture(preview);
        sprite->setAnchorPoint(Vec2(0, 1));
        sprite->setPosition(0.01f * C, y);
        events::scaleToHeight(sprite.get(), themeHeight);
        content->addChild(sprite.get());
        themePreview = sprite.get();
        previewWidth = sprite->getBoundingBox().size.width;
    }
    // Right-aligned, taking the width the preview leaves; without a preview previewWidth is 0 and
    // the button is 0.95 C wide.
    themeButton = createButton(Vec2(C, y), themeName, [this](IButton* b) { chooseThemePressed(b); },
                               Size(0.95f * C - previewWidth, themeHeight), Vec2(1, 1));
    y -= themeHeight + form.wideGap;
}

void CreateScene::buildSubmitButton(const FormLayout& form) {
    const float submitHeight = 0.07f * form.height;
    auto submit = Button::create(content, Vec2(form.width / 2, form.y), Size(0.64f * winWidth, submitHeight), kClear, kPressed,
                                 static_cast<int>(smallMargin), kPressed, Vec2(0.5f, 1));
    submit->setLabel(mode == Edit_Event_Scene ? "Save Changes" : "Create Event", 0.5f * submitHeight, kWhite, kFont);
    submit->setReleasedCallback([this](IButton* b) { CreatePressed(b); });
    submitButton = submit.get();
    setMainButton(submitButton);
}

Button* CreateScene::createButton(Vec2 position, const std::string& label, const std::function<void(IButton*)>& callback,
                                  Size size, Vec2 anchor) {
    auto button = Button::create(content, position, size, Color4B(255, 255, 255, 37), anchor);
    // An empty text leaves the label unset, which labelOf reads as an empty string.
    if (!label.empty()) button->setLabel(label, 0.4f * size.height, kWhite, kFont);
    button->setReleasedCallback(callback);
    return button.get();
}

// Returns the preview picture and sets both name and the theme member. A new event starts with the
// standard theme, an existing one with the theme held in Globals.
engine::Texture* CreateScene::getThemePreview(bool isNew, std::string& name) {
    EventThemeInfo info = isNew ? EventThemeInfo(EventTheme::Standard) : Globals::getEventTheme();
    theme = info.theme;
    name = isNew ? std::string("Standard Blue") : info.displayName;
    return AssetManager::getTexture(info.previewImage);
}

void CreateScene::didEnter() {
    Globals* globals = Globals::getInstance();
    // The types are requested here so that the type picker has entries by the time it is opened.
    if (globals->eventTypes.empty()) Globals::updateEventTypes();
    if (mode != Edit_Event_Scene) return;
    const _Event event = globals->currentEvent;
    if (!event.name.empty()) nameField->setText(event.name);
    if (!event.description.empty()) descriptionField->setText(event.description);
    if (!event.location.empty()) locationField->setText(event.location);
    if (!event.type.empty()) {
        // The event stores a type code, while the form shows the type's name, so the code is
        // looked up in the list. Without a match chosenType stays as it was and the label keeps
        // its prompt.
        for (const EventType& type : globals->eventTypes) {
            if (!Utils::isEqual(type.type, event.type)) continue;
            chosenType = type;
            typeLabel->setText(type.name);
            typeLabel->setFontColor(kWhite);
            break;
        }
    }
    StartTimeTexts start;
    // A start time that is too short to read leaves the pickers at their starting texts.
    if (!event.startTime.empty() && startTimeTexts(event.startTime, start)) {
        dayButton->setLabelText(start.day);
        monthButton->setLabelText(start.month);
        yearButton->setLabelText(start.year);
        hourButton->setLabelText(start.hour);
        minuteButton->setLabelText(start.minute);
        ampmButton->setLabelText(start.ampm);
    }
}

// Cuts a "YYYY-MM-DD HH:MM" text at fixed positions, so at least 16 characters are needed; on
// false, out is untouched. "2024-07-05 14:30:00" gives day "05", year "2024", hour "02 :", minute
// "30" and "PM".
bool CreateScene::startTimeTexts(const std::string& startTime, StartTimeTexts& out) {
    if (startTime.size() < 16) return false;
    out.day = startTime.substr(8, 2);
    out.month = Globals::convertMonth(startTime.substr(5, 2));
    out.year = startTime.substr(0, 4);
    int hour = Utils::intFromString(startTime.substr(11, 2));
    out.ampm = hour < 12 ? "AM" : "PM";
    // Taking 12 off turns noon into 0 as well, so hours 00 and 12 both show as "12 :" and differ
    // only in AM or PM.
    if (hour >= 12) hour -= 12;
    out.hour = hour == 0 ? std::string("12 :") : formatted("%02d", hour) + " :";
    out.minute = startTime.substr(14, 2);
    return true;
}

// The limit counts bytes of UTF-8 text, and a negative one means no limit. With "aé", which is
// three bytes, and a limit of 2, the byte at index 2 continues the é, so the cut moves back to 1
// and "a" remains.
std::string CreateScene::cutToBytes(const std::string& text, int limit) {
    if (limit < 0 || text.size() <= static_cast<size_t>(limit)) return text;
    size_t end = static_cast<size_t>(limit);
    // Step back over continuation bytes so that no character is cut in half.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Shared by the three text fields: a text over the limit brings up the toast and is replaced by
// its shortened form. That form is within the limit, so if setText calls the handler again, it
// ends at the size check.
void CreateScene::limitLength(TextField* field, const char* text, int limit, const char* toast) {
    std::string value = text ? text : "";
    if (value.size() <= static_cast<size_t>(limit)) return;
    Toast::MakeToast(toast, kToastSeconds);
    field->setText(cutToBytes(value, limit));
}

void CreateScene::eventNameChanged(TextField* field, const char* text) {
    limitLength(field, text, kNameLimit, "Event Name can be no more than\n 36 characters!");
}
void CreateScene::eventLocationChanged(TextField* field, const char* text) {
    limitLength(field, text, kLocationLimit, "Event Location can be no more than\n 36 characters!");
}
void CreateScene::eventDescriptionChanged(TextField* field, const char* text) {
    limitLength(field, text, kDescriptionLimit, "Event Description can be no more than\n 200 characters!");
}

// Gives a list of n rows its share of the window, in fifteenths. Short lists get three extra
// parts: with a height of 1500, n = 2 gives 1500 * 7 / 15 = 700, and n = 12 gives 1500 * 14 / 15 =
// 1400.
float CreateScene::MakeListHeight(float height, int n) {
    int m = n < 10 ? n + 3 : n;
    return height * static_cast<float>(m + 2) / 15.0f;
}

ScrollList* CreateScene::newScrollList(const std::vector<std::string>& texts, const std::string& title,
                                       const ListCallback& callback) {
    return newScrollList(texts, {}, title, callback);
}

// codes may be empty; otherwise it must match texts in length and order, since each code belongs
// to the text at the same index.
ScrollList* CreateScene::newScrollList(const std::vector<std::string>& texts, const std::vector<std::string>& codes,
                                       const std::string& title, const ListCallback& callback) {
    // The panel is sized for at most 12 rows; a longer list, such as the 31 days, keeps that size
    // and its row height.
    int n = std::min(static_cast<int>(texts.size()), 12);
    float height = MakeListHeight(winHeight, n);
    Size size(0.7f * winWidth, height);
    auto list = ScrollList::create(topLayer.get(), Vec2(0.5f * winWidth, 0.5f * winHeight), size, Vec2(0.5f, 0.5f), true);
    // One row more than n is reckoned with. The added 1 here and the 5 in the font size also keep
    // the divisions valid for an empty list, where n is 0.
    list->setDefaultItemSize(Size(size.width, height / static_cast<float>(n + 1)));
    int titleSize = n > 2 ? 0 : static_cast<int>(0.08f * winHeight);
    list->setListTitle(title, titleSize, kWhite, Color4B(50, 50, 50, 255));
    list->setDefaultFontColor(Color4B(0, 0, 0, 255));
    int fontSize = static_cast<int>(height / static_cast<float>(n + 5));
    if (codes.empty()) list->addButtonsFromList(texts, fontSize, Color4B(0, 0, 0, 255));
    else list->addButtonsFromList(texts, codes, fontSize, Color4B(0, 0, 0, 255));
    list->setScrollListButtonCallback(callback);
    return list.get();
}

void CreateScene::eventTypePressed(IButton*) {
    std::vector<std::string> names, codes;
    for (const EventType& type : Globals::getInstance()->eventTypes) {
        // Both lists grow in the same step, which keeps each name and its code at the same index.
        names.push_back(type.name);
        codes.push_back(type.type);
    }
    if (names.empty()) Globals::updateEventTypes(); // still unknown: asked again for the next try
    newScrollList(names, codes, "Event Type", [this](ScrollList* l, IButton* b) { eventTypeSelected(l, b); });
}

void CreateScene::Start_btn_Day_Pressed(IButton*) {
    std::vector<std::string> days;
    // Two digits, because the label goes into the request's date unchanged.
    for (int day = 1; day <= 31; ++day) days.push_back(formatted("%02d", day));
    newScrollList(days, "Day", [this](ScrollList* l, IButton* b) { Start_GetDataDay(l, b); });
}

void CreateScene::Start_btn_Month_Pressed(IButton*) {
    newScrollList(std::vector<std::string>(std::begin(kMonths), std::end(kMonths)), "Month",
                  [this](ScrollList* l, IButton* b) { Start_GetDataMonth(l, b); });
}

void CreateScene::Start_btn_Year_Pressed(IButton*) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::vector<std::string> years;
    // tm_year counts from 1900. In 2024 it is 124, and the list runs from "2024" to "2039".
    for (int i = 0; i < 16; ++i) years.push_back(formatted("%04d", local.tm_year + 1900 + i));
    newScrollList(years, "Year", [this](ScrollList* l, IButton* b) { Start_GetDataYear(l, b); });
}

void CreateScene::Start_btn_Hour_Pressed(IButton*) {
    std::vector<std::string> hours;
    // The " :" is part of the label and stays in it; getMilitaryTime stops reading at the space.
    for (int hour = 1; hour <= 12; ++hour) hours.push_back(formatted("%02d", hour) + " :");
    newScrollList(hours, "Hour", [this](ScrollList* l, IButton* b) { Start_GetDataHour(l, b); });
}

void CreateScene::Start_btn_Min_Pressed(IButton*) {
    std::vector<std::string> minutes;
    for (int minute = 0; minute < 60; minute += 5) minutes.push_back(formatted("%02d", minute));
    newScrollList(minutes, "Minutes", [this](ScrollList* l, IButton* b) { Start_GetDataMin(l, b); });
}

void CreateScene::Start_btn_AMPM_Pressed(IButton*) {
    // getMilitaryTime compares the label with these two texts, so they must stay the same there.
    newScrollList({"AM", "PM"}, "AM/PM", [this](ScrollList* l, IButton* b) { Start_GetDataAMPM(l, b); });
}

// A missing button or label gives an empty text; for day, month and year hasBlankFields then
// refuses the form.
std::string CreateScene::labelOf(Button* button) {
    return button && button->getLabel() ? button->getLabel()->getString() : std::string();
}

// Copies the chosen entry's text onto the picker button, which is the only place the choice is
// kept until readForm reads it. If a button or label is missing, the old choice stays.
void CreateScene::setPicked(Button* button, IButton* chosen) {
    if (button && chosen && chosen->getLabel()) button->setLabelText(chosen->getLabel()->getString());
}

void CreateScene::eventTypeSelected(ScrollList*, IButton* button) {
    if (!button || !button->getLabel()) return;
    // Name and code are set together: the name is what the user sees, the code is what requestBody
    // sends.
    chosenType.name = button->getLabel()->getString();
    chosenType.type = button->getValueForKey("code");
    typeLabel->setText(chosenType.name);
}

void CreateScene::Start_GetDataDay(ScrollList*, IButton* button) { setPicked(dayButton, button); }
void CreateScene::Start_GetDataMonth(ScrollList*, IButton* button) { setPicked(monthButton, button); }
void CreateScene::Start_GetDataYear(ScrollList*, IButton* button) { setPicked(yearButton, button); }
void CreateScene::Start_GetDataHour(ScrollList*, IButton* button) { setPicked(hourButton, button); }
void CreateScene::Start_GetDataMin(ScrollList*, IButton* button) { setPicked(minuteButton, button); }
void CreateScene::Start_GetDataAMPM(ScrollList*, IButton* button) { setPicked(ampmButton, button); }

// Builds a panel with an arrow strip at the top and bottom and the theme list between them, then
// shows it in a message box with no buttons of its own. Picking an entry reaches selectedButton
// through the delegate, which closes the box.
void CreateScene::chooseThemePressed(IButton*) {
    // A reference, so that the sizes worked out below are kept for the next opening.
    ThemeChooserSizes& sizes = chooserSizes();
    if (!sizes.known) {
        sizes.panel = Size(0.9f * winWidth, 0.9f * winHeight);
        sizes.arrowZone = 0.06f * sizes.panel.height;
        sizes.list = Size(0.9f * winWidth, sizes.panel.height - 2 * sizes.arrowZone);
        sizes.known = true;
    }
    const Size panelSize = sizes.panel;
    const float a = sizes.arrowZone;
    // Created without a parent, because the finished panel is handed to the message box at the
    // end.
    auto panel = Button::create(nullptr, Vec2(0, 0), panelSize, Color4B(35, 35, 35, 255), Vec2(0.5f, 0.5f));
    panel->setDimOnPress(false);
    if (engine::Texture* arrow = AssetManager::getTexture("downArrow.png")) {
        for (bool top : {true, false}) {
            auto sprite = engine::Sprite::createWithTexture(arrow);
            sprite->setPosition(panelSize.width / 2, top ? panelSize.height - a / 2 : a / 2);
            events::scaleToHeight(sprite.get(), a / 2);
            // The one arrow picture points down, so the upper one is turned over.
            if (top) sprite->setRotation(180);
            panel->addChild(sprite.get());
        }
    }
    auto list = ReorderList::create(panel.get(), Vec2(panelSize.width / 2, panelSize.height / 2), sizes.list, 1, 3,
                                    ScrollDirection::Vertical, kClear, Vec2(0.5f, 0.5f));
    // The list is used only for choosing, so dragging entries is switched off.
    list->setReorderable(false);
    // At 0.3 of the list's height three entries fill 90% of it, so the fourth has to be scrolled
    // to.
    list->setItemSize(Size(0.7f * sizes.list.width, 0.3f * sizes.list.height));
    list->setDelegate(this);
    std::vector<std::unique_ptr<ReorderListButton>> entries;
    for (int id = 0; id < 4; ++id) {
        auto entry = std::make_unique<ReorderListButton>();
        // The id doubles as the theme's value: EventThemeInfo is built from it and selectedButton
        // casts it to EventTheme, so the ids must match the values of that enum.
        entry->id = id;
        entries.push_back(std::move(entry));
    }
    list->addButtons(std::move(entries), -1);
    // Kept so that selectedButton can tell this list from another one; it is cleared there once a
    // theme is picked.
    themeList = list.get();
    themeBox = UIMessageBox::createMessageBox(nullptr, "Choose a Theme", panel.get(), 0).get();
}

// Builds the visible cell for one theme entry, with the picture hanging from the top and the name
// below. It has no parent, since the button is returned to the caller for placing.
engine::RefPtr<IButton> CreateScene::createButton(ReorderList* list, ReorderListButton* entry) {
    if (!list || !entry) return nullptr;
    const Size cell = list->getItemSize();
    const float w = cell.width, h = cell.height;
    auto button = Button::create(nullptr, Vec2(0, 0), cell, kClear, kPressed, static_cast<int>(smallMargin), kPressed);
    EventThemeInfo info(entry->id);
    if (engine::Texture* preview = AssetManager::getTexture(info.previewImage)) {
        auto sprite = engine::Sprite::createWithTexture(preview);
        sprite->setAnchorPoint(Vec2(0.5f, 1));
        sprite->setPosition(w / 2, h - 0.04f * h);
        Size t = preview->getContentSize();
        // The smaller factor makes the picture fit both ways without distortion. For a cell of 200
        // by 100 and a picture of 300 by 200, the factors are 72 / 200 = 0.36 and 192 / 300 =
        // 0.64, so it is drawn 108 by 72.
        float scale = std::min(0.72f * h / t.height, (w - 0.08f * h) / t.width);
        sprite->setScale(scale);
        button->addChild(sprite.get());
    }
    TextLabel::create(button.get(), Vec2(w / 2, 0.12f * h), info.displayName, Size(0.95f * w, 0.192f * h), kWhite,
                      0.192f * h, Vec2(0.5f, 0.5f), kBoldFont, false);
    return button;
}

void CreateScene::selectedButton(ReorderList* list, ReorderListButton* entry) {
    // themeList is cleared after the first pick, so a further tap on the same list is ignored.
    if (!entry || list != themeList) return;
    theme = static_cast<EventTheme>(entry->id);
    EventThemeInfo info(theme);
    if (themePreview) {
        if (engine::Texture* preview = AssetManager::getTexture(info.previewImage)) {
            // Measured on the old preview before it goes, so that the new picture has the same
            // height whatever its texture size.
            float height = themePreview->getBoundingBox().size.height;
            auto sprite = engine::Sprite::createWithTexture(preview);
            sprite->setAnchorPoint(themePreview->getAnchorPoint());
            sprite->setPosition(themePreview->getPosition());
            events::scaleToHeight(sprite.get(), height);
            // The old preview must still be attached here, because its parent is where the new one
            // is added. Only then is it removed and the member pointed at its successor.
            themePreview->getParent()->addChild(sprite.get());
            themePreview->removeFromParent();
            themePreview = sprite.get();
        }
    }
    if (themeButton) themeButton->setLabelText(info.displayName);
    // Comes last because the list and its entries belong to this box; list and entry should not be
    // used after it. Clearing both pointers lets the chooser be opened afresh.
    if (themeBox) themeBox->removeMessageBox();
    themeBox = nullptr;
    themeList = nullptr;
}

// Turns a picker hour into a 24-hour one and keeps the " :" ending. "02 :" with PM gives "14 :",
// "12 :" with AM gives "00 :", and "12 :" with PM stays "12 :". It reverses the conversion in
// startTimeTexts.
std::string CreateScene::getMilitaryTime(const std::string& hour, const std::string& ampm) {
    int v = 0;
    for (char c : hour) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        v = v * 10 + (c - '0');
        // Ends a long run of digits before the int could overflow.
        if (v > 99) break;
    }
    if (Utils::isEqual(ampm, "PM") && v < 12) v += 12;
    else if (Utils::isEqual(ampm, "AM") && v == 12) v = 0;
    return formatted("%02d", v) + " :";
}

// "Mar" is found at index 2 and gives "03". The loop covers January to November and everything
// else becomes "12", including the picker's "MM", so hasBlankFields has to turn that away first.
std::string CreateScene::monthNumber(const std::string& month) {
    for (int i = 0; i < 11; ++i)
        if (Utils::isEqual(month, kMonths[i])) return formatted("%02d", i + 1);
    return "12";
}

bool CreateScene::hasBlankFields(const Form& form) {
    // The texts are trimmed for the test, so a field holding only spaces counts as blank. Hour,
    // minute and AM/PM are not tested, since their starting texts already form a valid time.
    if (trimmed(form.name).empty() || trimmed(form.description).empty() || trimmed(form.location).empty()) return true;
    if (form.month.empty() || form.day.empty() || form.year.empty() || form.typeCode.empty()) return true;
    // The pickers' starting texts mean the date was never picked.
    return form.day == "DD" || form.month == "MM" || form.year == "YYYY";
}

// Builds the form-encoded body from a form that has passed hasBlankFields. The texts are trimmed
// again here, because the Form holds them as typed.
std::string CreateScene::requestBody(const Form& form, bool editing, const std::string& authID, const std::string& eventID) {
    std::string name = trimmed(form.name);
    std::string description = trimmed(form.description);
    std::string location = trimmed(form.location);
    // Only the two digits are kept; the " :" ending belongs to the picker label.
    std::string hour24 = getMilitaryTime(form.hour, form.ampm).substr(0, 2);
    // Year "2024", month "Jul", day "05", hour "02 :", minute "30" and "PM" give "2024-07-05
    // 14:30:00", the layout startTimeTexts reads back when the event is edited.
    std::string start = form.year + "-" + monthNumber(form.month) + "-" + form.day + " " + hour24 + ":" + form.minute + ":00";
    std::string body = "auth=" + authID + "&EvtName=" + Utils::UriEncode(name) + "&EvtDesc=" + Utils::UriEncode(description) +
                       "&EvtLoc=" + Utils::UriEncode(location) + "&EvtType=" + form.typeCode +
                       "&EvtStartTime=" + Utils::UriEncode(start) + "&EvtTheme=" + themeToString(form.theme);
    if (editing) return body + "&EvtID=" + eventID;
    return body + "&EvtLocID=0" + "&EvtPicURL=DM" + eventID + Utils::UriEncode(name);
}

// Takes a snapshot of the widgets, so that the checks and the request body work on plain values.
// The type code comes from chosenType, because the label shows only the name.
CreateScene::Form CreateScene::readForm() const {
    Form form;
    form.name = nameField->getText();
    form.description = descriptionField->getText();
    form.location = locationField->getText();
    form.day = labelOf(dayButton);
    form.month = labelOf(monthButton);
    form.year = labelOf(yearButton);
    form.hour = labelOf(hourButton);
    form.minute = labelOf(minuteButton);
    form.ampm = labelOf(ampmButton);
    form.typeCode = chosenType.type;
    form.theme = theme;
    return form;
}

void CreateScene::CreatePressed(IButton*) {
    Form form = readForm();
    // Nothing is sent while a field is blank, and the form stays open with its entries.
    if (hasBlankFields(form)) {
        UIMessageBox::createMessageBox(nullptr, "Notice!", "You cannot leave any fields blank", 1, "OK");
        return;
    }
    Globals* globals = Globals::getInstance();
    const bool editing = mode == Edit_Event_Scene;
    std::string body = requestBody(form, editing, globals->authID, globals->eventID);
    // The two modes differ in path, waiting text and reply handler: creating has to read a new
    // event ID from the reply, while editing keeps the current one.
    if (editing)
        URLConnection::sendRequest(this, kEditPath, body, [this](ResponsePackage package) { editedEvent(package); },
                                   "Saving Changes", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
    else
        URLConnection::sendRequest(this, kCreatePath, body, [this](ResponsePackage package) { CreateAccount(package); },
                                   "Creating Event", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

void CreateScene::CreateAccount(const ResponsePackage& package) {
    if (!alive) return;
    // Said aloud: a silent form invites a second tap, which creates the event twice once the
    // service is back.
    if (AccountJson::isTransportFailure(package)) {
        displayNetworkErrorMsg("");
        return;
    }
    if (package.error != REQUEST_ERROR_NONE) return;
    // Walks down evlst, event and EvtID one step at a time. Each step may give null, and the next
    // one dereferences it, so it has to be tested first; without an ID the form stays where it is.
    const Json::Value* list = AccountJson::member(package.value, "evlst");
    const Json::Value* event = list ? AccountJson::member(*list, "event") : nullptr;
    const Json::Value* id = event ? AccountJson::member(*event, "EvtID") : nullptr;
    if (!id) return;
    Globals* globals = Globals::getInstance();
    // The new event becomes the current one before the scene changes, so the options scene opens
    // on it. The name is cleared because it would still be that of the previous event.
    globals->eventID = AccountJson::text(*id);
    globals->eventName.clear();
    SceneManager::changeToScene(Event_Options_Scene, TRANSITION_SLIDE_RIGHT, true);
}

void CreateScene::editedEvent(const ResponsePackage& package) {
    if (!alive) return;
    // On an error the form stays open with its entries, so the changes can be corrected and sent
    // again.
    if (package.error != REQUEST_ERROR_NONE) {
        UIMessageBox::createMessageBox(nullptr, "Notice!", "You have sent incorrect or incomplete data", 1, "Close");
        return;
    }
    SceneManager::changeToScene(Event_Options_Scene, TRANSITION_SLIDE_RIGHT, true);
}
