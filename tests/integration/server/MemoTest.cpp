/*
 * Follows picture memos between users: alice sends two to bob, and the test then looks at them
 * from bob's inbox, alice's sent box and the account of carol, who has no part in it. The steps
 * build on each other, as the later masks and numbers depend on the two uploads and on the one
 * removal in between.
 */
#include "ServerFixture.h"

using MemoTest = ServerFixture;

TEST_F(MemoTest, MemoGoesToTheRecipientsInboxAndTheSendersSentBox) {
    std::string alice = registerUser("alice"), bob = registerUser("bob"), carol = registerUser("carol");
    // Different seeds give different colours, so comparing bytes later tells the two memos apart.
    std::string one = jpeg(30, 40, 1), two = jpeg(30, 40, 2);
    ASSERT_EQ(upload("auth=" + alice + "&rtype=ibx&email=bob@example.com", one).json["event"]["EvtImageID"].asString(), "1");
    ASSERT_EQ(upload("auth=" + alice + "&rtype=ibx&email=bob@example.com", two).json["event"]["EvtImageID"].asString(), "2");

    Reply inbox = post("images/getMemoList.php?", "&auth=" + bob + "&rtype=ibx");
    ASSERT_EQ(inbox.stat(), "OK");
    // Both memos come from alice, yet the count is 2.
    EXPECT_EQ(inbox.json["usrlst"]["cnt"].asInt(), 2);
    EXPECT_EQ(inbox.json["usrlst"]["user"][0]["Sender"].asString(), "alice");
    Reply sent = post("images/getMemoList.php?", "&auth=" + alice + "&rtype=snt");
    EXPECT_EQ(sent.json["usrlst"]["user"][0]["Recipient"].asString(), "bob");
    EXPECT_EQ(post("images/getMemoList.php?", "&auth=" + carol + "&rtype=ibx").json["usrlst"]["cnt"].asInt(), 0);

    Reply count = post("events/getImageCount.php?", "auth=" + bob + "&uname=alice&rtype=ibx");
    // The mask has one character for each memo, in order of number: "11" means that 1 and 2 are
    // both there.
    EXPECT_EQ(count.json["event"]["EvtImageMask"].asString(), "11");
    EXPECT_EQ(get("images/getMemoImage.php?auth=" + bob + "&imgID=2&uname=alice&rtype=ibx").body, two);
    // Carol asking for memos from alice sees only her own (none).
    EXPECT_EQ(get("images/getMemoImage.php?auth=" + carol + "&imgID=1&uname=alice&rtype=ibx").errtag(), "[ERR_NOTFOUND]");

    Reply removed = post("events/removeEventImage.php?", "&auth=" + bob + "&uname=alice&imgID=1&rtype=ibx");
    EXPECT_EQ(removed.stat(), "OK");
    EXPECT_EQ(removed.json["cnt"].asInt(), 2) << "the viewer counts down from the number before the deletion";
    EXPECT_EQ(post("events/removeEventImage.php?", "&auth=" + bob + "&uname=alice&imgID=1&rtype=ibx").errtag(),
              "[ERR_NOTFOUND]")
        << "a memo already removed is not removed twice";
    // Memo 2 keeps its number when 1 is removed, so the mask becomes "01". Asking for the removed
    // one gives the status ALT with that mask, unlike carol's request above, which found nothing.
    Reply stale = get("images/getMemoImage.php?auth=" + bob + "&imgID=1&uname=alice&rtype=ibx");
    EXPECT_EQ(stale.stat(), "ALT");
    EXPECT_EQ(stale.json["event"]["EvtImageMask"].asString(), "01");
    // The sender's sent box keeps its copy.
    EXPECT_EQ(post("events/getImageCount.php?", "auth=" + alice + "&uname=bob&rtype=snt").json["event"]["EvtImageMask"].asString(), "11");
    EXPECT_EQ(post("events/removeEventImage.php?", "&auth=" + carol + "&uname=alice&imgID=2&rtype=ibx").errtag(), "[ERR_NOTFOUND]");
    // Carol's attempt used her own auth with a number that exists in bob's inbox; his mask has to
    // be the same as before it.
    EXPECT_EQ(post("events/getImageCount.php?", "auth=" + bob + "&uname=alice&rtype=ibx").json["event"]["EvtImageMask"].asString(), "01")
        << "another user cannot remove bob's memo";
}
