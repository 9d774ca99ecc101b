#pragma once

// The data keys the editor's buttons carry and the texts its parts share.
struct PhotobookKeys {
    static constexpr const char* kListIndexKey = "listIndex_key";   // tray item: index into the master list
    static constexpr const char* kPageIndexKey = "pageIndex_key";   // image on a page: the page's index
    static constexpr const char* kAssetIndexKey = "assetIndex_key"; // and its position on the page
    static constexpr const char* kNumPagesKey = "numPages";         // type chooser button: the tier's pages
    static constexpr const char* kEnterTitle = "Enter Title Here";
};
