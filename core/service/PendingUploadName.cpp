/*
 * Builds and splits the underscore-separated names of pending uploads, and checks that a name
 * holds no path parts.
 */
#include "service/PendingUploadName.h"

#include "utils/Utils.h"

#include <cstdio>

// Needs exactly five pieces, so an underscore inside a field makes the name fail. The first piece
// is not checked, and authID ends at its first dot: "u9.jpg" gives "u9".
std::optional<PendingUploadName> PendingUploadName::parse(const std::string& name) {
    std::vector<std::string> pieces = Utils::tokenizeString(name, "_");
    if (pieces.size() != 5) return std::nullopt;
    PendingUploadName parsed;
    parsed.type = pieces[1];
    parsed.sequence = pieces[2];
    parsed.target = pieces[3];
    parsed.authID = pieces[4].substr(0, pieces[4].find('.'));
    return parsed;
}

std::string PendingUploadName::make(const std::string& type, unsigned sequence, const std::string& target,
                                    const std::string& authID) {
    char number[16];
    // Pads to six digits, so 42 becomes "000042"; larger numbers simply grow longer.
    std::snprintf(number, sizeof number, "%06u", sequence);
    return std::string(kPrefix) + type + "_" + number + "_" + target + "_" + authID + ".jpg";
}

bool PendingUploadName::isBareFileName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}
