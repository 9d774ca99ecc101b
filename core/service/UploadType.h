#pragma once

#include <cstdint>

// The kind of a queued upload; its wire string is the second field of the pending-upload name.
enum class UploadType : std::int32_t {
    Event = 0,  // "evt": into an event's gallery
    Photo = 1,  // "photo": has no route
    Print = 2,  // "aprint": to the photo printer by FTP
    Inbox = 3,  // "ibx": into a user's inbox
};
