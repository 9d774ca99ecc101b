#pragma once

// What the event image cache tells the screen that shows the event's pictures. The cache
// never owns its delegate; a scene change forgets it.
class SlideshowDelegate {
public:
    virtual ~SlideshowDelegate() = default;
    // The gallery list or one of its thumbnails changed.
    virtual void gotNextUploadGalleryImage() {}
    // The service accepted a new gallery photo.
    virtual void didUploadGalleryImage(int imageID) { (void)imageID; }
    // A new count of the event's images arrived.
    virtual void didUpdateEventImageCount(int count) { (void)count; }
    // The thumbnail of an event image (by its server index) is on disk.
    virtual void didDownloadEventImage(int imageNumber) { (void)imageNumber; }
};
