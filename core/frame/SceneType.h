#pragma once

#include <cstdint>

// Screen numbers. They are stored in the back stack and compared by screens, so the
// values are fixed; unused numbers keep their places.
enum SceneType : std::int32_t {
    INVALID_SCENE_TYPE = 0,
    Signature_Scene = 1,
    Camera__Scene = 2,
    Create_Scene = 3,
    Edit_Event_Scene = 4,
    Event_Options_Scene = 5,
    Unused_Scene_6 = 6,
    Find_Scene = 7,
    Home_Scene = 8,
    Inbox_Scene = 9,
    Inbox_Pic_Scene = 10,
    Invite_Scene = 11,
    Manager_Invite_Scene = 12,
    Login_Scene = 13,
    My_Events_Scene = 14,
    My_Account_Scene = 15,
    Register_Scene = 16,
    Send_Email_Scene = 17,
    Sent_Photos_Scene = 18,
    Sent_Photos_Pic_Scene = 19,
    Uploads_Scene = 20, // built by the home screen's uploads line, not by the navigator
    PhotobookScene_Type = 27,
    PurchaseScene_Type = 28,
    BillingInfoScene_Type = 29,
    PurchaseSummaryScene_Type = 30,
    Unused_Scene_31 = 31,
};

// Diagnostic name of a scene type ("INVALID_SCENE_TYPE" for unknown numbers).
const char* sceneTypeName(std::int32_t type);

enum TransitionType : std::int32_t {
    TRANSITION_NONE = 0,
    TRANSITION_SLIDE_LEFT = 1,  // slide in from the left (going back)
    TRANSITION_SLIDE_RIGHT = 2, // slide in from the right (going forward)
};
