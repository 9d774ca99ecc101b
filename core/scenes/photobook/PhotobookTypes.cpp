/*
 * Turns the photobook's enum values into the text used for export, and a book type into its
 * template number. The functions share no state and report no error: an unset or unknown value
 * gives an empty string, which the caller has to expect.
 */
#include "scenes/photobook/PhotobookTypes.h"

#include <array>

std::string exportString(PBAssetType type) {
    switch (type) {
    case kAssetType_Image: return "kAssetType_Image";
    case kAssetType_Label: return "kAssetType_Label";
    }
    // Reached when an int outside the enumerators was cast to the type. With no default label in
    // the switch, a compiler can still warn about an enumerator that was left out.
    return "";
}

std::string exportString(PBImageType type) {
    switch (type) {
    case kImageType_Quillet: return "kImageType_Quillet";
    case kImageType_Photo: return "kImageType_Photo";
    case kImageType_GoPro: return "kImageType_GoPro";
    case kImageType_Custom: return "kImageType_Custom";
    }
    return "";
}

std::string exportString(PBAssetShape shape) {
    switch (shape) {
    // An image whose shape is not yet known exports the same empty string as an invalid value.
    case kAssetShape_Unknown: return "";
    case kAssetShape_Square: return "kAssetShape_Square";
    case kAssetShape_Portrait: return "kAssetShape_Portrait";
    case kAssetShape_Landscape: return "kAssetShape_Landscape";
    }
    return "";
}

std::string exportString(PBPageType type) {
    switch (type) {
    case kPageType_FrontCover: return "kPageType_FrontCover";
    case kPageType_BackCover: return "kPageType_BackCover";
    case kPageType_Middle: return "kPageType_Middle";
    }
    return "";
}

std::string exportString(PhotobookType type) {
    switch (type) {
    case kBookType_None: return "";
    case kBookType_SoftCover: return "kBookType_SoftCover";
    case kBookType_HardCover: return "kBookType_HardCover";
    }
    return "";
}

std::string exportString(PBPageLayout layout) {
    // Indexed by the enum's number, so the order must match PBPageLayout: kPageLayout_Single is 5
    // and reads names[5]. A new layout needs both its name here and a higher kPageLayoutCount; a
    // count raised alone leaves a null entry, from which no std::string may be built.
    static const std::array<const char*, kPageLayoutCount> names = {
        "",
        "kPageLayout_FrontCover",
        "kPageLayout_BackCover_No_Venue",
        "kPageLayout_BackCover_With_Venue",
        "kPageLayout_Empty",
        "kPageLayout_Single",
        "kPageLayout_Double_PP",
        "kPageLayout_Double_LL",
        "kPageLayout_Double_PL",
        "kPageLayout_Triple_PPP",
        "kPageLayout_Triple_LLL",
        "kPageLayout_Triple_PPL",
        "kPageLayout_Triple_LLP",
        "kPageLayout_Quad_PPPP",
        "kPageLayout_Quad_LLLL",
        "kPageLayout_Quad_PPLL",
        "kPageLayout_Quad_PPPL",
        "kPageLayout_Quad_LLLP",
    };
    int i = static_cast<int>(layout);
    return i >= 0 && i < kPageLayoutCount ? names[static_cast<size_t>(i)] : "";
}

std::string getTemplateID(PhotobookType type) {
    switch (type) {
    case kBookType_SoftCover: return "1000";
    case kBookType_HardCover: return "1001";
    default: return "";
    }
}
