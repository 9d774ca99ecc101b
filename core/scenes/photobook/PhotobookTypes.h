#pragma once

#include <string>

// The photobook's enumerations. Each value reaches the service only through its export
// name; a value outside the list exports as "".
enum PBAssetType : int { kAssetType_Image = 0, kAssetType_Label = 1 };

enum PBImageType : int {
    kImageType_Quillet = 0, // a card made at the event
    kImageType_Photo = 1,   // a photo of the event's upload gallery
    kImageType_GoPro = 2,   // action-camera image (nothing creates one)
    kImageType_Custom = 3,  // a picture fetched by URL: venue logo, product logo
};

enum PBAssetShape : int {
    kAssetShape_Unknown = 0,
    kAssetShape_Square = 1,
    kAssetShape_Portrait = 2,
    kAssetShape_Landscape = 3,
};

enum PBPageType : int { kPageType_FrontCover = 0, kPageType_BackCover = 1, kPageType_Middle = 2 };

enum PhotobookType : int { kBookType_None = 0, kBookType_SoftCover = 1, kBookType_HardCover = 2 };

enum PBPageLayout : int {
    kPageLayout_None = 0,
    kPageLayout_FrontCover = 1,
    kPageLayout_BackCover_No_Venue = 2,
    kPageLayout_BackCover_With_Venue = 3,
    kPageLayout_Empty = 4,
    kPageLayout_Single = 5,
    kPageLayout_Double_PP = 6,
    kPageLayout_Double_LL = 7,
    kPageLayout_Double_PL = 8,
    kPageLayout_Triple_PPP = 9,
    kPageLayout_Triple_LLL = 10,
    kPageLayout_Triple_PPL = 11,
    kPageLayout_Triple_LLP = 12,
    kPageLayout_Quad_PPPP = 13,
    kPageLayout_Quad_LLLL = 14,
    kPageLayout_Quad_PPLL = 15,
    kPageLayout_Quad_PPPL = 16,
    kPageLayout_Quad_LLLP = 17,
};
constexpr int kPageLayoutCount = 18; // 0..17

std::string exportString(PBAssetType type);
std::string exportString(PBImageType type);
std::string exportString(PBAssetShape shape);
std::string exportString(PBPageType type);
std::string exportString(PhotobookType type);
std::string exportString(PBPageLayout layout);

// The print template of a book type: "1000" soft cover, "1001" hard cover, else "".
std::string getTemplateID(PhotobookType type);
