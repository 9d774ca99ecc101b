/*
 * Turns a queued card's file name, state and retry time, and the queue's counts, into the wording
 * shown to the user. The functions keep no state; state() uses clockTime() for the retry time, and
 * destination() works from the file name alone.
 */
#include "scenes/uploads/UploadCardText.h"

#include "service/PendingUploadName.h"
#include "utils/Utils.h"

#include <ctime>

namespace UploadCardText {

std::string destination(const std::string& name) {
    auto parsed = PendingUploadName::parse(name);
    // parsed may be read only after this test. A name that parses but is not a bare file name is
    // refused as well.
    if (!parsed || !PendingUploadName::isBareFileName(name)) return "Unknown destination";
    if (Utils::isEqual(parsed->type, "evt")) return "To event " + parsed->target;
    if (Utils::isEqual(parsed->type, "ibx")) return "To " + parsed->target;
    if (Utils::isEqual(parsed->type, "aprint")) return "To the photo printer";
    return "Unknown destination";
}

std::string clockTime(std::int64_t wallMillis) {
    // Whole seconds only: 1999 milliseconds becomes second 1.
    std::time_t seconds = static_cast<std::time_t>(wallMillis / 1000);
    std::tm local{};
    // A time that cannot be converted gives an empty string instead of a made-up hour.
    if (!localtime_r(&seconds, &local)) return "";
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

std::string state(const UploadQueue::Card& card) {
    switch (card.state) {
    case UploadQueue::CardState::Waiting: return "Waiting to be sent";
    case UploadQueue::CardState::Sending: return "Sending\u2026";
    case UploadQueue::CardState::RetryLater: return "Will retry at " + clockTime(card.retryAt);
    case UploadQueue::CardState::Parked: return "Could not be sent: " + card.reason;
    }
    // Reached only by a value outside the four cases.
    return "";
}

std::string summary(const UploadQueue::Summary& counts) {
    std::string text;
    if (counts.waiting > 0)
        text = std::to_string(counts.waiting) + (counts.waiting == 1 ? " card" : " cards") + " waiting to be sent";
    if (counts.parked > 0) {
        if (!text.empty()) text += " \u00b7 ";
        // The noun is added only when no waiting part came before it: with nothing waiting and 3
        // parked the text is "3 cards could not be sent".
        text += std::to_string(counts.parked) + (text.empty() ? (counts.parked == 1 ? " card" : " cards") : "") +
                " could not be sent";
    }
    return text;
}

} // namespace UploadCardText
