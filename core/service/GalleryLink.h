#pragma once

#include "service/RequestParams.h"
#include "service/ResponsePackage.h"

#include <optional>
#include <string>

// The link that shows an event's pictures as web pages to guests without the app. Only those
// who may edit the event make it, read it or stop it.
struct GalleryLink {
    static constexpr const char* kReadPath = "events/getGalleryLink.php?";
    static constexpr const char* kSharePath = "events/shareGallery.php?";
    static constexpr const char* kStopPath = "events/stopSharingGallery.php?";

    bool shared = false;
    std::string url;          // "" while not shared
    std::string slideshowURL; // "" while not shared

    // What each of the three requests sends.
    static RequestParams params(const std::string& authID, const std::string& eventID);
    // The link a reply carries; nothing for a failed or refused request or a malformed reply.
    static std::optional<GalleryLink> fromReply(const ResponsePackage& package);
};
