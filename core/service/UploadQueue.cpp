// The log lines name the session (Globals), which owned the queue's operations at first and
// whose name readers of the log and its tools know. File names in them carry the auth value:
// the log's secret redaction masks it.
#include "service/UploadQueue.h"

#include "bridge/PlatformBridge.h"
#include "service/PendingUploadName.h"
#include "service/ReplyJson.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"

#include "engine/base/Clock.h"
#include "engine/base/FaultHook.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "engine/scene/Director.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <limits>
#include <new>
#include <string_view>

using engine::FileUtils;
using engine::Log;
using engine::LogLevel;

namespace {

using ReplyJson::isPresent;
using ReplyJson::memberText;

// Number of leading hex digits of the picture's SHA-256 that go out as imgHash; at four bits a
// digit, 12 digits carry 48 bits.
constexpr std::size_t kImageHashLength = 12;
constexpr std::string_view kPrefix = PendingUploadName::kPrefix;

// What the user reads after "could not be sent: ".
constexpr const char* kRefusedName = "its file name is not one the app may open";
constexpr const char* kBadName = "its file name cannot be read";
constexpr const char* kUnreadable = "its file could not be read";
// Reached by the photo type: httpNextFile builds requests for evt and ibx only, and sendNextFile
// hands aprint to the printer before that.
constexpr const char* kNoRoute = "there is no way to send this kind of card";
constexpr const char* kTooLarge = "it is too large for the service";
constexpr const char* kPrinterRefused = "the printer did not take it";
// Doubles as the fallback in park(), which needs a reason that is not empty.
constexpr const char* kSendingFailed = "something went wrong while sending it";

// File names are appended straight to this path, so the code relies on it ending in a separator.
std::string writablePath() { return FileUtils::getInstance().getWritablePath(); }

// Milliseconds from `since` to now on the wrapping 32-bit clock.
std::int32_t elapsedSince(std::int32_t since) {
    // Subtracting as unsigned keeps the wrap well defined: from 2147483647 to -2147483648 is 1 ms.
    // Read back as signed, the result is right only for gaps under 2^31 ms, about 24 days.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Utils::getTimeMillis()) -
                                     static_cast<std::uint32_t>(since));
}

bool isDigits(const std::string& text) {
    // Empty text is refused explicitly, because all_of is true for an empty range. The unsigned
    // char parameter matters too: isdigit is undefined for negative values, which bytes above 127
    // can be where char is signed.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The prefix alone does not count; at least one character has to follow it.
bool isPendingName(const std::string& name) { return name.size() > kPrefix.size() && name.compare(0, kPrefix.size(), kPrefix) == 0; }

// The third "_"-piece as a number (runs of "_" are one separator); names without a readable one go last.
std::uint64_t sequenceOf(const std::string& name) {
    // Pieces are counted from 0, so piece 2 is the third: "a__b_17_c" splits into a, b, 17, c and
    // gives 17.
    int piece = 0;
    std::size_t i = 0;
    const std::size_t n = name.size();
    while (i < n) {
        while (i < n && name[i] == '_') ++i;
        if (i >= n) break;
        std::size_t end = i;
        while (end < n && name[end] != '_') ++end;
        if (piece == 2) {
            std::uint64_t value = 0;
            for (std::size_t k = i; k < end; ++k) {
                char c = name[k];
                // The bound is tested before the multiplication, so value * 10 + 9 can never
                // overflow. A number too long for 64 bits is treated like one with a stray letter
                // and sorts last.
                if (c < '0' || c > '9' || value > (std::numeric_limits<std::uint64_t>::max() - 9) / 10)
                    return std::numeric_limits<std::uint64_t>::max();
                value = value * 10 + static_cast<std::uint64_t>(c - '0');
            }
            return value;
        }
        ++piece;
        i = end;
    }
    return std::numeric_limits<std::uint64_t>::max();
}

// Equal numbers, including two unreadable ones, are settled by the whole name. This keeps the
// order strict, as std::sort in listCards requires, and makes the choice in getNextFilename
// independent of the folder's listing order.
bool olderThan(const std::string& a, const std::string& b) {
    std::uint64_t sa = sequenceOf(a), sb = sequenceOf(b);
    return sa != sb ? sa < sb : a < b;
}

// A reason goes into one field of one line of the state file.
std::string oneField(std::string text) {
    // loadState cuts the file at newlines and each line at tabs, so one of these left inside a
    // reason would break the card's record apart.
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

// Memory running short says nothing about the file being sent: it stays for a later attempt.
void keepAfterShortage(UploadQueue& queue) {
    // Passing false clears the current name and the sending flag without parking the card; the
    // longer wait then gives memory time to recover before the next scan.
    queue.cleanState(false);
    queue.increaseUploadWaitTime();
}

void logCaught(const char* operation, const char* what) {
    Log::printf(LogLevel::Error, "Caught exception @ Globals::%s()", operation);
    Log::printf(LogLevel::Error, "Exception: %s", what);
}

} // namespace

// Starting the clock at now means the first scan comes only after one full uploadWaitTime, unless
// retryNow asks for a card sooner.
UploadQueue::UploadQueue() : lastUploadAttempt(Utils::getTimeMillis()) {}

std::string UploadQueue::getPrinterIP() {
    // Read anew for each print transfer, so a changed setting is used from the next card on.
    return engine::Settings::getInstance().getStringForKey("PRINTER_IP_KEY", "192.168.43.1");
}

// Gives the tags that stringToUploadType reads back; the two must be changed together. Event
// leaves the switch to share the final return, which also covers a value outside the enum.
std::string UploadQueue::uploadTypeToString(UploadType type) {
    switch (type) {
    case UploadType::Photo:
        return "photo";
    case UploadType::Print:
        return "aprint";
    case UploadType::Inbox:
        return "ibx";
    case UploadType::Event:
        break;
    }
    return "evt";
}

// Text that matches no tag becomes Event, so this function cannot report an unknown type to its
// caller.
UploadType UploadQueue::stringToUploadType(const std::string& text) {
    if (Utils::isEqual(text, "evt")) return UploadType::Event;
    if (Utils::isEqual(text, "photo")) return UploadType::Photo;
    if (Utils::isEqual(text, "aprint")) return UploadType::Print;
    if (Utils::isEqual(text, "ibx")) return UploadType::Inbox;
    return UploadType::Event;
}

// Milliseconds since 1970, so that times written to the state file still mean something after a
// restart. The system clock is read once, on the first call; from then on only engine::Clock moves
// the result.
std::int64_t UploadQueue::wallClockMillis() {
    static const std::int64_t offset = [] {
        auto since1970 = std::chrono::system_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::milliseconds>(since1970).count() -
               static_cast<std::int64_t>(engine::Clock::nowMillis());
    }();
    return offset + static_cast<std::int64_t>(engine::Clock::nowMillis());
}

// Doubles the first wait for each further failure: one failure gives kCardWaitFirst, two give
// twice that, three four times. The loop stops once the longest wait is reached, so a huge count
// cannot overflow, and min() trims the last doubling if it overshot.
std::int64_t UploadQueue::cardWait(int failures) {
    std::int64_t wait = kCardWaitFirst;
    for (int i = 1; i < failures && wait < kCardWaitLongest; ++i) wait *= 2;
    return std::min(wait, kCardWaitLongest);
}

void UploadQueue::update(float) {
    // Nothing may escape into the scheduler: a list that could not be read is read again next tick.
    try {
        auto& files = FileUtils::getInstance();
        if (!ignoreListLoaded) {
            const std::string path = writablePath() + kIgnoreListFile;
            if (files.isFileExist(path)) {
                auto text = files.getStringFromFile(path);
                if (text) uploadIgnoreList = Utils::tokenizeString(*text, "\n");
            }
            // The lowered set is derived from uploadIgnoreList, so it is emptied together with its
            // counter and isIgnored builds it afresh from the list just read.
            ignoredLower.clear();
            ignoredCounted = 0;
            loadState();
            // Set last: an exception in the steps above leaves the flag down, and the next tick
            // loads both files again.
            ignoreListLoaded = true;
        }
        // One card is in flight at a time. While the flag is up no scan starts, not even for a
        // card the user asked for; it comes down with the answer, with an error, or here after the
        // stall limit.
        if (uploadingImage) {
            if (elapsedSince(lastSendTime) > kStallLimit) {
                uploadingImage = false;
                Log::printf(LogLevel::Info,
                            "---Resetting uploadingImage flag because too much time has elapsed since the last send---");
                // Unanswered is a failure of that card: the others do not wait for it.
                if (!currentUploadFile.empty()) cardFailed(currentUploadFile, "no answer");
            }
            return;
        }
        // A request from retryNow skips the queue's wait. Otherwise uploadWaitTime has to pass
        // between scans, whether or not the last one found something to send.
        if (!retryFirst.empty() || elapsedSince(lastUploadAttempt) > uploadWaitTime) {
            // Taken before the scan, which may move it back to wake up earlier for a card that is
            // waiting; setting it afterwards would undo that.
            lastUploadAttempt = Utils::getTimeMillis();
            getNextFilename();
        }
    } catch (const std::exception& e) {
        logCaught("update", e.what());
    }
}

// Compares without regard to case, against a lowered copy of the list that is filled in step by
// step. With three entries and ignoredCounted at 2, only the third is lowered and inserted, so
// asking for each file in the folder stays cheap.
bool UploadQueue::isIgnored(const std::string& name) {
    if (uploadIgnoreList.empty()) return false;
    // The list only grows (a shorter one is a new list): only what was added is looked at.
    if (ignoredCounted > uploadIgnoreList.size()) {
        ignoredLower.clear();
        ignoredCounted = 0;
    }
    for (; ignoredCounted < uploadIgnoreList.size(); ++ignoredCounted) ignoredLower.insert(lower(uploadIgnoreList[ignoredCounted]));
    return ignoredLower.count(lower(name)) > 0;
}

// One pass over the folder picks the card to send: the one the user asked for if it is there, else
// the lowest sequence number among those neither ignored, parked nor waiting out a back-off. The
// folder decides what is pending; the records in cards only add failures, times and reasons.
void UploadQueue::getNextFilename() {
    try {
        currentUploadFile = "";
        // Asked for by the user: sent now, ahead of the order, whatever its back-off.
        const std::string wanted = std::move(retryFirst);
        // A moved-from string has no guaranteed content, so it is cleared explicitly. The request
        // is thus used up by this scan, whether or not its file turns up, and cannot make update
        // scan on every tick.
        retryFirst.clear();
        const std::vector<std::string> names = FileUtils::getInstance().listFiles(writablePath());
        const std::int64_t now = wallClockMillis();
        // Both pointers refer into names, which is const and lives until the function ends, so
        // they stay good through the call to sendNextFile.
        const std::string* oldest = nullptr;
        const std::string* asked = nullptr;
        std::int64_t nextDue = std::numeric_limits<std::int64_t>::max();
        // Counts the records whose file was met in this pass. Fewer than cards.size() means that
        // some record may have lost its file, and only then is the slower clean-up run.
        std::size_t recordsSeen = 0;
        for (const std::string& name : names) {
            if (!isPendingName(name) || isIgnored(name)) continue;
            auto record = cards.find(name);
            if (record != cards.end()) ++recordsSeen;
            if (!PendingUploadName::isBareFileName(name)) {
                // Never a path from it: not even to send or remove it. Parked, so it is shown once, not retried.
                if (record == cards.end()) {
                    Log::printf(LogLevel::Error, "Error: @Globals::getNextFilename() - refused the pending upload name [%s]",
                                name.c_str());
                    park(name, kRefusedName);
                    // park() has just added a record for this name, so it has to be counted or the
                    // comparison below would take it for one without a file.
                    ++recordsSeen;
                }
                continue;
            }
            if (record != cards.end() && name != wanted) {
                const CardRecord& state = record->second;
                // A reason that is not empty is what marks a card as parked; there is no separate
                // flag.
                if (!state.parkedReason.empty()) continue;
                // A time further off than the longest wait is a clock that went back: due now.
                if (state.retryAt > now && state.retryAt - now <= kCardWaitLongest) {
                    // Keeps the earliest time at which any waiting card is due, for the early
                    // wake-up below.
                    nextDue = std::min(nextDue, state.retryAt);
                    continue;
                }
            }
            if (name == wanted) asked = &name;
            if (!oldest || olderThan(name, *oldest)) oldest = &name;
        }
        if (recordsSeen < cards.size()) {
            // Sent or removed by someone else since: forgotten.
            for (auto it = cards.begin(); it != cards.end();) {
                // binary_search needs its range in ascending order, so this relies on listFiles
                // returning the names sorted.
                if (std::binary_search(names.begin(), names.end(), it->first)) ++it;
                else it = cards.erase(it);
            }
            saveState();
        }
        const std::string* chosen = asked ? asked : oldest;
        if (!chosen) {
            // Only cards waiting out their own back-off: the attempt comes again when the first is due.
            const std::int64_t dueIn = nextDue - now;
            // Moves the last attempt back so that update fires when the first card is due. With a
            // wait of 30000 and a card due in 5000, it goes back 25001 ms; after 5000 ms the
            // elapsed time is 30001, just past update's strict comparison. With no card waiting,
            // nextDue is still the maximum and nothing is moved.
            if (dueIn >= 0 && dueIn < uploadWaitTime)
                lastUploadAttempt = static_cast<std::int32_t>(static_cast<std::uint32_t>(lastUploadAttempt) -
                                                              static_cast<std::uint32_t>(uploadWaitTime - dueIn) - 1u);
            return;
        }
        sendNextFile(*chosen);
    } catch (const std::bad_alloc& e) {
        // bad_alloc derives from std::exception, so it has to be caught first; the other way
        // round, a memory shortage would take the path that parks cards.
        logCaught("getNextFilename", e.what());
        keepAfterShortage(*this);
    } catch (const std::exception& e) {
        logCaught("getNextFilename", e.what());
        cleanState(true);
    }
}

// Reads one pending file and routes it by the type in its name: aprint to the printer, the others
// to the service. Returning without an upload started leaves uploadingImage down, so a later scan
// can pick another card.
void UploadQueue::sendNextFile(const std::string& filename) {
    try {
        Log::printf(LogLevel::Info, "Sending file: %s", filename.c_str());
        // Tested again before the name is joined to the folder, so this method keeps the rule
        // whoever calls it.
        if (!PendingUploadName::isBareFileName(filename)) {
            Log::printf(LogLevel::Error, "Error: @Globals::sendNextFile() - refused the pending upload name [%s]",
                        filename.c_str());
            park(filename, kRefusedName);
            return;
        }
        auto& files = FileUtils::getInstance();
        const std::string path = writablePath() + filename;
        if (!files.isFileExist(path)) {
            Log::printf(LogLevel::Error, "Error: unable to find next file to send");
            return;
        }
        // Set before the read, because the error handlers and the later steps find the card to
        // park or count through this member.
        currentUploadFile = filename;
        auto data = files.getDataFromFile(path);
        if (!data) {
            // A read that failed says nothing about the file: it stays for a later attempt, and only
            // one that keeps failing is parked, still on disk.
            Log::printf(LogLevel::Error, "Error: failed to read next image for upload queue");
            currentUploadFile = "";
            // The count of failed reads is kept apart from failures, which cardFailed raises as
            // well. Both branches below save the state, so it survives a restart.
            CardRecord& record = cards[filename];
            record.readFailures += 1;
            if (record.readFailures >= kReadFailuresBeforeSkip) park(filename, kUnreadable);
            else cardFailed(filename, "the file could not be read");
            return;
        }
        // Only reads failing in a row count towards parking: one good read sets the number back to
        // zero, and the file is written only if there was something to reset.
        if (auto record = cards.find(filename); record != cards.end() && record->second.readFailures > 0) {
            record->second.readFailures = 0;
            saveState();
        }
        if (data->empty()) {
            // Nothing the user made is in it: removed.
            Log::printf(LogLevel::Error, "Error: failed to read next image for upload queue");
            // Works on currentUploadFile, which therefore must still be set here. The name goes on
            // the ignore list only if the file cannot be removed.
            addFileToIgnoreList();
            return;
        }
        auto parsed = PendingUploadName::parse(filename);
        if (!parsed) {
            Log::printf(LogLevel::Error, "Error: pending upload filename has an invalid format!");
            park(filename, kBadName);
            currentUploadFile = "";
            return;
        }
        UploadType type = stringToUploadType(parsed->type);
        // The printer gets the file by name through the bridge, so the bytes read above serve here
        // only as proof that the file is readable and not empty.
        if (type == UploadType::Print) {
            ftpNextFile(currentUploadFile);
            return;
        }
        // The fifth piece whole: httpNextFile cuts the extension itself.
        std::vector<std::string> pieces = Utils::tokenizeString(filename, "_");
        // Index 4 relies on a name accepted by parse having at least five pieces. The target comes
        // from parse rather than from the pieces.
        httpNextFile(type, parsed->target, pieces[4], *data);
    } catch (const std::bad_alloc& e) {
        logCaught("sendNextFile", e.what());
        keepAfterShortage(*this);
    } catch (const std::exception& e) {
        logCaught("sendNextFile", e.what());
        cleanState(true);
    }
}

void UploadQueue::httpNextFile(UploadType type, const std::string& target, const std::string& authIDPiece,
                           const std::vector<std::uint8_t>& data) {
    Log::printf(LogLevel::Info, "HTTPing file: %s", currentUploadFile.c_str());
    // Without a dot, find gives npos and the whole piece is taken; "abc.jpg" gives "abc".
    const std::string auth = authIDPiece.substr(0, authIDPiece.find('.'));
    // The target is an e-mail address the user typed: "+" or "&" in it must reach the service as written.
    std::string query = "auth=" + Utils::UriEncode(auth) + "&ver=" + "3" + "&app=" + "mem" + "&dbg=" + "2" +
                        "&plt=" + "iph" + "&env=" + "dev" + "&tok=" + URLConnection::uploadToken() + "&fmt=json";
    if (type == UploadType::Event) {
        query += "&rtype=evt&EvtID=" + Utils::UriEncode(target);
    } else if (type == UploadType::Inbox) {
        query += "&rtype=ibx&email=" + Utils::UriEncode(target);
    } else {
        // Parked before the name is cleared, since the name is what identifies the card. Nothing
        // has been sent yet, so the sending flag needs no reset.
        Log::printf(LogLevel::Error, "Error: invalid upload type. Skipping file: %s", currentUploadFile.c_str());
        park(currentUploadFile, kNoRoute);
        currentUploadFile = "";
        return;
    }
    std::string url = URLConnection::getBaseAddress() + "images/uploadMemo.php?" + query;
    std::string digest = Utils::sha256Hex(data.data(), data.size());
    // The hash is added only when the digest has at least 12 characters, so a shorter one is left
    // out of the request rather than sent cut.
    if (digest.size() > kImageHashLength - 1) url += "&imgHash=" + digest.substr(0, kImageHashLength);
    std::vector<std::string> headers = {"Content-Type: application/octet-stream",
                                        "Content-Length: " + std::to_string(data.size())};
    // The body is a second copy of the whole picture.
    if (engine::injectedFault(engine::FaultStep::Allocate, writablePath() + currentUploadFile + " (request body)"))
        throw std::bad_alloc();
    // Built from a range, so zero bytes inside the picture are kept; a C string would end at the
    // first one.
    std::string body(data.begin(), data.end());
    // The queue names itself as sender, so the reply is delivered only while isValidTarget accepts
    // it. The address is passed as a whole URL because the query above already holds the common
    // parameters. A missing network is not shown to the user, as nobody is waiting on this
    // background send.
    bool sent = URLConnection::sendRequestWithHeaders(
        this, url, body,
        [this](ResponsePackage package) { sentNextFile(std::move(package)); }, headers, "", URLConnection::kWholeURL, URLConnection::kSilentNoNetwork);
    if (sent) {
        // Flag and time are set only for a request that really went out; after a refusal for lack
        // of network the queue stays free for the next scan.
        lastSendTime = Utils::getTimeMillis();
        uploadingImage = true;
        changed();
    } else {
        // No network: not the card's fault, so not counted against it.
        increaseUploadWaitTime();
    }
}

// Sorts the reply into three outcomes: sent (file and record go), failed (retried after a growing
// wait), or refused for good (parked, file kept). The card is taken from currentUploadFile, since
// the package does not name it.
void UploadQueue::sentNextFile(ResponsePackage package) {
    try {
        // Lowered first, so that no way out of this method leaves the queue blocked until the
        // stall limit.
        uploadingImage = false;
        const Json::Value& value = package.value;
        // Sent means all of it: no transport error, a JSON object, and "OK" in its stat member.
        // The object test comes before the lookup because JsonCpp does not allow a member lookup
        // by name on arrays or plain values.
        const bool success = package.error == REQUEST_ERROR_NONE && isPresent(value) && value.isObject() &&
                             isPresent(value["stat"]) && Utils::isEqual(memberText(value, "stat"), "OK");
        auto& files = FileUtils::getInstance();
        if (success) {
            uploadWaitTime = kUploadWaitStart;
            const std::string path = writablePath() + currentUploadFile;
            // The file may have gone while the request was under way, for instance through
            // removeCard. The service has the picture, so only the record is dropped.
            if (!files.isFileExist(path)) {
                Log::printf(LogLevel::Error, "Error: failed to find file to remove: %s", path.c_str());
                cardSent(currentUploadFile);
                return;
            }
            auto parsed = PendingUploadName::parse(currentUploadFile);
            const Json::Value& event = value["event"];
            if (parsed && Utils::isEqual(parsed->type, "evt") && isPresent(event) && event.isObject() &&
                !memberText(event, "EvtImageID").empty()) {
                // The local copy is an extra. An exception here must not reach the outer handlers,
                // which would park a card the service has already accepted and skip removing its
                // file.
                try {
                    const std::string imageID = memberText(event, "EvtImageID");
                    // The number goes into a file name: nothing but digits is taken.
                    if (!isDigits(imageID)) {
                        Log::printf(LogLevel::Error, "Error: @ Globals::sentNextFile() -- refused image ID [%s]",
                                    imageID.c_str());
                    } else if (auto data = files.getDataFromFile(path); data && !data->empty()) {
                        // Target 77 with image 1234 gives "Slideshow_77_full_1234.jpg".
                        const std::string copy = writablePath() + "Slideshow_" + parsed->target + "_full_" + imageID + ".jpg";
                        if (!files.writeDataToFile(*data, copy))
                            Log::printf(LogLevel::Error, "Error: @ Globals::sentNextFile() -- failed to save slideshow image!");
                    }
                } catch (const std::exception& e) {
                    logCaught("sentNextFile", e.what());
                }
            }
            if (!files.removeFile(path))
                Log::printf(LogLevel::Error, "Error: failed to remove file after upload: %s", path.c_str());
            cardSent(currentUploadFile);
            return;
        }
        Log::printf(LogLevel::Error, "Error: failed to upload image from queue!");
        // A refusal of this card says the service works: the next card need not wait longer.
        if (package.statusCode == 413) {
            park(currentUploadFile, kTooLarge); // the service will never take these bytes
            return;
        }
        // A reply that is not an object gets the shared null value instead of a lookup, so the
        // tests below treat it as a reply without an error member.
        const Json::Value& error = value.isObject() ? value["error"] : Json::Value::nullSingleton();
        if (package.error != REQUEST_ERROR_SERVER || !isPresent(error)) {
            // Transport, time-out, unreadable, not "OK", or a 5xx with no refusal to read (the service
            // failing, not refusing this picture): tried again after the card's own wait.
            increaseUploadWaitTime();
            cardFailed(currentUploadFile, package.error == REQUEST_ERROR_SERVER ? "the service failed" : "no good answer");
            return;
        }
        // The one error tag that leads to another try; any other refusal from the service falls
        // through to parking.
        if (Utils::isEqual(memberText(error, "errtag"), "[ERR_UPFAIL]")) {
            increaseUploadWaitTime();
            cardFailed(currentUploadFile, "the picture arrived damaged"); // worth sending again
            return;
        }
        // Refused: never sent again, but kept, so that nothing the user made is lost.
        std::string why = memberText(error, "msg");
        if (why.empty()) why = memberText(error, "errtag");
        park(currentUploadFile, why.empty() ? std::string("the service refused it") : "the service refused it (" + why + ")");
    } catch (const std::bad_alloc& e) {
        logCaught("sentNextFile", e.what());
        keepAfterShortage(*this);
    } catch (const std::exception& e) {
        logCaught("sentNextFile", e.what());
        cleanState(true);
    }
}

// Hands the card to the platform by its bare name; didFTPFile takes the outcome. Flag and time are
// set before the bridge call, so an answer arriving during the call already finds the transfer
// marked as running.
void UploadQueue::ftpNextFile(const std::string& filename) {
    Log::printf(LogLevel::Info, "FTPing file at path: %s", filename.c_str());
    lastSendTime = Utils::getTimeMillis();
    uploadingImage = true;
    changed();
    PlatformBridge::ftpFile(this, filename, getPrinterIP(), "photo", "none");
}

void UploadQueue::didFTPFile(bool success, std::string path) {
    // An answer for a transfer the stall limit already gave up on leaves the flag of a newer send alone.
    const bool current = uploadingImage && Utils::isEqual(path, currentUploadFile, true);
    // The name comes back from the bridge and is about to be joined to the folder and removed, so
    // it is tested like one read from disk.
    if (!PendingUploadName::isBareFileName(path)) {
        Log::printf(LogLevel::Error, "Error: @Globals::didFTPFile() - refused the file name [%s]", path.c_str());
        if (current) uploadingImage = false;
        return;
    }
    auto& files = FileUtils::getInstance();
    if (success) {
        Log::printf(LogLevel::Info, "Successfully FTP'd file: %s", path.c_str());
        // A transfer that worked shows the route is open again, so the queue's wait drops back to
        // its start.
        uploadWaitTime = kUploadWaitStart;
        failedUploadAttempts = 0;
        const std::string full = writablePath() + path;
        if (!files.isFileExist(full))
            Log::printf(LogLevel::Error, "Error: failed to find file to remove: %s", full.c_str());
        else if (!files.removeFile(full))
            Log::printf(LogLevel::Error, "Error: failed to remove file after upload: %s", full.c_str());
        // Done for a late answer too: the printer has the picture, so its card is finished even if
        // another one is now being sent.
        cardSent(path);
    } else {
        auto record = cards.find(path);
        // Looks up with find so that no record is created just to read it. A card without one is
        // at its first failure; a record with 2 failures makes this the third.
        failedUploadAttempts = (record == cards.end() ? 0 : record->second.failures) + 1;
        Log::printf(LogLevel::Error, "Error: failed to upload image from queue! Failed attempts: %d", failedUploadAttempts);
        increaseUploadWaitTime();
        if (failedUploadAttempts >= kPrinterFailuresBeforeDrop) {
            failedUploadAttempts = 0;
            // cardFailed raises the count itself, but park does not, so the final failure is added
            // by hand here.
            cards[path].failures += 1;
            park(path, kPrinterRefused);
        } else {
            cardFailed(path, "the printer did not answer");
        }
    }
    if (current) uploadingImage = false;
    else if (uploadingImage) Log::printf(LogLevel::Info, "Globals::didFTPFile: a late answer for %s", path.c_str());
    // cardSent, cardFailed and park sent their event while the flag was still up, when listCards
    // could still show the card as Sending. This second event comes after the flag is down.
    if (current) changed();
}

// Removes the current file and puts its name on the ignore list only if that fails or the file is
// not found, so a file that cannot be deleted is not picked again on every scan.
void UploadQueue::addFileToIgnoreList() {
    try {
        Log::printf(LogLevel::Info, "Adding filename to the ignore list: [ %s ]", currentUploadFile.c_str());
        auto& files = FileUtils::getInstance();
        const std::string path = writablePath() + currentUploadFile;
        cardSent(currentUploadFile);
        if (files.isFileExist(path)) {
            if (files.removeFile(path)) return;
            Log::printf(LogLevel::Error, "Error: failed to remove the ignore file: [ %s ]", currentUploadFile.c_str());
        } else {
            Log::printf(LogLevel::Error, "Error: failed to find the ignore file: [ %s ]", currentUploadFile.c_str());
        }
        uploadIgnoreList.push_back(currentUploadFile);
        // The list in memory takes effect at once; the line on disk makes it hold after a restart.
        appendToIgnoreList(currentUploadFile);
    } catch (const std::exception& e) {
        logCaught("addFileToIgnoreList", e.what());
        cleanState(false);
    }
}

void UploadQueue::appendToIgnoreList(const std::string& name) {
    const std::string listPath = writablePath() + kIgnoreListFile;
    // Append mode leaves the earlier names in place, and binary mode keeps the newline a single
    // byte on each platform.
    FILE* list = engine::injectedFault(engine::FaultStep::Write, listPath) ? nullptr : std::fopen(listPath.c_str(), "ab");
    if (list) {
        const std::string line = name + "\n";
        bool written = std::fwrite(line.data(), 1, line.size(), list) == line.size();
        // fclose stands on the left so that it runs even after a short write; it also flushes, so
        // a full disk may show up only here.
        written = std::fclose(list) == 0 && written;
        if (!written) Log::printf(LogLevel::Error, "Error: @Globals::addFileToIgnoreList() - could not append to %s", kIgnoreListFile);
    } else {
        Log::printf(LogLevel::Error, "Error: @Globals::addFileToIgnoreList() - could not open %s", kIgnoreListFile);
    }
}

// Lengthens the wait shared by the whole queue, unlike cardWait, which holds back a single card.
// The limit is tested before the step is added, so the wait can pass it by less than one step.
void UploadQueue::increaseUploadWaitTime() {
    if (uploadWaitTime >= kUploadWaitLongest) {
        Log::printf(LogLevel::Info, "Unable to increase upload wait time because it is already maxed out");
        return;
    }
    uploadWaitTime += kUploadWaitStep;
    Log::printf(LogLevel::Info, "Increased upload wait time to %i seconds", uploadWaitTime / 1000);
}

void UploadQueue::cleanState(bool dropCurrentFile) {
    // Whatever went wrong, the card is kept: parked, so that it cannot fail the same way for ever.
    if (dropCurrentFile && !currentUploadFile.empty()) park(currentUploadFile, kSendingFailed);
    // Cleared only after park() has used it; from here on no card counts as current.
    currentUploadFile = "";
    uploadingImage = false;
}

// ---- Each card's own state ----

void UploadQueue::cardFailed(const std::string& name, const std::string& why) {
    // Callers may pass currentUploadFile itself by reference, so that member must not be cleared
    // in here while name is still needed.
    if (name.empty()) return;
    const std::int64_t now = wallClockMillis();
    CardRecord& record = cards[name];
    record.failures += 1;
    // Marks where the current run of failures began. A start that lies in the future means the
    // clock went back, so the run is timed again from now.
    if (record.failures == 1 || record.firstFailure > now) record.firstFailure = now;
    // Both limits must be reached: many failures within a short outage do not park a card, and
    // neither do a few spread over a long time.
    if (record.failures >= kFailuresBeforeParking && now - record.firstFailure >= kFailingLongest) {
        park(name, "it failed " + std::to_string(record.failures) + " times in a row (" + why + ")");
        return;
    }
    record.retryAt = now + cardWait(record.failures);
    Log::printf(LogLevel::Info, "Upload of %s failed %d times in a row (%s); next try in %lld s", name.c_str(),
                record.failures, why.c_str(), static_cast<long long>(cardWait(record.failures) / 1000));
    saveState();
    changed();
}

void UploadQueue::park(const std::string& name, const std::string& reason) {
    if (name.empty()) return;
    // Creates the record if there is none. The failure count is left as it is, while the retry
    // time is zeroed, since a parked card waits for the user and not for the clock.
    CardRecord& record = cards[name];
    // The reason must never end up empty: every reader takes an empty one to mean that the card is
    // not parked.
    record.parkedReason = reason.empty() ? std::string(kSendingFailed) : oneField(reason);
    record.retryAt = 0;
    Log::printf(LogLevel::Error, "Error: @Globals::park() - %s could not be sent: %s", name.c_str(),
                record.parkedReason.c_str());
    // A pending request for this card is dropped, because getNextFilename would send it again
    // despite the parking.
    if (retryFirst == name) retryFirst.clear();
    saveState();
    changed();
}

void UploadQueue::cardSent(const std::string& name) {
    // Most of the cost is the file write, so it is skipped when the card never had a record. The
    // event goes out regardless, as the card itself is gone from the list.
    if (cards.erase(name) > 0) saveState();
    changed();
}

void UploadQueue::changed() {
    // Only the event's name is sent, so a listener has to ask the queue for the new state.
    engine::Director::getInstance().getEventDispatcher().dispatchCustomEvent(kChangedEvent);
}

// One line per card: name, failures, read failures, first failure, retry at, reason (tab separated).
void UploadQueue::loadState() {
    cards.clear();
    auto& files = FileUtils::getInstance();
    const std::string path = writablePath() + kStateFile;
    if (!files.isFileExist(path)) return;
    auto text = files.getStringFromFile(path);
    if (!text) return;
    for (const std::string& line : Utils::tokenizeString(*text, "\n")) {
        // Split by hand so that an empty last field survives: a card that is only waiting has no
        // reason, and its line ends in a tab. The loop stops after five fields and the rest of the
        // line becomes the sixth.
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab = line.find('\t'); fields.size() < 5 && tab != std::string::npos; tab = line.find('\t', start)) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(line.substr(start));
        // A damaged or foreign line is skipped on its own; the other cards keep their records, and
        // the skipped one starts again without failures.
        if (fields.size() != 6 || !isPendingName(fields[0])) continue;
        CardRecord record;
        record.failures = Utils::intFromString(fields[1]);
        record.readFailures = Utils::intFromString(fields[2]);
        record.firstFailure = std::atoll(fields[3].c_str());
        record.retryAt = std::atoll(fields[4].c_str());
        record.parkedReason = fields[5];
        cards[fields[0]] = record;
    }
}

void UploadQueue::saveState() {
    try {
        auto& files = FileUtils::getInstance();
        const std::string path = writablePath() + kStateFile;
        // No records means no file, which loadState reads as an empty state.
        if (cards.empty()) {
            if (files.isFileExist(path) && !files.removeFile(path))
                Log::printf(LogLevel::Error, "Error: @Globals::saveState() - could not remove %s", kStateFile);
            return;
        }
        std::string text;
        // The order of the fields must match the indexes in loadState, and the count must stay at
        // six, or each line is dropped when read back.
        for (const auto& [name, record] : cards) {
            text += name + "\t" + std::to_string(record.failures) + "\t" + std::to_string(record.readFailures) + "\t" +
                    std::to_string(record.firstFailure) + "\t" + std::to_string(record.retryAt) + "\t" +
                    record.parkedReason + "\n";
        }
        // Atomic: a kill leaves the old list or the new one, never half of one.
        if (!files.writeStringToFile(text, path))
            Log::printf(LogLevel::Error, "Error: @Globals::saveState() - could not write %s", kStateFile);
    } catch (const std::exception& e) {
        // The state in memory still holds; only a restart before the next write forgets it.
        logCaught("saveState", e.what());
    }
}

// ---- What the user sees and does ----

std::vector<UploadQueue::Card> UploadQueue::listCards() {
    std::vector<Card> list;
    const std::int64_t now = wallClockMillis();
    // Starts from the folder, so a card that has never failed, and so has no record, is listed
    // too, while a record whose file is gone is not.
    for (const std::string& name : FileUtils::getInstance().listFiles(writablePath())) {
        if (!isPendingName(name) || isIgnored(name)) continue;
        Card card;
        card.name = name;
        auto record = cards.find(name);
        if (record != cards.end()) {
            card.failures = record->second.failures;
            card.reason = record->second.parkedReason;
            card.retryAt = record->second.retryAt;
        }
        // Shown as parked at once, even before a scan has refused the name and written its record.
        if (!PendingUploadName::isBareFileName(name) && card.reason.empty()) card.reason = kRefusedName;
        // The order decides: parked wins over sending, and sending over waiting for a retry. The
        // limit on the wait is the same as in getNextFilename, so a card shown as RetryLater is
        // one the scan would pass over.
        if (!card.reason.empty()) card.state = CardState::Parked;
        else if (uploadingImage && name == currentUploadFile) card.state = CardState::Sending;
        else if (card.retryAt > now && card.retryAt - now <= kCardWaitLongest && name != retryFirst) card.state = CardState::RetryLater;
        list.push_back(std::move(card));
    }
    // The same order as the scan uses, so the list shows the cards in the order they are to be
    // sent.
    std::sort(list.begin(), list.end(), [](const Card& a, const Card& b) { return olderThan(a.name, b.name); });
    return list;
}

UploadQueue::Summary UploadQueue::summary() {
    Summary counts;
    // Everything not parked counts as waiting, including the card being sent and those in
    // back-off. Each call reads the folder anew through listCards.
    for (const Card& card : listCards()) (card.state == CardState::Parked ? counts.parked : counts.waiting) += 1;
    return counts;
}

bool UploadQueue::retryNow(const std::string& name) {
    if (!PendingUploadName::isBareFileName(name) || !FileUtils::getInstance().isFileExist(writablePath() + name))
        return false;
    // Dropping the record lifts the parking and starts the failure count and the back-off from
    // zero.
    if (cards.erase(name) > 0) saveState();
    // Holds one name only, so a second request before the next scan replaces the first. The first
    // card then goes in its normal turn.
    retryFirst = name;
    changed();
    return true;
}

bool UploadQueue::removeCard(const std::string& name) {
    // Requiring the pending prefix as well as a bare name keeps this from deleting other files in
    // the same folder.
    if (!isPendingName(name) || !PendingUploadName::isBareFileName(name)) return false;
    auto& files = FileUtils::getInstance();
    const std::string path = writablePath() + name;
    // A file already gone counts as removed, but one that cannot be deleted keeps its record, so
    // the list still shows its true state.
    if (files.isFileExist(path) && !files.removeFile(path)) {
        Log::printf(LogLevel::Error, "Error: @Globals::removeCard() - could not remove %s", name.c_str());
        return false;
    }
    if (retryFirst == name) retryFirst.clear();
    // A transfer of this card is not stopped. If it succeeds, sentNextFile finds no file and stops
    // there; if it fails, the new record is dropped by the next scan.
    cardSent(name);
    return true;
}

// Resets what is held in memory and leaves the files on disk alone. With ignoreListLoaded down,
// the next update reads the ignore list and the card records again.
void UploadQueue::forgetState() {
    uploadingImage = false;
    currentUploadFile = "";
    lastSendTime = 0;
    lastUploadAttempt = Utils::getTimeMillis();
    uploadWaitTime = kUploadWaitStart;
    ignoreListLoaded = false;
    failedUploadAttempts = 0;
    uploadIgnoreList.clear();
    ignoredLower.clear();
    ignoredCounted = 0;
    cards.clear();
    retryFirst.clear();
}
