/*
 * Checks the files of the asset folder as the app will use them: pictures, fonts and invitation
 * texts. Pictures go through one helper that finds a file by name, compares its bytes with its
 * extension and decodes it. Some tests stop there, while others take the decoded picture and
 * measure its pixels for contrast, transparency or opacity. Fonts are opened with FreeType, and
 * texts are read whole and searched. The texture list belongs to the asset manager and is filled
 * by loadAssets, so tests that read it call that first.
 */
#include "AssetNames.h"

#include "utils/AssetManager.h"
#include "frame/EventTheme.h"
#include "frame/EventThemeInfo.h"

#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

using namespace engine;

namespace {

const std::string kAssets = std::string(ZEDEZADA_ASSET_DIR) + "/";

// A file that cannot be opened gives an empty text and no error, so callers have to check for
// content.
std::string readText(const std::string& name) {
    std::ifstream in(kAssets + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Looks the name up as the app does (the asset folder is its search path), decodes the file
// and checks that its bytes are of the kind its extension says.
::testing::AssertionResult decodes(const std::string& name, Image* out = nullptr) {
    FileUtils& files = FileUtils::getInstance();
    // The file utilities are a shared object, so the search path is set on each call and no test
    // depends on what another has left there.
    files.setSearchPaths({kAssets});
    std::string path = files.fullPathForFilename(name);
    if (path.empty()) return ::testing::AssertionFailure() << name << " is not found in " << kAssets;
    auto read = files.getDataFromFile(path);
    if (!read) return ::testing::AssertionFailure() << name << " cannot be read: " << read.error();
    const std::vector<std::uint8_t>& bytes = read.value();
    // Names that do not end in .jpg are expected to hold PNG data.
    bool jpeg = name.ends_with(".jpg");
    bool jpegBytes = bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
    bool pngBytes = bytes.size() > 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
    if (jpeg ? !jpegBytes : !pngBytes)
        return ::testing::AssertionFailure() << name << " does not hold " << (jpeg ? "JPEG" : "PNG") << " data";
    // Decoding gets the bytes without the name, so a PNG stored as .jpg would pass here. That is
    // why the kind is compared first.
    auto image = Image::decode(bytes);
    if (!image) return ::testing::AssertionFailure() << name << " does not decode: " << image.error();
    if (image.value().empty()) return ::testing::AssertionFailure() << name << " decodes to an empty picture";
    // Written on success alone: after a failure the caller's picture is still empty, so tests
    // assert the result before they touch a pixel.
    if (out) *out = std::move(image.value());
    return ::testing::AssertionSuccess();
}

std::vector<std::string> themeFiles(const EventThemeInfo& info) {
    return {info.previewImage,    info.titleBanner,   info.signatureBackground, info.signatureFrame,
            info.photobookFront,  info.photobookBack, info.photobookMiddle,     info.borderSquare,
            info.borderPortrait,  info.borderLandscape};
}

// A quick brightness from 0 to 1 on the stored values, without undoing the sRGB curve. That is
// good enough to tell near black from near white, but contrast ratios need the function below.
float luminance(const std::uint8_t* p) { return (0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]) / 255.0f; }

// Relative luminance of sRGB colour, as contrast ratios are defined on it.
float relativeLuminance(const std::uint8_t* p) {
    auto linear = [](std::uint8_t v) {
        float c = static_cast<float>(v) / 255.0f;
        // The sRGB curve has a straight part near black. Byte 10 is 0.0392, which lies below the
        // limit and gives 0.0392 / 12.92 = 0.0030; byte 11 is 0.0431 and takes the power.
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(p[0]) + 0.7152f * linear(p[1]) + 0.0722f * linear(p[2]);
}

} // namespace

TEST(AssetFiles, GeneratorDrawsExactlyTheCatalogueOfTheApp) {
    AssetManager::loadAssets();
    // The sizes must agree before the loop, which indexes both lists. The order counts as well,
    // because the position in the list is the texture's identifier.
    ASSERT_EQ(AssetManager::textureNames.size(), AssetNames::textures.size());
    for (size_t i = 0; i < AssetNames::textures.size(); ++i)
        EXPECT_EQ(AssetManager::textureNames[i], AssetNames::textures[i]) << "TextureID " << i;
}

TEST(AssetFiles, EveryCatalogueTextureIsAPictureThatDecodes) {
    AssetManager::loadAssets();
    for (const auto& name : AssetManager::textureNames) EXPECT_TRUE(decodes(name));
}

TEST(AssetFiles, EveryThemePictureExistsOnPhoneAndTablet) {
    for (int theme = 0; theme < 4; ++theme)
        for (bool tablet : {false, true}) {
            EventThemeInfo info(static_cast<EventTheme>(theme), tablet);
            for (const auto& name : themeFiles(info)) EXPECT_TRUE(decodes(name)) << "theme " << theme << " tablet " << tablet;
        }
}

TEST(AssetFiles, SignatureBackgroundsAreLightEverywhereSoDarkInkReads) {
    Image ink;
    ASSERT_TRUE(decodes("dot.png", &ink));
    // The middle of the dot is the ink at full strength; its rim could be softer and would distort
    // the measure.
    const float inkLight = relativeLuminance(ink.pixel(ink.width / 2, ink.height / 2));
    for (int theme = 0; theme < 4; ++theme)
        for (bool tablet : {false, true}) {
            const std::string name = EventThemeInfo(static_cast<EventTheme>(theme), tablet).signatureBackground;
            Image background;
            ASSERT_TRUE(decodes(name, &background));
            // Darkest 16x16 patch: decorations may be there, but never dark enough to hide ink.
            float darkest = 1;
            // Whole patches only: a remainder of up to 15 pixels at the right and bottom is not
            // measured. A width of 100 gives six patches, covering columns 0 to 95.
            for (int y = 0; y + 16 <= background.height; y += 16)
                for (int x = 0; x + 16 <= background.width; x += 16) {
                    float sum = 0;
                    for (int dy = 0; dy < 16; ++dy)
                        for (int dx = 0; dx < 16; ++dx) sum += relativeLuminance(background.pixel(x + dx, y + dy));
                    // The sum over 16 * 16 = 256 pixels becomes a mean, so a thin dark line is
                    // weighed together with the light around it.
                    darkest = std::min(darkest, sum / 256);
                }
            // Contrast between the darkest patch and the ink at least 7:1 (the strictest
            // level for body text), so that handwriting reads anywhere on the card.
            float contrast = (darkest + 0.05f) / (inkLight + 0.05f);
            EXPECT_GT(contrast, 7.0f) << name << ": darkest patch " << darkest << ", ink " << inkLight;
        }
}

TEST(AssetFiles, FramesAndBordersLeaveTheirMiddleClear) {
    std::vector<std::string> names;
    for (int theme = 0; theme < 4; ++theme) {
        EventThemeInfo info(static_cast<EventTheme>(theme), false);
        names.insert(names.end(), {info.signatureFrame, info.borderSquare, info.borderPortrait, info.borderLandscape});
    }
    for (const auto& name : names) {
        Image picture;
        ASSERT_TRUE(decodes(name, &picture));
        // The middle 60 % shows the handwriting or the photo underneath.
        int transparent = 0, total = 0;
        // Samples every fourth pixel between one fifth and four fifths of each side. A picture of
        // 100 by 100 gives 15 * 15 = 225 samples, of which more than 213 must be fully
        // transparent.
        for (int y = picture.height / 5; y < picture.height * 4 / 5; y += 4)
            for (int x = picture.width / 5; x < picture.width * 4 / 5; x += 4, ++total)
                transparent += picture.pixel(x, y)[3] == 0;
        EXPECT_GT(transparent, total * 95 / 100) << name;
        // ... and the edge is drawn.
        int edge = 0;
        // Goes down the middle column through the top fifteenth of the picture and keeps the
        // strongest alpha, so the border may start a little way in. A picture less than 15 pixels
        // high has no rows to look at and fails.
        for (int y = 0; y < picture.height / 15; ++y) edge = std::max<int>(edge, picture.pixel(picture.width / 2, y)[3]);
        EXPECT_GT(edge, 200) << name;
    }
}

TEST(AssetFiles, InkIsDarkAndOpaqueAndTheEraserWhite) {
    struct Case {
        const char* name;
        bool white;
    };
    for (const Case& c : {Case{"line.png", false}, Case{"dot.png", false}, Case{"eraserLine.png", true},
                          Case{"eraserDot.png", true}}) {
        Image piece;
        ASSERT_TRUE(decodes(c.name, &piece));
        const std::uint8_t* centre = piece.pixel(piece.width / 2, piece.height / 2);
        EXPECT_EQ(centre[3], 255) << c.name;
        if (c.white) EXPECT_GT(luminance(centre), 0.99f) << c.name;
        else EXPECT_LT(luminance(centre), 0.15f) << c.name;
    }
    // Lines are stretched along their length: every column must be the same.
    for (const char* name : {"line.png", "eraserLine.png"}) {
        Image line;
        ASSERT_TRUE(decodes(name, &line));
        for (int y = 0; y < line.height; ++y)
            for (int x = 1; x < line.width; ++x)
                EXPECT_TRUE(std::equal(line.pixel(x, y), line.pixel(x, y) + 4, line.pixel(0, y))) << name << " row " << y;
        // The columns have just been shown to be equal, so this one pixel stands for the whole top
        // row.
        EXPECT_LT(line.pixel(0, 0)[3], 64) << name << ": the edge across the stroke is soft";
    }
}

TEST(AssetFiles, DemonstrationPicturesAreThereForEveryPageAndCard) {
    for (const char* prefix : {"demoGift", "demoCard"})
        for (int page = 1; page <= 5; ++page) EXPECT_TRUE(decodes(prefix + std::to_string(page) + ".jpg"));
    // The viewer asks for "card" + (position + 1) + page, page 2 only at the first position.
    for (int position = 1; position <= 10; ++position) EXPECT_TRUE(decodes("card" + std::to_string(position) + "1.jpg"));
    // This is page 2 of position 1, not a twelfth card: the name is the position followed by the
    // page.
    EXPECT_TRUE(decodes("card12.jpg"));
    for (const char* other : {"wishList.png", "share_attachment.jpg", "pbEdit_venue_Zedezada.jpg", "pbEdit_zedezadaLogo.png"})
        EXPECT_TRUE(decodes(other));
}

// The family is the name stored inside the font, which need not resemble the file name:
// Thonburi.ttf holds DejaVu Sans. Replacing a file by another font therefore fails here even when
// its name is kept.
TEST(AssetFiles, FontsAreRealFacesUnderTheNamesTheAppUses) {
    struct Case {
        const char* file;
        const char* family;
        bool bold;
    };
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (const Case& c : {Case{"fonts/Thonburi.ttf", "DejaVu Sans", false}, Case{"fonts/ThonburiBold.ttf", "DejaVu Sans", true},
                          Case{"fonts/DancingScript-Regular.ttf", "Dancing Script", false},
                          Case{"fonts/PlayfairDisplay-Regular.ttf", "Liberation Serif", false}}) {
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Face(library, (kAssets + c.file).c_str(), 0, &face), 0) << c.file;
        EXPECT_STREQ(face->family_name, c.family) << c.file;
        EXPECT_EQ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0, c.bold) << c.file;
        // Glyph 0 is the one FreeType returns for a character the font lacks.
        EXPECT_NE(FT_Get_Char_Index(face, 'Z'), 0u) << c.file;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    for (const char* licence : {"fonts/LICENSE-DejaVu.txt", "fonts/LICENSE-DancingScript.txt", "fonts/LICENSE-Liberation.txt"})
        EXPECT_NE(readText(licence).find("icense"), std::string::npos) << licence;
}

// The flag separates the two kinds of invitation: the event name must occur in the event texts and
// must be absent from the app texts, where nothing would be there to fill it in.
TEST(AssetFiles, TemplatesCarryTheirPlaceholdersAndNoOthers) {
    struct Case {
        const char* name;
        bool event;
    };
    const std::regex leftover("__[A-Z_]+__");
    for (const Case& c : {Case{"ZedezadaEventInvite.txt", true}, Case{"ZedezadaEventInvite.html", true},
                          Case{"ZedezadaAppInvite.txt", false}, Case{"ZedezadaAppInvite.html", false}}) {
        std::string text = readText(c.name);
        ASSERT_FALSE(text.empty()) << c.name;
        for (const char* placeholder : {"__UNAME__", "__ACCEPT_LINK__", "__RECIPIENT_EMAIL__"})
            EXPECT_NE(text.find(placeholder), std::string::npos) << c.name << " lacks " << placeholder;
        // Has to come before the replacements below, which remove the very text it looks for.
        EXPECT_EQ(text.find("__EVENT_NAME__") != std::string::npos, c.event) << c.name;
        // After the app's replacements nothing that looks like a placeholder is left.
        for (const char* placeholder : {"__UNAME__", "__ACCEPT_LINK__", "__EVENT_NAME__", "__RECIPIENT_EMAIL__"})
            for (size_t at; (at = text.find(placeholder)) != std::string::npos;) text.replace(at, std::strlen(placeholder), "x");
        EXPECT_FALSE(std::regex_search(text, leftover)) << c.name;
    }
    // The link must stand as the whole target of an anchor, not merely somewhere in the page. The
    // file is read afresh because the copy in the loop has had its placeholders replaced.
    EXPECT_NE(readText("ZedezadaEventInvite.html").find("href=\"__ACCEPT_LINK__\""), std::string::npos);
    EXPECT_NE(readText("ZedezadaAppInvite.html").find("href=\"__ACCEPT_LINK__\""), std::string::npos);
}
