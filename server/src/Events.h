#pragma once

#include "Database.h"
#include "JsonWriter.h"

#include <cstdint>
#include <optional>
#include <string>

namespace server {

struct EventRow {
    std::int64_t id = 0;
    std::string evtID;
    std::string shortCode;
    std::string name;
    std::string descr;
    std::string loc;
    std::string startTime;
    std::int64_t type = 0;
    std::string theme;
};

// A user's standing in one event: management level 0-5 and invitation state.
// States: 0 creator, 2 joined by invitation, -1 declined, -2 not a member (found by
// search: level 1, may look but not add).
struct EventAccess {
    EventRow event;
    int level = 0;
    int status = -2;
    bool member = false;

    // The app's privilege bit masks per level; the service checks the same bits.
    bool allows(int flag) const;
    enum Flag { View = 1, AddCard = 2, Edit = 4, InviteGuest = 8, InviteManager = 16, ManageImages = 32 };
};

class Events {
public:
    static int maskForLevel(int level);
    // By 11-digit ID or 8-character short code (any letter case); none when malformed or unknown.
    static std::optional<EventRow> find(Database& db, const std::string& idOrCode);
    static EventAccess access(Database& db, const EventRow& event, std::int64_t userID);
    static std::optional<EventAccess> lookup(Database& db, const std::string& idOrCode, std::int64_t userID);
    static void write(JsonWriter& w, const EventRow& event, int level, int status);
    // "1" per existing image slot, "0" per removed one; kind "evt" or "photo".
    static std::string imageMask(Database& db, std::int64_t eventID, const char* kind);
    static std::string photoDisplayOrder(Database& db, std::int64_t eventID);
    static std::string newEventID(Database& db);
    static std::string newShortCode(Database& db);
};

} // namespace server
