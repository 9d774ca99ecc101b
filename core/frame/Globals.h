#pragma once

#include "bridge/FTPFileDelegate.h"
#include "frame/EventThemeInfo.h"
#include "frame/_Event.h"
#include "model/GootenOrderItem.h"
#include "service/EventType.h"
#include "service/ResponsePackage.h"
#include "service/UploadQueue.h"

#include "engine/scene/Node.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>


// What the whole app shares while it runs: the logged-in user, the event being viewed,
// the photobook order and the background upload queue's state. A node so that the
// engine scheduler can tick it; created on first use and never destroyed.
class Globals : public engine::Node, public FTPFileDelegate {
public:
    static Globals* getInstance();

    static std::string getAuthID();
    static std::string getEventID();
    static GootenOrderItem* getGootenOrderItem();
    // Address of the photo printer the upload queue sends to.
    static std::string getPrinterIP();
    // "Jan".."Dec" for a month number given as text ("0" and "" read as January);
    // empty for anything outside 0..12.
    static std::string convertMonth(const std::string& month);
    // Logout: forgets the auth value, the user name and the event being viewed.
    static void clearSessionData();
    // Theme of the current event.
    static EventThemeInfo getEventTheme();
    // Deletes the cache files in the writable folder that start with the prefix but do
    // not belong to the event (the event ID follows the prefix, then "_").
    static void clearOldFilesWithPrefix(const std::string& prefix, const std::string& eventID);

    // Event types offered when creating an event: asks the service; the reply replaces
    // eventTypes and "Evt_EventListUpdated" is dispatched, whatever the outcome. A failed
    // lookup is asked again after a pause that doubles from 1 s up to 60 s.
    static void updateEventTypes();
    static void didUpdateEventTypes(const ResponsePackage& package);
    // Images of the current event: reads "event"/"EvtImageMask" from a reply, refreshes
    // imageIndices and returns their number (0 when the reply carries no mask).
    static std::int32_t getImageCount(const ResponsePackage& package);
    // '1' at position p means server image p + 1 exists.
    static void updateListOfImageIndices(const std::string& mask);
    // Server index at `position`, clamped into the list (the caller sees the corrected
    // position); 0 when there are no images.
    static std::int32_t getNextImageIndex(std::int32_t& position);
    static void removeImageAtIndex(std::int32_t position);

    static constexpr const char* kEventListUpdatedEvent = "Evt_EventListUpdated";
    static constexpr const char* kEventTypesRetryKey = "Globals_eventTypesRetry";

    // The upload queue's once-a-second tick (the scheduler calls it on the session).
    void update(float dt) override;
    // Printer transfers answer the session, which hands them to its queue.
    void didFTPFile(bool success, std::string path) override;

    virtual bool getDidLogout() const;
    virtual void setDidLogout(bool didLogout);

    const char* kindName() const override { return "Globals"; }

    std::vector<EventType> eventTypes;
    std::string uploadToken;
    std::string authID;
    std::string userName;
    std::string userID;
    std::string eventID;
    std::string eventName;
    std::string recipientEmail;
    std::string inboxUserName;
    _Event currentEvent;
    std::int32_t invitesReceivedCount = 0;
    std::int32_t invitesSentCount = 0;
    std::unique_ptr<GootenOrderItem> gootenOrderItem; // the photobook order being checked out, if any
    bool didLogout = false;

    // The background upload queue, owned for the whole run.
    engine::RefPtr<UploadQueue> uploadQueue;

    std::vector<std::int32_t> imageIndices;
    float eventTypesRetryDelay = 1.0f; // seconds before the next retry of a failed lookup

private:
    Globals();
    ~Globals() override = default;
};
