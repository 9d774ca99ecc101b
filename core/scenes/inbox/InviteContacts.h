#pragma once

#include "bridge/Contact.h"
#include "service/ResponsePackage.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One person in the contact window.
struct Invitee {
    std::string name;
    std::string email;
};

// The invitation screen's rules apart from its pixels: which contacts are listed, how a
// search narrows them, how rows page, and the texts of its questions and answers.
class InviteContacts {
public:
    InviteContacts() = delete;

    static constexpr int kMaxRows = 100;  // rows built at most
    static constexpr int kKeptRows = 7;   // rows kept in view by a page step
    static constexpr int kPageRows = 93;  // rows a page step builds at most

    // More than 19 characters: the first 16 and "...".
    static std::string truncateName(const std::string& name);
    // "1 person selected", "2 people selected".
    static std::string selectedText(int count);
    // More than 21 characters: the first 18 and "...".
    static std::string truncateEmail(const std::string& email);

    // Name to address, for contacts with a name and a valid address (spaces removed); a later
    // contact of the same name replaces the earlier address. Sorted by the names' bytes.
    static std::map<std::string, std::string> emailByName(const std::vector<Contact>& contacts);
    // The entries whose name or address contains the filter (spaces removed, any letter case).
    static std::vector<Invitee> filter(const std::map<std::string, std::string>& emailByName,
                                       const std::string& filter);

    static bool hasEmail(const std::vector<Invitee>& list, const std::string& email);
    static void removeFirstWithEmail(std::vector<Invitee>& list, const std::string& email);

    // Rows a page step removes (first..last, none when first > last) and builds, in order.
    struct PageStep {
        int removeFirst = 0;
        int removeLast = -1;
        std::vector<int> build;
    };
    // The list reached its bottom: keep the last seven built rows and build on below them.
    static PageStep pageAtBottom(int front, int back, int count);
    // The list reached its top: keep the first seven and build on above them.
    static PageStep pageAtTop(int front, int back, int count);

    struct Message {
        std::string title;
        std::string text;
        std::string option; // the confirming option, where there is one
    };
    static Message confirmation(std::size_t recipients, bool eventInvite, const std::string& eventName);
    static Message allOptedOut(std::size_t screened);
    // After the last e-mail: `failed` of `recipients` failed; `screened` went to the opt-out check.
    static Message summary(std::size_t failed, std::size_t recipients, std::size_t screened,
                           const std::string& lastError);

    // (recipient, invitation hash) pairs of the service's answer, in order; entries lacking
    // either member are skipped, and a failed or empty answer has none.
    static std::vector<std::pair<std::string, std::string>> recordedInvites(const ResponsePackage& reply);

    // The request bodies.
    static std::string sendInviteBody(const std::string& authID, const std::vector<std::string>& emails,
                                      bool eventInvite, bool managerInvite, const std::string& eventID,
                                      const std::string& message);
    static std::string inviteMessage(bool eventInvite);
};
