#pragma once

#include "Canvas.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Json {
class Value;
}

namespace server {

class TextPainter;

// Draws one page of a photobook document at print size. Pictures are found through
// the resolver (a document's asset object in, decoded picture out).
class BookPage {
public:
    using Resolver = std::function<std::optional<Canvas>(const Json::Value& asset, int maxSide)>;
    static Canvas render(const Json::Value& page, int side, const std::string& theme, TextPainter& text,
                         const Resolver& resolve);

    struct Box {
        double cx, cy, w, h; // centre and size, y upward from the bottom edge
    };
    // The containers of a layout for a page of side x side (none for layouts without frames).
    static std::vector<Box> containers(const std::string& layout, double side);
};

} // namespace server
