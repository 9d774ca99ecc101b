#pragma once

#include "service/ResponsePackage.h"

#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

#include <string>

// The current event's two pictures of its own: the tall sidebar placed beside a shared photo
// and the venue logo of the photobook editor. Fetched in the background whenever the event
// changes, kept as files in the writable folder, retried on timers; the user never sees a failure.
// Never shown: a node only to own timers and send requests.
class SidebarManager : public engine::Node {
public:
    static SidebarManager* getInstance();

    // The event hub calls this when it is entered: a new event empties the cache and fetches again.
    static void updateSidebarImage();

    // "shareSidebarImage.png", or the catalogue's "share_attachment.jpg" while there is none.
    engine::RefPtr<engine::Texture> getSidebarTexture();
    // "venuLogoImage.png", or null.
    engine::RefPtr<engine::Texture> getVenueLogoTexture();

    void clearCachedImages();
    void fetchSidebarData(float dt);
    void didFetchSidebarData(ResponsePackage package);
    void fetchSidebarImage(float dt);
    void didFetchSidebarImage(ResponsePackage package);
    void fetchVenueLogo(float dt);
    void didFetchVenueLogo(ResponsePackage package);
    void retryFetchSidebarData();
    void retryFetchSidebarImage();
    void retryFetchVenueLogo();

    const char* kindName() const override { return "SidebarManager"; }

    static constexpr const char* kDataPath = "apps/derirude_doz/email/getEmailSidebar.php?";
    static constexpr const char* kSidebarFile = "shareSidebarImage.png";
    static constexpr const char* kVenueLogoFile = "venuLogoImage.png";
    static constexpr const char* kBottomBannerFile = "bottomBannerImage.png";
    static constexpr const char* kFallbackTexture = "share_attachment.jpg";
    static constexpr const char* kRetryDataKey = "retryFetchSidebarData_key";
    static constexpr const char* kRetrySidebarKey = "retryFetchSidebarImage_key";
    static constexpr const char* kRetryVenueLogoKey = "retryFetchVenueLogo_key";
    // The service login name sent with the data request (one value for every device).
    static constexpr const char* kServiceLoginKey = "user_login";
    static constexpr const char* kDefaultServiceLogin = "zedezada";
    static constexpr float kRetrySeconds = 90.0f;
    // Anything shorter is an error page or a truncated transfer, not a picture.
    static constexpr size_t kMinimumImageBytes = 8192;

    std::string sidebarImageURL;
    std::string sidebarEventID;
    std::string venueLogoURL; // read by the photobook editor with the venue logo texture

private:
    struct Download;
    static const Download& sidebarDownload();
    static const Download& venueLogoDownload();
    SidebarManager();
    ~SidebarManager() override = default;

    void fetchPicture(const Download& download);
    void didFetchPicture(const Download& download, const std::string& url, ResponsePackage package);
};
