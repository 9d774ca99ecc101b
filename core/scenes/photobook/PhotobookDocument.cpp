/*
 * Writes the whole book as one line of JSON by appending strings, so the order of the statements
 * is the order of the fields. build emits the book's own fields, then each page, and writeAsset
 * adds each asset on it. Raw values go through quoted; label and spine text is escaped first by
 * labelText or spineText and then only wrapped by escaped. The model is read and not changed.
 */
#include "scenes/photobook/PhotobookDocument.h"

#include "scenes/photobook/PhotobookModel.h"
#include "utils/Utils.h"

namespace {

// Values the document writes as they are (URLs, IDs, font names) still must not be able to end
// their string early: a quote, backslash or control byte is escaped; ordinary values are unchanged.
std::string quoted(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the control
        // byte test below; the cast keeps them as they are.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Only for text already escaped: quoted would escape its backslashes a second time.
std::string escaped(const std::string& alreadyEscaped) { return "\"" + alreadyEscaped + "\""; }

std::string key(const char* name) { return std::string("\"") + name + "\":"; }

// position is the asset's place on its page, not its index or listIndex.
void writeAsset(std::string& out, const PBAsset& asset, int position, float printScale) {
    out += "{" + key("AssetIndex") + std::to_string(position);
    out += "," + key("AssetType") + quoted(exportString(asset.assetType));
    // assetType decides the downcasts here and below, so it must keep the value the subclass
    // constructor gave it.
    if (asset.assetType == kAssetType_Image) {
        const auto& image = static_cast<const PBImageAsset&>(asset);
        out += "," + key("ImageType") + quoted(exportString(image.imageType));
        if (image.imageType == kImageType_Custom) {
            out += "," + key("ImageURL") + quoted(image.imageURL);
        } else {
            out += "," + key("ImageShape") + quoted(exportString(image.shape));
            // index counts from 0 and the written number from 1, so index 6 becomes 7.
            out += "," + key("ServerIndex") + std::to_string(image.index + 1);
        }
    } else if (asset.assetType == kAssetType_Label) {
        const auto& label = static_cast<const PBLabelAsset&>(asset);
        // Truncated to whole pixels: a hard cover with an 800 point preview has scale 3.1875, so
        // size 12 becomes 38.25 and is written as "38".
        int size = static_cast<int>(static_cast<float>(label.fontSize) * printScale);
        engine::Color3B rgb(label.color.r, label.color.g, label.color.b);
        out += "," + key("Text") + escaped(PhotobookDocument::labelText(label.text));
        out += "," + key("Font") + quoted(label.fontName);
        out += "," + key("Size") + quoted(std::to_string(size));
        out += "," + key("Color") + quoted(Utils::getHexColor3Code(rgb));
    }
    out += "}";
}

} // namespace

float PhotobookDocument::printScale(PhotobookType bookType, float previewPageHeight) {
    // A page height that isn't positive gives scale 0 instead of a division by zero; label sizes
    // are then written as "0".
    if (previewPageHeight <= 0) return 0;
    return (bookType == kBookType_HardCover ? 2550.0f : 1932.0f) / previewPageHeight;
}

std::string PhotobookDocument::labelText(const std::string& text) {
    // Replaced before escaping, while a line feed is still the single character being searched
    // for.
    return Utils::escapeString(Utils::findAndReplace(text, "\n", "&#010"));
}

std::string PhotobookDocument::spineText(const std::string& text) {
    return Utils::escapeString(Utils::findAndReplace(text, "\n", "#&010"));
}

std::string PhotobookDocument::build(const PhotobookModel& book, PhotobookType bookType, const std::string& eventID,
                                     EventTheme theme, float previewPageHeight) {
    const float scale = printScale(bookType, previewPageHeight);
    // The spine takes the title asset's text, else the first label on the front page, else stays
    // empty.
    const PBLabelAsset* title = book.titleAsset;
    if (!title && !book.pages.empty()) title = book.labelAssetInPage(book.pages.front().get());

    std::string out = "{";
    out += key("TemplateID") + getTemplateID(bookType);
    out += "," + key("TemplateVer") + "2";
    out += "," + key("TemplateType") + quoted(exportString(bookType));
    out += "," + key("EvtID") + quoted(eventID);
    out += "," + key("Theme") + quoted(exportString(theme));
    out += "," + key("BookType") + quoted(exportString(bookType));
    out += "," + key("SpineText") + escaped(spineText(title ? title->text : ""));
    // Counts the covers as well as the middle pages.
    out += "," + key("NumPages") + std::to_string(book.pages.size());
    out += "," + key("Pages") + "[";
    for (size_t p = 0; p < book.pages.size(); ++p) {
        const PBPage& page = *book.pages[p];
        if (p) out += ",";
        out += "{" + key("PageIndex") + std::to_string(p);
        out += "," + key("PageType") + quoted(exportString(page.type));
        out += "," + key("Layout") + quoted(exportString(page.layout));
        out += "," + key("NumAssets") + std::to_string(page.assets.size());
        out += "," + key("Assets") + "[";
        for (size_t a = 0; a < page.assets.size(); ++a) {
            if (a) out += ",";
            writeAsset(out, *page.assets[a], static_cast<int>(a), scale);
        }
        out += "]}";
    }
    out += "]}";
    return out;
}
