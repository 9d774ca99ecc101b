/*
 * Converts themes to stored names and back, and to export identifiers. The four themes survive a
 * round trip through their names, whereas a number outside the enumeration comes back as Standard.
 */
#include "frame/EventTheme.h"

#include "utils/Utils.h"

std::string themeToString(EventTheme theme) {
    switch (theme) {
    case EventTheme::Birthday: return "birthday";
    case EventTheme::Wedding: return "wedding";
    case EventTheme::Memorial: return "memorial";
    default: return "standard";
    }
}

EventTheme stringToTheme(const std::string& name) {
    if (Utils::isEqual(name, "standard", false)) return EventTheme::Standard;
    if (Utils::isEqual(name, "birthday", false)) return EventTheme::Birthday;
    if (Utils::isEqual(name, "wedding", false)) return EventTheme::Wedding;
    if (Utils::isEqual(name, "memorial", false)) return EventTheme::Memorial;
    return EventTheme::Standard;
}

std::string exportString(EventTheme theme) {
    switch (theme) {
    case EventTheme::Standard: return "kBookTheme_Standard_1";
    case EventTheme::Birthday: return "kBookTheme_Birthday_1";
    case EventTheme::Wedding: return "kBookTheme_Wedding_1";
    case EventTheme::Memorial: return "kBookTheme_Memorial_1";
    }
    // Reached only by a value cast from a number outside 0 to 3, which the enum's int type can
    // hold.
    return "";
}
