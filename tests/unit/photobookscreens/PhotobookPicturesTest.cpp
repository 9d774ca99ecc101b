/*
 * Checks how photobook pictures are reduced: resize's area averaging, with values worked out by
 * hand, and then the copies made on disk for a given frame size. makeCopy has three outcomes, and
 * the second test goes through each: a copy saved, a picture that already fits and gets none, and
 * a source that cannot be read. The copy is read back from disk to check its size and colour. Its
 * files live in a temporary folder that is removed at the end.
 */
#include "scenes/photobook/PhotobookPictures.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace {

// A picture of one flat colour. opaque is set to agree with the alpha, so both descriptions of
// transparency match.
engine::Image filled(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    engine::Image image;
    image.width = w;
    image.height = h;
    image.opaque = a == 255;
    image.pixels.resize(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.pixel(x, y);
            p[0] = r, p[1] = g, p[2] = b, p[3] = a;
        }
    return image;
}

TEST(PhotobookPicturesTest, ResizingAveragesTheAreaEachPixelCovers) {
    // A flat colour stays exactly that colour at any reduction, white included.
    for (auto [w, h] : {std::pair{360, 640}, {1080, 1920}, {7, 3}}) {
        // From 7x3 the width grows while the height shrinks, so a target pixel covers just 7/225
        // of a source column. The weights must still add up to the whole: a sum slightly short
        // would turn 255 into 254.
        engine::Image reduced = PhotobookPictures::resize(filled(w, h, 255, 128, 3), 225, 2);
        ASSERT_EQ(reduced.width, 225);
        ASSERT_EQ(reduced.height, 2);
        for (int x = 0; x < 225; ++x) {
            const std::uint8_t* p = reduced.pixel(x, 1);
            EXPECT_EQ(p[0], 255) << w << "x" << h << " at " << x;
            EXPECT_EQ(p[1], 128);
            EXPECT_EQ(p[2], 3);
            EXPECT_EQ(p[3], 255);
        }
    }
    // Halving: each pixel is the mean of its 2x2 block; by 1.5, a pixel covers a half of its neighbour.
    engine::Image stripes = filled(4, 2, 0, 0, 0);
    // The rows read 0 60 120 180 and 20 80 140 200, so a mean taken along one direction alone
    // gives another result than the full 2x2 block.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            stripes.pixel(x, y)[0] = static_cast<std::uint8_t>(x * 60 + y * 20);
    engine::Image half = PhotobookPictures::resize(stripes, 2, 1);
    EXPECT_EQ(half.pixel(0, 0)[0], 40);  // (0 + 60 + 20 + 80) / 4
    EXPECT_EQ(half.pixel(1, 0)[0], 160); // (120 + 180 + 140 + 200) / 4
    engine::Image third = PhotobookPictures::resize(filled(3, 1, 0, 0, 0), 2, 1);
    EXPECT_EQ(third.pixel(0, 0)[0], 0);
    // Three columns into two makes each target pixel 1.5 wide: the first covers 0 to 1.5, the
    // second 1.5 to 3, and they share the middle column equally.
    engine::Image ramp = filled(3, 1, 0, 0, 0);
    ramp.pixel(1, 0)[0] = 90;
    ramp.pixel(2, 0)[0] = 180;
    engine::Image twoOfThree = PhotobookPictures::resize(ramp, 2, 1);
    EXPECT_EQ(twoOfThree.pixel(0, 0)[0], 30);  // (0 + 90 / 2) / 1.5
    EXPECT_EQ(twoOfThree.pixel(1, 0)[0], 150); // (90 / 2 + 180) / 1.5
}

TEST(PhotobookPicturesTest, CopiesAreMadeOnlyOfPicturesLargerThanTheFrame) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    auto folder =
        std::filesystem::temp_directory_path() / ("photobook-pictures-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string big = (folder / "big.jpg").string(), small = (folder / "small.jpg").string();
    const std::string copy = (folder / "copy.jpg").string();
    ASSERT_TRUE(filled(1080, 1920, 200, 40, 90).saveFile(big, engine::ImageFormat::JPEG).ok());
    ASSERT_TRUE(filled(300, 200, 10, 40, 90).saveFile(small, engine::ImageFormat::JPEG).ok());

    // The same size the editor always gave its copies: fitted both ways, truncated.
    EXPECT_EQ(PhotobookPictures::copySize(1080, 1920, 400).width, 225);
    EXPECT_EQ(PhotobookPictures::copySize(1080, 1920, 400).height, 400);
    // One scale serves both sides and comes from the unrounded frame: 1920 becomes 400.5 and is
    // cut to 400, while 1080 * 400.5 / 1920 = 225.28 is cut to 225.
    EXPECT_EQ(PhotobookPictures::copySize(1920, 1080, 400.5f).width, 400);
    EXPECT_EQ(PhotobookPictures::copySize(1920, 1080, 400.5f).height, 225);

    auto made = PhotobookPictures::makeCopy(big, copy, 400);
    ASSERT_TRUE(made.has_value());
    EXPECT_TRUE(made->saved);
    auto size = PhotobookPictures::sizeOf(copy);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 225);
    EXPECT_EQ(size->height, 400);
    engine::Image read = engine::Image::loadFile(copy).value();
    // Well inside a flat area, so the small tolerance only has to take in two rounds of JPEG loss,
    // that of the source and that of the copy.
    EXPECT_NEAR(read.pixel(100, 200)[0], 200, 3);
    EXPECT_NEAR(read.pixel(100, 200)[2], 90, 3);

    // A picture that fits is shown as it is: no copy.
    auto fits = PhotobookPictures::makeCopy(small, (folder / "none.jpg").string(), 400);
    ASSERT_TRUE(fits.has_value());
    // An empty result means failure; a result with saved false means no copy was needed, and its
    // width is then that of the source.
    EXPECT_FALSE(fits->saved);
    EXPECT_EQ(fits->width, 300);
    EXPECT_FALSE(std::filesystem::exists(folder / "none.jpg"));
    // Nothing to read, nothing made.
    EXPECT_FALSE(PhotobookPictures::makeCopy((folder / "missing.jpg").string(), copy, 400).has_value());
    // A file that cannot be opened gives an empty result, not a size of 0x0.
    EXPECT_FALSE(PhotobookPictures::sizeOf((folder / "missing.jpg").string()).has_value());
    std::filesystem::remove_all(folder);
}

} // namespace
