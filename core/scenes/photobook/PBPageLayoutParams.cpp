/*
 * Works out the frames of a page from its layout and size alone, and the scale that fits an item
 * into a frame. Each case of the constructor calls initializeContainers first, because that gives
 * the vectors the length the assignments index into. fitScale then reads the stored sizes.
 */
#include "scenes/photobook/PBPageLayoutParams.h"

using engine::Size;
using engine::Vec2;

PBPageLayoutParams::PBPageLayoutParams(PBPageLayout layout, Size pageSize) : layout(layout) {
    const float W = pageSize.width, H = pageSize.height;
    // m is the margin and E the height left after three margins. With H = 1000, m is 60 and E is
    // 820.
    const float m = 0.06f * H, E = H - 3 * m;
    switch (layout) {
    case kPageLayout_FrontCover: {
        initializeContainers(3);
        // The height shares 0.55, 0.25 and 0.2 add up to E. For H = 1000 the frames span 489 to
        // 940, 224 to 429 and 0 to 164, one margin apart, the last touching the bottom edge.
        sizes[0] = Size(W - 4 * m, 0.55f * E);
        sizes[1] = Size(0.65f * W, 0.25f * E);
        sizes[2] = Size(W, 0.2f * E);
        positions[0] = Vec2(W / 2, H - m - sizes[0].height / 2);
        positions[1] = Vec2(W / 2, m + sizes[2].height + sizes[1].height / 2);
        positions[2] = Vec2(W / 2, sizes[2].height / 2);
        break;
    }
    case kPageLayout_BackCover_No_Venue: {
        initializeContainers(2);
        sizes[0] = Size(W - 4 * m, 0.6f * E);
        sizes[1] = Size(0.25f * W, 0.4f * E);
        positions[0] = Vec2(W / 2, H - m - sizes[0].height / 2);
        positions[1] = Vec2(W / 2, m + sizes[1].height / 2);
        break;
    }
    case kPageLayout_Single:
        initializeContainers(1);
        sizes[0] = Size(W - 3 * m, H - 3 * m);
        positions[0] = Vec2(W / 2, H / 2);
        break;
    case kPageLayout_Double_PP: {
        initializeContainers(2);
        // Half a margin is left between the frames, and the right one sits half a margin higher
        // than the left.
        Size s((W - 2.5f * m) / 2, H - 2.5f * m);
        sizes[0] = sizes[1] = s;
        positions[0] = Vec2(m + s.width / 2, m + s.height / 2);
        positions[1] = Vec2(W - m - s.width / 2, H - m - s.height / 2);
        break;
    }
    case kPageLayout_Triple_PPP: {
        initializeContainers(3);
        Size s((W - 3 * m) / 3, H - 4 * m);
        sizes[0] = sizes[1] = sizes[2] = s;
        positions[0] = Vec2(m + s.width / 2, H / 2);
        positions[1] = Vec2(W / 2, H - m - s.height / 2);
        positions[2] = Vec2(W - m - s.width / 2, m + s.height / 2);
        break;
    }
    case kPageLayout_Quad_PPPP: {
        // Rows are (H - m) / 2 high, so upper and lower rows overlap by m: a staggered look.
        initializeContainers(4);
        Size s((W - 3 * m) / 2, (H - m) / 2);
        sizes[0] = sizes[1] = sizes[2] = sizes[3] = s;
        positions[0] = Vec2(m + s.width / 2, H - m - s.height / 2);
        positions[1] = Vec2(1.5f * m + s.width / 2, m + s.height / 2);
        positions[2] = Vec2(W - 1.5f * m - s.width / 2, H - m - s.height / 2);
        positions[3] = Vec2(W - m - s.width / 2, m + s.height / 2);
        break;
    }
    // With no containers, fitScale by index returns 0 for every i.
    default: initializeContainers(0); break; // Empty, the venue back cover and the L variants
    }
}

void PBPageLayoutParams::initializeContainers(int n) {
    numContainers = n;
    positions.assign(static_cast<size_t>(n), Vec2(0, 0));
    sizes.assign(static_cast<size_t>(n), Size(0, 0));
}

float PBPageLayoutParams::fitScale(int i, Size itemSize, float inset) const {
    if (i < 0 || i >= numContainers) return 0;
    return fitScale(sizes[static_cast<size_t>(i)], itemSize, inset);
}

float PBPageLayoutParams::fitScale(Size container, Size itemSize, float inset) {
    // Keeps the divisions below from dividing by zero.
    if (itemSize.width <= 0 || itemSize.height <= 0) return 0;
    // Fits the width first, then falls back to the height. A 400 x 400 item in a 300 x 200
    // container with inset 20 gets 0.7, but 280 exceeds 180, so the result is 0.45.
    float scale = (container.width - inset) / itemSize.width;
    if (itemSize.height * scale > container.height - inset) scale = (container.height - inset) / itemSize.height;
    return scale;
}
