// The log lines name the session (Globals), which owned the queue's operations at first and
// whose name readers of the log and its tools know.
#include "service/UploadQueue.h"

#include "bridge/PlatformBridge.h"
#include "service/PendingUploadName.h"
#include "service/ReplyJson.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"

#include "engine/base/FaultHook.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <new>

using engine::FileUtils;
using engine::Log;
using engine::LogLevel;

namespace {

using ReplyJson::isPresent;
using ReplyJson::memberText;


constexpr std::size_t kImageHashLength = 12;

std::string writablePath() { return FileUtils::getInstance().getWritablePath(); }

// Milliseconds from `since` to now on the wrapping 32-bit clock.
std::int32_t elapsedSince(std::int32_t since) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Utils::getTimeMillis()) -
                                     static_cast<std::uint32_t>(since));
}

bool isDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Memory running short says nothing about the file being sent: it stays for a later attempt.
void keepAfterShortage(UploadQueue& queue) {
    queue.cleanState(false);
    queue.increaseUploadWaitTime();
}

void logCaught(const char* operation, const char* what) {
    Log::printf(LogLevel::Error, "Caught exception @ Globals::%s()", operation);
    Log::printf(LogLevel::Error, "Exception: %s", what);
}

} // namespace

UploadQueue::UploadQueue() : lastUploadAttempt(Utils::getTimeMillis()) {}

std::string UploadQueue::getPrinterIP() {
    return engine::Settings::getInstance().getStringForKey("PRINTER_IP_KEY", "192.168.43.1");
}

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

UploadType UploadQueue::stringToUploadType(const std::string& text) {
    if (Utils::isEqual(text, "evt")) return UploadType::Event;
    if (Utils::isEqual(text, "photo")) return UploadType::Photo;
    if (Utils::isEqual(text, "aprint")) return UploadType::Print;
    if (Utils::isEqual(text, "ibx")) return UploadType::Inbox;
    return UploadType::Event;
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
            ignoreListLoaded = true;
        }
        if (uploadingImage) {
            if (elapsedSince(lastSendTime) > kStallLimit) {
                uploadingImage = false;
                Log::printf(LogLevel::Info,
                            "---Resetting uploadingImage flag because too much time has elapsed since the last send---");
            }
            return;
        }
        if (elapsedSince(lastUploadAttempt) > uploadWaitTime) {
            lastUploadAttempt = Utils::getTimeMillis();
            getNextFilename();
        }
    } catch (const std::exception& e) {
        logCaught("update", e.what());
    }
}

void UploadQueue::getNextFilename() {
    try {
        currentUploadFile = "";
        std::string name = PlatformBridge::getNextPendingUpload(uploadIgnoreList);
        if (name.empty()) return;
        if (!PendingUploadName::isBareFileName(name)) {
            // Never a path from it: not even to remove it.
            Log::printf(LogLevel::Error, "Error: @Globals::getNextFilename() - refused the pending upload name [%s]",
                        name.c_str());
            return;
        }
        bool ignored = std::any_of(uploadIgnoreList.begin(), uploadIgnoreList.end(),
                                   [&](const std::string& entry) { return Utils::isEqual(entry, name); });
        if (ignored) {
            Log::printf(LogLevel::Info, "Ignoring next upload file: %s", name.c_str());
            auto& files = FileUtils::getInstance();
            const std::string path = writablePath() + name;
            if (files.isFileExist(path)) {
                if (!files.removeFile(path))
                    Log::printf(LogLevel::Error, "Error: failed to remove the ignore file: %s", name.c_str());
            } else {
                Log::printf(LogLevel::Error, "Error: failed to find the ignore file: %s", name.c_str());
            }
            return;
        }
        sendNextFile(name);
    } catch (const std::bad_alloc& e) {
        logCaught("getNextFilename", e.what());
        keepAfterShortage(*this);
    } catch (const std::exception& e) {
        logCaught("getNextFilename", e.what());
        cleanState(true);
    }
}

void UploadQueue::sendNextFile(const std::string& filename) {
    try {
        Log::printf(LogLevel::Info, "Sending file: %s", filename.c_str());
        if (!PendingUploadName::isBareFileName(filename)) {
            Log::printf(LogLevel::Error, "Error: @Globals::sendNextFile() - refused the pending upload name [%s]",
                        filename.c_str());
            return;
        }
        auto& files = FileUtils::getInstance();
        const std::string path = writablePath() + filename;
        if (!files.isFileExist(path)) {
            Log::printf(LogLevel::Error, "Error: unable to find next file to send");
            return;
        }
        currentUploadFile = filename;
        auto data = files.getDataFromFile(path);
        if (!data) {
            // A read that failed says nothing about the file: it stays for a later attempt, and only
            // one that keeps failing is skipped, still on disk, so that it cannot block the queue.
            Log::printf(LogLevel::Error, "Error: failed to read next image for upload queue");
            failedReads = Utils::isEqual(unreadableFile, filename, true) ? failedReads + 1 : 1;
            unreadableFile = filename;
            currentUploadFile = "";
            increaseUploadWaitTime();
            if (failedReads >= kReadFailuresBeforeSkip) {
                // On the list the platform reads, not the one in memory: that one removes what it names.
                failedReads = 0;
                appendToIgnoreList(filename);
            }
            return;
        }
        if (Utils::isEqual(unreadableFile, filename, true)) failedReads = 0;
        if (data->empty()) {
            Log::printf(LogLevel::Error, "Error: failed to read next image for upload queue");
            addFileToIgnoreList();
            return;
        }
        auto parsed = PendingUploadName::parse(filename);
        if (!parsed) {
            Log::printf(LogLevel::Error, "Error: pending upload filename has an invalid format!");
            addFileToIgnoreList();
            return;
        }
        UploadType type = stringToUploadType(parsed->type);
        if (type == UploadType::Print) {
            ftpNextFile(currentUploadFile);
            return;
        }
        // The fifth piece whole: httpNextFile cuts the extension itself.
        std::vector<std::string> pieces = Utils::tokenizeString(filename, "_");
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
    const std::string auth = authIDPiece.substr(0, authIDPiece.find('.'));
    // The target is an e-mail address the user typed: "+" or "&" in it must reach the service as written.
    std::string query = "auth=" + Utils::UriEncode(auth) + "&ver=" + "3" + "&app=" + "mem" + "&dbg=" + "2" +
                        "&plt=" + "iph" + "&env=" + "dev" + "&tok=" + URLConnection::uploadToken() + "&fmt=json";
    if (type == UploadType::Event) {
        query += "&rtype=evt&EvtID=" + Utils::UriEncode(target);
    } else if (type == UploadType::Inbox) {
        query += "&rtype=ibx&email=" + Utils::UriEncode(target);
    } else {
        Log::printf(LogLevel::Error, "Error: invalid upload type. Skipping file: %s", currentUploadFile.c_str());
        addFileToIgnoreList();
        return;
    }
    std::string url = URLConnection::getBaseAddress() + "images/uploadMemo.php?" + query;
    std::string digest = Utils::sha256Hex(data.data(), data.size());
    if (digest.size() > kImageHashLength - 1) url += "&imgHash=" + digest.substr(0, kImageHashLength);
    std::vector<std::string> headers = {"Content-Type: application/octet-stream",
                                        "Content-Length: " + std::to_string(data.size())};
    // The body is a second copy of the whole picture.
    if (engine::injectedFault(engine::FaultStep::Allocate, writablePath() + currentUploadFile + " (request body)"))
        throw std::bad_alloc();
    std::string body(data.begin(), data.end());
    bool sent = URLConnection::sendRequestWithHeaders(
        this, url, body,
        [this](ResponsePackage package) { sentNextFile(std::move(package)); }, headers, "", URLConnection::kWholeURL, URLConnection::kSilentNoNetwork);
    if (sent) {
        lastSendTime = Utils::getTimeMillis();
        uploadingImage = true;
    } else {
        increaseUploadWaitTime();
    }
}

void UploadQueue::sentNextFile(ResponsePackage package) {
    try {
        uploadingImage = false;
        const Json::Value& value = package.value;
        const bool success = package.error == REQUEST_ERROR_NONE && isPresent(value) && value.isObject() &&
                             isPresent(value["stat"]) && Utils::isEqual(memberText(value, "stat"), "OK");
        auto& files = FileUtils::getInstance();
        if (success) {
            uploadWaitTime = kUploadWaitStart;
            const std::string path = writablePath() + currentUploadFile;
            if (!files.isFileExist(path)) {
                Log::printf(LogLevel::Error, "Error: failed to find file to remove: %s", path.c_str());
                return;
            }
            auto parsed = PendingUploadName::parse(currentUploadFile);
            const Json::Value& event = value["event"];
            if (parsed && Utils::isEqual(parsed->type, "evt") && isPresent(event) && event.isObject() &&
                !memberText(event, "EvtImageID").empty()) {
                try {
                    const std::string imageID = memberText(event, "EvtImageID");
                    // The number goes into a file name: nothing but digits is taken.
                    if (!isDigits(imageID)) {
                        Log::printf(LogLevel::Error, "Error: @ Globals::sentNextFile() -- refused image ID [%s]",
                                    imageID.c_str());
                    } else if (auto data = files.getDataFromFile(path); data && !data->empty()) {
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
            return;
        }
        Log::printf(LogLevel::Error, "Error: failed to upload image from queue!");
        increaseUploadWaitTime();
        if (package.error != REQUEST_ERROR_SERVER) return; // transport, time-out, unreadable, not "OK": kept
        const Json::Value& error = value.isObject() ? value["error"] : Json::Value::nullSingleton();
        if (!isPresent(error)) {
            // A 5xx status with no refusal to read is the service failing, not refusing this picture:
            // dropping it would lose the user's photo over a passing fault.
            return;
        }
        if (Utils::isEqual(memberText(error, "errtag"), "[ERR_UPFAIL]")) return; // worth sending again
        addFileToIgnoreList();
    } catch (const std::bad_alloc& e) {
        logCaught("sentNextFile", e.what());
        keepAfterShortage(*this);
    } catch (const std::exception& e) {
        logCaught("sentNextFile", e.what());
        cleanState(true);
    }
}

void UploadQueue::ftpNextFile(const std::string& filename) {
    Log::printf(LogLevel::Info, "FTPing file at path: %s", filename.c_str());
    lastSendTime = Utils::getTimeMillis();
    uploadingImage = true;
    PlatformBridge::ftpFile(this, filename, getPrinterIP(), "photo", "none");
}

void UploadQueue::didFTPFile(bool success, std::string path) {
    // An answer for a transfer the stall limit already gave up on leaves the flag of a newer send alone.
    const bool current = uploadingImage && Utils::isEqual(path, currentUploadFile, true);
    if (!PendingUploadName::isBareFileName(path)) {
        Log::printf(LogLevel::Error, "Error: @Globals::didFTPFile() - refused the file name [%s]", path.c_str());
        if (current) uploadingImage = false;
        return;
    }
    auto& files = FileUtils::getInstance();
    if (success) {
        Log::printf(LogLevel::Info, "Successfully FTP'd file: %s", path.c_str());
        uploadWaitTime = kUploadWaitStart;
        failedUploadAttempts = 0;
        const std::string full = writablePath() + path;
        if (!files.isFileExist(full))
            Log::printf(LogLevel::Error, "Error: failed to find file to remove: %s", full.c_str());
        else if (!files.removeFile(full))
            Log::printf(LogLevel::Error, "Error: failed to remove file after upload: %s", full.c_str());
    } else {
        failedUploadAttempts += 1;
        Log::printf(LogLevel::Error, "Error: failed to upload image from queue! Failed attempts: %d", failedUploadAttempts);
        increaseUploadWaitTime();
        if (failedUploadAttempts >= kPrinterFailuresBeforeDrop) {
            failedUploadAttempts = 0;
            currentUploadFile = path;
            addFileToIgnoreList();
        }
    }
    if (current) uploadingImage = false;
    else if (uploadingImage) Log::printf(LogLevel::Info, "Globals::didFTPFile: a late answer for %s", path.c_str());
}

void UploadQueue::addFileToIgnoreList() {
    try {
        Log::printf(LogLevel::Info, "Adding filename to the ignore list: [ %s ]", currentUploadFile.c_str());
        auto& files = FileUtils::getInstance();
        const std::string path = writablePath() + currentUploadFile;
        if (files.isFileExist(path)) {
            if (files.removeFile(path)) return;
            Log::printf(LogLevel::Error, "Error: failed to remove the ignore file: [ %s ]", currentUploadFile.c_str());
        } else {
            Log::printf(LogLevel::Error, "Error: failed to find the ignore file: [ %s ]", currentUploadFile.c_str());
        }
        uploadIgnoreList.push_back(currentUploadFile);
        appendToIgnoreList(currentUploadFile);
    } catch (const std::exception& e) {
        logCaught("addFileToIgnoreList", e.what());
        cleanState(false);
    }
}

void UploadQueue::appendToIgnoreList(const std::string& name) {
    const std::string listPath = writablePath() + kIgnoreListFile;
    FILE* list = engine::injectedFault(engine::FaultStep::Write, listPath) ? nullptr : std::fopen(listPath.c_str(), "ab");
    if (list) {
        const std::string line = name + "\n";
        bool written = std::fwrite(line.data(), 1, line.size(), list) == line.size();
        written = std::fclose(list) == 0 && written;
        if (!written) Log::printf(LogLevel::Error, "Error: @Globals::addFileToIgnoreList() - could not append to %s", kIgnoreListFile);
    } else {
        Log::printf(LogLevel::Error, "Error: @Globals::addFileToIgnoreList() - could not open %s", kIgnoreListFile);
    }
}

void UploadQueue::increaseUploadWaitTime() {
    if (uploadWaitTime >= kUploadWaitLongest) {
        Log::printf(LogLevel::Info, "Unable to increase upload wait time because it is already maxed out");
        return;
    }
    uploadWaitTime += kUploadWaitStep;
    Log::printf(LogLevel::Info, "Increased upload wait time to %i seconds", uploadWaitTime / 1000);
}

void UploadQueue::cleanState(bool dropCurrentFile) {
    if (dropCurrentFile && !currentUploadFile.empty()) addFileToIgnoreList();
    currentUploadFile = "";
    uploadingImage = false;
}
