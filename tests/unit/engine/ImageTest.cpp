/*
 * Exercises Image by building pictures in memory, encoding them, decoding the bytes and comparing
 * pixels: exactly for PNG, within tolerances for JPEG because it is lossy. The helpers at the top
 * supply the inputs: gradient paints the reference picture, libpng and TurboJPEG write kinds of
 * file that differ from plain RGBA, and the claiming helpers patch real files so that their
 * headers lie about the size. Errors are checked by text as well as by failure. The file tests
 * work in a fresh temporary folder and remove it, and the profiling test also has to put the
 * process-wide FrameProfile counters back.
 */
#include "engine/base/FrameProfile.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <png.h>
#include <turbojpeg.h>

using engine::Image;
using engine::ImageFormat;

namespace {

// Smooth colours with a varying alpha, including fully transparent pixels that keep their colour.
Image gradient(int width, int height) {
    // Both sides must be at least 2, because the red and green ramps divide by width - 1 and
    // height - 1.
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = image.pixel(x, y);
            // Red runs from exactly 0 in the left column to 255 in the right one, whatever the
            // width; green does the same from top to bottom.
            p[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
            // Stays within a byte for the sizes used here: at 400x300 it runs from 128 - 74 = 54
            // to 128 + 99 = 227.
            p[2] = static_cast<std::uint8_t>(128 + (x - y) / 4);
            // The first four columns are fully transparent yet still carry colour, so a codec that
            // premultiplied alpha would lose it and fail the exact comparison. From x = 4 the
            // alpha jumps by 37 per column, starting at 148 in the top row, and wraps at 256.
            p[3] = static_cast<std::uint8_t>(x < 4 ? 0 : (x * 37 + y) % 256);
        }
    return image;
}

// Returns the encoded bytes, or an empty vector once the failure is recorded. It uses EXPECT
// because gtest's ASSERT macros return from the function and so need one returning void; the
// caller therefore goes on and meets the empty data.
std::vector<std::uint8_t> encodeOrDie(const Image& image, ImageFormat format, int quality = 90) {
    auto bytes = image.encode(format, quality);
    EXPECT_TRUE(bytes) << bytes.error();
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

// Writes a PNG of another colour type with libpng's simplified writer.
std::vector<std::uint8_t> pngWithFormat(png_uint_32 format, int width, int height, const void* pixels,
                                        const void* colormap = nullptr, int colormapEntries = 0) {
    png_image description{};
    description.version = PNG_IMAGE_VERSION;
    description.width = static_cast<png_uint_32>(width);
    description.height = static_cast<png_uint_32>(height);
    description.format = format;
    description.colormap_entries = static_cast<png_uint_32>(colormapEntries);
    // The writer is called twice: first without memory, to learn how many bytes to reserve, then
    // with the buffer. The 0 before the pixels means no conversion to 8 bits, and the 0 after them
    // lets libpng derive the row stride from the width and format.
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_get_memory_size(description, size, 0, pixels, 0, colormap));
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&description, out.data(), &size, 0, pixels, 0, colormap));
    // The second call sets size to the bytes really written, so anything reserved beyond that is
    // cut off.
    out.resize(size);
    return out;
}

// Interlaced (Adam7) 8-bit RGB through libpng's full writer.
std::vector<std::uint8_t> interlacedRgbPng(int width, int height, const std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands over its output in pieces. The address of out travels as the io pointer and
    // comes back through png_get_io_ptr, because a lambda passed as a C callback cannot capture
    // it.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t size) {
            auto* buffer = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            buffer->insert(buffer->end(), data, data + size);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows;
    // The pointers lead straight into rgb, three bytes a pixel with no padding between rows.
    // libpng's row type is not const, hence the cast; writing without transforms just reads them.
    for (int y = 0; y < height; ++y) rows.push_back(const_cast<png_bytep>(&rgb[static_cast<size_t>(y) * width * 3]));
    // Only the pointer array is handed over, so rows and rgb must both live until png_write_png
    // has finished. That call then writes signature, header, all interlace passes and the end
    // chunk.
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The CRC that PNG puts after each chunk, worked out bit by bit: start with all ones, feed the
// bytes low bit first, invert at the end.
std::uint32_t crc32(const std::uint8_t* data, size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes the lowest bytes of value, highest first: 20000 is 0x4E20, so two bytes give 4E 20 and
// four give 00 00 4E 20.
void putBigEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// A real PNG whose IHDR claims other dimensions, with a valid CRC so only the size is wrong.
std::vector<std::uint8_t> pngClaiming(std::uint32_t width, std::uint32_t height) {
    auto png = encodeOrDie(gradient(8, 8), ImageFormat::PNG);
    // signature (8), length (4), "IHDR" (4), width, height at 16 and 20; CRC over type + 13 data bytes at 29.
    putBigEndian(&png[16], width, 4);
    putBigEndian(&png[20], height, 4);
    // Must come after both sizes are written, since they are part of the 17 bytes summed (4 of
    // type, 13 of data). With a stale CRC the decoder could reject the chunk before it looked at
    // the size.
    putBigEndian(&png[29], crc32(&png[12], 17), 4);
    return png;
}

// A real JPEG whose frame header claims other dimensions.
std::vector<std::uint8_t> jpegClaiming(std::uint16_t width, std::uint16_t height) {
    auto jpeg = encodeOrDie(gradient(16, 16), ImageFormat::JPEG);
    // Starts behind the two-byte start marker. The bound keeps the last byte patched, at i + 8,
    // inside the data.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) { // SOF0: length(2) precision(1) height(2) width(2)
            // A JPEG frame header stores the height before the width, the reverse of PNG's order.
            putBigEndian(&jpeg[i + 5], height, 2);
            putBigEndian(&jpeg[i + 7], width, 2);
            return jpeg;
        }
    ADD_FAILURE() << "no SOF0 marker";
    return jpeg;
}

TEST(Image, PngRoundTripIsExactIncludingStraightAlpha) {
    // Odd sides that differ from each other, so swapped dimensions or a row length rounded to some
    // multiple would show.
    Image original = gradient(37, 23);
    auto decoded = Image::decode(encodeOrDie(original, ImageFormat::PNG));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, 37);
    EXPECT_EQ(decoded->height, 23);
    EXPECT_EQ(decoded->pixels, original.pixels);
    EXPECT_FALSE(decoded->opaque);
}

TEST(Image, JpegRoundTripStaysCloseAndIsOpaque) {
    Image original = gradient(64, 48);
    auto decoded = Image::decode(encodeOrDie(original, ImageFormat::JPEG, 95));
    ASSERT_TRUE(decoded) << decoded.error();
    ASSERT_EQ(decoded->width, 64);
    ASSERT_EQ(decoded->height, 48);
    // Two measures, because each misses what the other catches: the mean shows a slight shift of
    // the whole picture, the worst value a few badly wrong samples.
    long total = 0;
    int worst = 0;
    // Steps one RGBA pixel at a time. The size assertions above must hold first, since the same
    // index is used in both pictures. The original's alpha is left out of the comparison: JPEG has
    // no alpha, so 255 is expected everywhere.
    for (size_t i = 0; i < original.pixels.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            int diff = std::abs(int(original.pixels[i + c]) - int(decoded->pixels[i + c]));
            total += diff;
            worst = std::max(worst, diff);
        }
        ASSERT_EQ(decoded->pixels[i + 3], 255) << "pixel " << i / 4;
    }
    EXPECT_LT(double(total) / (64 * 48 * 3), 2.0);
    EXPECT_LT(worst, 24);
    // Lower quality means fewer bytes.
    EXPECT_LT(encodeOrDie(original, ImageFormat::JPEG, 20).size(), encodeOrDie(original, ImageFormat::JPEG, 95).size());
}

TEST(Image, ScaledJpegDecodeTakesTheSmallestScaleThatCoversTheTarget) {
    Image original = gradient(400, 300);
    auto jpeg = encodeOrDie(original, ImageFormat::JPEG, 95);
    // The expected sizes are eighths of 400x300, with fractions rounded up: 5/8 gives 250 by
    // 187.5, hence 188. A target one pixel past a step needs the next one, so 201 wide cannot use
    // the 200 of 4/8.
    struct Case {
        int minWidth, minHeight, width, height;
    } cases[] = {
        {1, 1, 50, 38},       // 1/8 (rounded up)
        {50, 37, 50, 38},     // exactly 1/8 still covers
        {51, 37, 100, 75},    // 1/4, the next factor up
        {200, 150, 200, 150}, // 1/2
        {201, 150, 250, 188}, // 5/8
        {400, 300, 400, 300}, // whole
        {800, 600, 400, 300}, // never enlarged
    };
    for (const Case& c : cases) {
        // Filled by the call with the size stored in the file, which stays 400x300 whichever scale
        // is picked.
        int sourceWidth = 0, sourceHeight = 0;
        auto decoded = Image::decodeAtLeast(jpeg.data(), jpeg.size(), c.minWidth, c.minHeight, &sourceWidth, &sourceHeight);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded->width, c.width) << "target " << c.minWidth << "x" << c.minHeight;
        EXPECT_EQ(decoded->height, c.height) << "target " << c.minWidth << "x" << c.minHeight;
        EXPECT_EQ(decoded->pixels.size(), size_t(c.width) * c.height * 4);
        EXPECT_EQ(sourceWidth, 400);
        EXPECT_EQ(sourceHeight, 300);
    }
    // The picture is the same one, smaller: the middle of a 1/4 decode matches the original there.
    auto quarter = Image::decodeAtLeast(jpeg.data(), jpeg.size(), 100, 75);
    ASSERT_TRUE(quarter);
    ASSERT_EQ(quarter->width, 100);
    // Pixel (50, 37) of the quarter picture stands for columns 200 to 203 and rows 148 to 151 of
    // the original, so (201, 149) lies inside that block. The tolerance takes in both the
    // averaging and the JPEG loss.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(quarter->pixel(50, 37)[c], original.pixel(201, 149)[c], 12) << "channel " << c;
    // A cut-off stream fails even though the header reads fine; PNGs decode whole.
    std::vector<std::uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
    EXPECT_FALSE(Image::decodeAtLeast(cut.data(), cut.size(), 10, 10));
    auto png = encodeOrDie(original, ImageFormat::PNG);
    auto whole = Image::decodeAtLeast(png.data(), png.size(), 10, 10);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->width, 400);
    // Headers alone give the size; what decode() refuses, readHeader refuses too.
    for (const auto* bytes : {&jpeg, &png}) {
        auto header = Image::readHeader(bytes->data(), bytes->size());
        ASSERT_TRUE(header) << header.error();
        EXPECT_EQ(header->width, 400);
        EXPECT_EQ(header->height, 300);
    }
    // Just one side is over the limit of 16384, and the CRC is valid, so the refusal has to come
    // from the size in the header.
    auto huge = pngClaiming(20000, 10);
    EXPECT_FALSE(Image::readHeader(huge.data(), huge.size()));
    const std::uint8_t text[] = "not a picture";
    EXPECT_FALSE(Image::readHeader(text, sizeof text));
}

TEST(Image, OtherPngKindsBecomeRgba) {
    const std::uint8_t gray[4] = {0, 85, 170, 255};
    auto grayImage = Image::decode(pngWithFormat(PNG_FORMAT_GRAY, 2, 2, gray));
    ASSERT_TRUE(grayImage) << grayImage.error();
    EXPECT_EQ(std::vector<std::uint8_t>(grayImage->pixel(1, 0), grayImage->pixel(1, 0) + 4),
              (std::vector<std::uint8_t>{85, 85, 85, 255}));
    EXPECT_TRUE(grayImage->opaque);

    // Multiplying by 257 repeats a byte in both halves of a 16-bit sample: 10 becomes 0x0A0A.
    // Reducing to 8 bits must give back exactly 10 and 200, whether by dividing or by taking the
    // high byte.
    const std::uint16_t deep[4] = {0, 257 * 10, 257 * 200, 65535};
    auto deepImage = Image::decode(pngWithFormat(PNG_FORMAT_LINEAR_Y, 2, 2, deep));
    ASSERT_TRUE(deepImage) << deepImage.error();
    EXPECT_EQ(deepImage->pixel(1, 0)[0], 10);
    EXPECT_EQ(deepImage->pixel(0, 1)[2], 200);
    EXPECT_EQ(deepImage->pixel(1, 1)[3], 255);

    // Three RGBA entries: opaque red, half transparent blue and fully transparent green. The
    // indices lay them out as red, blue on the first row and green, blue on the second.
    const std::uint8_t palette[3 * 4] = {255, 0, 0, 255, 0, 0, 255, 128, 0, 255, 0, 0};
    const std::uint8_t indices[4] = {0, 1, 2, 1};
    auto paletteImage = Image::decode(pngWithFormat(PNG_FORMAT_RGBA_COLORMAP, 2, 2, indices, palette, 3));
    ASSERT_TRUE(paletteImage) << paletteImage.error();
    EXPECT_EQ(std::vector<std::uint8_t>(paletteImage->pixel(1, 0), paletteImage->pixel(1, 0) + 4),
              (std::vector<std::uint8_t>{0, 0, 255, 128}));
    EXPECT_EQ(paletteImage->pixel(0, 1)[3], 0);
    EXPECT_FALSE(paletteImage->opaque) << "its palette has alpha";
    EXPECT_EQ(paletteImage->pixel(0, 0)[0], 255);

    // At 11x9 neither side is a multiple of Adam7's 8x8 pattern, so passes end in partial blocks.
    // The 99 pixels have different reds, so one put in the wrong place is noticed; the largest
    // values, 98, 255 and 196, fit a byte.
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < 11 * 9; ++i) rgb.insert(rgb.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 2)});
    auto interlaced = Image::decode(interlacedRgbPng(11, 9, rgb));
    ASSERT_TRUE(interlaced) << interlaced.error();
    EXPECT_TRUE(interlaced->opaque);
    for (int i = 0; i < 11 * 9; ++i) {
        const std::uint8_t* p = &interlaced->pixels[static_cast<size_t>(i) * 4];
        ASSERT_EQ(std::vector<std::uint8_t>(p, p + 4),
                  (std::vector<std::uint8_t>{rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], 255}))
            << "pixel " << i;
    }
}

TEST(Image, GrayscaleAndCmykJpegsBecomeRgba) {
    tjhandle encoder = tjInitCompress();
    ASSERT_NE(encoder, nullptr);
    // Compresses a 16x16 picture at quality 95. The pitch of 0 means tightly packed rows. Given a
    // null buffer and size 0, TurboJPEG allocates the output itself, so the bytes are copied out
    // before tjFree releases it.
    auto compress = [&](const std::vector<std::uint8_t>& pixels, int format, int subsampling) {
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        EXPECT_EQ(tjCompress2(encoder, pixels.data(), 16, 0, 16, format, &buffer, &size, subsampling, 95, 0), 0)
            << tjGetErrorStr2(encoder);
        std::vector<std::uint8_t> out(buffer, buffer + size);
        tjFree(buffer);
        return out;
    };
    std::vector<std::uint8_t> gray(16 * 16, 100);
    auto grayImage = Image::decode(compress(gray, TJPF_GRAY, TJSAMP_GRAY));
    ASSERT_TRUE(grayImage) << grayImage.error();
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(grayImage->pixel(5, 5)[c], 100, 2);
    EXPECT_EQ(grayImage->pixel(5, 5)[3], 255);

    // Stored inverted: C=0 with K=255 is no black ink and full cyan, i.e. RGB (0, 255, 255).
    std::vector<std::uint8_t> cmyk;
    // The four samples are C, M, Y and K in TurboJPEG's inverted form, where 255 is no ink.
    for (int i = 0; i < 16 * 16; ++i) cmyk.insert(cmyk.end(), {0, 255, 255, 255});
    auto cmykImage = Image::decode(compress(cmyk, TJPF_CMYK, TJSAMP_444));
    tjDestroy(encoder);
    ASSERT_TRUE(cmykImage) << cmykImage.error();
    EXPECT_NEAR(cmykImage->pixel(8, 8)[0], 0, 3);
    EXPECT_NEAR(cmykImage->pixel(8, 8)[1], 255, 3);
    EXPECT_NEAR(cmykImage->pixel(8, 8)[2], 255, 3);
    EXPECT_EQ(cmykImage->pixel(8, 8)[3], 255);
}

TEST(Image, BadInputsGiveErrorsInsteadOfCrashing) {
    auto png = encodeOrDie(gradient(40, 40), ImageFormat::PNG);
    auto jpeg = encodeOrDie(gradient(200, 200), ImageFormat::JPEG); // large enough that half is inside the scan
    auto half = [](std::vector<std::uint8_t> bytes) {
        bytes.resize(bytes.size() / 2);
        return bytes;
    };
    auto corruptPng = png;
    // Flips four bits of one byte and leaves the length as it was, so this case tests damage
    // rather than truncation.
    corruptPng[corruptPng.size() / 2] ^= 0x5A; // inside IDAT: the chunk CRC no longer matches
    auto zeroWidth = pngClaiming(0, 8);

    // expected is a piece of the message, not the whole. Where it is just "PNG: " or "JPEG: ", the
    // case asks for an error from that decoder and leaves its wording free.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"empty", {}, "empty data"},
        {"unknown", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, "unknown image format"},
        {"png signature only", std::vector<std::uint8_t>(png.begin(), png.begin() + 8), "PNG: truncated"},
        {"truncated png", half(png), "PNG: truncated"},
        {"corrupt png", corruptPng, "PNG: "},
        {"zero width png", zeroWidth, "PNG: "},
        {"png claiming 20000 px", pngClaiming(20000, 20000), "larger than 16384"},
        {"png claiming 20000 px wide", pngClaiming(20000, 1), "larger than 16384"},
        {"truncated jpeg", half(jpeg), "JPEG: truncated"},
        {"jpeg marker only", {0xFF, 0xD8, 0xFF}, "JPEG: "},
        {"jpeg cut before its scan", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 300), "JPEG: "},
        {"jpeg claiming 20000 px", jpegClaiming(20000, 10), "larger than 16384"},
    };
    for (const auto& c : cases) {
        auto result = Image::decode(c.bytes);
        ASSERT_FALSE(result) << c.name;
        EXPECT_NE(result.error().find(c.expected), std::string::npos) << c.name << ": " << result.error();
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with the prefix.
        EXPECT_EQ(result.error().rfind("Image::decode() - ", 0), 0u) << c.name << ": " << result.error();
    }
    EXPECT_FALSE(Image::decode(nullptr, 0));
    EXPECT_FALSE(Image().encode(ImageFormat::PNG));
    // 4x4 pixels take 64 bytes, but a height of 5 calls for 80. encode must notice the mismatch
    // and fail instead of reading past the end.
    Image mismatched = gradient(4, 4);
    mismatched.height = 5;
    EXPECT_FALSE(mismatched.encode(ImageFormat::JPEG));
}

TEST(Image, SaveFileWritesWhatLoadFileReads) {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/image-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    Image original = gradient(10, 6);
    ASSERT_TRUE(original.saveFile(folder + "/shot.png", ImageFormat::PNG));
    ASSERT_TRUE(original.saveFile(folder + "/shot.jpg", ImageFormat::JPEG, 80));
    auto png = Image::loadFile(folder + "/shot.png");
    auto jpeg = Image::loadFile(folder + "/shot.jpg");
    auto missing = Image::loadFile(folder + "/none.png");
    // Listed after the failed load as well, so it also shows that asking for a missing file
    // creates none and that saving leaves nothing beside the two pictures.
    EXPECT_EQ(engine::FileUtils::getInstance().listFiles(folder), (std::vector<std::string>{"shot.jpg", "shot.png"}));
    // The results are already in memory, so the folder can go before the assertions that might end
    // the test early.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(png) << png.error();
    EXPECT_EQ(png->pixels, original.pixels);
    ASSERT_TRUE(jpeg) << jpeg.error();
    EXPECT_EQ(jpeg->width, 10);
    EXPECT_FALSE(missing);
}

// Profiled runs count every picture decoded, from memory (downloads, the camera) as from files,
// each once however it was asked for; files are also counted by name.
TEST(Image, ProfiledRunsCountDecodesFromMemoryAndFromFiles) {
    using engine::FrameProfile;
    char pattern[] = "/tmp/image-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    Image original = gradient(32, 24);
    auto png = encodeOrDie(original, ImageFormat::PNG);
    auto jpeg = encodeOrDie(original, ImageFormat::JPEG);
    ASSERT_TRUE(original.saveFile(folder + "/file.png", ImageFormat::PNG));
    // Counting starts from zero after the pictures are encoded and saved, so the preparation
    // cannot add to it.
    FrameProfile::reset();
    FrameProfile::setEnabled(true);
    EXPECT_TRUE(Image::decode(png.data(), png.size()));
    EXPECT_TRUE(Image::decodePhoto(jpeg.data(), jpeg.size()));
    EXPECT_TRUE(Image::decodeAtLeast(jpeg.data(), jpeg.size(), 8, 8, nullptr, nullptr));
    EXPECT_TRUE(Image::loadFile(folder + "/file.png"));
    // Ten bytes hold the 8-byte PNG signature and little more: enough to be recognised as PNG, too
    // few to decode.
    EXPECT_FALSE(Image::decode(png.data(), 10)); // a broken picture is still a decode tried
    // Both results are copied before the reset below wipes them. Up to that reset the checks are
    // EXPECTs, which do not leave the test, so a failed one cannot leave profiling switched on for
    // the tests that follow.
    int decodes = FrameProfile::decodes();
    auto files = FrameProfile::decodedFiles();
    FrameProfile::setEnabled(false);
    FrameProfile::reset();
    std::filesystem::remove_all(folder);
    EXPECT_EQ(decodes, 5);
    // Checked before the lookup, because operator[] would add an entry for a name that was not
    // there.
    EXPECT_EQ(files.size(), 1u);
    EXPECT_EQ(files[folder + "/file.png"], 1);
}

TEST(Image, FlipVerticallySwapsRows) {
    for (int height : {1, 2, 3, 4}) {
        // gradient cannot make a single row, so height 1 is made as two rows and cut down to the
        // first by the lines below.
        Image image = gradient(3, height > 1 ? height : 2);
        image.height = height;
        image.pixels.resize(static_cast<size_t>(3) * height * 4);
        Image flipped = image;
        flipped.flipVertically();
        // A row is 3 pixels of 4 bytes, hence the 12. With odd heights the middle row is compared
        // with itself and must stay in place.
        for (int y = 0; y < height; ++y)
            EXPECT_TRUE(std::equal(flipped.pixel(0, y), flipped.pixel(0, y) + 12, image.pixel(0, height - 1 - y)))
                << "height " << height << " row " << y;
        flipped.flipVertically();
        EXPECT_EQ(flipped.pixels, image.pixels);
    }
}

} // namespace
