#pragma once

#include <string_view>

namespace server {

struct WebAsset {
    std::string_view name;
    std::string_view contentType;
    std::string_view content;
};

// The web gallery's style sheet and scripts (server/web/), built into the service so it
// needs no folder of its own at run time.
class WebAssets {
public:
    static const WebAsset* find(std::string_view name);
};

} // namespace server
