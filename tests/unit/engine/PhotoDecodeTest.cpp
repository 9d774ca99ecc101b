// Photos users bring, made here in each format with the orientation a phone would store.
#include "engine/image/Image.h"
#include "tests/support/TestPhotos.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace engine;
using namespace testphotos;

namespace {

constexpr int kW = 128, kH = 64;

// Every quadrant of the decoded picture has its upright colour.
void expectUpright(const Image& image, int tolerance) {
    ASSERT_EQ(image.width, kW);
    ASSERT_EQ(image.height, kH);
    for (int q = 0; q < 4; ++q) {
        int x = (q % 2) * kW / 2 + kW / 4, y = (q / 2) * kH / 2 + kH / 4;
        const std::uint8_t* p = image.pixel(x, y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], kQuadrant[q][c], tolerance) << "quadrant " << q << " channel " << c;
        EXPECT_EQ(p[3], 255);
    }
}

} // namespace

TEST(PhotoDecode, EachFormatComesOutUprightByItsOrientation) {
    struct Case {
        const char* name;
        std::function<std::vector<std::uint8_t>()> make;
        int tolerance;
    };
    const Case cases[] = {
        {"JPEG turned a quarter clockwise", [] { return jpegWithOrientation(6); }, 24},
        {"JPEG turned a quarter anticlockwise", [] { return jpegWithOrientation(8); }, 24},
        {"JPEG upside down", [] { return jpegWithOrientation(3); }, 24},
        {"JPEG as stored", [] { return jpegWithOrientation(1); }, 24},
        {"lossless WebP turned anticlockwise", [] { return webpWithOrientation(8); }, 0},
        {"lossless WebP turned clockwise", [] { return webpWithOrientation(6); }, 0},
        // A HEIC's rotation box and its EXIF tag say the same turn: it is made once.
        {"HEIC from a phone held sideways", [] { return heicTurned(); }, 40},
        {"PNG", [] { return *stored(1).encode(ImageFormat::PNG); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = c.make();
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(Image::isPhoto(bytes.data(), bytes.size()));
        auto image = Image::decodePhoto(bytes.data(), bytes.size());
        ASSERT_TRUE(image) << image.error();
        expectUpright(*image, c.tolerance);
    }
}

TEST(PhotoDecode, OtherFilesAndDamagedOnesAreRefusedWithAReason) {
    const std::vector<std::uint8_t> bmp = {'B', 'M', 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0};
    const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    for (const auto& other : {bmp, gif}) {
        EXPECT_FALSE(Image::isPhoto(other.data(), other.size()));
        auto refused = Image::decodePhoto(other.data(), other.size());
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().find(Image::kPhotoFormats), std::string::npos) << refused.error();
    }
    // Cut off halfway: an error, not a crash or a half picture.
    for (auto bytes : {heicTurned(), webpWithOrientation(6)}) {
        bytes.resize(bytes.size() / 2);
        EXPECT_FALSE(Image::decodePhoto(bytes.data(), bytes.size()));
    }
}
