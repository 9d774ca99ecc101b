/*
 * Lays out and paints one photobook page onto a canvas of paper colour. The layout name gives a
 * list of frames, frameOrder assigns each asset to one of them or to none, and render then draws
 * the assets in document order, labels as text on a band and pictures scaled into their frame.
 * Frames measure y upward from the bottom edge while the canvas counts down from the top, so
 * render flips each one.
 */
#include "BookPage.h"

#include "TextPainter.h"

#include <json/json.h>

#include <algorithm>
#include <stdexcept>

namespace server {

// Rounds to the nearest pixel: a height of 2550 gives 3450 and 1932 gives 2614.
int BookPage::widthFor(int height) { return static_cast<int>(height / 0.73913044 + 0.5); }

// The margin m is 6% of the height, and E is what three margins leave for two stacked rows. On a
// front cover 1000 high, m is 60 and E is 820: the strip covers 0 to 164, the title 224 to 429 and
// the picture 489 to 940. The order of the boxes matters, because frameOrder refers to them by
// index. An unknown layout yields no boxes, and its page stays blank paper.
std::vector<BookPage::Box> BookPage::containers(const std::string& layout, double width, double height) {
    double W = width, H = height, m = 0.06 * H, E = H - 3 * m;
    std::vector<Box> out;
    if (layout == "kPageLayout_FrontCover") {
        double h0 = 0.55 * E, h1 = 0.25 * E, h2 = 0.2 * E;
        out.push_back({W / 2, H - m - h0 / 2, W - 4 * m, h0});
        out.push_back({W / 2, m + h2 + h1 / 2, 0.65 * W, h1});
        out.push_back({W / 2, h2 / 2, W, h2});
    } else if (layout == "kPageLayout_BackCover_No_Venue") {
        double h0 = 0.6 * E, h1 = 0.4 * E;
        out.push_back({W / 2, H - m - h0 / 2, W - 4 * m, h0});
        out.push_back({W / 2, m + h1 / 2, 0.25 * W, h1});
    } else if (layout == "kPageLayout_Single") {
        out.push_back({W / 2, H / 2, W - 3 * m, H - 3 * m});
    } else if (layout == "kPageLayout_Double_PP") {
        // The two frames are staggered by half a margin: the left one stands m above the bottom
        // edge, the right one hangs m below the top. Half a margin also separates them sideways.
        double w = (W - 2.5 * m) / 2, h = H - 2.5 * m;
        out.push_back({m + w / 2, m + h / 2, w, h});
        out.push_back({W - m - w / 2, H - m - h / 2, w, h});
    } else if (layout == "kPageLayout_Triple_PPP") {
        double w = (W - 3 * m) / 3, h = H - 4 * m;
        out.push_back({m + w / 2, H / 2, w, h});
        out.push_back({W / 2, H - m - h / 2, w, h});
        out.push_back({W - m - w / 2, m + h / 2, w, h});
    } else if (layout == "kPageLayout_Quad_PPPP") {
        // Frames are listed top left, bottom left, top right, bottom right, and assets fill them
        // in that order.
        double w = (W - 3 * m) / 2, h = (H - m) / 2;
        out.push_back({m + w / 2, H - m - h / 2, w, h});
        out.push_back({1.5 * m + w / 2, m + h / 2, w, h});
        out.push_back({W - 1.5 * m - w / 2, H - m - h / 2, w, h});
        out.push_back({W - m - w / 2, m + h / 2, w, h});
    }
    return out;
}

namespace {

struct Tint {
    std::uint8_t r, g, b;
};

Tint paperOf(const std::string& theme) {
    if (theme == "kBookTheme_Birthday_1") return {252, 236, 242};
    if (theme == "kBookTheme_Wedding_1") return {250, 245, 235};
    if (theme == "kBookTheme_Memorial_1") return {238, 234, 228};
    return {232, 240, 252};
}

// Expects "#rrggbb", so "#ff8000" becomes 255, 128, 0. A wrong length, a missing # or a pair that
// does not start as a number gives white.
Tint parseColour(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return {255, 255, 255};
    auto hex = [&](std::size_t i) { return static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)); };
    try {
        return {hex(1), hex(3), hex(5)};
    } catch (...) {
        return {255, 255, 255};
    }
}

// Titles are short; a longer text is cut so that wrapping stays cheap.
constexpr std::size_t kMaxLabelBytes = 600;

std::string labelText(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && out.size() < kMaxLabelBytes;) {
        // The five characters "&#010" stand for a line break. Near the end of the text compare
        // sees fewer than five characters and simply does not match.
        if (text.compare(i, 5, "&#010") == 0) {
            out.push_back('\n');
            i += 5;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

} // namespace

// Which frame each asset of the page goes into: on a cover by kind (its main picture, the
// title, the logo), since a cover whose picture was taken off still lists the others; on other
// pages by position.
std::vector<int> BookPage::frameOrder(const Json::Value& page, std::size_t frames) {
    const Json::Value& assets = page["Assets"];
    std::vector<int> order;
    if (!assets.isArray()) return order;
    std::string type = page.get("PageType", "").asString();
    bool front = type == "kPageType_FrontCover", back = type == "kPageType_BackCover";
    std::vector<bool> taken(frames, false);
    for (Json::ArrayIndex i = 0; i < assets.size(); ++i) {
        int frame = static_cast<int>(i);
        const Json::Value& asset = assets[i];
        if ((front || back) && asset.isObject()) {
            bool label = asset.get("AssetType", "").asString() == "kAssetType_Label";
            bool custom = asset.get("ImageType", "").asString() == "kImageType_Custom";
            // Front cover: title 1, custom picture 2, anything else 0. Back cover: custom picture
            // 1, anything else 0, and labels are not drawn. A front cover holding just title and
            // logo thus gets 1 and 2, where positions would have put the title into the picture
            // frame.
            frame = label ? (front ? 1 : -1) : custom ? (front ? 2 : 1) : 0;
        }
        // The first asset to claim a frame keeps it. Later claimants, and assets beyond the
        // layout's last frame, get -1.
        if (frame < 0 || frame >= static_cast<int>(frames) || taken[static_cast<std::size_t>(frame)]) frame = -1;
        else taken[static_cast<std::size_t>(frame)] = true;
        // One entry is added per asset, even for -1, because render reads this list with the
        // asset's own index.
        order.push_back(frame);
    }
    return order;
}

Canvas BookPage::render(const Json::Value& page, int side, const std::string& theme, TextPainter& text,
                        const Resolver& resolve) {
    Tint paper = paperOf(theme);
    // Pages keep the proportion the editor shows them in (11.5 : 8.5).
    const int width = widthFor(side);
    Canvas canvas(width, side, paper.r, paper.g, paper.b);
    std::vector<Box> boxes = containers(page.get("Layout", "").asString(), width, side);
    const Json::Value& assets = page["Assets"];
    if (!assets.isArray()) return canvas;
    std::vector<int> frames = frameOrder(page, boxes.size());
    for (Json::ArrayIndex i = 0; i < assets.size() && i < frames.size(); ++i) {
        const Json::Value& asset = assets[i];
        if (!asset.isObject() || frames[i] < 0) continue;
        const Box& box = boxes[static_cast<std::size_t>(frames[i])];
        int left = static_cast<int>(box.cx - box.w / 2);
        // For a centre at 714.5 and a height of 451 on a page 1000 high, the top edge is 1000 -
        // 940 = 60.
        int top = static_cast<int>(side - (box.cy + box.h / 2));
        if (asset.get("AssetType", "").asString() == "kAssetType_Label") {
            Tint colour = parseColour(asset.get("Color", "#ffffff").asString());
            int size = 0;
            try {
                size = std::stoi(asset.get("Size", "0").asString());
            } catch (...) {
            }
            // An unreadable size is still 0 here and becomes 8. The upper limit is 318 for a
            // height of 2550; clamp needs it to be at least 8, so side must not be below 64.
            size = std::clamp(size, 8, side / 8);
            // Labels sit on a band so that a white title stays readable on light paper.
            canvas.fillRect(left, top, static_cast<int>(box.w), static_cast<int>(box.h), 40, 40, 48);
            // The text is inset by half its size on either side, which is why the wrapping width
            // is one size less than the band.
            text.draw(canvas, labelText(asset.get("Text", "").asString()), left + size / 2, top + size * 3 / 2, size,
                      colour.r, colour.g, colour.b, static_cast<int>(box.w) - size);
            continue;
        }
        std::optional<Canvas> picture = resolve(asset, static_cast<int>(std::max(box.w, box.h)));
        if (!picture || picture->empty()) {
            // A paid print must not come out with a hole where a picture of the event was.
            if (asset.get("ImageType", "").asString() != "kImageType_Custom")
                throw std::runtime_error("page " + page.get("PageIndex", -1).asString() + " names a missing picture");
            continue;
        }
        // Fits the whole picture without cropping, enlarging it if needed. A 400 x 400 picture in
        // a 1000 x 500 frame starts at scale 2.5, would be 1000 high, and so drops to 1.25 and 500
        // x 500.
        double scale = box.w / picture->width();
        if (picture->height() * scale > box.h) scale = box.h / picture->height();
        int w = static_cast<int>(picture->width() * scale), h = static_cast<int>(picture->height() * scale);
        canvas.drawScaled(*picture, static_cast<int>(box.cx - w / 2.0), static_cast<int>(side - box.cy - h / 2.0), w, h);
    }
    return canvas;
}

} // namespace server
