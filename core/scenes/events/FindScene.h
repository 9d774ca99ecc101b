#pragma once

#include "frame/_UIScene.h"
#include "service/ResponsePackage.h"

#include <string>

class Button;
class IButton;
class TextField;

// Finds one event by the 11-digit ID or the 8-character short code the user types, and
// opens its hub screen.
class FindScene : public _UIScene {
public:
    static constexpr const char* kSearchPath = "events/getEventList.php?";

    FindScene();

    void FindPressed(IButton* button);
    void CheckEvent(const ResponsePackage& package);
    void didEnter() override {}
    void didExit() override {}
    void didUpdate(float) override {}

    // The typed text without any space, upper-cased.
    static std::string cleanEventID(const std::string& typed);
    // Why a cleaned ID cannot be looked up, as the notice says it; empty when it can.
    static std::string refusalFor(const std::string& idText);
    // The search body; the ID is encoded like any typed text.
    static std::string searchBody(const std::string& authID, const std::string& idText);

    std::string idText;
    TextField* idField = nullptr;
    Button* findButton = nullptr;
};
