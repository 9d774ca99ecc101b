/*
 * Pins down the JSON document written for a photobook order, and the names, file names and page
 * geometry that belong to it. The tests build a PhotobookModel by hand: allAssets and pages own
 * the objects, while each page lists its assets by raw pointer in drawing order.
 * PhotobookDocument::build() then turns the book into one string, which is compared as a whole or
 * parsed back. The layout tests at the end need no book and compare container positions and sizes
 * with hand-worked numbers.
 */
#include "frame/Globals.h"
#include "scenes/photobook/PBPageLayoutParams.h"
#include "scenes/photobook/PhotobookDocument.h"
#include "scenes/photobook/PhotobookModel.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

// Creates an asset in the book's list, which owns it, and returns a raw pointer for use on pages.
// The pointer stays valid as the list grows, because a growing vector moves the unique_ptrs and
// not the objects they hold.
template <typename T, typename... Args> T* add(PhotobookModel& book, Args&&... args) {
    book.allAssets.push_back(std::make_unique<T>(std::forward<Args>(args)...));
    return static_cast<T*>(book.allAssets.back().get());
}

// Pages are written in the order they are added, so a test adds the front cover first and the back
// cover last.
PBPage* addPage(PhotobookModel& book, PBPageType type, PBPageLayout layout) {
    book.pages.push_back(std::make_unique<PBPage>(type, layout));
    return book.pages.back().get();
}

TEST(PhotobookDocumentTest, FixedBookIsWrittenByteForByte) {
    Globals::getInstance()->eventID = "512";
    PhotobookModel book;
    PBPage* front = addPage(book, kPageType_FrontCover, kPageLayout_FrontCover);
    // ServerIndex in the document is the image's index plus one: 7 here is written as 8, and the
    // back card's 0 as 1.
    auto* card = add<PBImageAsset>(book, kImageType_Quillet, 7, 0);
    card->shape = kAssetShape_Landscape;
    auto* title = add<PBLabelAsset>(book, 1, 1);
    // Holds a quote, a line break, a backslash and a slash, each of which is written in a special
    // form. The slash is escaped here as \/, while the slashes of the ImageURL values below are
    // left as they are.
    title->text = "Our \"Day\"\nA\\B 1/2";
    title->fontName = "DancingScript-Regular.ttf";
    // The print size is the font size times the scale from preview page to print page, written as
    // a string. A hard cover with a 255-point preview gives a scale of 10, so 12 becomes 120.
    title->fontSize = 12;
    // Written as hex with the alpha left out: 117, 102 and 87 are 75, 66 and 57.
    title->color = engine::Color4B(117, 102, 87, 255);
    // SpineText is taken from this pointer. The label also has to be in the front cover's list to
    // appear among the assets.
    book.titleAsset = title;
    // A custom image is written with its ImageURL in place of the ImageShape and ServerIndex that
    // cards and photos get.
    auto* venue = add<PBImageAsset>(book, kImageType_Custom, 2, 2);
    venue->imageURL = "http://host/venue.png";
    front->assets = {card, title, venue};
    addPage(book, kPageType_Middle, kPageLayout_None); // never received an asset
    PBPage* middle = addPage(book, kPageType_Middle, kPageLayout_Single);
    middle->assets = {add<PBImageAsset>(book, kImageType_Photo, 4, 3)}; // processed copy not there yet
    PBPage* back = addPage(book, kPageType_BackCover, kPageLayout_BackCover_No_Venue);
    auto* backCard = add<PBImageAsset>(book, kImageType_Quillet, 0, 4);
    backCard->shape = kAssetShape_Portrait;
    auto* logo = add<PBImageAsset>(book, kImageType_Custom, 5, 0);
    logo->imageURL = "http://host/logo.png";
    back->assets = {backCard, logo};

    const std::string expected =
        R"({"TemplateID":1001,"TemplateVer":2,"TemplateType":"kBookType_HardCover","EvtID":"512",)"
        R"("Theme":"kBookTheme_Wedding_1","BookType":"kBookType_HardCover","SpineText":"Our \"Day\"#&010A\\B 1\/2",)"
        R"("NumPages":4,"Pages":[)"
        R"({"PageIndex":0,"PageType":"kPageType_FrontCover","Layout":"kPageLayout_FrontCover","NumAssets":3,"Assets":[)"
        R"({"AssetIndex":0,"AssetType":"kAssetType_Image","ImageType":"kImageType_Quillet","ImageShape":"kAssetShape_Landscape","ServerIndex":8},)"
        R"({"AssetIndex":1,"AssetType":"kAssetType_Label","Text":"Our \"Day\"&#010A\\B 1\/2","Font":"DancingScript-Regular.ttf","Size":"120","Color":"#756657"},)"
        R"({"AssetIndex":2,"AssetType":"kAssetType_Image","ImageType":"kImageType_Custom","ImageURL":"http://host/venue.png"}]},)"
        R"({"PageIndex":1,"PageType":"kPageType_Middle","Layout":"","NumAssets":0,"Assets":[]},)"
        R"({"PageIndex":2,"PageType":"kPageType_Middle","Layout":"kPageLayout_Single","NumAssets":1,"Assets":[)"
        R"({"AssetIndex":0,"AssetType":"kAssetType_Image","ImageType":"kImageType_Photo","ImageShape":"","ServerIndex":5}]},)"
        R"({"PageIndex":3,"PageType":"kPageType_BackCover","Layout":"kPageLayout_BackCover_No_Venue","NumAssets":2,"Assets":[)"
        R"({"AssetIndex":0,"AssetType":"kAssetType_Image","ImageType":"kImageType_Quillet","ImageShape":"kAssetShape_Portrait","ServerIndex":1},)"
        R"({"AssetIndex":1,"AssetType":"kAssetType_Image","ImageType":"kImageType_Custom","ImageURL":"http://host/logo.png"}]}]})";
    EXPECT_EQ(PhotobookDocument::build(book, kBookType_HardCover, "512", EventTheme::Wedding, 255.0f), expected);
}

TEST(PhotobookDocumentTest, TwentyTwoPageSoftCoverParsesWithEveryIndexAndNoTrailingComma) {
    PhotobookModel book;
    addPage(book, kPageType_FrontCover, kPageLayout_FrontCover);
    for (int i = 0; i < 20; ++i) {
        PBPage* page = addPage(book, kPageType_Middle, kPageLayout_Double_PP);
        // The elements of a braced list are evaluated from left to right, so the photo enters
        // allAssets before the card. On page 1 the card has index 1, which gives the ServerIndex
        // of 2 checked below.
        page->assets = {add<PBImageAsset>(book, kImageType_Photo, 2 * i, 0),
                        add<PBImageAsset>(book, kImageType_Quillet, 2 * i + 1, 0)};
    }
    addPage(book, kPageType_BackCover, kPageLayout_BackCover_No_Venue);
    // A label on a soft cover: 1932 print pixels over a 161-point preview page is a scale of 12.
    auto* label = add<PBLabelAsset>(book, 1, 1);
    label->fontSize = 10;
    book.pages.front()->assets.push_back(label);

    std::string document = PhotobookDocument::build(book, kBookType_SoftCover, "9", EventTheme::Standard, 161.0f);
    EXPECT_EQ(document.find(",]"), std::string::npos);
    EXPECT_EQ(document.find(",}"), std::string::npos);
    // The document has no layout whitespace. Text is written with its spaces, so a label such as
    // "Our Day" in this book would fail this check.
    EXPECT_EQ(document.find_first_of(" \n"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, which makes this a test of
    // the prefix.
    EXPECT_EQ(document.rfind("{\"TemplateID\":1000,", 0), 0u);

    Json::Value root;
    std::istringstream in(document);
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors)) << errors;
    EXPECT_EQ(root["NumPages"].asInt(), 22);
    ASSERT_EQ(root["Pages"].size(), 22u);
    for (Json::ArrayIndex i = 0; i < 22; ++i) EXPECT_EQ(root["Pages"][i]["PageIndex"].asInt(), static_cast<int>(i));
    EXPECT_EQ(root["Pages"][1]["Assets"][1]["ServerIndex"].asInt(), 2);
    EXPECT_EQ(root["Pages"][0]["Assets"][0]["Size"].asString(), "120");
    EXPECT_EQ(root["Theme"].asString(), "kBookTheme_Standard_1");
}

TEST(PhotobookDocumentTest, ValuesTakenAsTheyAreCannotBreakOutOfTheirString) {
    PhotobookModel book;
    PBPage* front = addPage(book, kPageType_FrontCover, kPageLayout_FrontCover);
    auto* venue = add<PBImageAsset>(book, kImageType_Custom, 2, 2);
    // The value ends in a backslash. Written unescaped, it would escape the closing quote of the
    // JSON string and spoil the rest of the document.
    venue->imageURL = "http://h/\"x\\";
    front->assets = {venue};
    std::string document = PhotobookDocument::build(book, kBookType_SoftCover, "1\"2", EventTheme::Standard, 100);
    Json::Value root;
    std::istringstream in(document);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &root, nullptr)) << document;
    EXPECT_EQ(root["EvtID"].asString(), "1\"2");
    EXPECT_EQ(root["Pages"][0]["Assets"][0]["ImageURL"].asString(), "http://h/\"x\\");
}

TEST(PhotobookDocumentTest, ExportNamesTemplatesAndFileNames) {
    // A value that has no export name gives an empty string, as does kBookType_None below, which
    // has no template id either.
    EXPECT_EQ(exportString(static_cast<PBPageLayout>(18)), "");
    EXPECT_EQ(exportString(kPageLayout_Quad_LLLP), "kPageLayout_Quad_LLLP");
    EXPECT_EQ(exportString(kPageLayout_BackCover_With_Venue), "kPageLayout_BackCover_With_Venue");
    EXPECT_EQ(exportString(static_cast<PBImageType>(4)), "");
    EXPECT_EQ(exportString(kBookType_None), "");
    EXPECT_EQ(getTemplateID(kBookType_SoftCover), "1000");
    EXPECT_EQ(getTemplateID(kBookType_HardCover), "1001");
    EXPECT_EQ(getTemplateID(kBookType_None), "");

    struct Case {
        PBImageType type;
        int index;
        const char* name;
    };
    // The name is built from the event id, a word for the type and the index. The last case has an
    // unknown type, and then both the word and the index are left out.
    for (const Case& c : {Case{kImageType_Quillet, 7, "PhotobookAsset_512_VQ_7_Small.jpg"},
                          Case{kImageType_Photo, 0, "PhotobookAsset_512_Photo_0_Small.jpg"},
                          Case{kImageType_GoPro, 3, "PhotobookAsset_512_GoPro_3_Small.jpg"},
                          Case{kImageType_Custom, 2, "PhotobookAsset_512_Custom_2_Small.jpg"},
                          Case{static_cast<PBImageType>(9), 2, "PhotobookAsset_512_Small.jpg"}})
        EXPECT_EQ(PBImageAsset::filenameFor("512", c.type, c.index), c.name);
}

// Expected place of container i in a layout: its centre and its size, in page units with y growing
// upwards.
struct Frame {
    PBPageLayout layout;
    int i;
    float cx, cy, w, h;
};

TEST(PhotobookLayoutTest, ContainerGeometryOnA200By100Page) {
    // m = 6, E = 82
    const float third = 182.0f / 3;
    // E is the height less three margins, 100 - 18 = 82. The front cover splits it 55, 25 and 20
    // percent: 45.1, 20.5 and 16.4. From the top, the picture spans 94 to 48.9, the title 42.9 to
    // 22.4 and the last box 16.4 to 0, with a margin between them. Double pages are staggered by
    // 3: the left box spans 6 to 91 in height and the right one 9 to 94.
    const Frame frames[] = {
        {kPageLayout_FrontCover, 0, 100, 71.45f, 176, 45.1f},
        {kPageLayout_FrontCover, 1, 100, 32.65f, 130, 20.5f},
        {kPageLayout_FrontCover, 2, 100, 8.2f, 200, 16.4f},
        {kPageLayout_BackCover_No_Venue, 0, 100, 69.4f, 176, 49.2f},
        {kPageLayout_BackCover_No_Venue, 1, 100, 22.4f, 50, 32.8f},
        {kPageLayout_Single, 0, 100, 50, 182, 82},
        {kPageLayout_Double_PP, 0, 52.25f, 48.5f, 92.5f, 85},
        {kPageLayout_Double_PP, 1, 147.75f, 51.5f, 92.5f, 85},
        {kPageLayout_Triple_PPP, 0, 6 + third / 2, 50, third, 76},
        {kPageLayout_Triple_PPP, 1, 100, 56, third, 76},
        {kPageLayout_Triple_PPP, 2, 194 - third / 2, 44, third, 76},
        {kPageLayout_Quad_PPPP, 0, 51.5f, 70.5f, 91, 47},
        {kPageLayout_Quad_PPPP, 1, 54.5f, 29.5f, 91, 47},
        {kPageLayout_Quad_PPPP, 2, 145.5f, 70.5f, 91, 47},
        {kPageLayout_Quad_PPPP, 3, 148.5f, 29.5f, 91, 47},
    };
    for (const Frame& f : frames) {
        PBPageLayoutParams params(f.layout, engine::Size(200, 100));
        // Stops the test before f.i is used as an index into a layout that has fewer containers.
        ASSERT_LT(f.i, params.numContainers) << exportString(f.layout);
        auto at = static_cast<size_t>(f.i);
        EXPECT_NEAR(params.positions[at].x, f.cx, 1e-3) << exportString(f.layout) << " " << f.i;
        EXPECT_NEAR(params.positions[at].y, f.cy, 1e-3) << exportString(f.layout) << " " << f.i;
        EXPECT_NEAR(params.sizes[at].width, f.w, 1e-3) << exportString(f.layout) << " " << f.i;
        EXPECT_NEAR(params.sizes[at].height, f.h, 1e-3) << exportString(f.layout) << " " << f.i;
    }
    // The Quad rows overlap by the margin.
    PBPageLayoutParams quad(kPageLayout_Quad_PPPP, engine::Size(200, 100));
    // Containers 0 and 1 are the upper and lower one of the left column. The lower one reaches up
    // to 53 and the upper one starts at 47, which gives the overlap of 6.
    float lowerTop = quad.positions[1].y + quad.sizes[1].height / 2;
    float upperBottom = quad.positions[0].y - quad.sizes[0].height / 2;
    EXPECT_NEAR(lowerTop - upperBottom, 6, 1e-3);

    // These layouts have no containers, so code that places assets has to check numContainers
    // before it reads a position.
    for (PBPageLayout none : {kPageLayout_None, kPageLayout_Empty, kPageLayout_BackCover_With_Venue,
                              kPageLayout_Double_LL, kPageLayout_Triple_PPL, kPageLayout_Quad_LLLP})
        EXPECT_EQ(PBPageLayoutParams(none, engine::Size(200, 100)).numContainers, 0) << exportString(none);
}

TEST(PhotobookLayoutTest, FittingUsesTheInsetAndTheTighterSide) {
    using engine::Size;
    // The first size is the box, the second the content. The inset is taken once from each side of
    // the box, and the smaller of the two ratios wins: with inset 4, 96 / 100 against 46 / 200
    // gives 0.23. The result may exceed 1, as 96 / 50 does, and content with no width gives 0
    // instead of a division by zero.
    EXPECT_FLOAT_EQ(PBPageLayoutParams::fitScale(Size(100, 50), Size(200, 50), 0), 0.5f);
    EXPECT_FLOAT_EQ(PBPageLayoutParams::fitScale(Size(100, 50), Size(100, 200), 4), 46.0f / 200);
    EXPECT_FLOAT_EQ(PBPageLayoutParams::fitScale(Size(100, 50), Size(50, 10), 4), 96.0f / 50);
    EXPECT_EQ(PBPageLayoutParams::fitScale(Size(100, 50), Size(0, 10), 0), 0);
}

} // namespace
