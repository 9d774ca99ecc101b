#pragma once

#include "frame/RotatableScene.h"
#include "frame/_UIScene.h"
#include "service/EventType.h"
#include "service/ResponsePackage.h"

#include "engine/event/EventDispatcher.h"

#include <string>
#include <vector>

class Button;
class IButton;
class ScrollBox;
class TextField;
namespace engine {
class Sprite;
}

// One event of the user's list, as the list reply names it.
struct eventData {
    std::string eventID;   // "EvtID"
    std::string eventName; // "EvtName"
    std::string eventType; // "EvtType", the numeric type code as text
    std::string shortCode; // "EvtShortCode", empty when the reply has none
};

// The events the user belongs to, two to a row, filtered by a search text (ID, name or
// short code) and by the type chosen in a pull-down panel of event types.
class My_EventScene : public _UIScene, public RotatableScene {
public:
    static constexpr const char* kListPath = "events/getEventList.php?";

    My_EventScene();
    ~My_EventScene() override;

    void didEnter() override;
    void didExit() override;
    void didUpdate(float) override {}
    void screenDidRotate(int, int) override {}

    void drawEventsList();
    void createEventOptions();
    void toggleEventOptions(IButton* button);
    void eventTypePushed(IButton* button);
    void GoToEventDetails(IButton* button);
    void eventButtonMoved(IButton* button, engine::Vec2 offset);
    void idInputChangedCallback(TextField* field, const char* text);
    void Getevent(const ResponsePackage& package);

    // What a list reply holds: false when it is not a success ("stat" OK); the listed
    // events are appended to `out` in reply order.
    static bool readEventList(const ResponsePackage& package, std::vector<eventData>& out);
    // Invitation states that keep an event off the list.
    static bool isHiddenInvitationStatus(int status);
    // Whether an entry is shown for the search text and the chosen type (empty: every type).
    static bool eventMatches(const eventData& entry, const std::string& searchText, const std::string& selectedType);

    std::vector<eventData> eventList;
    std::vector<EventType> typeList;
    std::string selectedType;
    TextField* searchField = nullptr;
    ScrollBox* listBox = nullptr;
    std::vector<Button*> eventButtons;
    Button* typePanel = nullptr;
    engine::Sprite* pulldownArrow = nullptr;
    Button* allEventsButton = nullptr;
    ScrollBox* typeBox = nullptr;
    std::vector<Button*> typeButtons;
    std::vector<float> typeButtonYs;
    engine::Sprite* typeHighlight = nullptr;
    float savedHighlightY = 0;
    bool typesExpanded = true;
    engine::EventDispatcher::ListenerId eventListListener = 0;

    // "  All Events (n)": n counts the events the list can show, whatever the filters.
    std::string allEventsText() const;

private:
    void fillTypeList();
    void updateAllEventsLabel();
};
