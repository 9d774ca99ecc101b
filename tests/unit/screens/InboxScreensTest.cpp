/*
 * Checks the wording of the send-to-user and inbox screens after different replies. The fixture
 * reports the device as offline, opens a scene and hands its reply method a package built here;
 * the tests then look for the message on the screen. A failed request has to be told apart from a
 * service that answered without finding anyone.
 */
#include "ScreenTestFixture.h"

#include "scenes/inbox/InboxScene.h"
#include "scenes/inbox/SendScene_Email.h"
#include "service/URLConnection.h"

#include <json/reader.h>

namespace {

ResponsePackage replyOf(const std::string& body, RequestError error) {
    ResponsePackage package;
    package.response = body;
    package.error = error;
    if (!body.empty()) Json::Reader().parse(body, package.value);
    return package;
}

// The inbox and send-to-user screens without a network: only the replies fed here count.
class InboxScreensTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        URLConnection::setNetworkStateSource([] { return false; });
    }
    void TearDown() override {
        URLConnection::setNetworkStateSource({});
        ScreenTest::TearDown();
    }
    // Returns null when the active scene is of another type, so callers assert the result before
    // use.
    template <class Scene> Scene* open(SceneType type) {
        SceneManager::changeToScene(type, TRANSITION_NONE, false);
        frames(2);
        return dynamic_cast<Scene*>(SceneManager::getActiveScene());
    }
};

} // namespace

TEST_F(InboxScreensTest, LookingUpARecipientWithTheServiceUnreachableBlamesTheNetwork) {
    for (RequestError error : {REQUEST_ERROR_TRANSFER_FAILED, REQUEST_ERROR_TIMED_OUT, REQUEST_ERROR_EMPTY,
                               REQUEST_ERROR_SERVER}) {
        auto* send = open<SendScene_Email>(Send_Email_Scene);
        ASSERT_NE(send, nullptr);
        send->foundUser(replyOf("", error));
        frames(1);
        EXPECT_TRUE(shows("Something went wrong. Please check your network connection then try again."))
            << "error " << error;
        // Checked as well as the message above, because both could be on the screen together.
        EXPECT_FALSE(shows("double check the email")) << "error " << error;
    }
    // The service's answer that nobody has the address keeps its own words.
    auto* send = open<SendScene_Email>(Send_Email_Scene);
    ASSERT_NE(send, nullptr);
    // A good answer that names no user: no error is set, so the missing user data alone has to
    // bring up this message.
    send->foundUser(replyOf(R"({"stat":"OK"})", REQUEST_ERROR_NONE));
    frames(1);
    EXPECT_TRUE(shows("Please double check the email and try again."));
}

TEST_F(InboxScreensTest, AnEmptyInboxIsSpeltRight) {
    auto* inbox = open<InboxScene>(Inbox_Scene);
    ASSERT_NE(inbox, nullptr);
    // The failed reply brings no memos, so the list stays empty and its notice must appear.
    inbox->GetInbox(replyOf("", REQUEST_ERROR_TRANSFER_FAILED));
    frames(1);
    EXPECT_TRUE(shows("Currently, you have no memos in your inbox"));
}
