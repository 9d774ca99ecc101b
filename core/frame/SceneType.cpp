/*
 * Turns a screen number into fixed text for the log, such as the breadcrumb written at a scene
 * change; the numbers are spelled out, so a new screen needs its own case here as well as in the
 * enum.
 */
#include "frame/SceneType.h"

const char* sceneTypeName(std::int32_t type) {
    switch (type) {
    case 1: return "Signature_Scene";
    case 2: return "Camera__Scene";
    case 3: return "Create_Scene";
    case 4: return "Edit_Event_Scene";
    case 5: return "Event_Options_Scene";
    case 7: return "Find_Scene";
    case 8: return "Home_Scene";
    case 9: return "Inbox_Scene";
    case 10: return "Inbox_Pic_Scene";
    case 11: return "Invite_Scene";
    case 12: return "Manager_Invite_Scene";
    case 13: return "Login_Scene";
    case 14: return "My_Events_Scene";
    case 15: return "My_Account_Scene";
    case 16: return "Register_Scene";
    case 17: return "Send_Email_Scene";
    case 18: return "Sent_Photos_Scene";
    case 19: return "Sent_Photos_Pic_Scene";
    case 20: return "Uploads_Scene";
    case 27: return "PhotobookScene";
    case 28: return "PurchaseScene";
    case 29: return "BillingInfoScene";
    case 30: return "PurchaseSummaryScene";
    // Reached by 0, 6, 21 to 26, 31 and anything outside 0 to 31.
    default: return "INVALID_SCENE_TYPE";
    }
}
