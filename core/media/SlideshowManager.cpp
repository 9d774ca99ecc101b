/*
 * Mirrors an event's pictures to disk, both the service's event images and the guests' upload
 * gallery, and tells a delegate what arrived. A scheduled update asks for the count, the gallery
 * list and then one picture at a time from each source. Downloaded bytes go to a picture thread
 * for decoding and writing, then return to the main thread, where the thumbnail is drawn and
 * saved. State belongs to slideshowEventID; initialize resets it on an event change and raises
 * stateGeneration, by which most late answers are recognised and dropped. The screen therefore has
 * to call changeEvent after the event changes, because update does nothing while the two ids
 * differ.
 */
#include "media/SlideshowManager.h"

#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "media/EventThumbnail.h"
#include "service/ReplyJson.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h" // UIMessageBox.h reads its dimmer through a WeakPtr<Button>
#include "widgets/UIMessageBox.h"

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/WorkerQueue.h"
#include "engine/io/FileUtils.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Director.h"

#include <algorithm>
#include <cctype>
#include <exception>

using engine::FileUtils;
using engine::Log;
using engine::LogLevel;
using engine::RefPtr;
using engine::Texture;

namespace {

using ReplyJson::isPresent;
using ReplyJson::memberText;


// Stays null until getInstance is first called. The static operations test it so that merely
// asking for a count or a texture does not start the manager and its timer.
SlideshowManager* s_instance = nullptr;

std::int32_t now() { return Utils::getTimeMillis(); }

// Milliseconds from `since` to now on the wrapping 32-bit clock.
std::int32_t elapsedSince(std::int32_t since) {
    // Subtracting as unsigned keeps the result right across the wrap: from 2147483600 to
    // -2147483600 gives 96. A moment still ahead gives a negative result, which update relies on
    // for nextDownloadTime. The answer holds for spans below 2^31 ms, about 24 days.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now()) - static_cast<std::uint32_t>(since));
}

// Nine digits at most, so the largest accepted value, 999999999, still fits an int. Signs, spaces
// and empty text are refused. The unsigned char parameter matters because isdigit is undefined for
// negative values.
bool isWholeNumber(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

const std::uint8_t* bytesOf(const std::string& text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

std::string writablePath() { return FileUtils::getInstance().getWritablePath(); }

// Decoding a downloaded picture and writing it with its fsyncs take milliseconds (tens under
// load): one thread does them in arrival order, and only the drawing stays on the main thread.
engine::WorkerQueue& pictureQueue() {
    // Allocated and never deleted, so no destructor runs at exit while a picture may still be in
    // work.
    static auto* queue = new engine::WorkerQueue("event-pictures");
    return *queue;
}

} // namespace

// A downloaded picture on its way through the picture thread: plain data only.
struct SlideshowManager::Arrival {
    // The reply's own bytes. They are what gets written to disk; the decoded picture, possibly
    // smaller, only feeds the thumbnail.
    std::string bytes;
    std::string path; // where it is kept; empty when the reply names no picture to keep
    EventThumbnail::Kind kind = EventThumbnail::Kind::Slide;
    float screenHeight = 0;
    // Starts as a failure, so an empty reply, for which work does nothing, reaches the main thread
    // as an ordinary failed picture.
    engine::Result<EventThumbnail::Decoded> picture = engine::Result<EventThumbnail::Decoded>::failure("empty reply");
    engine::Status written = engine::Status::failure("not written");

    // Runs on the picture thread, so it may touch only this object's fields and not the manager.
    // Only bytes that decode are written, which keeps an error page from being stored under a
    // picture's name.
    void work() {
        if (!bytes.empty()) picture = EventThumbnail::decode(kind, bytesOf(bytes), bytes.size(), screenHeight);
        if (picture && !path.empty()) written = FileUtils::getInstance().writeFileAtomically(bytes.data(), bytes.size(), path);
    }
};

void SlideshowManager::processArrival(std::shared_ptr<Arrival> arrival, std::function<void(Arrival&)> done) {
    // Counted with the file saves: the headless driver and tests wait until the answer ran.
    engine::RenderTexture::otherSaveStarted();
    // The shared pointer keeps the arrival alive through both hops. The picture thread finishes
    // work before it posts to the main thread, so the two never use the arrival at the same time,
    // and done may freely change the manager.
    pictureQueue().post([arrival, done = std::move(done)] {
        arrival->work();
        engine::MainThread::post([arrival, done] {
            engine::RenderTexture::otherSaveFinished();
            done(*arrival);
        });
    });
}

SlideshowManager::SlideshowManager() {
    // Read once here; the height is later handed to EventThumbnail, which derives the thumbnail's
    // size from it.
    engine::Size size = engine::Director::getInstance().getWinSize();
    screenWidth = size.width;
    screenHeight = size.height;
}

SlideshowManager* SlideshowManager::getInstance() {
    // The pointer is set before the hook, the timer and initialize are set up, so a call back into
    // getInstance from any of them finds the finished object instead of making a second one.
    if (s_instance) return s_instance;
    // Held for the whole run: requests and thumbnail saves may name it at any time.
    s_instance = new SlideshowManager();
    s_instance->retain();
    URLConnection::addLongLivedSender(s_instance);
    SceneManager::addSceneChangeHook([] { setUpdateGalleryDelegate(nullptr); });
    SlideshowManager* self = s_instance;
    engine::Director::getInstance().getScheduler().schedule([self](float dt) { self->update(dt); }, self,
                                                            kUpdateInterval, engine::Scheduler::kRepeatForever, 0.0f,
                                                            false, kUpdateKey);
    self->initialize();
    return self;
}

SlideshowManager* SlideshowManager::existingInstance() { return s_instance; }

// ---- Static operations: each does nothing without the manager ----

// The event screen's own calls are the manager's first use: without them nothing needs it.
void SlideshowManager::changeEvent() {
    if (!s_instance) {
        getInstance(); // initializes
        return;
    }
    s_instance->initialize();
}

// Holds back only the event images and their count; the upload gallery goes on loading while
// paused. Since initialize sets the flag, a screen has to clear it after each event change.
void SlideshowManager::setPaused(bool value) {
    if (s_instance) s_instance->paused = value;
}

void SlideshowManager::setUpdateGalleryDelegate(SlideshowDelegate* value) {
    // Clearing the delegate must not bring the manager to life, and the scene change hook does
    // just that on each change.
    if (!s_instance && !value) return;
    getInstance()->delegate = value;
}

int SlideshowManager::getNumSlides() { return s_instance ? s_instance->numSlides : 0; }

// Turns a position in the show into the server's image index, where 0 means there is none, and
// loads that file. Null also covers a picture that has not been downloaded yet.
RefPtr<Texture> SlideshowManager::getSlideAtIndex(int position, bool thumbnail) {
    if (!s_instance || position < 0 || position >= s_instance->numSlides) return nullptr;
    std::int32_t clamped = position;
    std::int32_t serverIndex = Globals::getNextImageIndex(clamped);
    if (serverIndex == 0) return nullptr;
    return s_instance->getSlideTexture(s_instance->getSlideFilename(serverIndex, thumbnail, true));
}

int SlideshowManager::getNumUploads() { return s_instance ? static_cast<int>(s_instance->uploadGallery.size()) : 0; }

// Hands out the live list. The pointer stays good, but references to its elements do not outlast
// the next gallery list reply, which replaces the contents, or an upload, which may move them.
std::vector<UploadGalleryImage>* SlideshowManager::uploadGalleryList() {
    return s_instance ? &s_instance->uploadGallery : nullptr;
}

RefPtr<Texture> SlideshowManager::getUploadTexture(int position, ImageType type) {
    if (!s_instance) return nullptr;
    std::string path = s_instance->getUploadFilename(position, type, true);
    if (path.empty()) return nullptr;
    return Utils::loadTexture(path);
}

void SlideshowManager::uploadGalleryImage(const std::vector<std::uint8_t>& imageData, const std::string& loadingMessage) {
    if (!s_instance) return;
    SlideshowManager* self = s_instance;
    Globals* globals = Globals::getInstance();
    // The address is built now rather than when the upload's turn comes, so a photo that waits in
    // the queue still goes to the event it was taken for.
    const std::string eventID = globals->eventID;
    std::string query = "auth=" + globals->authID + "&rtype=photo" + "&EvtID=" + eventID + "&ver=" + "3" +
                        "&app=" + "mem" + "&dbg=" + "2" + "&plt=" + "iph" + "&env=" + "dev" + "&tok=" +
                        globals->uploadToken + "&fmt=json";
    std::string url = URLConnection::getBaseAddress() + "images/uploadMemo.php?" + query;
    std::vector<std::string> headers = {"Content-Type: application/octet-stream",
                                        "Content-Length: " + std::to_string(imageData.size())};
    // The image is copied into the queue, so the caller's buffer may go as soon as this returns.
    self->galleryUploads.push_back(GalleryUpload{std::move(url), std::string(imageData.begin(), imageData.end()),
                                                 std::move(headers), loadingMessage, self->stateGeneration});
    self->sendNextGalleryUpload();
}

// Sends one photo at a time. A request under way ends the loop and its reply calls this method
// again; a request that could not be sent leaves the flag false, so the loop drops that photo and
// takes the next.
void SlideshowManager::sendNextGalleryUpload() {
    while (!galleryUploadPending && !galleryUploads.empty()) {
        GalleryUpload upload = std::move(galleryUploads.front());
        galleryUploads.pop_front();
        // Copied out because upload ends with this pass of the loop, while the handler runs later.
        const unsigned generation = upload.generation;
        // Without a network the user is told and the next photo is tried the same way.
        galleryUploadPending = URLConnection::sendRequestWithHeaders(
            this, upload.url, upload.body,
            [this, generation](ResponsePackage package) {
                // Cleared before the generation test, since initialize leaves this flag and the
                // queue alone: photos queued for the previous event are still sent, and a stale
                // reply has to let the next one go.
                galleryUploadPending = false;
                if (isStale(generation)) {
                    // The photo is in the other event's gallery on the service; this list is not that gallery.
                    Log::printf(LogLevel::Info, "SlideshowManager: gallery upload finished after the event changed");
                } else {
                    didUploadGalleryImage(std::move(package));
                }
                sendNextGalleryUpload();
            },
            upload.headers, upload.loadingMessage, URLConnection::kWholeURL, URLConnection::kShowNoNetwork);
    }
}

// Only marks the photo. The entry stays in the list because its place is its digit in the mask
// that saveUploadGallery sends; erasing it would shift the digits of the photos after it.
void SlideshowManager::deleteGalleryImageAtIndex(const int& position) {
    if (!s_instance || position < 0 || position >= static_cast<int>(s_instance->uploadGallery.size())) return;
    s_instance->uploadGallery[static_cast<size_t>(position)].hidden = true;
}

void SlideshowManager::saveUploadGallery() {
    if (!s_instance) return;
    SlideshowManager* self = s_instance;
    std::string mask;
    std::string orders;
    // The mask has one digit per photo, while the orders list only the visible ones. Three photos
    // with the second hidden and orders 2 and 1 give mask "101" and orders "2,1", the form
    // didGetUploadGalleryList reads back.
    for (const UploadGalleryImage& image : self->uploadGallery) {
        if (image.hidden) {
            mask += '0';
            continue;
        }
        mask += '1';
        if (!orders.empty()) orders += ",";
        orders += std::to_string(image.displayOrder);
    }
    Log::printf(LogLevel::Info, "upload mask: %s", mask.c_str());
    Log::printf(LogLevel::Info, "display orders: %s", orders.c_str());
    Globals* globals = Globals::getInstance();
    RequestParams body{{"auth", globals->authID},
                       {"EvtID", globals->eventID},
                       {"rtype", "photo"},
                       {"dispOrd", orders},
                       {"EvtMask", mask}};
    URLConnection::sendRequest(self, "events/modifyDisplayOrder.php?", RequestParams(), body,
                               [self](ResponsePackage package) { self->didSaveUploads(std::move(package)); }, "", URLConnection::kUseBaseAddress, URLConnection::kSilentNoNetwork);
}

bool SlideshowManager::hasEnoughImagesForPhotobook() {
    if (!s_instance) return false;
    auto visible = std::count_if(s_instance->uploadGallery.begin(), s_instance->uploadGallery.end(),
                                 [](const UploadGalleryImage& image) { return !image.hidden; });
    // Event images and visible gallery photos count together, whether or not their files have been
    // downloaded.
    return s_instance->numSlides + visible >= kPhotobookMinimum;
}

void SlideshowManager::removeSlideAtIndex(int position) {
    if (!s_instance) return;
    SlideshowManager* self = s_instance;
    if (position < 0 || position >= self->numSlides) return;
    // Lowered at once so the screen sees the new number without waiting for the service; the next
    // count reply overwrites it.
    self->numSlides -= 1;
    // The flags are kept by position, so the removed one must go for those behind it to stay with
    // their pictures. The list may be shorter than the count, hence the test.
    if (position < static_cast<int>(self->downloadedSlides.size()))
        self->downloadedSlides.erase(self->downloadedSlides.begin() + position);
    if (self->countRequestPending) {
        // The count in flight may predate the deletion: ask again as soon as it is back.
        self->lastCountRequest = now() - kRefreshInterval - 1;
        return;
    }
    self->updateSlideshowCount();
}

// ---- The tick and the event switch ----

bool SlideshowManager::belongsToCurrentEvent() const {
    return Utils::isEqual(Globals::getInstance()->eventID, slideshowEventID);
}

// Calling it again for the same event resets nothing and only asks for a fresh gallery list. A new
// event clears the state first, so the request at the end already carries the new generation.
void SlideshowManager::initialize() {
    Globals* globals = Globals::getInstance();
    if (!Utils::isEqual(globals->eventID, slideshowEventID)) {
        std::int32_t time = now();
        // Answers carrying the older number return before they clear their pending flags, so those
        // flags have to be cleared here; otherwise the new event would wait forever for a reply
        // that is ignored.
        ++stateGeneration;
        slideshowEventID = globals->eventID;
        numSlides = 0;
        countReceived = false;
        countRequestPending = false;
        // Puts the elapsed time exactly at the interval. As update asks for more than the
        // interval, the first count falls due a millisecond later, once the show is no longer
        // paused.
        lastCountRequest = time - kRefreshInterval;
        downloadIndex = 0;
        downloadedSlides.clear();
        slideDownloadPending = false;
        nextDownloadTime = time;
        downloadFailures = 0;
        paused = true;
        uploadGallery.clear();
        galleryListPending = false;
        lastGalleryListRequest = time - kRefreshInterval;
        galleryDownloadIndex = 0;
        galleryDownloadFailures = 0;
        galleryImagePending = false;
        // Unlike the two list times, this one is not set back, so the first gallery photo waits a
        // full kGalleryImageInterval.
        lastGalleryImageRequest = time;
    }
    if (!globals->eventID.empty()) getUploadGalleryList();
}

void SlideshowManager::update(float) {
    Globals* globals = Globals::getInstance();
    if (globals->authID.empty()) return;
    const bool hasEvent = !globals->eventID.empty();
    // The state is another event's until the event screen switches it: nothing is fetched
    // for it under this event's name.
    if (hasEvent && !belongsToCurrentEvent()) return;
    if (hasEvent) {
        // Asking for the list sets galleryListPending when the request goes out, so the next test
        // then skips the photo: its index would refer to a list about to be replaced.
        if (!galleryListPending && elapsedSince(lastGalleryListRequest) > kRefreshInterval) getUploadGalleryList();
        if (!galleryListPending && !galleryImagePending && elapsedSince(lastGalleryImageRequest) > kGalleryImageInterval)
            getNextUploadGalleryImage();
    }
    if (paused || !hasEvent) return;
    if (!countRequestPending && elapsedSince(lastCountRequest) > kRefreshInterval) updateSlideshowCount();
    // Needs a count first, because positions mean nothing without it. nextDownloadTime may lie
    // ahead after a failure; the elapsed time is then negative and no picture is requested.
    if (countReceived && numSlides > 0 && !slideDownloadPending && elapsedSince(nextDownloadTime) >= 0) getNextSlide();
}

// ---- Event images ----

void SlideshowManager::updateSlideshowCount() {
    Globals* globals = Globals::getInstance();
    // Set even if the request cannot be sent, so without a network the next try waits a whole
    // interval instead of coming with each tick.
    lastCountRequest = now();
    RequestParams body{{"auth", globals->authID}, {"EvtID", globals->eventID}, {"rtype", "evt"}};
    unsigned generation = stateGeneration;
    countRequestPending = URLConnection::sendRequest(
        this, "events/getImageCount.php?", RequestParams(), body,
        [this, generation](ResponsePackage package) {
            if (isStale(generation)) {
                Log::printf(LogLevel::Info, "SlideshowManager: ignoring an image count of another event");
                return;
            }
            didUpdateSlideshowCount(std::move(package));
        },
        "", URLConnection::kUseBaseAddress, URLConnection::kSilentNoNetwork);
}

void SlideshowManager::didUpdateSlideshowCount(ResponsePackage package) {
    countRequestPending = false;
    numSlides = Globals::getImageCount(package);
    // Makes room for the new positions and keeps the flags already set. The list is never
    // shortened here, so a smaller count leaves spare flags at the end.
    extendDownloadList(numSlides);
    if (delegate) delegate->didUpdateEventImageCount(numSlides);
    countReceived = true;
}

void SlideshowManager::extendDownloadList(const int& count) {
    if (count > static_cast<int>(downloadedSlides.size())) downloadedSlides.resize(static_cast<size_t>(count), false);
}

// With three slides the index runs 0, 1, 2, 3 and then back to 0.
void SlideshowManager::incrementDownloadIndex() { downloadIndex = downloadIndex == numSlides ? 0 : downloadIndex + 1; }

// Handles one position per call. A position marked as done is just passed over, a good file on
// disk is adopted, and anything else is requested from the service.
void SlideshowManager::getNextSlide() {
    std::int32_t serverIndex = Globals::getNextImageIndex(downloadIndex);
    if (serverIndex == 0) return;
    // The index may equal numSlides, one past the flags made for the count, so the list is
    // extended before the flag is read.
    extendDownloadList(downloadIndex + 1);
    if (downloadedSlides[static_cast<size_t>(downloadIndex)]) {
        incrementDownloadIndex();
        return;
    }
    auto& files = FileUtils::getInstance();
    std::string fullPath = getSlideFilename(serverIndex, false, true);
    if (files.isFileExist(fullPath)) {
        auto data = files.getDataFromFile(fullPath);
        if (data && !data->empty()) {
            // Decoding proves that the file is a picture before it is adopted. An empty or damaged
            // file falls through to the request below, and the new download replaces it.
            auto picture = EventThumbnail::decode(EventThumbnail::Kind::Slide, *data, screenHeight);
            if (picture) {
                downloadedSlides[static_cast<size_t>(downloadIndex)] = true;
                incrementDownloadIndex();
                // A picture the upload queue left behind has no thumbnail yet.
                if (!files.isFileExist(getSlideFilename(serverIndex, true, true))) {
                    if (auto target = EventThumbnail::render(EventThumbnail::Kind::Slide, *picture, screenHeight)) {
                        target->saveToFile(getSlideFilename(serverIndex, true, false), engine::ImageFormat::JPEG, false,
                                           [this](engine::RenderTexture* t, const std::string& p) { savedThumbnailSlide(t, p); });
                    }
                }
                return;
            }
        }
    }
    Globals* globals = Globals::getInstance();
    RequestParams query{{"auth", globals->authID},
                        {"EvtID", globals->eventID},
                        {"imgID", std::to_string(serverIndex)},
                        {"rtype", "evt"}};
    unsigned generation = stateGeneration;
    slideDownloadPending = URLConnection::sendRequest(
        this, "events/getEventImage.php?", query, RequestParams(),
        [this, generation](ResponsePackage package) {
            if (isStale(generation)) {
                Log::printf(LogLevel::Info, "SlideshowManager: ignoring an event image of another event");
                return;
            }
            didGetNextSlide(std::move(package));
        },
        "", URLConnection::kUseBaseAddress, URLConnection::kSilentNoNetwork);
}

void SlideshowManager::didGetNextSlide(ResponsePackage package) {
    // The generation changes only in initialize, so a reply can pass the stale test while Globals
    // already names another event. Its bytes are dropped and the position is passed over without
    // counting as a failure.
    if (!Utils::isEqual(package.urlParams.getValueForParam("EvtID"), Globals::getInstance()->eventID)) {
        slideDownloadPending = false;
        incrementDownloadIndex();
        downloadFailures = 0;
        return;
    }
    // The error field is not consulted: whether the bytes decode decides success. The number comes
    // back from the request's own parameters, and if it is not a whole number the path stays
    // empty, nothing is written and keptSlide treats the reply as a failure.
    const std::string imgID = package.urlParams.getValueForParam("imgID");
    auto arrival = std::make_shared<Arrival>();
    arrival->bytes = std::move(package.response);
    if (isWholeNumber(imgID)) arrival->path = getSlideFilename(imgID, false, true);
    arrival->kind = EventThumbnail::Kind::Slide;
    arrival->screenHeight = screenHeight;
    // Still pending until the picture is kept: the next one is asked for only after it.
    slideDownloadPending = true;
    const unsigned generation = stateGeneration;
    processArrival(arrival, [this, imgID, generation](Arrival& done) {
        // The file itself may already be written by now. That does no harm to the new event, as
        // the path was built earlier and contains the old event's id.
        if (isStale(generation)) {
            Log::printf(LogLevel::Info, "SlideshowManager: an event image was kept after the event changed");
            return;
        }
        keptSlide(done, imgID);
    });
}

// Runs on the main thread after the picture thread is done. Success needs all three: a decoded
// picture, a path and a completed write. Only then is the position marked and the thumbnail drawn,
// as drawing needs the GL context.
void SlideshowManager::keptSlide(Arrival& arrival, const std::string& imgID) {
    slideDownloadPending = false;
    auto& picture = arrival.picture;
    bool saved = false;
    if (picture && !arrival.path.empty()) {
        Log::printf(LogLevel::Info, "saving downloaded image to file: %s", arrival.path.c_str());
        if (arrival.written) {
            saved = true;
        } else {
            // A full disk: the old file (if any) is untouched; try again after the next count.
            Log::printf(LogLevel::Error, "Error: @SlideshowManager::didGetNextSlide - failed to save %s: %s",
                        arrival.path.c_str(), arrival.written.error().c_str());
        }
    }
    if (saved) {
        extendDownloadList(downloadIndex + 1);
        // downloadIndex still stands for the requested position, because update starts no other
        // slide while slideDownloadPending is set.
        downloadedSlides[static_cast<size_t>(downloadIndex)] = true;
        incrementDownloadIndex();
        downloadFailures = 0;
        if (auto target = EventThumbnail::render(EventThumbnail::Kind::Slide, *picture, screenHeight)) {
            target->saveToFile(getSlideFilename(imgID, true, false), engine::ImageFormat::JPEG, false,
                               [this](engine::RenderTexture* t, const std::string& p) { savedThumbnailSlide(t, p); });
        } else {
            Log::printf(LogLevel::Error, "Error: @SlideshowManager::didGetNextSlide - could not draw the thumbnail of %s",
                        imgID.c_str());
        }
        return;
    }
    Log::printf(LogLevel::Error, "Error: failed to download slide with index: %s", imgID.c_str());
    // Holds back further slides until a new count has arrived, and nextDownloadTime adds its own
    // delay; both conditions must be met before the next try.
    countReceived = false;
    nextDownloadTime = now() + kSlideRetryDelay;
    // The same position is tried again for the first kMaxFailures failures in a row; one more
    // moves on, so a single bad picture cannot block the rest.
    if (++downloadFailures > kMaxFailures) {
        downloadFailures = 0;
        incrementDownloadIndex();
    }
}

// Receives the path of the finished save, empty when it failed, and recovers the image number from
// the file name, so it depends on the form getSlideFilename gives.
void SlideshowManager::savedThumbnailSlide(engine::RenderTexture*, const std::string& path) {
    if (path.empty()) {
        Log::printf(LogLevel::Error, "Error: @SlideshowManager::savedThumbnailSlide - the thumbnail was not saved");
        return;
    }
    // Without a slash find_last_of gives npos, and adding 1 wraps it to 0, so a bare name is taken
    // whole.
    std::string name = path.substr(path.find_last_of('/') + 1);
    // Only the current event's pictures concern the screen.
    if (name.compare(0, 10 + slideshowEventID.size() + 1, "Slideshow_" + slideshowEventID + "_") != 0) return;
    // "Slideshow_12_tbn_7.jpg" gives "7.jpg" here and "7" after the cut at the dot, so the
    // delegate receives 7. The prefix test above includes the underscore after the id, which keeps
    // event 12 from matching files of event 123.
    std::string last = name.substr(name.find_last_of('_') + 1);
    last = last.substr(0, last.find('.'));
    if (delegate) delegate->didDownloadEventImage(Utils::intFromString(last));
}

// ---- The upload gallery ----

void SlideshowManager::getUploadGalleryList() {
    if (galleryListPending) return;
    Globals* globals = Globals::getInstance();
    lastGalleryListRequest = now();
    // The same service call as the slide count; rtype "photo" makes it the gallery's, and the
    // answer is read for its mask and orders.
    RequestParams body{{"auth", globals->authID}, {"EvtID", globals->eventID}, {"rtype", "photo"}};
    unsigned generation = stateGeneration;
    galleryListPending = URLConnection::sendRequest(
        this, "events/getImageCount.php?", RequestParams(), body,
        [this, generation](ResponsePackage package) {
            if (isStale(generation)) {
                Log::printf(LogLevel::Info, "SlideshowManager: ignoring a gallery list of another event");
                return;
            }
            didGetUploadGalleryList(std::move(package));
        },
        "", URLConnection::kUseBaseAddress, URLConnection::kSilentNoNetwork);
}

void SlideshowManager::didGetUploadGalleryList(ResponsePackage package) {
    galleryListPending = false;
    const Json::Value& value = package.value;
    // A reply that cannot be used leaves the present gallery in place. The request time was set
    // when it was sent, so the next try comes after the usual interval.
    if (package.response.empty() || !value.isObject() || !isPresent(value["event"]) || !value["event"].isObject()) return;
    const Json::Value& event = value["event"];
    if (!event.isMember("EvtPhotoMask") || !event.isMember("EvtPhotoDisplayOrder")) return;
    const std::string mask = memberText(event, "EvtPhotoMask");
    const std::vector<std::string> orders = Utils::tokenizeString(memberText(event, "EvtPhotoDisplayOrder"), ",");
    lastGalleryImageRequest = now();
    // Restarts the search for missing files, as the new list may hold photos the old one lacked.
    galleryDownloadIndex = 0;
    if (mask.find_first_not_of("01") != std::string::npos)
        Log::printf(LogLevel::Warning, "Warning: @SlideshowManager::didGetUploadGalleryList - the photo mask holds "
                                       "characters other than 0 and 1; they count as visible");
    std::vector<UploadGalleryImage> gallery;
    gallery.reserve(mask.size());
    size_t nextOrder = 0;
    const std::string& eventID = Globals::getInstance()->eventID;
    // Each mask digit makes one entry, and its place counted from 1 is the image id. Only visible
    // photos take an order: mask "101" with "2,1" gives photo 1 order 2, photo 2 hidden, photo 3
    // order 1. Missing orders leave kNoDisplayOrder, and surplus ones are ignored.
    for (size_t i = 0; i < mask.size(); ++i) {
        bool hidden = mask[i] == '0';
        int order = UploadGalleryImage::kNoDisplayOrder;
        if (!hidden && nextOrder < orders.size()) {
            // The piece is used up even if it turns out not to be a number, so the orders after it
            // still reach their own photos.
            const std::string& piece = orders[nextOrder++];
            if (isWholeNumber(piece)) {
                order = Utils::intFromString(piece);
            } else {
                Log::printf(LogLevel::Warning,
                            "Warning: @SlideshowManager::didGetUploadGalleryList - display order '%s' is not a number",
                            piece.c_str());
            }
        }
        gallery.emplace_back(eventID, static_cast<int>(i + 1), order, hidden);
    }
    // Built aside and moved in whole, so the delegate, called next, sees the complete new list.
    uploadGallery = std::move(gallery);
    if (delegate) delegate->gotNextUploadGalleryImage();
}

// Moves galleryDownloadIndex itself to the first visible photo lacking either file and returns
// that photo's id. Photos passed are not checked again until the index is set back. Once the end
// is reached it returns 0, which cannot be mistaken for a listed photo because those ids start at
// 1.
int SlideshowManager::nextUploadIndex() {
    auto& files = FileUtils::getInstance();
    for (; galleryDownloadIndex >= 0 && galleryDownloadIndex < static_cast<int>(uploadGallery.size()); ++galleryDownloadIndex) {
        const UploadGalleryImage& image = uploadGallery[static_cast<size_t>(galleryDownloadIndex)];
        if (image.hidden) continue;
        // Without its thumbnail (a save that failed) the photo is fetched again.
        if (!files.isFileExist(getUploadFilename(galleryDownloadIndex, ImageType::Full, true)) ||
            !files.isFileExist(getUploadFilename(galleryDownloadIndex, ImageType::Thumbnail, true)))
            return image.imageID;
    }
    return 0;
}

// Not a pure question: it advances the shared index just as the search does.
bool SlideshowManager::hasNextUploadGalleryImage() { return nextUploadIndex() != 0; }

void SlideshowManager::getNextUploadGalleryImage() {
    int imageID = nextUploadIndex();
    if (imageID == 0) return;
    Globals* globals = Globals::getInstance();
    lastGalleryImageRequest = now();
    RequestParams query{{"auth", globals->authID},
                        {"EvtID", globals->eventID},
                        {"imgID", std::to_string(imageID)},
                        {"rtype", "photo"}};
    // Taken after nextUploadIndex has moved the index to the photo being requested. The handler
    // carries this copy because the shared index may be set back to 0 before the reply comes.
    const int index = galleryDownloadIndex;
    unsigned generation = stateGeneration;
    galleryImagePending = URLConnection::sendRequest(
        this, "images/getMemoImage.php?", query, RequestParams(),
        [this, generation, index](ResponsePackage package) {
            if (isStale(generation)) {
                Log::printf(LogLevel::Info, "SlideshowManager: ignoring a gallery photo of another event");
                return;
            }
            didGetNextUploadGalleryImage(std::move(package), index);
        },
        "", URLConnection::kUseBaseAddress, URLConnection::kSilentNoNetwork);
}

void SlideshowManager::didGetNextUploadGalleryImage(ResponsePackage package, int index) {
    const std::string imgID = package.urlParams.getValueForParam("imgID");
    auto arrival = std::make_shared<Arrival>();
    arrival->bytes = std::move(package.response);
    // Empty if the list no longer reaches this index; nothing is written then, and
    // keptUploadGalleryImage counts it as a failure.
    arrival->path = getUploadFilename(index, ImageType::Full, true);
    arrival->kind = EventThumbnail::Kind::Photo;
    arrival->screenHeight = screenHeight;
    // The request is over, but the flag is held until the file is written, so update does not ask
    // for the same photo again while it is still missing from disk.
    galleryImagePending = true;
    const unsigned generation = stateGeneration;
    processArrival(arrival, [this, imgID, index, generation](Arrival& done) {
        if (isStale(generation)) {
            Log::printf(LogLevel::Info, "SlideshowManager: a gallery photo was kept after the event changed");
            return;
        }
        keptUploadGalleryImage(done, index, imgID);
    });
}

void SlideshowManager::keptUploadGalleryImage(Arrival& arrival, int index, const std::string& imgID) {
    galleryImagePending = false;
    auto& picture = arrival.picture;
    if (picture && !arrival.path.empty()) {
        const std::string& fullPath = arrival.path;
        const auto& written = arrival.written;
        if (written) {
            // Moves on once the full picture is stored, without waiting for the thumbnail. If the
            // thumbnail fails, nextUploadIndex finds the gap after the index is next set back.
            galleryDownloadIndex += 1;
            galleryDownloadFailures = 0;
            if (auto target = EventThumbnail::render(EventThumbnail::Kind::Photo, *picture, screenHeight)) {
                unsigned generation = stateGeneration;
                target->saveToFile(getUploadFilename(index, ImageType::Thumbnail, false), engine::ImageFormat::JPEG, false,
                                   [this, generation](engine::RenderTexture* t, const std::string& p) {
                                       if (!isStale(generation)) savedThumbnailUpload(t, p);
                                   });
            }
            return;
        }
        Log::printf(LogLevel::Error, "Error: @SlideshowManager::didGetNextUploadGalleryImage - failed to save %s: %s",
                    fullPath.c_str(), written.error().c_str());
    } else if (!picture) {
        Log::printf(LogLevel::Error, "Error: failed to download slide with index: %s", imgID.c_str());
    }
    // Reached when the picture did not decode, had no path or could not be written. The index
    // stays put for kMaxFailures failures in a row, and the next one gives the photo up until the
    // search restarts.
    if (++galleryDownloadFailures > kMaxFailures) {
        galleryDownloadFailures = 0;
        galleryDownloadIndex += 1;
    }
}

void SlideshowManager::savedThumbnailUpload(engine::RenderTexture*, const std::string& path) {
    if (path.empty()) {
        Log::printf(LogLevel::Error, "Error: @SlideshowManager::savedThumbnailUpload - the thumbnail was not saved");
        return;
    }
    // The list has not changed, but the screen can now show this photo's thumbnail, so it gets the
    // same notice as for a new list.
    if (delegate) delegate->gotNextUploadGalleryImage();
}

int SlideshowManager::getHighestDisplayOrder() const {
    // "No order" is not an order: counting it would hand the next photo a number past the range.
    int highest = 0;
    // With orders 3, none and a hidden 5 the result is 3, so the next upload gets 4. An empty
    // gallery gives 0 and a first order of 1.
    for (const UploadGalleryImage& image : uploadGallery) {
        if (!image.hidden && image.displayOrder != UploadGalleryImage::kNoDisplayOrder)
            highest = std::max(highest, image.displayOrder);
    }
    return highest;
}

void SlideshowManager::didUploadGalleryImage(ResponsePackage package) {
    const Json::Value& value = package.value;
    // The tests run from left to right, so members are looked up only once the value is known to
    // be an object.
    bool success = package.error == REQUEST_ERROR_NONE && !package.response.empty() && value.isObject() &&
                   Utils::isEqual(memberText(value, "stat"), "OK") && isPresent(value["event"]) &&
                   value["event"].isObject();
    if (!success) {
        UIMessageBox::createMessageBox(nullptr, "Failed to send!",
                                       std::string("Your image failed to send. Please check your network connection "
                                                   "then try again later"),
                                       1, "Okay");
        return;
    }
    const Json::Value& imageValue = value["event"]["EvtImageID"];
    // Without an id the photo cannot be named or fetched, so it is not added here, although the
    // service accepted it.
    if (!isPresent(imageValue)) return;
    int imageID = 0;
    try {
        // The id may come as text or as a number, and asString covers both. stoi throws when there
        // are no leading digits or the value is out of range; asInt is tried next, and the last
        // resort is the next place in the list, in line with ids counted from 1.
        imageID = std::stoi(imageValue.asString());
    } catch (const std::exception& e) {
        Log::printf(LogLevel::Error, "Exception caught: %s", e.what());
        try {
            imageID = imageValue.asInt();
        } catch (const std::exception& e2) {
            Log::printf(LogLevel::Error, "Exception caught: %s", e2.what());
            imageID = static_cast<int>(uploadGallery.size()) + 1;
        }
    }
    // Added locally so the photo appears without waiting for the next list. The order is worked
    // out before the entry joins the list, which places it after the visible photos that have one.
    uploadGallery.emplace_back(Globals::getInstance()->eventID, imageID, getHighestDisplayOrder() + 1, false);
    if (delegate) delegate->didUploadGalleryImage(imageID);
    // Sends the search back to the start, so it will come to the new photo and fetch its files
    // like any other.
    galleryDownloadIndex = 0;
}

void SlideshowManager::didSaveUploads(ResponsePackage) {}

// ---- Files and textures ----

std::string SlideshowManager::getSlideFilename(int serverIndex, bool thumbnail, bool withFolder) const {
    return getSlideFilename(std::to_string(serverIndex), thumbnail, withFolder);
}

// Event 12 and image 7 give "Slideshow_12_full_7.jpg", or "Slideshow_12_tbn_7.jpg" for the
// thumbnail. savedThumbnailSlide takes these names apart again, so both must change together. The
// bare name is for saveToFile; reading and writing through FileUtils use the full path.
std::string SlideshowManager::getSlideFilename(const std::string& serverIndex, bool thumbnail, bool withFolder) const {
    std::string name = "Slideshow_" + slideshowEventID + (thumbnail ? "_tbn_" : "_full_") + serverIndex + ".jpg";
    return withFolder ? writablePath() + name : name;
}

std::string SlideshowManager::getUploadFilename(int position, ImageType type, bool withFolder) const {
    // Callers have to allow for the empty name: getUploadTexture returns null for it, and an
    // arrival without a path is not written.
    if (position < 0 || position >= static_cast<int>(uploadGallery.size())) return "";
    const UploadGalleryImage& image = uploadGallery[static_cast<size_t>(position)];
    // Uses the event id stored with the photo. Photo 3 of event 12 gives
    // "UploadGallery_12_3_full.jpg" or "UploadGallery_12_3_tbn.jpg"; unlike the slides, the kind
    // comes after the number.
    std::string name = "UploadGallery_" + image.eventID + "_" + std::to_string(image.imageID) + imageTypeSuffix(type) + ".jpg";
    return withFolder ? writablePath() + name : name;
}

std::string SlideshowManager::getUploadFilename(const std::string& position, ImageType type, bool withFolder) const {
    // Checked before the conversion, so text that is no number gives an empty name instead of some
    // other photo's file.
    if (!isWholeNumber(position)) return "";
    return getUploadFilename(Utils::intFromString(position), type, withFolder);
}

RefPtr<Texture> SlideshowManager::getSlideTexture(const std::string& filename) const {
    if (filename.empty()) {
        Log::printf(LogLevel::Error, "Error: @SlideshowManager::getSlideTexture - filename cannot be empty!");
        return nullptr;
    }
    auto& files = FileUtils::getInstance();
    // A missing file is expected while pictures are still arriving, so it returns null without a
    // log line; the failures after this point concern a file that does exist and are logged.
    if (!files.isFileExist(filename)) return nullptr;
    auto data = files.getDataFromFile(filename);
    if (!data || data->empty()) {
        Log::printf(LogLevel::Error, "Error: @SlideshowManager::getSlideTexture - failed to load data from file! - %s",
                    filename.c_str());
        return nullptr;
    }
    // Decodes at full size on the calling thread, and nothing is cached here, so a caller that
    // draws repeatedly should keep the texture.
    auto image = engine::Image::decode(*data);
    if (!image) {
        Log::printf(LogLevel::Error, "Error: @SlideshowManager::getSlideTexture - failed to load image from data! - %s",
                    filename.c_str());
        return nullptr;
    }
    auto texture = Texture::createWithImage(*image);
    if (!texture) {
        Log::printf(LogLevel::Error, "Error: @SlideshowManager::getSlideTexture - failed to load texture from image! - %s",
                    filename.c_str());
        return nullptr;
    }
    return texture;
}
