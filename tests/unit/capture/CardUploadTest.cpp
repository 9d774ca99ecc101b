/*
 * Sends a prepared card file to a local service and checks the request, the handling of each reply
 * and the right to try again. SetUp starts the service, points the base address setting at it and
 * writes the card bytes where the camera looks for them, so no card has to be composed. A test
 * sets the reply first, then sends through SendMemo() or confirmSend(), and reads back what the
 * service received. The network state comes from networkUp, which a test can switch at any moment.
 */
#include "CaptureTestFixture.h"
#include "ServiceTestFixture.h"

#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/UIMessageBox.h"

#include "engine/io/FileUtils.h"
#include "engine/net/HttpClient.h"

#include <fstream>

namespace {

class CardUploadTest : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        service = std::make_unique<LocalService>();
        engine::Settings::getInstance().setStringForKey(URLConnection::kBaseAddressKey, service->baseAddress());
        URLConnection::setNetworkStateSource([this] { return networkUp; });
        openCamera();
        // A composed card, as the capture base leaves it.
        std::ofstream(writable(CameraSceneBase::kCardFile), std::ios::binary) << card;
    }
    void TearDown() override {
        // The order matters: outstanding requests finish and the client shuts down before the
        // service they talk to is destroyed. The network source captures this fixture, so it is
        // taken away before the fixture ends.
        pumpUntil([] { return URLConnection::pendingCount() == 0; });
        engine::HttpClient::getInstance().shutdown();
        service.reset();
        URLConnection::setNetworkStateSource(nullptr);
        CaptureTest::TearDown();
    }
    // Confirms the send dialog's "Send" and waits for the answer to be shown.
    void confirmSend() {
        // The service counts requests over the whole test, so a new one shows only as a rise above
        // the count taken before sending.
        size_t before = service->receivedCount();
        camera->SendMemo();
        if (!networkUp) return;
        // Arrival at the service is not enough: the reply must have been handled too, which is
        // when nothing is pending any more.
        ASSERT_TRUE(pumpUntil([&] { return service->receivedCount() > before && URLConnection::pendingCount() == 0; }));
        frames(1);
    }

    // Taps the middle of the topmost item with this text, as a finger would. If there is none, the
    // assertion leaves this helper only and the test goes on.
    void tapText(const std::string& text) {
        auto entry = engine::SceneInspector::findTopmostWithText(engine::Director::getInstance().getRunningScene(), text);
        ASSERT_TRUE(entry) << text;
        engine::Vec2 centre(entry->worldRect.getMidX(), entry->worldRect.getMidY());
        touches().touchBegan(9, centre);
        touches().touchEnded(9, centre);
        frames(2);
    }

    std::unique_ptr<LocalService> service;
    bool networkUp = true;
    // Eighteen bytes: four, then twelve characters of text with its spaces, then two. The body
    // must arrive byte for byte.
    const std::string card = std::string("\xff\xd8\xff\xe0 card bytes \xff\xd9", 18);
};

} // namespace

TEST_F(CardUploadTest, TheCardGoesToTheEventGalleryAsOneRequestInOrder) {
    Globals* g = Globals::getInstance();
    g->eventID = ""; // no event: the upload goes to event "0", which stays the current one
    g->uploadToken = "T0";
    service->setReply(200, R"({"stat":"ok","event":{"EvtImageID":"1"}})");
    service->hold();
    camera->SendMemo();
    // Checked before the service is released and before another frame runs: SendMemo() itself
    // fills the empty event ID, without waiting for the answer.
    EXPECT_EQ(g->eventID, "0");
    service->release();
    ASSERT_TRUE(pumpUntil([&] { return URLConnection::pendingCount() == 0; }));

    auto requests = service->received();
    ASSERT_EQ(requests.size(), 1u);
    const ReceivedRequest& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    // The whole target is compared, so the order of the parameters counts as well as their values.
    // imgHash is the first 12 hex digits of the SHA-256 of the card's bytes.
    EXPECT_EQ(r.target, "/mem/svcs/images/uploadMemo.php?auth=A1&ver=3&app=mem&dbg=2&plt=iph&env=dev&tok=T0&fmt=json"
                        "&rtype=evt&EvtID=0&imgHash=" + Utils::sha256Hex(card).substr(0, 12));
    EXPECT_EQ(r.body, card);
    // A missing header and a repeated one both yield "(not once)", so either fails the comparison.
    auto header = [&](const char* name) {
        auto range = r.headers.equal_range(name);
        return std::distance(range.first, range.second) == 1 ? range.first->second : std::string("(not once)");
    };
    EXPECT_EQ(header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(header("Content-Length"), std::to_string(card.size()));

    // "ok" in any case is success: back on the screen before, with the notice.
    frames(25);
    EXPECT_EQ(SceneManager::getActiveScene()->sceneType, Home_Scene);
    EXPECT_TRUE(shows("Your Quillet has been sent"));
    // CaptureTest's TearDown resets four session fields, and the upload token is not among them.
    g->uploadToken = "";
}

TEST_F(CardUploadTest, ARecipientsInboxIsAddressedWithTheEncodedEmail) {
    // The event ID from SetUp is still set, so this also shows that a recipient takes precedence
    // over the event. An unencoded "+" in a query is commonly read as a space, which would change
    // the address.
    Globals::getInstance()->recipientEmail = "rita+r@example.com";
    service->setReply(200, R"({"stat":"OK"})");
    confirmSend();
    EXPECT_NE(service->received().at(0).target.find("&rtype=ibx&email=rita%2Br%40example%2Ecom&imgHash="),
              std::string::npos)
        << service->received().at(0).target;
}

TEST_F(CardUploadTest, AFailedUploadKeepsTheCardForAnotherTry) {
    struct Case {
        int status;
        const char* body;
    };
    const Case failures[] = {
        {200, R"({"stat":"FAIL","error":{"code":403}})"},
        {200, R"({"event":{}})"}, // no "stat"
        {200, R"({"stat":"Busy"})"},
        {500, ""},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.body);
        service->setReply(c.status, c.body);
        confirmSend();
        EXPECT_TRUE(shows("Your Quillet failed to send."));
        EXPECT_EQ(SceneManager::getActiveScene(), camera.get()) << "the screen stays as it was";
        EXPECT_FALSE(camera->sent) << "the user may confirm again";
        tapText("Okay");
        EXPECT_FALSE(shows("Your Quillet failed to send."));
    }
    // Without network nothing leaves; the next confirmation sends, and the same card keeps its digest.
    networkUp = false;
    // Sent directly, not through confirmSend(), as no request is expected. The total below is
    // therefore four failures and one success.
    camera->SendMemo();
    frames(1);
    EXPECT_TRUE(shows("A network connection is required"));
    EXPECT_FALSE(camera->sent);
    networkUp = true;
    service->setReply(200, R"({"stat":"OK"})");
    confirmSend();
    auto requests = service->received();
    ASSERT_EQ(requests.size(), 5u);
    for (const auto& r : requests) EXPECT_EQ(r.target, requests[0].target) << "one digest for every try";

    // Once sent, the screen sends no more.
    camera->sent = true;
    // The flag was set by hand, so this checks that SendMemo() heeds it, whatever the success
    // before left in it.
    camera->SendMemo();
    frames(2);
    EXPECT_EQ(service->receivedCount(), 5u);
}

TEST_F(CardUploadTest, NoCardFileMeansNothingIsSentUntilTheCardIsComposedAgain) {
    std::filesystem::remove(writable(CameraSceneBase::kCardFile));
    camera->SendMemo();
    frames(2);
    EXPECT_EQ(service->receivedCount(), 0u);
    std::ofstream(writable(CameraSceneBase::kCardFile), std::ios::binary) << card;
    service->setReply(200, R"({"stat":"OK"})");
    // This would time out if the attempt without a file had marked the card as sent.
    confirmSend();
    EXPECT_EQ(service->receivedCount(), 1u);
}
