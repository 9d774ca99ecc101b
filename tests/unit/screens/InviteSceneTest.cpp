/*
 * Checks the invite screen: paging through long contact lists, ticking and searching, the notices
 * for missing contacts, touches near the edge of the list, and sending. The fixture opens the
 * scene offline; a test hands it contacts, opens the email list and then drives the scene through
 * its own handlers. rowButtons and rowChecks are keyed by the index in the list currently shown,
 * so the same key can mean another contact after a search. The sending test alone switches the
 * network on, against a local socket that never answers.
 */
#include "ScreenTestFixture.h"

#include "scenes/inbox/InviteScene.h"
#include "service/URLConnection.h"
#include "widgets/Button.h"
#include "widgets/ToggleButton.h"

#include <chrono>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace {

// The numbers are padded to five digits, so the names sort in the order of their index and a
// search for a few leading digits picks a known range.
std::vector<Contact> numberedContacts(int count) {
    std::vector<Contact> list;
    for (int i = 0; i < count; ++i) {
        char name[32], email[48];
        std::snprintf(name, sizeof name, "Guest %05d", i);
        std::snprintf(email, sizeof email, "guest%05d@example.com", i);
        list.push_back({name, "", email});
    }
    return list;
}

class InviteSceneTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        URLConnection::setNetworkStateSource([] { return false; });
        SceneManager::changeToScene(Invite_Scene, TRANSITION_NONE, false);
        frames(2);
        scene = dynamic_cast<InviteScene*>(SceneManager::getActiveScene());
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override {
        URLConnection::setNetworkStateSource({});
        ScreenTest::TearDown();
    }
    // The contacts must be handed over before the list is opened, which otherwise shows a notice
    // instead of the rows. The ASSERT ends only this helper, not the test that called it.
    void open(int contacts) {
        scene->didGetContacts(numberedContacts(contacts));
        scene->inviteByEmailPressed(nullptr);
        ASSERT_NE(scene->scrollBox, nullptr);
    }
    InviteScene* scene = nullptr;
};

} // namespace

TEST_F(InviteSceneTest, AHundredRowsAreAllBuiltAndDoNotPage) {
    open(100);
    EXPECT_FALSE(scene->isEventInvite) << "from the home screen it invites to the app";
    EXPECT_EQ(scene->rowButtons.size(), 100u);
    // All hundred rows fit in one page, so reaching the bottom must leave both indices alone.
    scene->scrollEvent(scene->scrollBox, ScrollBox::ScrollEvent::ScrolledToBottom);
    EXPECT_EQ(scene->rowButtons.size(), 100u);
    EXPECT_EQ(scene->getFrontLoadedIndex(), 0);
    EXPECT_EQ(scene->getBackLoadedIndex(), 99);
}

TEST_F(InviteSceneTest, PagingKeepsAtMostAHundredRowsAndPausesBetweenSteps) {
    open(101);
    EXPECT_EQ(scene->rowButtons.size(), 100u);
    scene->scrollEvent(scene->scrollBox, ScrollBox::ScrollEvent::ScrolledToBottom);
    // The new page starts six rows before the old end, 99 - 6 = 93, so the seven rows from 93 to
    // 99 appear in both pages. It ends with the last contact, 100, which gives 100 - 93 + 1 = 8
    // rows.
    EXPECT_EQ(scene->getFrontLoadedIndex(), 93);
    EXPECT_EQ(scene->getBackLoadedIndex(), 100);
    EXPECT_EQ(scene->rowButtons.size(), 8u);
    EXPECT_FALSE(scene->canPageContacts);

    // The same kind again, or any kind during the pause, changes nothing.
    scene->scrollEvent(scene->scrollBox, ScrollBox::ScrollEvent::ScrolledToTop);
    EXPECT_EQ(scene->getFrontLoadedIndex(), 93);
    frames(61); // 1.5 s
    EXPECT_TRUE(scene->canPageContacts);
    // Upwards the overlap is the same: the new end is 93 + 6 = 99, and a hundred rows back from
    // there is 0.
    scene->scrollEvent(scene->scrollBox, ScrollBox::ScrollEvent::ScrolledToTop);
    EXPECT_EQ(scene->getFrontLoadedIndex(), 0);
    EXPECT_EQ(scene->getBackLoadedIndex(), 99);
    EXPECT_EQ(scene->rowButtons.size(), 100u);

    // Rows stack in index order, one row height apart, without gaps.
    float rowHeight = scene->scrollBox->getViewSize().height / 7;
    // Positions grow upwards, so the row with the lower index has the higher y. A seventh of the
    // view per row means that seven rows are in view at a time.
    for (int i = 1; i < 100; ++i)
        ASSERT_NEAR(scene->rowButtons[i - 1]->getPositionY() - scene->rowButtons[i]->getPositionY(), rowHeight, 0.01f)
            << "row " << i;
}

TEST_F(InviteSceneTest, ALongListBuildsAtMostAHundredRowsPerStep) {
    open(10000);
    EXPECT_EQ(scene->rowButtons.size(), 100u);
    for (int step = 0; step < 3; ++step) {
        // A repeat of the same kind of event is ignored, so another kind has to come between two
        // arrivals at the bottom.
        scene->scrollEvent(scene->scrollBox, ScrollBox::ScrollEvent::Scrolling);
        scene->scrollEvent(scene->scrollBox, ScrollBox::ScrollEvent::ScrolledToBottom);
        EXPECT_LE(scene->rowButtons.size(), 100u);
        // The rows of the previous page must have left the container, not only the map.
        EXPECT_EQ(scene->scrollBox->getContentContainer()->getChildrenCount(),
                  static_cast<int>(scene->rowButtons.size()));
        // Waits out the pause after a step; without it the next arrival at the bottom would be
        // ignored.
        frames(61);
    }
    // Each step moves the end on by 93, a hundred rows less the overlap of seven: 99, 192, 285,
    // 378.
    EXPECT_EQ(scene->getBackLoadedIndex(), 99 + 3 * 93);
}

TEST_F(InviteSceneTest, TicksFollowTheAddressThroughSearches) {
    open(30);
    // Ticking by the row and by the check box itself.
    scene->contactPressed(scene->rowButtons[3]);
    scene->rowChecks[5]->setToggledOn(true);
    // The handler is called by hand with the box's new state, so that the selection follows the
    // tick.
    scene->contactCheckMarkToggled(scene->rowChecks[5], true);
    EXPECT_EQ(scene->getNumSelectedContacts(), 2);
    EXPECT_TRUE(shows("2 people selected"));
    EXPECT_TRUE(scene->rowChecks[3]->getToggledOn());

    scene->refreshScrollList("guest00005");
    ASSERT_EQ(scene->shownInvitees.size(), 1u);
    EXPECT_TRUE(scene->rowChecks[0]->getToggledOn()) << "the ticked contact, now the first row";
    // Finds guests 00020 to 00029. Row 0 is now guest 00020, which was never ticked, so the tick
    // seen there a moment ago must not stay with the row.
    scene->refreshScrollList("guest0002");
    EXPECT_EQ(scene->shownInvitees.size(), 10u);
    EXPECT_FALSE(scene->rowChecks[0]->getToggledOn());
    scene->refreshScrollList("");
    EXPECT_TRUE(scene->rowChecks[3]->getToggledOn());
    EXPECT_TRUE(scene->rowChecks[5]->getToggledOn());
    EXPECT_EQ(scene->getNumSelectedContacts(), 2) << "searching never changes the selection";

    // Pressing a ticked row again takes the tick away, which leaves guest 00005 alone.
    scene->contactPressed(scene->rowButtons[3]);
    EXPECT_FALSE(scene->rowChecks[3]->getToggledOn());
    ASSERT_EQ(scene->selectedInvitees.size(), 1u);
    EXPECT_EQ(scene->selectedInvitees[0].email, "guest00005@example.com");
    EXPECT_TRUE(shows("1 person selected"));
    EXPECT_FALSE(shows("1 people selected"));

    // Closing the list also drops the selection and brings the email button back.
    scene->removeScroll();
    EXPECT_EQ(scene->popupNode, nullptr);
    EXPECT_EQ(scene->getNumSelectedContacts(), 0);
    EXPECT_TRUE(scene->inviteByEmailButton->isVisible());
}

TEST_F(InviteSceneTest, NothingToListOrSend) {
    scene->inviteByEmailPressed(nullptr);
    frames(1);
    EXPECT_TRUE(shows("No contacts were found on your device."));
    // One contact has no address and the other an invalid one, so the list is not empty but
    // nothing in it can be used: a different notice, and no list is opened.
    scene->didGetContacts({{"No Mail", "", ""}, {"Bad", "", "nope"}});
    scene->inviteByEmailPressed(nullptr);
    frames(1);
    EXPECT_TRUE(shows("No contacts were found on your device with valid emails."));
    EXPECT_EQ(scene->popupNode, nullptr);
    open(3);
    scene->sendInvitesPressed(nullptr);
    frames(1);
    EXPECT_TRUE(shows("Please select at least one contact before sending the invites"));
}

TEST_F(InviteSceneTest, RowsOutOfViewDoNotTakeTouchesMeantForWhatLiesThere) {
    open(30);
    // Row 8 hangs below the window, behind "Send Invites".
    ASSERT_NE(scene->sendInvitesButton, nullptr);
    engine::Rect button = accumulatedBoundingBox(scene->sendInvitesButton);
    engine::Vec2 point(button.getMidX(), button.getMidY());
    auto& touches = engine::Director::getInstance().getTouchDispatcher();
    // The tap lands where a hidden row and the button overlap. No selection shows that the row did
    // not take it, and the notice shows that the button did.
    touches.touchBegan(0, point);
    frames(1);
    touches.touchEnded(0, point);
    frames(1);
    EXPECT_EQ(scene->getNumSelectedContacts(), 0);
    EXPECT_TRUE(shows("Please select at least one contact before sending the invites"));
}

TEST_F(InviteSceneTest, OneSendingAtATime) {
    // A service that takes the connections and never answers: the checks stay out.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so bind picks a free one; getsockname below reads which one it was, for
    // the service address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Nothing calls accept: the system completes the connections in the backlog by itself, so
    // requests connect and then wait.
    ASSERT_EQ(::listen(listener, 8), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    engine::Settings::getInstance().setStringForKey(
        URLConnection::kBaseAddressKey, "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/mem/svcs/");
    URLConnection::setNetworkStateSource([] { return true; });

    open(3);
    scene->contactPressed(scene->rowButtons[0]);
    scene->contactPressed(scene->rowButtons[1]);
    scene->sendInvitesPressed(nullptr);
    scene->checkEmailRecipients(); // as the confirmation's "Send Invites" does
    EXPECT_EQ(scene->screenedEmails.size(), 2u);
    frames(2);
    // While the checks are out, a second sending is not offered.
    scene->contactPressed(scene->rowButtons[1]);
    scene->sendInvitesPressed(nullptr);
    scene->checkEmailRecipients();
    EXPECT_EQ(scene->screenedEmails.size(), 2u) << "the first check's addresses stay the ones counted";
    EXPECT_EQ(scene->checkReplies, 0u);

    // The checks fail once the service is gone; let them finish here.
    ::close(listener);
    // Waits at most 2000 * 5 ms = 10 seconds plus the frames, so that requests from this test do
    // not run on into the next.
    for (int i = 0; i < 2000 && URLConnection::pendingCount() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        frames(1);
    }
}

// Where the dump puts them, at the phone size the app starts with: a name and an address as long
// as a row shows never meet, and the address stays clear of the tick box.
TEST_F(InviteSceneTest, NamesAndAddressesKeepAGapAtThePhoneSize) {
    engine::Director::getInstance().setFrameSize(720, 1280);
    SceneManager::changeToScene(Invite_Scene, TRANSITION_NONE, false);
    frames(2);
    // Replaces the pointer from SetUp, whose scene may be gone after the change.
    scene = dynamic_cast<InviteScene*>(SceneManager::getActiveScene());
    ASSERT_NE(scene, nullptr);
    scene->didGetContacts({{"Wilhelmina Montgomery-Watts", "", "wilhelmina.montgomery@example.com"},
                           {"WWWWWWWWWWWWWWWWWWW", "", "wwwwwwwwwwwwwwwwwwwww@example.com"},
                           {"Al", "", "al@example.com"}});
    scene->inviteByEmailPressed(nullptr);
    frames(1);
    auto nodes = engine::SceneInspector::visibleNodes(scene);
    ASSERT_EQ(scene->rowButtons.size(), 3u);
    // The least gap asked for is two hundredths of the list's width.
    const float gap = 0.02f * scene->scrollBox->getViewSize().width;
    for (const auto& [index, row] : scene->rowButtons) {
        std::vector<engine::Rect> texts;
        engine::Rect check;
        for (const auto& entry : nodes) {
            bool inRow = false;
            // Walks from the node up to the root; the entry belongs to this row if the row's
            // button is met on the way.
            for (const engine::Node* n = entry.node; n; n = n->getParent()) inRow = inRow || n == row;
            if (!inRow) continue;
            if (entry.kind == "Label" && !entry.text.empty()) texts.push_back(entry.worldRect);
            if (entry.node == scene->rowChecks[index]) check = entry.worldRect;
        }
        ASSERT_EQ(texts.size(), 2u) << "row " << index;
        // The two labels may come in either order, so the one further left is taken as the name.
        const engine::Rect& name = texts[0].getMinX() < texts[1].getMinX() ? texts[0] : texts[1];
        const engine::Rect& email = texts[0].getMinX() < texts[1].getMinX() ? texts[1] : texts[0];
        EXPECT_GE(email.getMinX() - name.getMaxX(), gap) << "row " << index << ": the name and the address touch";
        EXPECT_LE(email.getMaxX(), check.getMinX()) << "row " << index << ": the address runs under the tick box";
    }
    engine::Director::getInstance().setFrameSize(kWidth, kHeight);
}
