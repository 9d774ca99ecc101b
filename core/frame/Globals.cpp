/*
 * Holds the state shared for the whole run in a single object that the static methods reach
 * through getInstance. Event types follow a cycle: updateEventTypes sends the request, and
 * didUpdateEventTypes either stores the list or schedules the next attempt. Images follow another:
 * getImageCount turns the event's mask into a list of image numbers, which getNextImageIndex reads
 * and removeImageAtIndex shortens. Upload work is passed on to the queue owned here.
 */
#include "frame/Globals.h"

#include "bridge/PlatformBridge.h"
#include "frame/FrameHooks.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "engine/scene/Director.h"

#include <algorithm>

// Runs while getInstance's static is still being initialised, so nothing called from here may call
// getInstance: entering that initialisation again is undefined.
Globals::Globals() : uploadQueue(new UploadQueue()) {
    URLConnection::addLongLivedSender(this);
    URLConnection::addLongLivedSender(uploadQueue.get());
    // Capturing this is sound because the instance is never released. The token is read when the
    // source is asked, so later changes to it are seen.
    URLConnection::setUploadTokenSource([this] { return uploadToken; });
    FrameHooks::install();
}

void Globals::update(float dt) { uploadQueue->update(dt); }

void Globals::didFTPFile(bool success, std::string path) { uploadQueue->didFTPFile(success, std::move(path)); }

Globals* Globals::getInstance() {
    // Held for the whole run, never released: nothing may outlive it.
    static Globals* instance = [] {
        auto* globals = new Globals();
        globals->retain();
        return globals;
    }();
    return instance;
}

std::string Globals::getAuthID() { return getInstance()->authID; }

std::string Globals::getEventID() { return getInstance()->eventID; }

GootenOrderItem* Globals::getGootenOrderItem() { return getInstance()->gootenOrderItem.get(); }

std::string Globals::getPrinterIP() { return UploadQueue::getPrinterIP(); }

std::string Globals::convertMonth(const std::string& month) {
    static const char* const names[] = {"Jan", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The number is used directly as the index into thirteen names: 0 and 1 both give "Jan", 12
    // gives "Dec", and 13 or -1 gives an empty text.
    int number = Utils::intFromString(month);
    if (number < 0 || number > 12) return "";
    return names[number];
}

// Empties these four texts only; the upload token, current event, event types and image list are
// left as they are.
void Globals::clearSessionData() {
    Globals* globals = getInstance();
    globals->authID = "";
    globals->userName = "";
    globals->eventID = "";
    globals->eventName = "";
}

EventThemeInfo Globals::getEventTheme() { return EventThemeInfo(stringToTheme(getInstance()->currentEvent.theme)); }

void Globals::clearOldFilesWithPrefix(const std::string& prefix, const std::string& eventID) {
    // An empty prefix would match every file in the writable folder.
    if (prefix.empty()) {
        engine::Log::printf(engine::LogLevel::Error,
                            "Error: @ Globals::clearOldFilesWithPrefix - a non-empty prefix must be provided!");
        return;
    }
    // The platform layer owns the cache folder and deletes the files itself.
    PlatformBridge::clearOldFilesWithPrefix(prefix, eventID);
}

bool Globals::getDidLogout() const { return didLogout; }

void Globals::setDidLogout(bool value) { didLogout = value; }

namespace {

// Upper limit in seconds for the doubling pause. After a success the pauses run 1, 2, 4, 8, 16, 32
// and then stay at 60, since 64 is cut down.
constexpr float kEventTypesRetryLongest = 60.0f;

// Text of a reply member that should be a string or a number; "" for anything else.
std::string memberText(const Json::Value& object, const char* name) {
    // Looking up a name in a value that is neither an object nor null is an error in JsonCpp,
    // hence the check. A missing member reads as null and ends as "".
    if (!object.isObject()) return "";
    const Json::Value& member = object[name];
    if (member.isString() || member.isNumeric() || member.isBool()) return member.asString();
    return "";
}

bool hasMembers(const Json::Value& value) { return (value.isObject() || value.isArray()) && value.size() > 0; }

// Overwrites both fields even when it returns false, so an entry reused across a loop never keeps
// text from the element before.
bool readEventType(const Json::Value& element, EventType& out) {
    out.name = memberText(element, "ETName");
    out.type = memberText(element, "EvtType");
    return !out.name.empty() && !out.type.empty();
}

} // namespace

void Globals::updateEventTypes() {
    Globals* globals = getInstance();
    URLConnection::sendRequest(globals, "events/getEventTypeList.php?", "auth=" + globals->authID + "&EvtType=0",
                               [](ResponsePackage package) { didUpdateEventTypes(package); }, "", URLConnection::kUseBaseAddress, URLConnection::kSilentNoNetwork);
}

void Globals::didUpdateEventTypes(const ResponsePackage& package) {
    Globals* globals = getInstance();
    auto& director = engine::Director::getInstance();
    const Json::Value& value = package.value;
    const Json::Value* list = value.isObject() && value.isMember("evtypelst") ? &value["evtypelst"] : nullptr;
    // A non-empty string also counts as a list that arrived. It yields no entries below, so the
    // pause is reset and the known types are kept.
    bool listPresent = list && (hasMembers(*list) || (list->isString() && !list->asString().empty()));
    if (package.error != REQUEST_ERROR_NONE || !listPresent) {
        engine::Log::printf(engine::LogLevel::Error, "Error: failed to get event type list!");
        // Asked again after a pause, not at once: a failing service is not hammered.
        float delay = globals->eventTypesRetryDelay;
        globals->eventTypesRetryDelay = std::min(delay * 2.0f, kEventTypesRetryLongest);
        // The key and target let a later success cancel this attempt, for instance when another
        // caller's request got through first.
        director.getScheduler().scheduleOnce([](float) { updateEventTypes(); }, globals, delay, kEventTypesRetryKey);
    } else {
        globals->eventTypesRetryDelay = 1.0f;
        director.getScheduler().unschedule(kEventTypesRetryKey, globals);
        std::vector<EventType> collected;
        const Json::Value& types = list->isObject() ? (*list)["evtype"] : Json::Value::nullSingleton();
        EventType entry;
        if (types.isArray()) {
            for (const Json::Value& element : types) {
                if (readEventType(element, entry)) collected.push_back(entry);
            }
        } else if (readEventType(types, entry)) {
            collected.push_back(entry);
        }
        // When no entry was usable, the earlier types stay.
        if (!collected.empty()) globals->eventTypes = std::move(collected);
    }
    // Sent after a failure as well, so listeners must not take it as proof of a new list.
    director.getEventDispatcher().dispatchCustomEvent(kEventListUpdatedEvent);
}

std::int32_t Globals::getImageCount(const ResponsePackage& package) {
    Globals* globals = getInstance();
    const Json::Value& value = package.value;
    // The object test comes first because the lookup of "event" by name depends on it.
    if (package.error == REQUEST_ERROR_NONE && value.isObject() && hasMembers(value["event"]) &&
        value["event"].isObject()) {
        std::string mask = memberText(value["event"], "EvtImageMask");
        if (mask.empty()) return 0;
        updateListOfImageIndices(mask);
        return static_cast<std::int32_t>(globals->imageIndices.size());
    }
    engine::Log::printf(engine::LogLevel::Error, "Error: failed to update the image count!");
    return 0;
}

// Image numbers start at 1: the mask "10110" gives 1, 3, 4. The list is therefore ascending and
// free of duplicates, and 0 is never an image number.
void Globals::updateListOfImageIndices(const std::string& mask) {
    auto& indices = getInstance()->imageIndices;
    indices.clear();
    for (size_t position = 0; position < mask.size(); ++position) {
        if (mask[position] == '1') indices.push_back(static_cast<std::int32_t>(position + 1));
    }
}

std::int32_t Globals::getNextImageIndex(std::int32_t& position) {
    const auto& indices = getInstance()->imageIndices;
    // Returned before the clamp, whose upper bound would be -1 here, below its lower one, which is
    // undefined. The 0 means there is no image.
    if (indices.empty()) return 0;
    const auto count = static_cast<std::int32_t>(indices.size());
    // Corrects the caller's variable too: with the list 1, 3, 4, position 5 becomes 2 and the
    // result is 4. Moving on to the next position is left to the caller.
    position = std::clamp(position, 0, count - 1);
    return indices[static_cast<size_t>(position)];
}

// Takes a position in the list, not an image number. Removing position 1 from 1, 3, 4 drops image
// 3, and position 1 then names image 4.
void Globals::removeImageAtIndex(std::int32_t position) {
    auto& indices = getInstance()->imageIndices;
    if (position < 0 || static_cast<size_t>(position) >= indices.size()) {
        engine::Log::printf(engine::LogLevel::Error, "Error @ Globals::removeImageAtIndex: invalid index %d", position);
        return;
    }
    indices.erase(indices.begin() + position);
}
