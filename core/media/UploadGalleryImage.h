#pragma once

#include <string>

// One photo of an event's upload gallery.
class UploadGalleryImage {
public:
    static constexpr int kNoDisplayOrder = 999999;

    UploadGalleryImage() = default;
    UploadGalleryImage(std::string eventID, int imageID, int displayOrder, bool hidden)
        : imageID(imageID), displayOrder(displayOrder), eventID(std::move(eventID)), hidden(hidden) {}

    int imageID = 0;                     // number in the event's gallery, from 1 ("imgID")
    int displayOrder = kNoDisplayOrder;  // place in the gallery's order; kNoDisplayOrder: none
    std::string eventID;
    bool hidden = false;                 // masked out of the gallery
};
