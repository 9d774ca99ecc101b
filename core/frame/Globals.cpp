#include "frame/Globals.h"

#include "utils/Utils.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"

Globals::Globals() : lastUploadAttempt(Utils::getTimeMillis()) {}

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

GootenOrderItem* Globals::getGootenOrderItem() { return getInstance()->gootenOrderItem; }

std::string Globals::getPrinterIP() {
    return engine::Settings::getInstance().getStringForKey("PRINTER_IP_KEY", "192.168.43.1");
}

std::string Globals::convertMonth(const std::string& month) {
    static const char* const names[] = {"Jan", "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int number = Utils::intFromString(month);
    if (number < 0 || number > 12) return "";
    return names[number];
}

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
    auto& files = engine::FileUtils::getInstance();
    const std::string& folder = files.getWritablePath();
    if (folder.empty()) return;
    // The separator keeps event "5" from claiming the files of event "51".
    const std::string keep = prefix + eventID + "_";
    for (const std::string& name : files.listFiles(folder)) {
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.compare(0, keep.size(), keep) == 0) continue;
        if (!files.removeFile(folder + name)) {
            engine::Log::printf(engine::LogLevel::Error,
                                "Error: @ Globals::clearOldFilesWithPrefix - failed to remove %s", name.c_str());
        }
    }
}

bool Globals::getDidLogout() const { return didLogout; }

void Globals::setDidLogout(bool value) { didLogout = value; }
