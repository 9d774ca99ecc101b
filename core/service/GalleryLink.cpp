/*
 * Builds the parameters for the gallery link requests and reads a reply, giving up with no value
 * at the first check that fails.
 */
#include "service/GalleryLink.h"

#include "service/ReplyJson.h"

RequestParams GalleryLink::params(const std::string& authID, const std::string& eventID) {
    return RequestParams{{"auth", authID}, {"EvtID", eventID}};
}

std::optional<GalleryLink> GalleryLink::fromReply(const ResponsePackage& package) {
    if (package.error != REQUEST_ERROR_NONE || !package.value.isObject()) return std::nullopt;
    if (ReplyJson::memberText(package.value, "stat") != "OK") return std::nullopt;
    // The package is const, so a member that is absent reads as null and is not added; the checks
    // below then refuse it.
    const Json::Value& gallery = package.value["gallery"];
    if (!gallery.isObject() || !gallery["GalleryShared"].isBool()) return std::nullopt;
    GalleryLink link;
    link.shared = gallery["GalleryShared"].asBool();
    link.url = ReplyJson::memberText(gallery, "GalleryURL");
    link.slideshowURL = ReplyJson::memberText(gallery, "SlideshowURL");
    // A shared link is a web address, nothing else.
    if (link.shared && link.url.rfind("http://", 0) != 0 && link.url.rfind("https://", 0) != 0) return std::nullopt;
    return link;
}
