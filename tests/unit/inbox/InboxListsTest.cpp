/*
 * Feeds server replies to the inbox list readers and checks which invitations and memos come out,
 * under whose name, and with what count. A reply is built in layers: one helper makes an
 * invitation object, one wraps invitations in the reply's envelope, and one parses the text into
 * the package that the readers take. The same reply can be read as the received or as the sent
 * list, and that flag decides which statuses count and which party an entry is filed under. The
 * remaining checks cover removing answered invitations and the short display texts.
 */
#include "scenes/inbox/InboxLists.h"

#include <json/reader.h>
#include <json/writer.h>

#include <sstream>

#include <gtest/gtest.h>

namespace {

// Parses the text as a real reply would be and sets the error beside it, so a test can pair
// well-formed JSON with a failed request.
ResponsePackage reply(const std::string& json, RequestError error = REQUEST_ERROR_NONE) {
    ResponsePackage package;
    package.response = json;
    package.error = error;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(json);
    // Empty text is not JSON and would fail the parse; here it stands for a reply without a body,
    // and the value stays null.
    if (!json.empty()) {
        EXPECT_TRUE(Json::parseFromStream(builder, in, &package.value, &errors)) << errors;
    }
    return package;
}

// An invitation object with every member the lists need; `extra` replaces or adds members.
std::string invite(const std::string& extra) {
    Json::Value v;
    v["InvStatus"] = 0;
    v["InvRecipName"] = "rita";
    v["InvRecipID"] = "7";
    v["InvEvtName"] = "Picnic";
    v["InvExpireTime"] = "2027-01-05 10:30:00";
    v["InvEvtLoc"] = "Park";
    v["InvTargetID"] = "20000000001";
    v["InvHash"] = "h1";
    v["InvUserName"] = "sam";
    v["InvRecipEmail"] = "rita@example.com";
    v["InvUserEmail"] = "sam@example.com";
    v["InvMessage"] = "Come along";
    Json::Value changes;
    Json::CharReaderBuilder builder;
    std::string errors;
    // Callers pass bare members such as "InvStatus":2, and the braces make an object of them. An
    // empty string becomes {} and changes nothing.
    std::istringstream in("{" + extra + "}");
    EXPECT_TRUE(Json::parseFromStream(builder, in, &changes, &errors)) << errors;
    for (const auto& key : changes.getMemberNames()) {
        // The text "<remove>" as a value deletes the member, which is how a case leaves one out.
        // isString() must come first, because asString() throws on an object or array.
        if (changes[key].isString() && changes[key].asString() == "<remove>") v.removeMember(key);
        else v[key] = changes[key];
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, v);
}

// The caller brings its own brackets: with them "invite" is an array, without them a single
// object. The reader has different rules for the two, so both shapes are needed.
std::string list(const std::string& invites) { return "{\"stat\":\"OK\",\"invlst\":{\"invite\":" + invites + "}}"; }

} // namespace

TEST(InboxListsTest, WhichInvitationsEachListTakes) {
    struct Case {
        const char* what;
        std::string json;
        bool sentList;
        std::vector<std::string> hashes;
    };
    // Every invitation has the hash h1 unless a case replaces it, so the hashes tell which ones
    // were taken. The first case also gives one status as text: "1" counts like the number 1.
    const Case cases[] = {
        {"status 0 and 1 on the received list", list("[" + invite("\"InvStatus\":0") + "," +
                                                     invite("\"InvStatus\":\"1\",\"InvHash\":\"h2\"") + "]"),
         false, {"h1", "h2"}},
        {"status 2 only on the sent list", list("[" + invite("\"InvStatus\":2") + "]"), false, {}},
        {"status 2 on the sent list", list("[" + invite("\"InvStatus\":2") + "]"), true, {"h1"}},
        {"status 3 never", list("[" + invite("\"InvStatus\":3") + "]"), true, {}},
        {"no status never", list("[" + invite("\"InvStatus\":\"<remove>\"") + "]"), true, {}},
        {"a single object needs InvRecipID, not InvRecipName",
         list(invite("\"InvRecipName\":\"<remove>\"")), true, {"h1"}},
        {"the same object in an array is skipped", list("[" + invite("\"InvRecipName\":\"<remove>\"") + "]"), true,
         {}},
        {"a single object without InvRecipID is skipped", list(invite("\"InvRecipID\":\"<remove>\"")), false, {}},
        {"any other member missing", list("[" + invite("\"InvMessage\":\"<remove>\"") + "]"), false, {}},
        {"an error reply", "", false, {}},
        {"no invlst", "{\"stat\":\"OK\"}", false, {}},
    };
    for (const Case& c : cases) {
        auto invites = InboxLists::readInviteList(reply(c.json), c.sentList);
        std::vector<std::string> hashes;
        for (const auto& [name, entries] : invites.byPerson)
            for (const auto& entry : entries) hashes.push_back(entry.hash);
        EXPECT_EQ(hashes, c.hashes) << c.what;
        // All invitations of a case share the same sender and recipient, so there is one person as
        // soon as anything is taken, and none otherwise.
        EXPECT_EQ(invites.people.size(), c.hashes.empty() ? 0u : 1u) << c.what;
    }
}

// One reply read both ways: the received list files it under the sender sam with his address, the
// sent list under the recipient rita with hers.
TEST(InboxListsTest, TheOtherPartyDependsOnTheList) {
    std::string json = list("[" + invite("") + "]");
    auto received = InboxLists::readInviteList(reply(json), false);
    ASSERT_EQ(received.byPerson.count("sam"), 1u);
    const InviteInformation& in = received.byPerson["sam"][0];
    EXPECT_EQ(in.email, "sam@example.com");
    EXPECT_EQ(in.eventName, "Picnic");
    EXPECT_EQ(in.eventLocation, "Park");
    EXPECT_EQ(in.eventID, "20000000001");
    EXPECT_EQ(in.message, "Come along");
    auto sent = InboxLists::readInviteList(reply(json), true);
    ASSERT_EQ(sent.byPerson.count("rita"), 1u);
    EXPECT_EQ(sent.byPerson["rita"][0].email, "rita@example.com");
    EXPECT_EQ(InboxLists::partyLine("sam", false), "from sam");
    EXPECT_EQ(InboxLists::partyLine("rita", true), "to rita");
}

TEST(InboxListsTest, AnsweringRemovesEveryInvitationOfThePersonToThatEvent) {
    // Sam invites to event 20000000001 twice (a, b) and to 20000000002 once (c); zoe invites to
    // the first event as well (d). Removing sam's for the first event must leave c and d, so
    // person and event both have to match.
    std::string json = list("[" + invite("\"InvHash\":\"a\"") + "," + invite("\"InvHash\":\"b\"") + "," +
                            invite("\"InvHash\":\"c\",\"InvTargetID\":\"20000000002\"") + "," +
                            invite("\"InvHash\":\"d\",\"InvUserName\":\"zoe\"") + "]");
    auto invites = InboxLists::readInviteList(reply(json), false);
    ASSERT_EQ(invites.byPerson["sam"].size(), 3u);
    InboxLists::removeInvitesToEvent(invites, "sam", "20000000001");
    ASSERT_EQ(invites.byPerson["sam"].size(), 1u);
    EXPECT_EQ(invites.byPerson["sam"][0].hash, "c");
    EXPECT_EQ(invites.byPerson["zoe"].size(), 1u) << "another person's invitation to the event stays";
    InboxLists::removeInvitesToEvent(invites, "sam", "20000000002");
    EXPECT_TRUE(invites.byPerson["sam"].empty());
    // The name is kept in people apart from the invitations, so an emptied list doesn't take the
    // person away.
    EXPECT_EQ(invites.people.count("sam"), 1u) << "the person stays listed";
}

TEST(InboxListsTest, MemoCounts) {
    struct Case {
        const char* what;
        std::string json;
        bool sentList;
        int count;
        std::vector<std::string> people;
        bool failed;
    };
    // With an array, a given "cnt" wins over the number of elements: 5 for two senders. It is
    // ignored when "user" is a single object (9 becomes 1) or absent (4 becomes 0). A missing
    // "usrlst" is just an empty list, while an empty object counts as a failure.
    const Case cases[] = {
        {"cnt given", R"({"usrlst":{"cnt":5,"user":[{"Sender":"b"},{"Sender":"a"}]}})", false, 5, {"a", "b"}, false},
        {"cnt absent: one per element with a sender",
         R"({"usrlst":{"user":[{"Sender":"b"},{"Recipient":"x"},{"Sender":"a"}]}})", false, 2, {"a", "b"}, false},
        {"the sent list reads Recipient", R"({"usrlst":{"user":[{"Sender":"b"},{"Recipient":"x"}]}})", true, 1,
         {"x"}, false},
        {"a single object counts one", R"({"usrlst":{"cnt":9,"user":{"Sender":"solo"}}})", false, 1, {"solo"}, false},
        {"no user", R"({"usrlst":{"cnt":4}})", false, 0, {}, false},
        {"no usrlst", R"({"stat":"OK"})", false, 0, {}, false},
        {"empty JSON", "{}", false, 0, {}, true},
    };
    for (const Case& c : cases) {
        auto memos = InboxLists::readMemoList(reply(c.json), c.sentList);
        EXPECT_EQ(memos.count, c.count) << c.what;
        // Compared in order: the senders arrive as b, a and must come out sorted.
        EXPECT_EQ(std::vector<std::string>(memos.people.begin(), memos.people.end()), c.people) << c.what;
        EXPECT_EQ(memos.failed, c.failed) << c.what;
    }
    // The request error alone makes it a failure, even though the JSON is well formed and not
    // empty.
    EXPECT_TRUE(InboxLists::readMemoList(reply(R"({"usrlst":{"cnt":3}})", REQUEST_ERROR_SERVER), false).failed);
}

// "2027-01-05 10:30" is exactly sixteen characters, so only the seconds are cut off. Shorter text
// is shown whole.
TEST(InboxListsTest, ExpiryShowsSixteenCharacters) {
    EXPECT_EQ(InboxLists::expiryLine("2027-01-05 10:30:00"), "Expires: 2027-01-05 10:30");
    EXPECT_EQ(InboxLists::expiryLine("2027-01-05 10:30"), "Expires: 2027-01-05 10:30");
    EXPECT_EQ(InboxLists::expiryLine("soon"), "Expires: soon");
}
