// Service replies, whatever they hold, handed to the reply handlers of the event, hub, camera,
// inbox, invitation, photobook and checkout screens as if their requests had been answered.
#include "FuzzApp.h"
#include "FuzzInput.h"

#include "frame/Globals.h"
#include "scenes/capture/CameraSceneEvent.h"
#include "scenes/checkout/PurchaseSummaryScene.h"
#include "scenes/events/CreateScene.h"
#include "scenes/events/EventOptions.h"
#include "scenes/events/FindScene.h"
#include "scenes/events/My_EventScene.h"
#include "scenes/inbox/InboxScene.h"
#include "scenes/inbox/InboxScenePIC.h"
#include "scenes/inbox/InviteScene.h"
#include "scenes/inbox/SendScene_Email.h"
#include "scenes/photobook/PhotobookScene.h"
#include "service/URLConnection.h"

#include "engine/net/HttpClient.h"

namespace {

// Runs `handle` on the active screen of `type` when the navigator could make one.
template <typename Screen, typename Handle> void on(SceneType type, Handle handle) {
    // The handler gets a reference, so it never sees a null screen; when no screen was made, the
    // input passes without calling it. The handler runs before this returns, which is why the
    // lambdas below may capture locals by reference.
    if (Screen* screen = FuzzApp::show<Screen>(type)) handle(*screen);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzApp::start(argc, argv);
    Globals* globals = Globals::getInstance();
    // The event's ID is kept in two places, currentEvent.ID and eventID, and both get the same
    // value so that screens reading either one agree.
    globals->currentEvent.ID = "20000000053";
    globals->currentEvent.name = "Zedezada Demo Party";
    globals->currentEvent.startTime = "2027-01-01 10:00";
    globals->currentEvent.type = "2";
    globals->eventID = "20000000053";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    std::uint8_t which = input.byte();
    // One byte makes several choices: the top bit the status, the low bits the scene and the
    // handler. Changing how one choice reads it also changes what saved inputs do.
    std::uint8_t variant = input.byte();
    engine::HttpResponse response;
    response.statusCode = (variant & 0x80) ? 500 : 200;
    response.succeeded = response.statusCode == 200;
    std::string body = input.rest();
    response.body.assign(body.begin(), body.end());
    const ResponsePackage package = URLConnection::classifyResponse(&response);

    // Cases 0 to 12 do the work; a remainder of 13 reaches the default, where the reply is only
    // classified and a frame is run.
    switch (which % 14) {
    case 0: on<My_EventScene>(My_Events_Scene, [&](My_EventScene& s) { s.Getevent(package); }); break;
    case 1: on<FindScene>(Find_Scene, [&](FindScene& s) { s.CheckEvent(package); }); break;
    case 2: on<CreateScene>(Create_Scene, [&](CreateScene& s) { s.CreateAccount(package); }); break;
    // The same class serves two scene types, so the reply to an edit is handled on the scene
    // opened for editing, not on the one for creating.
    case 3: on<CreateScene>(Edit_Event_Scene, [&](CreateScene& s) { s.editedEvent(package); }); break;
    case 4: on<EventOptions>(Event_Options_Scene, [&](EventOptions& s) { s.GotEvent(package); }); break;
    case 5:
        on<InboxScene>(variant & 1 ? Sent_Photos_Scene : Inbox_Scene, [&](InboxScene& s) {
            // Seven is odd, so each handler is reached with both scenes: variant 3 runs
            // declineResponse on the sent list, and variant 10 runs it on the inbox.
            switch (variant % 7) {
            case 0: s.GetInbox(package); break;
            case 1: s.GetInvites(package); break;
            case 2: s.acceptedResponse(package); break;
            case 3: s.declineResponse(package); break;
            case 4: s.withdrawResponse(package); break;
            case 5: s.resendResponse(package); break;
            default: s.gotCanShareToEmail(package); break;
            }
        });
        break;
    case 6:
        on<InboxScenePIC>(variant & 1 ? Sent_Photos_Pic_Scene : Inbox_Pic_Scene, [&](InboxScenePIC& s) {
            // As above, both scenes reach each handler: variant 5 deletes on the sent pictures,
            // variant 2 on the inbox.
            switch (variant % 3) {
            case 0: s.GetImageCount(package); break;
            case 1: s.gotEventImage(package); break;
            default: s.DeleteImage(package); break;
            }
        });
        break;
    case 7:
        on<InviteScene>(variant & 1 ? Manager_Invite_Scene : Invite_Scene, [&](InviteScene& s) {
            // Bit 0 picked the scene and bit 1 picks the handler, which gives all four pairings.
            if (variant & 2) s.gotCanSendToRecipient(package);
            else s.didNotifyServerOfInvite(package);
        });
        break;
    case 8: on<SendScene_Email>(Send_Email_Scene, [&](SendScene_Email& s) { s.foundUser(package); }); break;
    case 9: on<CameraSceneEvent>(Camera__Scene, [&](CameraSceneEvent& s) { s.PostMemo(package); }); break;
    case 10: on<PhotobookScene>(PhotobookScene_Type, [&](PhotobookScene& s) { s.createdBook(package); }); break;
    case 11:
        on<PurchaseSummaryScene>(PurchaseSummaryScene_Type, [&](PurchaseSummaryScene& s) {
            if (variant & 1) s.gotBookProgress(package);
            else s.didFetchBookInfo(package);
        });
        break;
    case 12: {
        std::vector<eventData> events;
        // The list reader is static and fills a list of its own, so it needs no screen and starts
        // empty for each input.
        My_EventScene::readEventList(package, events);
        break;
    }
    default: break;
    }
    FuzzApp::frames(1);
    return 0;
}
