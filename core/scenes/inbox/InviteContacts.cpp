/*
 * Holds the decisions of the invitation screen as static functions that keep no state, so a result
 * depends only on the arguments. Contacts first pass through emailByName, and filter narrows that
 * map to the rows shown; hasEmail and removeFirstWithEmail work on a list the caller owns. The two
 * page functions only plan: they return row numbers, and the caller removes and builds the rows.
 * The message functions supply the wording before and after sending, while sendInviteBody forms
 * the request and recordedInvites takes its answer apart.
 */
#include "scenes/inbox/InviteContacts.h"

#include "scenes/accounts/AccountJson.h"
#include "utils/Utils.h"

#include <algorithm>

namespace {

// UTF-8 aware: counts and cuts whole characters.
std::size_t characterCount(const std::string& text) {
    // A UTF-8 byte of the form 10xxxxxx continues a character, so only the other bytes are
    // counted: "é", stored as C3 A9, gives 1.
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string firstCharacters(const std::string& text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // The cut falls on the first byte of the character after the last one kept, so a
            // character of several bytes is never split. A text with no more than count characters
            // runs through the loop and returns whole.
            if (seen == count) return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

// Both callers choose a limit equal to the kept part plus the three dots, so shortening never
// lengthens a text: a name of 20 characters becomes 16 + 3 = 19.
std::string cut(const std::string& text, std::size_t longest, std::size_t kept) {
    if (characterCount(text) <= longest) return text;
    return firstCharacters(text, kept) + "...";
}

} // namespace

std::string InviteContacts::truncateName(const std::string& name) { return cut(name, 19, 16); }

std::string InviteContacts::selectedText(int count) {
    return std::to_string(count) + (count == 1 ? " person selected" : " people selected");
}
std::string InviteContacts::truncateEmail(const std::string& email) { return cut(email, 21, 18); }

std::map<std::string, std::string> InviteContacts::emailByName(const std::vector<Contact>& contacts) {
    std::map<std::string, std::string> byName;
    for (const Contact& contact : contacts) {
        std::string email = Utils::stripString(contact.email, true, true, true);
        // The check sees the stripped address, so stray spaces do not rule a contact out. A
        // contact skipped here leaves an earlier entry of the same name in place.
        if (contact.name.empty() || email.empty() || !Utils::verifyEmail(email)) continue;
        byName[contact.name] = email;
    }
    return byName;
}

std::vector<Invitee> InviteContacts::filter(const std::map<std::string, std::string>& emailByName,
                                            const std::string& text) {
    // A filter that is blank after stripping lets the whole map through. The rows keep the map's
    // order.
    std::string part = Utils::stripString(text, true, true, true);
    std::vector<Invitee> shown;
    for (const auto& [name, email] : emailByName)
        if (part.empty() || Utils::containsString(name, part) || Utils::containsString(email, part))
            shown.push_back({name, email});
    return shown;
}

bool InviteContacts::hasEmail(const std::vector<Invitee>& list, const std::string& email) {
    return std::any_of(list.begin(), list.end(), [&](const Invitee& i) { return Utils::isEqual(i.email, email); });
}

void InviteContacts::removeFirstWithEmail(std::vector<Invitee>& list, const std::string& email) {
    auto it = std::find_if(list.begin(), list.end(), [&](const Invitee& i) { return Utils::isEqual(i.email, email); });
    // Erasing end() is undefined, so an address that is not listed must leave the list alone.
    if (it != list.end()) list.erase(it);
}

InviteContacts::PageStep InviteContacts::pageAtBottom(int front, int back, int count) {
    PageStep step;
    // Once the last entry is built the step keeps its defaults: 0 to -1 removes nothing, and build
    // is empty.
    if (back + 1 >= count) return step;
    step.removeFirst = front;
    // With rows 0 to 99 of 250 built, 0 to 92 go, 93 to 99 stay and 100 to 192 are built, which
    // makes 100 again. When back is 6 or less, removeLast is -1 and nothing goes.
    step.removeLast = std::max(back - kKeptRows, -1);
    for (int i = back + 1; i < count && static_cast<int>(step.build.size()) < kPageRows; ++i) step.build.push_back(i);
    return step;
}

InviteContacts::PageStep InviteContacts::pageAtTop(int front, int back, int count) {
    PageStep step;
    (void)count;
    if (front <= 0) return step;
    step.removeFirst = front + kKeptRows;
    step.removeLast = back;
    // Counts downwards so that each new row can sit directly on the one before. From front 93 and
    // back 192, rows 100 to 192 go, 93 to 99 stay, and 92 down to 0 are built.
    for (int i = front - 1; i >= 0 && static_cast<int>(step.build.size()) < kPageRows; --i) step.build.push_back(i);
    return step;
}

InviteContacts::Message InviteContacts::confirmation(std::size_t n, bool eventInvite, const std::string& eventName) {
    Message m;
    m.text = n == 1 ? std::string("Are you sure you wish to send 1 invite ")
                    : "Are you sure you wish to send " + std::to_string(n) + " invites ";
    m.text += eventInvite ? "to join the event '" + eventName + "'?" : std::string("to join Zedezada?");
    m.title = n == 1 ? "Send Invite?" : "Send Invites?";
    m.option = n == 1 ? "Send Invite" : "Send Invites";
    return m;
}

InviteContacts::Message InviteContacts::allOptedOut(std::size_t screened) {
    Message m;
    m.title = "Unable To Send";
    m.text = screened < 2
                 ? "We're sorry, but we cannot send to this recipient because they are in our email opt-out list."
                 : "We're sorry, but we cannot send to these recipients because they are in our email opt-out list.";
    return m;
}

InviteContacts::Message InviteContacts::summary(std::size_t failed, std::size_t recipients, std::size_t screened,
                                                const std::string& lastError) {
    Message m;
    // The opt-out remark belongs to the success text only. Two failures among five recipients read
    // "All but 2", five among five the full failure.
    if (failed > 0) {
        if (failed >= recipients) {
            m.title = "Failed to Send!";
            m.text = "Your invites failed to send!";
        } else {
            m.title = "Invites Sent";
            m.text = "All but " + std::to_string(failed) + " were sent successfully!";
        }
        if (!lastError.empty()) m.text += "\n\nError: " + lastError;
        return m;
    }
    m.title = "Invites Sent";
    m.text = "Invites sent successfully!";
    if (recipients < screened)
        m.text += "\nSome of the invites were not sent because the recipients are on our email opt-out list.";
    return m;
}

std::vector<std::pair<std::string, std::string>> InviteContacts::recordedInvites(const ResponsePackage& reply) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (reply.error != REQUEST_ERROR_NONE || !reply.value.isObject() || reply.value.empty()) return pairs;
    const Json::Value* list = AccountJson::member(reply.value, "invlst");
    const Json::Value* invites = list ? AccountJson::member(*list, "invite") : nullptr;
    if (!invites) return pairs;
    auto take = [&](const Json::Value& invite) {
        const Json::Value* recipient = AccountJson::member(invite, "InvRecipEmail");
        const Json::Value* hash = AccountJson::member(invite, "InvHash");
        if (recipient && hash) pairs.emplace_back(AccountJson::text(*recipient), AccountJson::text(*hash));
    };
    // The member may be an array or a single bare invitation, so both shapes go through take.
    if (invites->isArray()) {
        for (const Json::Value& invite : *invites) take(invite);
    } else {
        take(*invites);
    }
    return pairs;
}

std::string InviteContacts::inviteMessage(bool eventInvite) {
    return eventInvite ? "You've been invited to join a Zedezada event" : "You've been invited to download Zedezada";
}

std::string InviteContacts::sendInviteBody(const std::string& authID, const std::vector<std::string>& emails,
                                           bool eventInvite, bool managerInvite, const std::string& eventID,
                                           const std::string& message) {
    std::string joined;
    for (const std::string& email : emails) {
        if (!joined.empty()) joined += "|";
        // Each address is encoded on its own and the bars are added raw, which keeps them
        // recognisable as separators.
        joined += Utils::UriEncode(email);
    }
    std::string body = "auth=" + authID + "&email=" + joined + "&fca=true&rtype=evt";
    if (eventInvite)
        body += std::string(managerInvite ? "&InvMgmtLvl=5" : "&InvMgmtLvl=2") + "&InvType=1&EvtID=" + eventID;
    else
        body += "&InvType=2";
    return body + "&InvMessage=" + Utils::UriEncode(message);
}
