#pragma once

#include "frame/EventTheme.h"
#include "frame/_UIScene.h"
#include "service/EventType.h"
#include "service/ResponsePackage.h"
#include "widgets/ReorderListDelegate.h"

#include <functional>
#include <string>
#include <vector>

class Button;
class IButton;
class ReorderList;
class ScrollList;
class TextField;
class TextLabel;
class UIMessageBox;
namespace engine {
class Node;
class Sprite;
class Texture;
}

// The form for a new event (scene type 3) and for changing the current one (scene type 4):
// name, location, description, type, start date and time from pop-up lists, and a theme.
class CreateScene : public _UIScene, public ReorderListDelegate {
public:
    using ListCallback = std::function<void(ScrollList*, IButton*)>;

    static constexpr const char* kCreatePath = "events/insertNewEvent.php?";
    static constexpr const char* kEditPath = "events/editFullEventInfo.php?";
    static constexpr int kNameLimit = 36;
    static constexpr int kLocationLimit = 36;
    static constexpr int kDescriptionLimit = 200;

    explicit CreateScene(SceneType type);

    void didEnter() override;
    void didExit() override {}
    void didUpdate(float) override {}

    void eventNameChanged(TextField* field, const char* text);
    void eventLocationChanged(TextField* field, const char* text);
    void eventDescriptionChanged(TextField* field, const char* text);

    void eventTypePressed(IButton* button);
    void Start_btn_Day_Pressed(IButton* button);
    void Start_btn_Month_Pressed(IButton* button);
    void Start_btn_Year_Pressed(IButton* button);
    void Start_btn_Hour_Pressed(IButton* button);
    void Start_btn_Min_Pressed(IButton* button);
    void Start_btn_AMPM_Pressed(IButton* button);
    void eventTypeSelected(ScrollList* list, IButton* button);
    void Start_GetDataDay(ScrollList* list, IButton* button);
    void Start_GetDataMonth(ScrollList* list, IButton* button);
    void Start_GetDataYear(ScrollList* list, IButton* button);
    void Start_GetDataHour(ScrollList* list, IButton* button);
    void Start_GetDataMin(ScrollList* list, IButton* button);
    void Start_GetDataAMPM(ScrollList* list, IButton* button);
    void chooseThemePressed(IButton* button);

    engine::RefPtr<IButton> createButton(ReorderList* list, ReorderListButton* entry) override;
    void selectedButton(ReorderList* list, ReorderListButton* entry) override;

    engine::Texture* getThemePreview(bool isNew, std::string& name);
    ScrollList* newScrollList(const std::vector<std::string>& texts, const std::string& title, const ListCallback& callback);
    ScrollList* newScrollList(const std::vector<std::string>& texts, const std::vector<std::string>& codes,
                              const std::string& title, const ListCallback& callback);
    Button* createButton(engine::Vec2 position, const std::string& label, const std::function<void(IButton*)>& callback,
                         engine::Size size, engine::Vec2 anchor);
    void CreatePressed(IButton* button);
    void CreateAccount(const ResponsePackage& package);
    void editedEvent(const ResponsePackage& package);

    // "07 :" with "PM" gives "19 :"; "12 :" with "AM" gives "00 :".
    static std::string getMilitaryTime(const std::string& hour, const std::string& ampm);
    // Height of a pop-up list of n entries in a window `height` high.
    static float MakeListHeight(float height, int n);
    // "Jan" "01" ... "Nov" "11"; anything else "12".
    static std::string monthNumber(const std::string& month);

    // What the start-time pickers show for a stored "YYYY-MM-DD hh:mm" time.
    struct StartTimeTexts {
        std::string day, month, year, hour, minute, ampm;
    };
    // False when the text is too short to hold a time.
    static bool startTimeTexts(const std::string& startTime, StartTimeTexts& out);

    // Everything the form sends, as the user left it (texts not yet trimmed).
    struct Form {
        std::string name, description, location;
        std::string day, month, year, hour, minute, ampm;
        std::string typeCode;
        EventTheme theme = EventTheme::Standard;
    };
    // True when something is missing: an empty field, no type, or a date part never picked.
    static bool hasBlankFields(const Form& form);
    // The request body of a form that has no blank fields; `eventID` is the current event's.
    static std::string requestBody(const Form& form, bool editing, const std::string& authID, const std::string& eventID);
    // Cuts to at most `limit` bytes without splitting a character.
    static std::string cutToBytes(const std::string& text, int limit);

    int mode;
    engine::Node* content = nullptr;
    TextField* nameField = nullptr;
    TextField* locationField = nullptr;
    TextField* descriptionField = nullptr;
    Button* typeButton = nullptr;
    TextLabel* typeLabel = nullptr;
    EventType chosenType;
    Button* dayButton = nullptr;
    Button* monthButton = nullptr;
    Button* yearButton = nullptr;
    Button* hourButton = nullptr;
    Button* minuteButton = nullptr;
    Button* ampmButton = nullptr;
    EventTheme theme = EventTheme::Standard;
    engine::Sprite* themePreview = nullptr;
    Button* themeButton = nullptr;
    ReorderList* themeList = nullptr;
    UIMessageBox* themeBox = nullptr;
    Button* submitButton = nullptr;

private:
    // The form's column: its size, the spacing between rows, and where the next row starts.
    struct FormLayout {
        float width = 0, height = 0;
        float gap = 0, wideGap = 0, headingGap = 0;
        float rowHeight = 0, headingHeight = 0;
        float y = 0;
    };
    FormLayout buildContentArea();
    void buildTextRows(FormLayout& form);
    void buildStartRow(FormLayout& form);
    void buildThemeRow(FormLayout& form);
    void buildSubmitButton(const FormLayout& form);
    void limitLength(TextField* field, const char* text, int limit, const char* toast);
    static void setPicked(Button* button, IButton* chosen);
    static std::string labelOf(Button* button);
    Form readForm() const;
};
