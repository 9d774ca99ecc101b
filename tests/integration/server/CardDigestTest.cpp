#include "ServerFixture.h"

#include "Crypto.h"

#include <algorithm>
#include <cctype>

namespace {
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}
std::string digestOf(const std::string& bytes) { return server::Crypto::sha256Hex(bytes).substr(0, 12); }
} // namespace

using CardDigestTest = ServerFixture;

// A card sent again with the same digest (a retry after a lost reply) is the card already made.
TEST_F(CardDigestTest, OneCardPerDigestForEachGalleryAndInbox) {
    std::string alice = registerUser("alice"), bob = registerUser("bob");
    std::string id = createEvent(alice);
    std::string card = jpeg(30, 40, 1), other = jpeg(30, 40, 2);
    const std::string toEvent = "auth=" + alice + "&rtype=evt&EvtID=" + id + "&imgHash=";
    const std::string toBob = "auth=" + alice + "&rtype=ibx&email=bob@example.com&imgHash=";

    struct Case {
        std::string query;
        std::string bytes;
        const char* expectedID;
    };
    const Case cases[] = {
        {toEvent + digestOf(card), card, "1"},
        {toEvent + digestOf(card), card, "1"},                             // the retry
        {toEvent + upper(digestOf(card)), card, "1"},                // the digest in capitals is the same
        {toEvent + digestOf(other), other, "2"},                           // another card
        {"auth=" + alice + "&rtype=evt&EvtID=" + id, card, "3"},           // no digest: always a new card
        {toBob + digestOf(card), card, "1"},                               // an inbox is a target of its own
        {toBob + digestOf(card), card, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        Reply r = upload(c.query, c.bytes);
        ASSERT_EQ(r.stat(), "OK") << r.body;
        EXPECT_EQ(r.json["event"]["EvtImageID"].asString(), c.expectedID);
    }
    EXPECT_EQ(eventMask(alice, id), "111");
    Reply inbox = post("images/getMemoList.php?", "&auth=" + bob + "&rtype=ibx");
    EXPECT_EQ(inbox.json["usrlst"]["cnt"].asInt(), 1);

    // A removed card no longer stands for its digest: sending it again makes it anew.
    ASSERT_EQ(post("events/removeEventImage.php?", "auth=" + alice + "&EvtID=" + id + "&imgID=1&rtype=evt").stat(), "OK");
    EXPECT_EQ(upload(toEvent + digestOf(card), card).json["event"]["EvtImageID"].asString(), "4");
    EXPECT_EQ(eventMask(alice, id), "0111");
}
