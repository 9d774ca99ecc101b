#pragma once

#include <string>

namespace server {

struct EventRow;

// The pictures the service draws for an event: the tall sidebar placed beside shared
// photos and the square venue logo used on photobook covers. Same event, same bytes.
class Pictures {
public:
    static std::string sidebarPng(const EventRow& event);
    static std::string venuePng(const EventRow& event);
    // The product's own venue picture and logo, for books of events without a venue logo.
    static std::string productVenuePng();
    static std::string productLogoPng();
    // Their paths under the picture host, as the app names them.
    static constexpr const char* kProductVenuePath = "wp-content/plugins/zedezada_cmp/assets/soc/venue_Zedezada.png";
    static constexpr const char* kProductLogoPath = "wp-content/plugins/zedezada_cmp/assets/soc/logo_Zedezada.png";
};

} // namespace server
