#include "ServerFixture.h"

using InviteTest = ServerFixture;

namespace {
// Checked with isMember below, so a member must be present even when its value is empty.
const char* const kAppReadsOnEveryInvite[] = {"InvStatus", "InvRecipName", "InvRecipID", "InvEvtName", "InvExpireTime",
                                              "InvEvtLoc", "InvTargetID", "InvHash", "InvUserName", "InvRecipEmail",
                                              "InvUserEmail", "InvMessage"};
}

TEST_F(InviteTest, GuestAndManagerInvitationsGrantTheirLevels) {
    std::string alice = registerUser("alice"), bob = registerUser("bob"), carol = registerUser("carol");
    std::string id = createEvent(alice);
    // Addresses are separated by a vertical bar, and each gets an invitation of its own, in the
    // order given. The message is encoded because its & would otherwise end the parameter.
    Reply sent = post("invite/sendInvite.php?", "auth=" + alice + "&email=bob%40example.com|carol%40example.com&fca=true&rtype=evt"
                                                "&InvMgmtLvl=2&InvType=1&EvtID=" + id + "&InvMessage=" + encode("Come & see <b>"));
    ASSERT_EQ(sent.stat(), "OK") << sent.body;
    // Refers into sent, which therefore has to stay alive and unchanged while invites is in use.
    const Json::Value& invites = sent.json["invlst"]["invite"];
    ASSERT_EQ(invites.size(), 2u);
    EXPECT_EQ(invites[0]["InvRecipEmail"].asString(), "bob@example.com");
    EXPECT_EQ(invites[0]["InvHash"].asString().size(), 32u);
    EXPECT_NE(invites[0]["InvHash"].asString(), invites[1]["InvHash"].asString());

    Reply received = post("invite/getInviteList.php?", "&auth=" + bob + "&rtype=ibx");
    ASSERT_EQ(received.json["invlst"]["invite"].size(), 1u);
    const Json::Value& inv = received.json["invlst"]["invite"][0];
    for (const char* member : kAppReadsOnEveryInvite) EXPECT_TRUE(inv.isMember(member)) << member;
    EXPECT_EQ(inv["InvUserName"].asString(), "alice");
    EXPECT_EQ(inv["InvTargetID"].asString(), id);
    EXPECT_EQ(inv["InvMessage"].asString(), "Come & see <b>");
    // The login answer with info=ei carries the number of received invitations, so it must agree
    // with the inbox read above.
    EXPECT_EQ(post("acct/userLogin.php?", "email=bob@example.com&pwhash=" + hashOf("pw-bob") + "&info=ei").json["invlst"]["InvRecvCnt"].asInt(), 1);

    std::string bobHash = inv["InvHash"].asString();
    // Knowing the hash is not enough: Carol is refused because the invitation is Bob's. This comes
    // while it is still open, so the refusal cannot be due to its state.
    EXPECT_EQ(post("invite/acceptInvite.php?", "auth=" + carol + "&InvHash=" + bobHash).errtag(), "[ERR_RIGHTS]");
    EXPECT_EQ(post("invite/acceptInvite.php?", "auth=" + bob + "&InvHash=" + bobHash).stat(), "OK");
    // An invitation can be answered once. The second try is refused for its state, not for Bob's
    // rights.
    EXPECT_EQ(post("invite/acceptInvite.php?", "auth=" + bob + "&InvHash=" + bobHash).errtag(), "[ERR_STATE]");
    Json::Value bobView = post("events/getEventList.php?", "auth=" + bob + "&EvtID=" + id).json["evlst"]["event"];
    EXPECT_EQ(bobView["EvtMgmtLvl"].asInt(), 2);
    // Status 2 means accepted. Compare 0 for an event's creator, -1 after declining and -2 for a
    // stranger.
    EXPECT_EQ(bobView["EvtInvStatus"].asInt(), 2);
    EXPECT_EQ(post("invite/getInviteList.php?", "&auth=" + alice + "&rtype=snt").json["invlst"]["invite"].size(), 2u)
        << "accepted invitations stay on the sent list";

    // Carol declines: the event stays off her list (state -1, level 0).
    std::string carolHash = post("invite/getInviteList.php?", "&auth=" + carol + "&rtype=ibx").json["invlst"]["invite"][0]["InvHash"].asString();
    // Declining goes through the same request as accepting; declineFlag=true makes the difference.
    EXPECT_EQ(post("invite/acceptInvite.php?", "auth=" + carol + "&InvHash=" + carolHash + "&declineFlag=true").stat(), "OK");
    Json::Value carolView = post("events/getEventList.php?", "auth=" + carol + "&EvtID=" + id).json["evlst"]["event"];
    EXPECT_EQ(carolView["EvtInvStatus"].asInt(), -1);
    EXPECT_EQ(carolView["EvtMgmtLvl"].asInt(), 0);

    // A guest cannot invite; a manager invitation needs the manager right.
    EXPECT_EQ(post("invite/sendInvite.php?", "auth=" + bob + "&email=dave%40example.com&fca=true&rtype=evt&InvMgmtLvl=2&InvType=1&EvtID=" + id + "&InvMessage=").errtag(),
              "[ERR_RIGHTS]");
    // Bob has already joined as a guest, but the same address may be invited again. Accepting this
    // one raises him from level 2 to level 5.
    Reply manager = post("invite/sendInvite.php?", "auth=" + alice + "&email=bob%40example.com&fca=true&rtype=evt&InvMgmtLvl=5&InvType=1&EvtID=" + id + "&InvMessage=");
    ASSERT_EQ(manager.stat(), "OK");
    EXPECT_EQ(post("invite/acceptInvite.php?", "auth=" + bob + "&InvHash=" + manager.json["invlst"]["invite"][0]["InvHash"].asString()).stat(), "OK");
    EXPECT_EQ(post("events/getEventList.php?", "auth=" + bob + "&EvtID=" + id).json["evlst"]["event"]["EvtMgmtLvl"].asInt(), 5);
}

TEST_F(InviteTest, WithdrawResendAndApplicationInvites) {
    std::string alice = registerUser("alice"), bob = registerUser("bob");
    std::string id = createEvent(alice);
    Reply sent = post("invite/sendInvite.php?", "auth=" + alice + "&email=bob%40example.com&fca=true&rtype=evt&InvMgmtLvl=2&InvType=1&EvtID=" + id + "&InvMessage=hi");
    std::string hash = sent.json["invlst"]["invite"][0]["InvHash"].asString();
    // Sending with an existing InvHash renews that invitation; the reply shows the new message in
    // place of "hi".
    Reply resent = post("invite/sendInvite.php?", "auth=" + alice + "&InvHash=" + hash + "&EvtID=" + id + "&email=bob%40example.com&InvMessage=again&fca=true&rtype=evt&InvType=1");
    ASSERT_EQ(resent.stat(), "OK") << resent.body;
    EXPECT_EQ(resent.json["invlst"]["invite"][0]["InvMessage"].asString(), "again");
    // Bob is the recipient, but renewing and withdrawing belong to the sender, so both of his
    // attempts are refused.
    EXPECT_EQ(post("invite/sendInvite.php?", "auth=" + bob + "&InvHash=" + hash + "&EvtID=" + id + "&email=bob%40example.com&InvMessage=x&fca=true&rtype=evt&InvType=1").errtag(), "[ERR_RIGHTS]");
    EXPECT_EQ(post("invite/withdrawInvite.php?", "auth=" + bob + "&InvHash=" + hash).errtag(), "[ERR_RIGHTS]");
    EXPECT_EQ(post("invite/withdrawInvite.php?", "auth=" + alice + "&InvHash=" + hash).stat(), "OK");
    // After withdrawal the hash is still recognised, so the answer concerns its state, and the
    // invitation is gone from Bob's inbox.
    EXPECT_EQ(post("invite/acceptInvite.php?", "auth=" + bob + "&InvHash=" + hash).errtag(), "[ERR_STATE]");
    EXPECT_EQ(post("invite/getInviteList.php?", "&auth=" + bob + "&rtype=ibx").json["invlst"]["invite"].size(), 0u);

    // InvType=2 invites to the application and not to an event, so no EvtID is sent and the target
    // reads "0" below.
    Reply app = post("invite/sendInvite.php?", "auth=" + alice + "&email=newcomer%40example.com&fca=true&rtype=evt&InvType=2&InvMessage=join");
    ASSERT_EQ(app.stat(), "OK") << app.body;
    // The invitation waits for the account made with that address.
    std::string newcomer = registerUser("newcomer");
    Reply waiting = post("invite/getInviteList.php?", "&auth=" + newcomer + "&rtype=ibx");
    ASSERT_EQ(waiting.json["invlst"]["invite"].size(), 1u);
    EXPECT_EQ(waiting.json["invlst"]["invite"][0]["InvTargetID"].asString(), "0");
    EXPECT_EQ(post("invite/acceptInvite.php?", "auth=" + newcomer + "&InvHash=" + waiting.json["invlst"]["invite"][0]["InvHash"].asString()).stat(), "OK");
    // The third address continues with an encoded line break and a Bcc field, which in a mail
    // header would add another recipient.
    for (std::string bad : {"email=not-an-address", "email=", "email=a%40example.com%0d%0aBcc:%20x%40evil.com"}) {
        EXPECT_EQ(post("invite/sendInvite.php?", "auth=" + alice + "&" + bad + "&InvType=2&InvMessage=").errtag(), "[ERR_PARAM]") << bad;
    }
}

TEST_F(InviteTest, InvitationPageEscapesAndOffersTheOptOutThatTheCheckHonours) {
    std::string alice = registerUser("alice");
    std::string id = createEvent(alice, "<Tea & Cake>");
    // The same address is accepted before the opt-out, so the refusal further down can only come
    // from the opt-out.
    EXPECT_EQ(post("msg/recordEmailMsg.php?", "auth=" + alice + "&EvtID=" + id + "&EEImageID=0&EEInvType=1&EERecipEmail=friend%40example.com").stat(), "OK");
    Reply sent = post("invite/sendInvite.php?", "auth=" + alice + "&email=friend%40example.com&fca=true&rtype=evt&InvMgmtLvl=2&InvType=1&EvtID=" + id +
                                                "&InvMessage=" + encode("<script>alert(1)</script>"));
    std::string hash = sent.json["invlst"]["invite"][0]["InvHash"].asString();
    Reply page = getRaw("/mem/invitePage.php?ver=3&InvHash=" + hash);
    ASSERT_EQ(page.status, 200);
    // This searches the whole page, so the page may not contain a bare script tag of its own
    // either.
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
    EXPECT_NE(page.body.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(page.body.find("&lt;Tea &amp; Cake&gt;"), std::string::npos);
    // The status changes through the GET above alone; nobody has logged in as the recipient or
    // answered.
    EXPECT_EQ(post("invite/getInviteList.php?", "&auth=" + alice + "&rtype=snt").json["invlst"]["invite"][0]["InvStatus"].asInt(), 1)
        << "opening the page marks the invitation seen";
    // The hash has the usual 32 characters but belongs to no invitation.
    EXPECT_EQ(getRaw("/mem/invitePage.php?ver=3&InvHash=" + std::string(32, '0')).status, 404);

    // The form carries no auth parameter: the hash alone tells whose address is opting out, as the
    // recipient may have no account.
    auto optOut = client->Post("/mem/invitePage.php", "InvHash=" + hash + "&action=optout", "application/x-www-form-urlencoded");
    // The result is empty when the request itself fails, and the next line dereferences it.
    ASSERT_TRUE(optOut);
    EXPECT_EQ(optOut->status, 200);
    // The address is written with capitals here, and the message type is 3 instead of 1. The
    // opt-out must hold regardless of both.
    Reply check = post("msg/recordEmailMsg.php?", "auth=" + alice + "&EvtID=" + id + "&EEImageID=0&EEInvType=3&EERecipEmail=Friend%40Example.com");
    EXPECT_EQ(check.stat(), "FAIL");
    EXPECT_EQ(check.errtag(), "[ERR_OPTOUT]");
    EXPECT_EQ(post("invite/sendInvite.php?", "auth=" + alice + "&email=friend%40example.com&fca=true&rtype=evt&InvType=2&InvMessage=").errtag(), "[ERR_OPTOUT]");
    // Renewing an invitation mails nobody; the app's mail is what the check above refuses.
    EXPECT_EQ(post("invite/sendInvite.php?", "auth=" + alice + "&InvHash=" + hash + "&EvtID=" + id + "&email=friend%40example.com&InvMessage=&fca=true&rtype=evt&InvType=1").stat(), "OK");
}

TEST_F(InviteTest, SupportPageIsServedBesideTheInvitationPages) {
    // Fetched without an auth parameter, since the page has to open for people who are not logged
    // in.
    Reply page = getRaw("/mem/support.html");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("Zedezada support"), std::string::npos);
}

TEST_F(InviteTest, OneAnswerSettlesEveryOpenInvitationToTheEvent) {
    std::string alice = registerUser("alice"), bob = registerUser("bob");
    std::string id = createEvent(alice), other = createEvent(alice, "Other");
    // Returns the hash of the new invitation. All of them go from Alice to Bob and differ only in
    // event and level.
    auto invite = [&](const std::string& event, int level) {
        Reply r = post("invite/sendInvite.php?", "auth=" + alice + "&email=bob%40example.com&fca=true&rtype=evt&InvMgmtLvl=" +
                                                     std::to_string(level) + "&InvType=1&EvtID=" + event + "&InvMessage=");
        return r.json["invlst"]["invite"][0]["InvHash"].asString();
    };
    std::string guest = invite(id, 2);
    // Its hash is not kept, because this invitation is never answered directly. It must be settled
    // by the answer to the guest one.
    invite(id, 5);
    invite(other, 2);
    // Bob accepts the level 2 invitation while one for level 5 to the same event is open. Both
    // leave his inbox and he ends up with level 5.
    ASSERT_EQ(post("invite/acceptInvite.php?", "auth=" + bob + "&InvHash=" + guest).stat(), "OK");
    Json::Value open = post("invite/getInviteList.php?", "&auth=" + bob + "&rtype=ibx").json["invlst"]["invite"];
    ASSERT_EQ(open.size(), 1u) << "only the invitation to the other event is still open";
    // The count alone could also be right if the wrong invitation had been left open, so the
    // target is checked as well.
    EXPECT_EQ(open[0]["InvTargetID"].asString(), other);
    EXPECT_EQ(post("events/getEventList.php?", "auth=" + bob + "&EvtID=" + id).json["evlst"]["event"]["EvtMgmtLvl"].asInt(), 5)
        << "the highest level offered is granted";
}
