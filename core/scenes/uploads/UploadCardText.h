#pragma once

#include "service/UploadQueue.h"

#include <cstdint>
#include <string>

// What the Uploads screen and the home screen's line say about queued cards. No pixels here.
namespace UploadCardText {

// "To event 123", "To bob@example.com", "To the photo printer", or "Unknown destination".
std::string destination(const std::string& name);
// "Waiting to be sent", "Sending…", "Will retry at 20:41:05" (local time), "Could not be sent: reason".
std::string state(const UploadQueue::Card& card);
// "2 cards waiting to be sent · 1 could not be sent"; empty when there is neither.
std::string summary(const UploadQueue::Summary& counts);
// "HH:MM:SS" of a wall-clock time (milliseconds since 1970) in local time.
std::string clockTime(std::int64_t wallMillis);

} // namespace UploadCardText
