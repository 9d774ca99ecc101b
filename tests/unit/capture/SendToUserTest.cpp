/*
 * Looks up a typed address through a local service and follows what a found user does to the
 * session, the screens and the back stack. SetUp puts the address screen over the home screen, and
 * lookUp() types, presses the button and waits for the reply. A found address opens the camera
 * with a recipient, while other replies leave the user on the address screen. The last test checks
 * when a recipient left in the session is dropped and when it is restored.
 */
#include "CaptureTestFixture.h"
#include "ServiceTestFixture.h"

#include "scenes/inbox/SendScene_Email.h"
#include "service/URLConnection.h"
#include "widgets/TextField.h"

#include "engine/net/HttpClient.h"

namespace {

class SendToUserTest : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        service = std::make_unique<LocalService>();
        engine::Settings::getInstance().setStringForKey(URLConnection::kBaseAddressKey, service->baseAddress());
        URLConnection::setNetworkStateSource([] { return true; });
        // Not empty, so that the first test can see the name being cleared.
        Globals::getInstance()->eventName = "Old Event";
        SceneManager::changeToScene(Home_Scene, TRANSITION_NONE, false);
        frames(1);
        SceneManager::changeToScene(Send_Email_Scene, TRANSITION_NONE, true);
        frames(1);
        screen = dynamic_cast<SendScene_Email*>(SceneManager::getActiveScene());
        ASSERT_TRUE(screen);
    }
    void TearDown() override {
        pumpUntil([] { return URLConnection::pendingCount() == 0; });
        engine::HttpClient::getInstance().shutdown();
        service.reset();
        URLConnection::setNetworkStateSource(nullptr);
        // The scene manager opened this camera, and the fixture's own camera member is empty.
        // CaptureTest's TearDown would therefore not send it home, so it is done here.
        if (auto* camera = dynamic_cast<CameraSceneEvent*>(SceneManager::getActiveScene())) camera->homePushed(nullptr);
        CaptureTest::TearDown();
    }
    void lookUp(const std::string& typed) {
        screen->emailField->setText(typed);
        screen->PicturePressed(nullptr);
        ASSERT_TRUE(pumpUntil([&] { return service->receivedCount() > 0 && URLConnection::pendingCount() == 0; }));
        frames(25);
    }

    std::unique_ptr<LocalService> service;
    // Points at the active screen without keeping it alive, so it is for use only while that
    // screen exists.
    SendScene_Email* screen = nullptr;
};

} // namespace

TEST_F(SendToUserTest, AFoundAddressBecomesTheRecipientOfTheEventCamera) {
    // The name check's "FAIL" (in any case) means the address has an account.
    service->setReply(200, R"({"stat":"fail"})");
    lookUp(" rita+r @ example.com ");
    // The 32 characters end just after "&v": the address is encoded, the typed spaces are gone
    // from its middle as well as its ends, and nothing else trails it.
    EXPECT_EQ(service->received().at(0).body.substr(0, 32), "email=rita%2Br%40example%2Ecom&v");
    Globals* g = Globals::getInstance();
    EXPECT_EQ(g->recipientEmail, "rita+r@example.com");
    EXPECT_EQ(g->eventName, "");
    EXPECT_EQ(g->eventID, "10000000001") << "the event is left as it was";
    EXPECT_EQ(SceneManager::getActiveScene()->sceneType, Camera__Scene);
    // Going back from the camera leads to the address screen, not straight home.
    EXPECT_EQ(SceneManager::getInstance()->getBackStack().back().type, Send_Email_Scene);
}

TEST_F(SendToUserTest, AnythingButFailIsNoSuchUserAndABlankFieldSendsNothing) {
    screen->emailField->setText("   ");
    screen->PicturePressed(nullptr);
    frames(1);
    EXPECT_TRUE(shows("Cannot leave email field blank"));
    EXPECT_EQ(service->receivedCount(), 0u);

    // A "FAIL" that carries this error counts as not found, unlike the bare "fail" of the test
    // above.
    for (const char* reply : {R"({"stat":"OK"})", R"({"other":1})", R"({"stat":"FAIL","error":{"code":500}})"}) {
        SCOPED_TRACE(reply);
        service->setReply(200, reply);
        lookUp("nobody@example.com");
        EXPECT_TRUE(shows("We're sorry but we could not find that user."));
        EXPECT_EQ(SceneManager::getActiveScene(), screen);
        EXPECT_EQ(screen->emailField->getText(), "nobody@example.com") << "the address stays";
        EXPECT_EQ(Globals::getInstance()->recipientEmail, "");
    }
}

// After a card for a user, the way back to events keeps the recipient in the session; a camera
// opened afresh from an event's hub makes a card for the event all the same.
TEST_F(SendToUserTest, ACameraOpenedFromTheHubSendsToTheEventWhateverRecipientIsLeft) {
    Globals::getInstance()->recipientEmail = "rita+r@example.com";
    SceneManager::changeToScene(Camera__Scene, TRANSITION_NONE, true);
    frames(2);
    ASSERT_EQ(SceneManager::getActiveScene()->sceneType, Camera__Scene);
    EXPECT_EQ(Globals::getInstance()->recipientEmail, "");
    // The query is built from the session, so an empty recipient turns the card back into one for
    // the event.
    EXPECT_NE(CameraSceneEvent::uploadQuery("card").find("&rtype=evt&EvtID=10000000001&"), std::string::npos);

    // Rebuilt from the back stack, it keeps what was saved with it.
    Globals::getInstance()->recipientEmail = "rita+r@example.com";
    SceneManager::changeToScene(Home_Scene, TRANSITION_NONE, true);
    frames(1);
    // Cleared while the camera is on the back stack, so the address found after the return can
    // only come from what was saved with the screen.
    Globals::getInstance()->recipientEmail = "";
    SceneManager::goBackToPreviousScene();
    frames(25);
    ASSERT_EQ(SceneManager::getActiveScene()->sceneType, Camera__Scene);
    EXPECT_EQ(Globals::getInstance()->recipientEmail, "rita+r@example.com");
}
