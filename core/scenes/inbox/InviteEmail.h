#pragma once

#include <string>
#include <utility>
#include <vector>

// The invitation e-mails: the templates from the assets, the accept link and the filling
// of the placeholders. Values go into the HTML body escaped and into the text body as typed.
class InviteEmail {
public:
    InviteEmail() = delete;

    static constexpr const char* kInviteHostKey = "INVITE_HOST_KEY";
    static constexpr const char* kEventSubject = "Zedezada Event Invite";
    static constexpr const char* kAppSubject = "Zedezada App Invite";
    static constexpr const char* kEventTextTemplate = "ZedezadaEventInvite.txt";
    static constexpr const char* kEventHtmlTemplate = "ZedezadaEventInvite.html";
    static constexpr const char* kAppTextTemplate = "ZedezadaAppInvite.txt";
    static constexpr const char* kAppHtmlTemplate = "ZedezadaAppInvite.html";

    using Values = std::vector<std::pair<std::string, std::string>>; // placeholder, value

    // & < > " ' as entities; every other byte stays.
    static std::string htmlEscape(const std::string& text);
    // The invitation host (a setting ending in "mem/") + "invitePage.php?ver=3&InvHash=".
    static std::string acceptLinkBase();
    // Replaces every placeholder in one pass, so a value that itself reads like a
    // placeholder stays as it was typed; `html` escapes the values.
    static std::string fill(const std::string& text, const Values& values, bool html);
    // The whole template from the application's assets; "" (logged) when it is missing.
    static std::string readTemplate(const std::string& name);
};
