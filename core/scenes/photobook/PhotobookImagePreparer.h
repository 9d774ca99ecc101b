#pragma once

#include "engine/base/WorkerQueue.h"

#include <functional>
#include <future>
#include <string>
#include <unordered_map>

class PBAsset;
class PBImageAsset;
class PhotobookModel;

// Makes the downscaled copy of each card and photo of the book ("PhotobookAsset_..._Small.jpg"
// in the writable folder, no larger than the single image's frame) and learns its shape. The
// copies are made on a thread of their own from the cached full-size picture, decoded only as
// large as the copy needs; one image is in hand at a time, its result taken on the first frame
// it is ready, and by the third frame after it was started at the latest (waiting for it then,
// so a run on virtual time cannot outpace it). A copy an earlier visit made is only read for its
// size; a picture no larger than the frame is shown as it is. Images whose picture is not on disk
// yet are tried again on the next pass, until every one is prepared.
class PhotobookImagePreparer {
public:
    // What preparing one image found.
    struct Outcome {
        bool ok = false;
        int width = 0, height = 0; // of what the cells show
        std::string displayPath;   // the copy, or the picture itself when it is small enough
    };

    // `prepared` hears each image once its copy is ready.
    PhotobookImagePreparer(PhotobookModel& book, float maxProcessedDimension,
                           std::function<void(PBImageAsset*)> prepared);
    ~PhotobookImagePreparer();
    PhotobookImagePreparer(const PhotobookImagePreparer&) = delete;
    PhotobookImagePreparer& operator=(const PhotobookImagePreparer&) = delete;

    // Once a frame: takes the result in hand, then starts the next image.
    void update();

    // Starts the next image that can be prepared, from processingIndex on.
    void processFullsizeImage();
    std::string nextProcessImageFilename() const;
    void finishedSavingImage(const Outcome& outcome);
    void incrementProcessingIndex();

    // The file the cells show for an event image; "" until it is prepared.
    std::string displayPath(const PBImageAsset* image) const;

    // Any thread: prepares one picture (`copyPath` is the copy's full path, `fullPath` the
    // full-size picture's or "").
    static Outcome prepare(const std::string& copyPath, const std::string& fullPath, float maxDimension);

    static constexpr int kPatienceFrames = 3;

    int processingIndex = 0;
    bool processingDone = false;
    bool savingImage = false; // an image is in hand

private:
    PhotobookModel& book;
    float maxProcessedDimension;
    std::function<void(PBImageAsset*)> prepared;
    std::unordered_map<const PBAsset*, std::string> displayPaths;
    std::future<Outcome> inHand;
    int framesInHand = 0;
    engine::WorkerQueue worker{"photobook-copies"};
};
