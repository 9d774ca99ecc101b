/*
 * Checks the rules behind inviting contacts, using plain values and no screen or network. Contacts
 * are reduced to one address per name, that map is searched to give the invitees to show, and the
 * selection is then compared by address. Further checks cover which rows of a long list are built
 * while scrolling, the wording of the messages, and the encoded body of the request. Replies are
 * parsed from JSON text to see which invitations the server recorded.
 */
#include "scenes/inbox/InviteContacts.h"

#include <json/reader.h>

#include <gtest/gtest.h>

#include <sstream>

TEST(InviteContactsTest, Truncation) {
    struct Case {
        std::string text, name, email;
    };
    // A name may have 19 characters and an address 21. Longer text is cut so that it fits the
    // limit with its three dots: 16 + 3 for a name, 18 + 3 for an address. The rows sit on both
    // sides of each limit: 19 and 20, then 21 and 22.
    const Case cases[] = {
        {"Nineteen characters", "Nineteen characters", "Nineteen characters"},
        {"Twenty characters!!!", "Twenty character...", "Twenty characters!!!"},
        {"twentyone@example.com", "twentyone@exampl...", "twentyone@example.com"},
        {"twentytwo1@example.com", "twentytwo1@examp...", "twentytwo1@example..."},
        // Characters, not bytes: twenty accented letters are cut after sixteen of them.
        {"éééééééééééééééééééé", "éééééééééééééééé...", "éééééééééééééééééééé"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InviteContacts::truncateName(c.text), c.name) << c.text;
        EXPECT_EQ(InviteContacts::truncateEmail(c.text), c.email) << c.text;
    }
}

TEST(InviteContactsTest, ContactsWithUsableAddressesByName) {
    // A contact without a name, without an address or with text that is no address is left out.
    // Two contacts of the same name share one entry, and the later one wins.
    std::vector<Contact> contacts = {
        {"zoe", "", "zoe@example.com"},      {"Adam", "work", "adam@work.example.com"},
        {"Adam", "home", " adam @ home.example.com "},
        {"", "", "nameless@example.com"},    {"Nobody", "", ""},
        {"Bad", "", "not an address"},       {"Bea", "", "bea@example.com"},
    };
    auto byName = InviteContacts::emailByName(contacts);
    // Copied to a vector so that the comparison covers the order as well as the contents.
    std::vector<std::pair<std::string, std::string>> entries(byName.begin(), byName.end());
    // Byte order: upper-case names first; the later Adam's address, without its spaces.
    std::vector<std::pair<std::string, std::string>> expected = {
        {"Adam", "adam@home.example.com"}, {"Bea", "bea@example.com"}, {"zoe", "zoe@example.com"}};
    EXPECT_EQ(entries, expected);
}

TEST(InviteContactsTest, SearchRemovesSpacesAndIgnoresCase) {
    std::map<std::string, std::string> byName = {{"Ann Lee", "ann@example.com"},
                                                 {"AnnLee Studio", "studio@example.com"},
                                                 {"Bob", "bob@annlee.example.com"},
                                                 {"Carl", "carl@example.com"}};
    auto names = [](const std::vector<Invitee>& list) {
        std::vector<std::string> out;
        for (const auto& i : list) out.push_back(i.name);
        return out;
    };
    // Only the search text loses its spaces. "annlee" is found in the name "AnnLee Studio" and in
    // Bob's address, but not in "Ann Lee", which keeps its space.
    EXPECT_EQ(names(InviteContacts::filter(byName, "ann lee")), (std::vector<std::string>{"AnnLee Studio", "Bob"}));
    // Nothing is left of a search made of spaces, and empty text matches everyone.
    EXPECT_EQ(names(InviteContacts::filter(byName, "  ")), (std::vector<std::string>{"Ann Lee", "AnnLee Studio", "Bob", "Carl"}));
    // Found through the address, as no name contains an "@".
    EXPECT_EQ(names(InviteContacts::filter(byName, "CARL@")), (std::vector<std::string>{"Carl"}));
    EXPECT_TRUE(InviteContacts::filter(byName, "nobody").empty());
}

TEST(InviteContactsTest, MembershipIsByAddressIgnoringCase) {
    // The same address twice in different case, under two names: removing takes out the first
    // match only, and the names play no part.
    std::vector<Invitee> selected = {{"Ann", "Ann@Example.com"}, {"Ann again", "ann@example.com"}};
    EXPECT_TRUE(InviteContacts::hasEmail(selected, "ANN@example.COM"));
    InviteContacts::removeFirstWithEmail(selected, "ann@EXAMPLE.com");
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].name, "Ann again");
}

TEST(InviteContactsTest, PageSteps) {
    // Rows 0..99 built of 101: the bottom keeps 93..99 and builds the last one.
    auto down = InviteContacts::pageAtBottom(0, 99, 101);
    // Row numbers are inclusive at both ends: removing 0 to 92 takes away 93 rows and leaves
    // seven, so the rows around the reader's position stay.
    EXPECT_EQ(down.removeFirst, 0);
    EXPECT_EQ(down.removeLast, 92);
    EXPECT_EQ(down.build, std::vector<int>{100});
    // Nothing below the last row.
    EXPECT_TRUE(InviteContacts::pageAtBottom(1, 100, 101).build.empty());
    // A long list builds 93 more, never past the end.
    auto far = InviteContacts::pageAtBottom(0, 99, 10000);
    // 93 new rows with the seven kept make 100 again, so the number of built rows stays the same
    // on a long list.
    ASSERT_EQ(far.build.size(), 93u);
    EXPECT_EQ(far.build.front(), 100);
    EXPECT_EQ(far.build.back(), 192);
    // The top keeps the first seven built and builds backwards, never below 0.
    auto up = InviteContacts::pageAtTop(93, 192, 10000);
    // The mirror image: of rows 93 to 192 the first seven, 93 to 99, stay and the 93 from 100 on
    // go.
    EXPECT_EQ(up.removeFirst, 100);
    EXPECT_EQ(up.removeLast, 192);
    ASSERT_EQ(up.build.size(), 93u);
    // The nearest row comes first, so the numbers fall from 92 to 0.
    EXPECT_EQ(up.build.front(), 92);
    EXPECT_EQ(up.build.back(), 0);
    // Only five rows exist above row 5, so fewer than 93 are built.
    EXPECT_EQ(InviteContacts::pageAtTop(5, 104, 10000).build, (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_TRUE(InviteContacts::pageAtTop(0, 99, 101).build.empty());
}

TEST(InviteContactsTest, Texts) {
    // The flag chooses between the event's name and the general wording; without it the name
    // passed is ignored. The count decides singular or plural in all three texts.
    auto one = InviteContacts::confirmation(1, true, "Ann's Picnic");
    EXPECT_EQ(one.title, "Send Invite?");
    EXPECT_EQ(one.option, "Send Invite");
    EXPECT_EQ(one.text, "Are you sure you wish to send 1 invite to join the event 'Ann's Picnic'?");
    auto three = InviteContacts::confirmation(3, false, "ignored");
    EXPECT_EQ(three.title, "Send Invites?");
    EXPECT_EQ(three.option, "Send Invites");
    EXPECT_EQ(three.text, "Are you sure you wish to send 3 invites to join Zedezada?");

    EXPECT_EQ(InviteContacts::allOptedOut(1).text,
              "We're sorry, but we cannot send to this recipient because they are in our email opt-out list.");
    EXPECT_EQ(InviteContacts::allOptedOut(2).text,
              "We're sorry, but we cannot send to these recipients because they are in our email opt-out list.");

    struct Case {
        std::size_t failed, recipients, screened;
        std::string error, title, text;
    };
    // The opt-out sentence appears when recipients is below screened, as in 2 of 3. Some failures
    // give "All but 1", but when all recipients failed (2 of 2) the title changes and the error is
    // shown, without the opt-out sentence although 2 is below 3.
    const Case cases[] = {
        {0, 3, 3, "", "Invites Sent", "Invites sent successfully!"},
        {0, 2, 3, "", "Invites Sent",
         "Invites sent successfully!\nSome of the invites were not sent because the recipients are on our email "
         "opt-out list."},
        {1, 3, 3, "", "Invites Sent", "All but 1 were sent successfully!"},
        {2, 2, 3, "disk full", "Failed to Send!", "Your invites failed to send!\n\nError: disk full"},
    };
    for (const Case& c : cases) {
        auto m = InviteContacts::summary(c.failed, c.recipients, c.screened, c.error);
        EXPECT_EQ(m.title, c.title) << c.text;
        EXPECT_EQ(m.text, c.text);
    }
}

TEST(InviteContactsTest, RecordedInvitationsAndTheRequest) {
    auto reply = [](const std::string& json, RequestError error = REQUEST_ERROR_NONE) {
        ResponsePackage p;
        p.error = error;
        Json::CharReaderBuilder builder;
        std::string errors;
        std::istringstream in(json);
        Json::parseFromStream(builder, in, &p.value, &errors);
        return p;
    };
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The entry with hash 2 has no address and is skipped, which does not stop the ones after it.
    // A single object, as in the next check, reads like an array of one.
    EXPECT_EQ(InviteContacts::recordedInvites(reply(
                  R"({"invlst":{"invite":[{"InvRecipEmail":"a@x.com","InvHash":"1"},{"InvHash":"2"},
                      {"InvRecipEmail":"c@x.com","InvHash":"3"}]}})")),
              (Pairs{{"a@x.com", "1"}, {"c@x.com", "3"}}));
    EXPECT_EQ(InviteContacts::recordedInvites(reply(R"({"invlst":{"invite":{"InvRecipEmail":"a@x.com","InvHash":"1"}}})")),
              (Pairs{{"a@x.com", "1"}}));
    EXPECT_TRUE(InviteContacts::recordedInvites(reply(R"({"stat":"FAIL","error":{"code":403}})", REQUEST_ERROR_SERVER))
                    .empty());

    // Each address is encoded by itself and then joined, so "+", "@" and "." are escaped while the
    // "|" between addresses stays plain. Spaces in the message become %20, not "+".
    EXPECT_EQ(InviteContacts::sendInviteBody("AUTH", {"a+1@x.com", "b@x.com"}, true, true, "20000000001",
                                             InviteContacts::inviteMessage(true)),
              "auth=AUTH&email=a%2B1%40x%2Ecom|b%40x%2Ecom&fca=true&rtype=evt&InvMgmtLvl=5&InvType=1&EvtID=20000000001"
              "&InvMessage=You%27ve%20been%20invited%20to%20join%20a%20Zedezada%20event");
    // With both flags off and no event id, InvMgmtLvl and EvtID are left out altogether, not sent
    // empty, and InvType changes from 1 to 2.
    EXPECT_EQ(InviteContacts::sendInviteBody("AUTH", {"b@x.com"}, false, false, "", "m"),
              "auth=AUTH&email=b%40x%2Ecom&fca=true&rtype=evt&InvType=2&InvMessage=m");
}
