#pragma once

#include <string>

namespace server {

class Service;

// The invitation page (linked from invitation e-mails), the event sidebar request and
// the picture host that serves the venue and sidebar pictures.
class PageHandlers {
public:
    static void install(Service& service);
    static std::string escapeHtml(const std::string& text);
};

} // namespace server
