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
// the resolver (a document's asset object in, decoded picture out); a picture of the event
// that cannot be found fails the page (throws), a missing logo is left out.
class BookPage {
public:
    using Resolver = std::function<std::optional<Canvas>(const Json::Value& asset, int maxSide)>;
    static Canvas render(const Json::Value& page, int side, const std::string& theme, TextPainter& text,
                         const Resolver& resolve);

    struct Box {
        double cx, cy, w, h; // centre and size, y upward from the bottom edge
    };
    // The containers of a layout for a page of width x height (none for layouts without frames).
    static std::vector<Box> containers(const std::string& layout, double width, double height);
    // Print width of a page of this height.
    static int widthFor(int height);
    // The container of each asset of a page, -1 for none.
    static std::vector<int> frameOrder(const Json::Value& page, std::size_t frames);
};

} // namespace server
