#pragma once

#include "Canvas.h"

#include <optional>
#include <string>
#include <string_view>

namespace server {

// The square thumbnails of the web gallery, drawn as the app draws its own for a screen of
// a given height: a card shows the top 40 % of the picture scaled so that 2.5 sides fit its
// height; a gallery photo is scaled so that its shorter edge fits the side. Both are
// centred across and aligned to the top. Pictures are turned upright (EXIF orientation) first.
class GalleryThumbnail {
public:
    enum class Kind { Card, Photo };
    // The screen heights the gallery offers: the app's phone and tablet sizes.
    static constexpr int phoneHeight = 1280;
    static constexpr int tabletHeight = 2048;

    static int side(Kind kind, int width, int height, int screenHeight);
    // The thumbnail as a JPEG, or none when the bytes are no picture. client: whose share of
    // the decode memory it takes.
    static std::optional<std::string> make(Kind kind, std::string_view bytes, int screenHeight, const std::string& client = {});
    // The same drawn from an upright picture (for tests and make()).
    static Canvas draw(Kind kind, const Canvas& upright, int sourceWidth, int sourceHeight, int screenHeight);
    // EXIF orientation (1-8) of a JPEG; 1 when it has none.
    static int orientation(std::string_view jpeg);
    static Canvas turnUpright(const Canvas& picture, int orientation);
};

} // namespace server
