#pragma once

#include <cstddef>

namespace server {

class Service;

// Event images (cards), the event's photo gallery and person-to-person memos: counts and
// masks, downloads, removal, gallery order and visibility, uploads, the memo list.
class ImageHandlers {
public:
    static constexpr std::size_t maxUploadBytes = 16 * 1024 * 1024;
    static void install(Service& service);
};

} // namespace server
