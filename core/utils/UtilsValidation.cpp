/*
 * Checks e-mail addresses and phone numbers by their shape alone, converts between state names and
 * codes by a linear search of one table, and decodes image files into new textures. Each function
 * works from its arguments and keeps no state between calls.
 */
#include "utils/Utils.h"

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"

#include <cstdio>

namespace {

struct StateEntry {
    const char* name;
    const char* code;
};

// First match wins. The print partner takes only two-letter codes, so the district is "DC"; the
// older spellings stored addresses may hold ("Conneticut", "D.C.") are still read, after the rows
// that give the names and codes shown and sent today.
const StateEntry kStates[] = {
    {"Alabama", "AL"},
    {"Alaska", "AK"},
    {"Arizona", "AZ"},
    {"Arkansas", "AR"},
    {"California", "CA"},
    {"Colorado", "CO"},
    {"Connecticut", "CT"},
    {"Delaware", "DE"},
    {"District of Columbia", "DC"},
    {"Florida", "FL"},
    {"Georgia", "GA"},
    {"Hawaii", "HI"},
    {"Idaho", "ID"},
    {"Indiana", "IN"},
    {"Illinois", "IL"},
    {"Iowa", "IA"},
    {"Kansas", "KS"},
    {"Kentucky", "KY"},
    {"Louisiana", "LA"},
    {"Maine", "ME"},
    {"Maryland", "MD"},
    {"Massachusetts", "MA"},
    {"Michigan", "MI"},
    {"Minnesota", "MN"},
    {"Mississippi", "MS"},
    {"Missouri", "MO"},
    {"Montana", "MT"},
    {"Nebraska", "NE"},
    {"Nevada", "NV"},
    {"New Hampshire", "NH"},
    {"New Jersey", "NJ"},
    {"New Mexico", "NM"},
    {"New York", "NY"},
    {"North Carolina", "NC"},
    {"North Dakota", "ND"},
    {"Ohio", "OH"},
    {"Oklahoma", "OK"},
    {"Oregon", "OR"},
    {"Pennsylvania", "PA"},
    {"Rhode Island", "RI"},
    {"South Carolina", "SC"},
    {"South Dakota", "SD"},
    {"Tennessee", "TN"},
    {"Texas", "TX"},
    {"Utah", "UT"},
    {"Vermont", "VT"},
    {"Virginia", "VA"},
    {"Washington", "WA"},
    {"West Virginia", "WV"},
    {"Wisconsin", "WI"},
    {"Wyoming", "WY"},
    {"Conneticut", "CT"},
    {"District of Columbia", "D.C."},
};

} // namespace

bool Utils::verifyEmail(const std::string& text) {
    if (text.find(' ') != std::string::npos) return false;
    if (text.size() < 5) return false;
    size_t at = text.find('@');
    if (at == std::string::npos) return false;
    size_t dot = text.find('.', at + 1);
    if (dot == std::string::npos) return false;
    return dot != at + 1 && dot != text.size() - 1;
}

bool Utils::verifyPhone(const std::string& text) {
    // The limit counts punctuation and spaces too: "+1 (555) 123-4567" is 17 characters.
    if (text.empty() || text.size() > 19) return false;
    return text.find_first_not_of("0123456789()-+ ") == std::string::npos;
}

// Row order decides between duplicates: "CT" gives "Connecticut" from the earlier row, while
// "conneticut" still finds its own row and gives "CT". A code passed with toCode true matches no
// name, so "TX" comes back as "TX".
std::string Utils::convertStateString(const std::string& text, bool toCode) {
    for (const StateEntry& state : kStates) {
        if (toCode && isEqual(text, state.name, false)) return state.code;
        if (!toCode && isEqual(text, state.code, false)) return state.name;
    }
    std::printf("unable to convert state string: %s\n", text.c_str());
    return text;
}

engine::RefPtr<engine::Texture> Utils::loadTexture(const std::string& path) {
    if (path.empty()) return nullptr;
    auto& files = engine::FileUtils::getInstance();
    if (!files.isFileExist(path)) return nullptr;
    auto data = files.getDataFromFile(path);
    // A missing, unreadable or empty file gives null without a log line here; only a decoding
    // failure is logged.
    if (!data.ok() || data.value().empty()) return nullptr;
    auto image = engine::Image::decode(data.value());
    if (!image.ok()) {
        engine::Log::printf(engine::LogLevel::Error, "Error: @Utils::loadTexture() - %s: %s", path.c_str(),
                            image.error().c_str());
        return nullptr;
    }
    return engine::Texture::createWithImage(image.value());
}
