#pragma once

#include "media/ImageType.h"
#include "media/SlideshowDelegate.h"
#include "media/UploadGalleryImage.h"
#include "service/ResponsePackage.h"

#include "engine/base/Ref.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class RenderTexture;
}

// Local copies of the current event's pictures: its event images (the slides, listed by the
// event's image mask) and its upload gallery, each as the file downloaded and a square
// thumbnail in the writable folder. A quarter-second tick refreshes the count and the gallery
// list once a minute and fetches whatever is missing, one request of each kind at a time.
// Created on first use, never destroyed; its state belongs to one event at a time.
class SlideshowManager : public engine::Ref {
public:
    static constexpr const char* kUpdateKey = "slideshow_update_key";
    static constexpr float kUpdateInterval = 0.25f;
    static constexpr std::int32_t kRefreshInterval = 60000; // ms between counts, between gallery lists
    static constexpr std::int32_t kGalleryImageInterval = 1000;
    static constexpr std::int32_t kSlideRetryDelay = 1000;
    static constexpr int kMaxFailures = 5; // more than this at one position skips it
    static constexpr int kPhotobookMinimum = 10;

    static SlideshowManager* getInstance();
    // The manager if it was created, without creating it.
    static SlideshowManager* existingInstance();

    // These two create the manager when it does not exist yet (the event screen opening);
    // every other static operation does nothing, or gives null, 0 or false, without one.
    static void changeEvent();
    static void setUpdateGalleryDelegate(SlideshowDelegate* delegate);
    static void setPaused(bool paused);
    static int getNumSlides();
    static engine::RefPtr<engine::Texture> getSlideAtIndex(int position, bool thumbnail);
    static int getNumUploads();
    // The gallery itself: callers reorder it and flip `hidden`; null without a manager.
    static std::vector<UploadGalleryImage>* uploadGalleryList();
    static engine::RefPtr<engine::Texture> getUploadTexture(int position, ImageType type);
    static void uploadGalleryImage(const std::vector<std::uint8_t>& imageData, const std::string& loadingMessage);
    static void deleteGalleryImageAtIndex(const int& position);
    static void saveUploadGallery();
    static bool hasEnoughImagesForPhotobook();
    static void removeSlideAtIndex(int position);

    void update(float dt);
    void initialize();
    void updateSlideshowCount();
    void didUpdateSlideshowCount(ResponsePackage package);
    void getNextSlide();
    void didGetNextSlide(ResponsePackage package);
    void getUploadGalleryList();
    void didGetUploadGalleryList(ResponsePackage package);
    void getNextUploadGalleryImage();
    void didGetNextUploadGalleryImage(ResponsePackage package, int index);
    void didUploadGalleryImage(ResponsePackage package);
    void didSaveUploads(ResponsePackage package);

    std::string getSlideFilename(int serverIndex, bool thumbnail, bool withFolder) const;
    std::string getSlideFilename(const std::string& serverIndex, bool thumbnail, bool withFolder) const;
    std::string getUploadFilename(int position, ImageType type, bool withFolder) const;
    std::string getUploadFilename(const std::string& position, ImageType type, bool withFolder) const;
    engine::RefPtr<engine::Texture> getSlideTexture(const std::string& filename) const;
    int getHighestDisplayOrder() const;
    int nextUploadIndex();
    bool hasNextUploadGalleryImage();
    void incrementDownloadIndex();
    void extendDownloadList(const int& count);
    void savedThumbnailSlide(engine::RenderTexture* target, const std::string& path);
    void savedThumbnailUpload(engine::RenderTexture* target, const std::string& path);

    // The screen height thumbnails are sized from (read when the manager was made).
    float getScreenHeight() const { return screenHeight; }

    std::string slideshowEventID;
    int numSlides = 0;
    bool countReceived = false;
    bool countRequestPending = false;
    std::int32_t lastCountRequest = 0;
    int downloadIndex = 0;
    std::vector<bool> downloadedSlides;
    bool slideDownloadPending = false;
    std::int32_t nextDownloadTime = 0;
    int downloadFailures = 0;
    bool paused = true;
    std::vector<UploadGalleryImage> uploadGallery;
    bool galleryListPending = false;
    std::int32_t lastGalleryListRequest = 0;
    int galleryDownloadIndex = 0;
    int galleryDownloadFailures = 0;
    bool galleryImagePending = false;
    std::int32_t lastGalleryImageRequest = 0;
    SlideshowDelegate* delegate = nullptr;

protected:
    SlideshowManager();
    ~SlideshowManager() override = default;

private:
    // Whether a reply was asked for before the state last switched events.
    bool isStale(unsigned generation) const { return generation != stateGeneration; }
    bool belongsToCurrentEvent() const;
    // Decodes and keeps a downloaded picture off the main thread, then runs `done` on it there.
    struct Arrival;
    void processArrival(std::shared_ptr<Arrival> arrival, std::function<void(Arrival&)> done);
    void keptSlide(Arrival& arrival, const std::string& imgID);
    void keptUploadGalleryImage(Arrival& arrival, int index, const std::string& imgID);
    // Sends the oldest waiting gallery photo unless one is in flight.
    void sendNextGalleryUpload();

    // A gallery photo built for sending. Photos go one at a time: the service numbers them in
    // the order they arrive and the list appends them in the order their replies come, so two
    // in flight at once could leave the list out of step with the service's mask.
    struct GalleryUpload {
        std::string url;
        std::string body;
        std::vector<std::string> headers;
        std::string loadingMessage;
        unsigned generation = 0;
    };
    std::deque<GalleryUpload> galleryUploads;
    bool galleryUploadPending = false;

    float screenWidth = 0;
    float screenHeight = 0;
    unsigned stateGeneration = 0; // counts event switches, so late replies of another event are known
};
