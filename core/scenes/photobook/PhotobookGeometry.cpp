/*
 * Derives the editor's measurements from the screen size, once and in dependency order, since the
 * layout frames need the page size and the largest image dimension needs the frames.
 */
#include "scenes/photobook/PhotobookGeometry.h"

#include "scenes/photobook/PhotobookDocument.h"

#include <algorithm>

PhotobookGeometry::PhotobookGeometry(float W, float H) {
    // Preview pages keep the hard cover's 11.5 : 8.5 proportion for both book types.
    const float listHeight = 0.73f * H;
    // Two pages and one gap fill the list: with H = 1000 it is 730 high, the gap 14.6 and each
    // page 357.7.
    const float spacing = 0.02f * listHeight;
    pageHeight = (listHeight - spacing) / 2;
    pageWidth = pageHeight / 0.73913044f;
    for (int layout = 1; layout < kPageLayoutCount; ++layout) {
        auto key = static_cast<PBPageLayout>(layout);
        layoutParams[key] = std::make_unique<PBPageLayoutParams>(key, engine::Size(pageWidth, pageHeight));
    }
    borderInset = 0.022f * pageHeight;
    const engine::Size single = layoutParams[kPageLayout_Single]->sizes[0];
    maxProcessedDimension = std::max(single.width, single.height);
    printScaleHard = PhotobookDocument::printScale(kBookType_HardCover, pageHeight);
    printScaleSoft = PhotobookDocument::printScale(kBookType_SoftCover, pageHeight);
    toolboxTop = 0.12f * H;
    pageArea = engine::Rect(0, 0.14f * H, W, listHeight);
}

// Null for a layout without frames, such as value 0, which the constructor's loop skips.
const PBPageLayoutParams* PhotobookGeometry::params(PBPageLayout layout) const {
    auto found = layoutParams.find(layout);
    return found == layoutParams.end() ? nullptr : found->second.get();
}
