/*
 * Keeps two pictures of the current event as files in the writable folder and hands them out as
 * textures. updateSidebarImage starts the chain when the event changes: the data request yields up
 * to two addresses, each address is downloaded, and the bytes are stored only after they prove to
 * be a picture. Both downloads share fetchPicture and didFetchPicture, steered by a Download
 * record. sidebarEventID and the two address fields are the shared state that decides whether a
 * late reply still counts. Failed steps go back to the scheduler for another try.
 */
#include "media/SidebarManager.h"

#include "utils/AssetManager.h"
#include "frame/Globals.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "engine/scene/Director.h"

using engine::Log;
using engine::LogLevel;

// What tells the two downloads apart: where the address is kept, the file, the retry and the log texts.
struct SidebarManager::Download {
    // Points at the manager's field instead of holding a copy, so a reply can be compared with the
    // address as it is by then, changed or emptied.
    std::string SidebarManager::*url;
    const char* fileName;
    void (SidebarManager::*retry)();
    const char* notValid;
    const char* notImage;
    const char* notTexture;
    // Used directly as the printf format with fileName as its one argument, so the text must keep
    // exactly one %s.
    const char* notSaved;
};

namespace {

engine::Scheduler& scheduler() { return engine::Director::getInstance().getScheduler(); }

std::string writablePath(const char* name) { return engine::FileUtils::getInstance().getWritablePath() + name; }

} // namespace

const SidebarManager::Download& SidebarManager::sidebarDownload() {
    // Static because fetchPicture's reply handler keeps a reference to this record and runs after
    // the call that made it has returned.
    static const Download download = {
        &SidebarManager::sidebarImageURL,
        kSidebarFile,
        &SidebarManager::retryFetchSidebarImage,
        "Error: download email sidebar response not valid!",
        "Error: downloaded email sidebar cannot be loaded into an image!",
        "Error: downloaded email sidebar cannot be loaded into a texture!",
        "Error: failed to save email sidebar resource to file: %s",
    };
    return download;
}

const SidebarManager::Download& SidebarManager::venueLogoDownload() {
    static const Download download = {
        &SidebarManager::venueLogoURL,
        kVenueLogoFile,
        &SidebarManager::retryFetchVenueLogo,
        "Error: download venue logo response not valid!",
        "Error: downloaded venue logo cannot be loaded into an image!",
        "Error: downloaded venue logo cannot be loaded into a texture!",
        "Error: failed to save venue logo resource to file: %s",
    };
    return download;
}

SidebarManager* SidebarManager::getInstance() {
    // Held for the whole run, never released; replies come back to it whatever screen is active.
    static SidebarManager* instance = [] {
        // The constructor runs while the static instance is still being initialised, so nothing it
        // calls may call getInstance.
        auto* manager = new SidebarManager();
        manager->retain();
        URLConnection::addLongLivedSender(manager);
        return manager;
    }();
    return instance;
}

SidebarManager::SidebarManager() {
    sidebarImageURL = "";
    sidebarEventID = "";
    venueLogoURL = "";
    clearCachedImages(); // files an earlier run left behind belong to no known event
}

// Order matters here: the new id is stored first because didFetchSidebarData compares replies with
// it, and the cache is emptied before the fetch so the previous event's pictures are not handed
// out meanwhile. Entering the same event again returns early and keeps its files.
void SidebarManager::updateSidebarImage() {
    SidebarManager* manager = getInstance();
    const std::string& eventID = Globals::getInstance()->eventID;
    if (Utils::isEqual(eventID, manager->sidebarEventID)) return;
    manager->sidebarEventID = eventID;
    manager->clearCachedImages();
    manager->fetchSidebarData(0);
}

// Reads the file on each call, so a picture that arrived since the last call is picked up without
// any notification.
engine::RefPtr<engine::Texture> SidebarManager::getSidebarTexture() {
    if (auto texture = Utils::loadTexture(writablePath(kSidebarFile))) return texture;
    return engine::RefPtr<engine::Texture>(AssetManager::getTexture(kFallbackTexture));
}

engine::RefPtr<engine::Texture> SidebarManager::getVenueLogoTexture() {
    return Utils::loadTexture(writablePath(kVenueLogoFile));
}

// Emptying the addresses also stops work already under way: a scheduled picture retry finds no
// address in fetchPicture, and a download still travelling no longer matches in didFetchPicture.
void SidebarManager::clearCachedImages() {
    sidebarImageURL = "";
    venueLogoURL = "";
    struct Stale {
        const char* name;
        const char* error;
    };
    static const Stale stale[] = {
        {kSidebarFile, "Error: failed to remove stale sidebar image!"},
        {kVenueLogoFile, "Error: failed to remove stale venue logo image!"},
        {kBottomBannerFile, "Error: failed to remove stale bottom banner image!"},
    };
    auto& files = engine::FileUtils::getInstance();
    for (const Stale& file : stale) {
        std::string path = writablePath(file.name);
        // A file that is not there is the normal case and passes silently; only a removal that
        // fails is logged.
        if (files.isFileExist(path) && !files.removeFile(path)) Log::printf(LogLevel::Error, "%s", file.error);
    }
}

void SidebarManager::fetchSidebarData(float) {
    Globals* globals = Globals::getInstance();
    // Without a login nothing is sent, and no retry is started from here either.
    if (globals->authID.empty()) return;
    RequestParams body;
    body.addParam("auth", globals->authID);
    body.addParam("ADSerial", "");
    body.addParam("ASAppID", "105");
    body.addParam("EvtID", globals->eventID);
    body.addParam("user_login",
                  engine::Settings::getInstance().getStringForKey(kServiceLoginKey, kDefaultServiceLogin));
    bool sent = URLConnection::sendRequest(
        this, kDataPath, RequestParams(), body, [this](ResponsePackage package) { didFetchSidebarData(std::move(package)); },
        "", URLConnection::kUseBaseAddress, URLConnection::kSilentNoNetwork);
    // A request that was not sent has no reply to start the retry from, so it is started here.
    if (!sent) retryFetchSidebarData();
}

void SidebarManager::didFetchSidebarData(ResponsePackage package) {
    const Json::Value& value = package.value;
    // The object test must come before the lookups, because jsoncpp refuses a lookup by name on
    // other kinds of value. A missing member reads as null, which fails isArray.
    if (package.error != REQUEST_ERROR_NONE || !value.isObject() || !value["imageurls"].isArray() ||
        value["imageurls"].empty()) {
        Log::printf(LogLevel::Error, "Error: download email sidebar response not valid!");
        retryFetchSidebarData();
        return;
    }
    // A reply for the event whose hub was left while it travelled must not fill the new event's cache.
    std::string repliedEvent = package.bodyParams.getValueForParam("EvtID");
    // The reply carries the parameters of its own request, which tell whose pictures it lists. A
    // package without body parameters cannot be matched and is let through.
    if (!package.bodyParams.empty() && !Utils::isEqual(repliedEvent, sidebarEventID)) {
        Log::printf(LogLevel::Info, "SidebarManager: ignoring pictures of event %s, the cache now belongs to %s",
                    repliedEvent.c_str(), sidebarEventID.c_str());
        return;
    }
    const Json::Value& images = value["imageurls"];
    // asString throws for an array or object, hence the test first. Such an entry leaves the
    // address empty and no picture is fetched.
    sidebarImageURL = images[0u].isConvertibleTo(Json::stringValue) ? images[0u].asString() : "";
    if (!sidebarImageURL.empty()) fetchSidebarImage(0);

    // The logo is optional: a reply without the list still counts as good and causes no retry.
    const Json::Value& logos = value["booklogourls"];
    if (logos.isArray() && !logos.empty()) {
        venueLogoURL = logos[0u].isConvertibleTo(Json::stringValue) ? logos[0u].asString() : "";
        if (!venueLogoURL.empty()) fetchVenueLogo(0);
    }
}

void SidebarManager::fetchSidebarImage(float) { fetchPicture(sidebarDownload()); }

void SidebarManager::fetchVenueLogo(float) { fetchPicture(venueLogoDownload()); }

void SidebarManager::didFetchSidebarImage(ResponsePackage package) {
    didFetchPicture(sidebarDownload(), sidebarImageURL, std::move(package));
}

void SidebarManager::didFetchVenueLogo(ResponsePackage package) {
    didFetchPicture(venueLogoDownload(), venueLogoURL, std::move(package));
}

// Copies the address into the handler, so didFetchPicture can compare what was asked for with what
// is wanted when the reply arrives.
void SidebarManager::fetchPicture(const Download& download) {
    std::string url = this->*download.url;
    if (url.empty()) return; // the cache was emptied for another event since this was scheduled
    bool sent = URLConnection::sendRequest(
        this, url, "",
        [this, &download, url](ResponsePackage package) { didFetchPicture(download, url, std::move(package)); }, "",
        URLConnection::kWholeURL, URLConnection::kSilentNoNetwork);
    if (!sent) (this->*download.retry)();
}

void SidebarManager::didFetchPicture(const Download& download, const std::string& url, ResponsePackage package) {
    // The address changed (another event, or emptied) while this download travelled: its bytes are not ours.
    if (url != this->*download.url) {
        Log::printf(LogLevel::Info, "SidebarManager: ignoring a download of %s, no longer wanted", url.c_str());
        return;
    }
    const std::string& body = package.response;
    // 8191 bytes are refused here, while 8192 go on to the decoder.
    if (package.error != REQUEST_ERROR_NONE || body.size() < kMinimumImageBytes) {
        Log::printf(LogLevel::Error, "%s", download.notValid);
        (this->*download.retry)();
        return;
    }
    auto image = engine::Image::decode(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    if (!image.ok() || image.value().empty()) {
        Log::printf(LogLevel::Error, "%s", download.notImage);
        (this->*download.retry)();
        return;
    }
    // This texture is dropped at once; making it only proves that the picture can be used before
    // it replaces a file. The getters build their own from the stored bytes.
    if (!engine::Texture::createWithImage(image.value())) {
        Log::printf(LogLevel::Error, "%s", download.notTexture);
        (this->*download.retry)();
        return;
    }
    // Atomic: a write that fails part way leaves any earlier file as it was.
    auto written = engine::FileUtils::getInstance().writeFileAtomically(body.data(), body.size(),
                                                                        writablePath(download.fileName));
    if (!written.ok()) {
        Log::printf(LogLevel::Error, download.notSaved, download.fileName);
        (this->*download.retry)();
    }
}

void SidebarManager::retryFetchSidebarData() {
    // Repeats for as long as the app runs, always for the then current event.
    scheduler().schedule([this](float dt) { fetchSidebarData(dt); }, this, kRetrySeconds,
                         engine::Scheduler::kRepeatForever, 0.0f, false, kRetryDataKey);
}

void SidebarManager::retryFetchSidebarImage() {
    // Zero interval and zero repeats with a delay: one run, 90 seconds from now. A further failure
    // schedules the next one, so the chain ends with the first success or an emptied address.
    scheduler().schedule([this](float dt) { fetchSidebarImage(dt); }, this, 0.0f, 0, kRetrySeconds, false,
                         kRetrySidebarKey);
}

void SidebarManager::retryFetchVenueLogo() {
    // The separate key keeps this timer apart from the sidebar's, since both belong to the same
    // target.
    scheduler().schedule([this](float dt) { fetchVenueLogo(dt); }, this, 0.0f, 0, kRetrySeconds, false,
                         kRetryVenueLogoKey);
}
