/*
 * Checks a QR encoder at two levels: the grid of dark and light modules, and the image drawn from
 * it. The grid is taken as the reference, and the image is sampled at the middle of each module
 * and compared with it at several sizes. The margins and the three corner patterns are tested on
 * their own, so that a wrong offset shows up directly.
 */
#include "widgets/QRCode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kLink = "http://127.0.0.1:8080/mem/gallery/0123456789abcdef0123456789abcdef01234567/";

// Samples the middle pixel of a module, away from its edges. With 8 pixel modules, module 4 is
// read at 4 x 8 + 4 = 36. Here x and y include the quiet zone.
bool darkAt(const engine::Image& image, int module, int x, int y) {
    return image.pixel(x * module + module / 2, y * module + module / 2)[0] < 128;
}

// A finder pattern: a dark 7 x 7 ring, a light ring inside it and a dark 3 x 3 centre.
bool finderAt(const engine::Image& image, int module, int left, int top) {
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            bool ring = x == 0 || y == 0 || x == 6 || y == 6;
            bool centre = x >= 2 && x <= 4 && y >= 2 && y <= 4;
            // Light modules have to match as well, so a solid dark square is no finder pattern.
            if (darkAt(image, module, left + x, top + y) != (ring || centre)) return false;
        }
    return true;
}

TEST(QRCodeTest, ALinkIsDrawnInWholePixelModulesWithFinderPatternsAndAQuietZone) {
    auto rows = QRCode::modules(kLink);
    ASSERT_FALSE(rows.empty());
    const int n = static_cast<int>(rows.size());
    EXPECT_EQ((n - 17) % 4, 0) << "a symbol is 17 + 4 x version modules wide";
    for (int maxSide : {300, 397, 1000}) {
        engine::Image image = QRCode::render(kLink, maxSide);
        ASSERT_FALSE(image.empty()) << maxSide;
        // Four light modules on each side add 8, and the division rounds down to whole pixels.
        // With n = 41 the span is 49, so a limit of 397 gives 8 pixels a module and an image 392
        // wide.
        const int span = n + 8, module = maxSide / span;
        EXPECT_EQ(image.width, span * module) << maxSide;
        EXPECT_EQ(image.height, image.width);
        EXPECT_LE(image.width, maxSide);
        EXPECT_TRUE(image.opaque);
        for (int i = 0; i < span; ++i)
            for (int edge : {0, 1, 2, 3, span - 4, span - 3, span - 2, span - 1}) {
                EXPECT_FALSE(darkAt(image, module, i, edge)) << "quiet zone, row " << edge;
                EXPECT_FALSE(darkAt(image, module, edge, i)) << "quiet zone, column " << edge;
            }
        EXPECT_TRUE(finderAt(image, module, 4, 4));
        // The pattern is 7 wide and ends where the quiet zone of 4 begins, so it starts at span -
        // 11.
        EXPECT_TRUE(finderAt(image, module, span - 11, 4));
        EXPECT_TRUE(finderAt(image, module, 4, span - 11));
        EXPECT_FALSE(finderAt(image, module, span - 11, span - 11)) << "the fourth corner carries data";
        // Every module is the symbol's, pixel for pixel.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) ASSERT_EQ(darkAt(image, module, x + 4, y + 4), rows[y][x]) << x << "," << y;
    }
}

TEST(QRCodeTest, WhatCannotBeDrawnGivesNothing) {
    EXPECT_TRUE(QRCode::modules("").empty());
    EXPECT_TRUE(QRCode::modules(std::string(8000, 'x')).empty()) << "more than the largest symbol holds";
    // Even the smallest symbol, 21 modules, needs 21 + 8 = 29 pixels, so 20 leaves none for a
    // module.
    EXPECT_TRUE(QRCode::render(kLink, 20).empty()) << "less than a pixel a module";
    EXPECT_TRUE(QRCode::render("", 300).empty());
}

} // namespace
