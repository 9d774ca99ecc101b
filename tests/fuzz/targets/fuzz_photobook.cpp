// The photobook document built from a book of arbitrary pages, layouts, shapes, texts and
// picture addresses: always one line of JSON that the service's reader takes, with the
// title's text coming back as written (line feeds as "&#010").
#include "FuzzInput.h"

#include "scenes/photobook/PhotobookDocument.h"
#include "scenes/photobook/PhotobookModel.h"

#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The book's allAssets owns each asset, while pages and titleAsset hold plain pointers to it.
// These stay good as the list grows, because each object has its own heap allocation.
template <typename T, typename... Args> T* add(PhotobookModel& book, Args&&... args) {
    book.allAssets.push_back(std::make_unique<T>(std::forward<Args>(args)...));
    return static_cast<T*>(book.allAssets.back().get());
}

// The document is cut to 2000 bytes to keep the report readable; the abort is what makes the
// fuzzer record a finding.
[[noreturn]] void fail(const char* what, const std::string& document) {
    std::fprintf(stderr, "fuzz_photobook: %s\n%s\n", what, document.substr(0, 2000).c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    PhotobookModel book;
    // The editor submits only after a cover type was chosen (a book of no type has no template).
    auto bookType = input.byte() & 1 ? kBookType_HardCover : kBookType_SoftCover;
    auto theme = static_cast<EventTheme>(input.byte() % 6);
    // One byte gives heights from 1 to 511 in steps of 2, so the height is never zero.
    float pageHeight = 1.0f + input.byte() * 2.0f;
    // Between 0 and 29 pages, so a book without pages is tried too.
    int pageCount = input.byte() % 30;
    PBLabelAsset* title = nullptr;
    for (int p = 0; p < pageCount; ++p) {
        auto type = static_cast<PBPageType>(input.byte() % 4);
        auto layout = static_cast<PBPageLayout>(input.byte() % 20);
        book.pages.push_back(std::make_unique<PBPage>(type, layout));
        PBPage* page = book.pages.back().get();
        for (int a = 0, count = input.byte() % 6; a < count; ++a) {
            std::uint8_t kind = input.byte();
            // The remainder picks the asset: 0 is a label, 1 to 4 become the picture type. A kind
            // of 0x86 (134) gives picture type 4, and its top bit also gives the picture an
            // address.
            if (kind % 5 == 0) {
                auto* label = add<PBLabelAsset>(book, a, p);
                label->text = input.take();
                label->fontName = input.take();
                label->fontSize = input.byte();
                label->color = engine::Color4B(input.byte(), input.byte(), input.byte(), 255);
                // The book's first label is the title, on whichever page it falls. Without labels
                // the title stays null and the text check below is skipped.
                if (!title) title = label;
                page->assets.push_back(label);
            } else {
                auto* image = add<PBImageAsset>(book, static_cast<PBImageType>(kind % 5), input.byte(), a);
                image->shape = static_cast<PBAssetShape>(input.byte() % 5);
                if (kind & 0x80) image->imageURL = input.take();
                page->assets.push_back(image);
            }
        }
    }
    book.titleAsset = title;
    std::string eventID = input.take();

    std::string document = PhotobookDocument::build(book, bookType, eventID, theme, pageHeight);
    if (document.find('\n') != std::string::npos) fail("the document is not one line", document);
    Json::CharReaderBuilder builder;
    Json::Value parsed;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(document.data(), document.data() + document.size(), &parsed, &errors))
        fail(("the document does not parse: " + errors).c_str(), document);
    if (title) {
        std::string written = title->text;
        // The replacement holds no line feed, so searching again from the same place moves on and
        // ends: "a\nb" becomes "a&#010b".
        for (size_t at = 0; (at = written.find('\n', at)) != std::string::npos;) written.replace(at, 1, "&#010");
        bool found = false;
        // A match in any asset is enough, so the check does not depend on where the builder puts
        // the title.
        for (const Json::Value& page : parsed["Pages"])
            for (const Json::Value& asset : page["Assets"])
                if (asset.isMember("Text") && asset["Text"].asString() == written) found = true;
        if (!found) fail("the title's text does not come back as written", document);
    }
    return 0;
}
