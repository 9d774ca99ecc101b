/*
 * Checks that logins and invitation pages keep succeeding while a second client inserts events
 * without a break. The writer thread runs beside 25 rounds of requests, and failed replies are
 * collected and judged after it has ended.
 */
#include "ServerFixture.h"

#include <atomic>
#include <thread>

using ConcurrencyTest = ServerFixture;

TEST_F(ConcurrencyTest, LoginsAndInvitationPagesSucceedWhileAnotherClientWrites) {
    std::string alice = registerUser("alice");
    registerUser("bob");
    std::string id = createEvent(alice);
    Reply sent = post("invite/sendInvite.php?", "auth=" + alice + "&email=bob%40example.com&fca=true&rtype=evt&InvMgmtLvl=2"
                                                "&InvType=1&EvtID=" + id + "&InvMessage=Come");
    std::string hash = sent.json["invlst"]["invite"][0]["InvHash"].asString();
    ASSERT_EQ(hash.size(), 32u) << sent.body;

    // Another client writes without a pause the whole time.
    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::thread writer([&] {
        httplib::Client c("127.0.0.1", host->port());
        c.set_keep_alive(true);
        while (!stop) {
            auto r = c.Post((basePath + "events/insertNewEvent.php").c_str(),
                            "auth=" + alice + "&EvtName=Busy&EvtDesc=d&EvtLoc=l&EvtType=1&EvtStartTime=2027-01-01%2010%3A00"
                            "&EvtTheme=standard",
                            "application/x-www-form-urlencoded");
            // Only confirmed inserts count, so refused writes cannot pass for load.
            if (r && parse(r->body)["stat"].asString() == "OK") ++writes;
        }
    });
    // No ASSERT may stand between here and the join: leaving early would destroy a running thread
    // and end the whole program.
    std::vector<std::string> failures;
    for (int i = 0; i < 25; ++i) {
        Reply login = post("acct/userLogin.php?", "email=bob@example.com&pwhash=" + hashOf("pw-bob") + "&info=ei");
        if (login.stat() != "OK") failures.push_back(login.body);
        Reply page = getRaw("/mem/invitePage.php?ver=3&InvHash=" + hash);
        if (page.status != 200) failures.push_back(page.body.substr(0, 200));
    }
    // The writer loops until this is set, so it must come before the join.
    stop = true;
    writer.join();
    EXPECT_GT(writes.load(), 25) << "the writer did not get going";
    // The message is built only on failure, so front() is not reached with an empty list.
    EXPECT_TRUE(failures.empty()) << failures.size() << " failed, e.g. " << failures.front();
}
