#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Result.h"
#include "engine/image/Image.h"
#include "engine/render/RenderTexture.h"

#include <cstdint>
#include <vector>

// The square thumbnails of the event image cache. A slide shows the top 40 % of the picture
// scaled so that 2.5 sides fit its height; a gallery photo shows the picture scaled so that
// its shorter edge fits the side. Both are centred across and aligned to the top.
class EventThumbnail {
public:
    enum class Kind { Slide, Photo };

    // Picture ready to draw, possibly decoded smaller than its file (sourceWidth x sourceHeight).
    struct Decoded {
        engine::Image image;
        int sourceWidth = 0;
        int sourceHeight = 0;
    };

    // Side of the square, in pixels, for a source picture on a screen `screenHeight` high.
    static int side(Kind kind, int width, int height, float screenHeight);
    // How much the source picture is scaled to fill the square.
    static double scale(Kind kind, int width, int height, float screenHeight);

    // Decodes the bytes no larger than the thumbnail needs: JPEGs through the decoder's DCT
    // scaling (unless `scaledDecode` is false), larger results reduced by whole-pixel boxes.
    // Fails (logged by the decoder) for bytes that are no picture.
    static engine::Result<Decoded> decode(Kind kind, const std::uint8_t* data, std::size_t size, float screenHeight,
                                          bool scaledDecode = true);
    static engine::Result<Decoded> decode(Kind kind, const std::vector<std::uint8_t>& data, float screenHeight) {
        return decode(kind, data.data(), data.size(), screenHeight);
    }

    // Draws the thumbnail into a new side x side render target; null without a GL context.
    static engine::RefPtr<engine::RenderTexture> render(Kind kind, const Decoded& picture, float screenHeight);

    // Averages factor x factor blocks (the last row and column of blocks may be smaller).
    static engine::Image reduce(const engine::Image& image, int factor);
};
