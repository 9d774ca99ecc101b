/*
 * Turns template files into invitation texts: readTemplate() loads one, and fill() copies it while
 * swapping placeholders for values, passing them through htmlEscape() for the HTML version.
 * acceptLinkBase() supplies the link up to its last parameter, so the invitation's hash has to be
 * appended by the caller.
 */
#include "scenes/inbox/InviteEmail.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"

std::string InviteEmail::htmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Works on the input byte by byte and writes to a separate string, so the "&" of an entity
    // just added isn't escaped again.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string InviteEmail::acceptLinkBase() {
    return engine::Settings::getInstance().getStringForKey(kInviteHostKey, "") + "invitePage.php?ver=3&InvHash=";
}

std::string InviteEmail::fill(const std::string& text, const Values& values, bool html) {
    std::string out;
    out.reserve(text.size() + 256);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::pair<std::string, std::string>* found = nullptr;
        // Only text starting with "_" can be a placeholder. The first matching entry wins, so
        // where one placeholder begins another, as "_A" does "_AB", the longer must come first in
        // values.
        if (text[i] == '_') {
            for (const auto& entry : values) {
                // An empty placeholder would match everywhere and advance i by zero, so the loop
                // would never end.
                if (!entry.first.empty() && text.compare(i, entry.first.size(), entry.first) == 0) {
                    found = &entry;
                    break;
                }
            }
        }
        if (found) {
            out += html ? htmlEscape(found->second) : found->second;
            i += found->first.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string InviteEmail::readTemplate(const std::string& name) {
    auto& files = engine::FileUtils::getInstance();
    std::string path = files.fullPathForFilename(name);
    if (path.empty() || !files.isFileExist(path)) {
        engine::Log::printf(engine::LogLevel::Error, "Error: @InviteEmail::readTemplate() - %s is missing",
                            name.c_str());
        return "";
    }
    auto text = files.getStringFromFile(path);
    // A file that exists but can't be read also gives "", so the caller can't tell the two
    // failures apart, except in the log.
    if (!text.ok()) {
        engine::Log::printf(engine::LogLevel::Error, "Error: @InviteEmail::readTemplate() - cannot read %s",
                            name.c_str());
        return "";
    }
    return text.value();
}
