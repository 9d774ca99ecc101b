/*
 * Tests how SidebarManager fetches, caches and retries an event's sidebar picture and venue logo,
 * running the real manager against a local HTTP server. updateSidebarImage sends a data request,
 * the reply names the picture addresses, and the downloaded pictures end as files in a folder made
 * for the running test. The fixture builds its answers from a Pictures object that a test changes
 * before it triggers a request; the last test puts the reference service in its place. Virtual
 * time stands still while settle waits, so a 90 s retry comes due only through advance. The
 * manager and the globals outlive a test, so TearDown clears their event state.
 */
#include "ServiceTestFixture.h"

#include "utils/AssetManager.h"
#include "frame/Globals.h"
#include "media/SidebarManager.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"

#include "server/ServiceHost.h"

#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/render/EglHeadlessContext.h"
#include "engine/scene/Director.h"

#include <json/json.h>

#include <fstream>
#include <memory>
#include <random>

namespace {

// The path alone: httplib strips the query from req.path, while the recorded target still ends in
// "?". requestsTo compares prefixes and so matches this either way.
constexpr const char* kDataTarget = "/mem/svcs/apps/derirude_doz/email/getEmailSidebar.php";

// A PNG of noise padded after its end to exactly `size` bytes (decoders stop at the end chunk).
std::string pngOfSize(size_t size, int seed = 1) {
    engine::Image image;
    image.width = image.height = 16;
    image.pixels.resize(16 * 16 * 4);
    std::mt19937 random(seed);
    // A fixed seed gives the same bytes in every run, and noise hardly compresses, so two seeds
    // give clearly different pictures.
    for (auto& byte : image.pixels) byte = static_cast<std::uint8_t>(random());
    auto encoded = image.encode(engine::ImageFormat::PNG);
    std::string bytes(encoded.value().begin(), encoded.value().end());
    // The padding only works on an encoding shorter than `size`; resize would otherwise cut off
    // the end of the picture and leave it undecodable.
    EXPECT_LT(bytes.size(), size);
    bytes.resize(size, '\0');
    return bytes;
}

// A missing file reads as an empty string, so comparing the result with a picture's bytes also
// fails when nothing was saved.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the local server answers: the data request names "/pics/side_<event>" and
// "/pics/logo_<event>" (the logo only when asked for), and the two pictures' bytes.
struct Pictures {
    // The reply handler holds this for its whole run, so sidebar and logo requests that arrive
    // together are answered one after the other.
    std::mutex mutex;
    std::string dataReply; // when set, answered instead of the usual data reply
    // When false, the reply leaves out the logo list altogether instead of sending an empty one.
    bool withLogo = true;
    // Both default sizes lie above the 8192-byte minimum, and the seeds differ so that a picture
    // saved under the other's name would be noticed.
    std::string sidebar = pngOfSize(9000, 1);
    std::string logo = pngOfSize(12000, 2);
};

class SidebarManagerTest : public ServiceTest {
protected:
    static void SetUpTestSuite() {
        ServiceTest::SetUpTestSuite();
        static std::unique_ptr<engine::EglHeadlessContext> context;
        // The context is a function static, so it is made once and lives until the program ends; a
        // later call stops here and keeps the assets already loaded.
        if (context) return;
        auto created = engine::EglHeadlessContext::create(64, 64);
        ASSERT_TRUE(created.ok()) << created.error();
        context = std::move(created.value());
        engine::Director::getInstance().setContext(context.get());
        engine::FileUtils::getInstance().setSearchPaths({ZEDEZADA_ASSET_DIR});
        AssetManager::loadAssets();
    }

    // The base SetUp has to run first because it creates `service`, whose origin the reply handler
    // copies. The globals are filled in with a user and an event, which the data request carries.
    void SetUp() override {
        ServiceTest::SetUp();
        // Process id and test name keep parallel runs out of each other's files. The slash at the
        // end survives in folder.string(), so the writable path is handed over as a directory
        // prefix.
        folder = std::filesystem::temp_directory_path() /
                 ("zedezada-sidebar-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        engine::FileUtils::getInstance().setWritablePath(folder.string());
        manager = SidebarManager::getInstance();
        Globals::getInstance()->authID = "A9";
        Globals::getInstance()->eventID = "E1";
        // Runs on the server's side and reads `pictures` through `this` at the time of each
        // request, so a test can change the answers without setting a new handler.
        service->setReply([this, origin = service->origin()](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(pictures.mutex);
            if (req.path == kDataTarget) {
                if (!pictures.dataReply.empty()) return res.set_content(pictures.dataReply, "application/json");
                // The body has no form type (the app sends none), so it is read here.
                auto start = req.body.find("&EvtID=");
                // Skips the seven characters of "&EvtID=" and cuts at the next "&":
                // "&EvtID=E1&user_login=zedezada" gives "E1&user_login=zedezada", then "E1".
                // Without the field the event is empty; as the last field it is kept whole, since
                // find then returns npos.
                std::string event = start == std::string::npos ? "" : req.body.substr(start + 7);
                event = event.substr(0, event.find('&'));
                // The object stays open here so that the logo list can follow; the closing brace
                // is added when the reply is sent.
                std::string reply = R"({"stat":"OK","imageurls":[")" + origin + "/pics/side_" + event + "\"]";
                if (pictures.withLogo) reply += R"(,"booklogourls":[")" + origin + "/pics/logo_" + event + "\"]";
                res.set_content(reply + "}", "application/json");
            } else if (req.path.rfind("/pics/side_", 0) == 0) {
                res.set_content(pictures.sidebar, "image/png");
            } else if (req.path.rfind("/pics/logo_", 0) == 0) {
                res.set_content(pictures.logo, "image/png");
            } else {
                res.status = 404;
            }
        });
    }

    void TearDown() override {
        // Comes first so that no late reply reaches the manager or the folder during the cleanup.
        // If the wait times out, the ASSERT inside settle ends only settle, and the cleanup below
        // still runs.
        settle();
        // The data retry never stops by itself; each test starts without one.
        engine::Director::getInstance().getScheduler().unscheduleAllForTarget(manager);
        // The next test starts with event E1 again. Were the old event remembered,
        // updateSidebarImage would take it for the same event and request nothing.
        manager->sidebarEventID = "";
        manager->clearCachedImages();
        engine::FileUtils::getInstance().setBeforeRenameHook(nullptr);
        Globals::getInstance()->authID = "";
        Globals::getInstance()->eventID = "";
        ServiceTest::TearDown();
        std::filesystem::remove_all(folder);
    }

    // Every request sent so far (and what their replies sent) has been answered and handled.
    void settle() { ASSERT_TRUE(pumpUntil([] { return URLConnection::pendingCount() == 0; })); }

    size_t requestsTo(const std::string& prefix) {
        size_t count = 0;
        // rfind with position 0 can match only at the start of the target, which makes it a prefix
        // test; the bool adds 0 or 1.
        for (const auto& r : service->received()) count += r.target.rfind(prefix, 0) == 0;
        return count;
    }

    std::string file(const char* name) { return (folder / name).string(); }
    bool exists(const char* name) { return std::filesystem::exists(folder / name); }

    // The singleton shared by all tests, not owned here.
    SidebarManager* manager = nullptr;
    Pictures pictures;
    std::filesystem::path folder;
};

} // namespace

TEST_F(SidebarManagerTest, FetchesBothPicturesForTheEventAndKeepsThemForItsHub) {
    SidebarManager::updateSidebarImage();
    settle();

    auto requests = service->received();
    // One data request and two pictures. The data request must be the first, as its reply supplies
    // the picture addresses; the pictures may come in either order, so the loop below checks only
    // what they have in common.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, std::string(kDataTarget) + "?");
    EXPECT_EQ(requests[0].body,
              "&auth=A9&ADSerial=&ASAppID=105&EvtID=E1&user_login=zedezada&ver=3&app=mem&dbg=2&plt=iph&env=dev&tok=&fmt=json");
    EXPECT_EQ(manager->sidebarImageURL, service->origin() + "/pics/side_E1");
    EXPECT_EQ(manager->venueLogoURL, service->origin() + "/pics/logo_E1");
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(requests[i].method, "GET");
        EXPECT_TRUE(requests[i].body.empty());
    }
    EXPECT_EQ(readFile(file(SidebarManager::kSidebarFile)), pictures.sidebar);
    EXPECT_EQ(readFile(file(SidebarManager::kVenueLogoFile)), pictures.logo);
    auto sidebar = manager->getSidebarTexture();
    ASSERT_TRUE(sidebar);
    // 16 is the width pngOfSize gives its pictures.
    EXPECT_EQ(sidebar->getPixelsWide(), 16);
    ASSERT_TRUE(manager->getVenueLogoTexture());

    // The same event's hub again, in another letter case: nothing is emptied or asked again.
    Globals::getInstance()->eventID = "e1";
    SidebarManager::updateSidebarImage();
    settle();
    EXPECT_EQ(service->receivedCount(), 3u);
    EXPECT_TRUE(exists(SidebarManager::kSidebarFile));

    // Another event empties the cache at once: the fallback and no logo until its pictures arrive.
    service->hold();
    Globals::getInstance()->eventID = "E2";
    SidebarManager::updateSidebarImage();
    // Checked while the server is still holding its answers and before any frame runs, so the
    // emptying must happen inside the updateSidebarImage call itself.
    EXPECT_FALSE(exists(SidebarManager::kSidebarFile));
    EXPECT_FALSE(exists(SidebarManager::kVenueLogoFile));
    EXPECT_EQ(manager->getSidebarTexture().get(), AssetManager::getTexture(SidebarManager::kFallbackTexture));
    EXPECT_FALSE(manager->getVenueLogoTexture());
    service->release();
    settle();
    EXPECT_EQ(requestsTo("/pics/side_E2"), 1u);
    EXPECT_TRUE(exists(SidebarManager::kSidebarFile));
}

TEST_F(SidebarManagerTest, APictureNeedsAtLeast8192BytesAndIsTriedAgain90SecondsLater) {
    pictures.withLogo = false;
    struct Case {
        size_t size;
        bool saved;
    };
    // The sizes lie on either side of the limit. Each case has its own event, S8191 and S8192,
    // because a repeated event would not be fetched again. No virtual time passes between them, so
    // the first case's retry is still pending after the second has succeeded.
    for (Case c : {Case{8191, false}, Case{8192, true}}) {
        SCOPED_TRACE(c.size);
        pictures.sidebar = pngOfSize(c.size);
        Globals::getInstance()->eventID = "S" + std::to_string(c.size);
        SidebarManager::updateSidebarImage();
        settle();
        EXPECT_EQ(requestsTo("/pics/logo_"), 0u) << "no logo was named";
        EXPECT_EQ(exists(SidebarManager::kSidebarFile), c.saved);
        if (!c.saved) {
            EXPECT_TRUE(logged("Error: download email sidebar response not valid!"));
            EXPECT_TRUE(engine::Director::getInstance().getScheduler().isScheduled(SidebarManager::kRetrySidebarKey,
                                                                                   manager));
        }
    }
    // The 8191-byte one was retried under its key; the retry is due 90 s after the failure.
    pictures.sidebar = pngOfSize(8192);
    // Both cases have asked once, so this is 2. After 89 s nothing may be added; 1.25 s more makes
    // 90.25 s, just past the due time, and the count becomes 3.
    size_t before = requestsTo("/pics/side_");
    advance(89.0);
    settle();
    EXPECT_EQ(requestsTo("/pics/side_"), before);
    advance(1.25);
    settle();
    EXPECT_EQ(requestsTo("/pics/side_"), before + 1);
    // Long enough for two more 90 s periods, so a repeating timer would show up as extra requests.
    advance(200.0);
    settle();
    EXPECT_EQ(requestsTo("/pics/side_"), before + 1) << "a picture retry runs once";
}

TEST_F(SidebarManagerTest, ABrokenVenueLogoIsRetriedAloneAndNeverSaved) {
    struct Case {
        std::string logo;
        const char* logLine;
    };
    // The first body passes the size minimum but is no picture, so it fails at decoding; the
    // second is already refused for its 10 bytes.
    const Case cases[] = {
        {std::string(9000, 'x'), "Error: downloaded venue logo cannot be loaded into an image!"},
        {std::string(10, 'x'), "Error: download venue logo response not valid!"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logLine);
        pictures.logo = c.logo;
        Globals::getInstance()->eventID = "V" + std::to_string(n++);
        SidebarManager::updateSidebarImage();
        settle();
        EXPECT_TRUE(logged(c.logLine));
        EXPECT_TRUE(exists(SidebarManager::kSidebarFile));
        EXPECT_FALSE(exists(SidebarManager::kVenueLogoFile));
        EXPECT_FALSE(manager->getVenueLogoTexture());

        // The server's record keeps growing across the cases, so the retry is measured as a
        // difference from these counts.
        size_t sidebars = requestsTo("/pics/side_"), logos = requestsTo("/pics/logo_");
        advance(90.25);
        settle();
        EXPECT_EQ(requestsTo("/pics/logo_"), logos + 1);
        EXPECT_EQ(requestsTo("/pics/side_"), sidebars) << "the sidebar is not fetched again because of the logo";
    }
}

TEST_F(SidebarManagerTest, AnInvalidDataReplyStartsAFetchEvery90SecondsThatSkipsWhileLoggedOut) {
    // In order: a logo but no sidebar list, an empty sidebar list, a refusal by the service, and a
    // body that is not JSON.
    const std::string invalid[] = {
        R"({"stat":"OK","booklogourls":["http://127.0.0.1:1/logo"]})",
        R"({"stat":"OK","imageurls":[]})",
        R"({"stat":"FAIL","error":{"code":403}})",
        "<html>busy</html>",
    };
    for (const std::string& reply : invalid) {
        SCOPED_TRACE(reply);
        pictures.dataReply = reply;
        size_t before = requestsTo(kDataTarget);
        // Calls the fetch step directly, since updateSidebarImage would send nothing for an event
        // that stays the same across the four replies.
        manager->fetchSidebarData(0);
        settle();
        EXPECT_EQ(requestsTo(kDataTarget), before + 1);
        EXPECT_TRUE(logged("Error: download email sidebar response not valid!"));
        EXPECT_EQ(requestsTo("/pics/"), 0u);
    }
    // One repeating timer, whatever the number of failures.
    size_t before = requestsTo(kDataTarget);
    advance(90.25);
    settle();
    EXPECT_EQ(requestsTo(kDataTarget), before + 1);

    // Logged out: the timer keeps firing and sends nothing; logged in again, it fetches for the event of the day.
    Globals::getInstance()->authID = "";
    // Covers two of the timer's periods, so two firings pass without a request; the 90 s further
    // down cover the next one.
    advance(180.0);
    settle();
    EXPECT_EQ(requestsTo(kDataTarget), before + 1);
    pictures.dataReply.clear();
    Globals::getInstance()->authID = "A9";
    Globals::getInstance()->eventID = "E7";
    // Set by hand because updateSidebarImage, which would start a fetch of its own, is not called;
    // the request that follows must come from the timer.
    manager->sidebarEventID = "E7";
    advance(90.0);
    settle();
    EXPECT_EQ(requestsTo(kDataTarget), before + 2);
    EXPECT_EQ(requestsTo("/pics/side_E7"), 1u);
    EXPECT_TRUE(exists(SidebarManager::kSidebarFile));
}

TEST_F(SidebarManagerTest, WithoutNetworkEveryStepIsTriedAgainLater) {
    networkUp = false;
    SidebarManager::updateSidebarImage();
    // Returns with nothing pending, as the refused request never reaches the server; what remains
    // is the scheduled data retry.
    settle();
    EXPECT_EQ(service->receivedCount(), 0u);
    auto& scheduler = engine::Director::getInstance().getScheduler();
    EXPECT_TRUE(scheduler.isScheduled(SidebarManager::kRetryDataKey, manager));

    networkUp = true;
    advance(90.25);
    settle();
    EXPECT_EQ(requestsTo(kDataTarget), 1u);
    EXPECT_TRUE(exists(SidebarManager::kSidebarFile));

    // A refused picture download waits on its own timer.
    networkUp = false;
    // The logo address is known from the fetch above. The timer is checked with no frame in
    // between, so the refusal has to be handled within this call.
    manager->fetchVenueLogo(0);
    EXPECT_TRUE(scheduler.isScheduled(SidebarManager::kRetryVenueLogoKey, manager));
    networkUp = true;
}

TEST_F(SidebarManagerTest, AFailedSaveLeavesNoFileAndIsTriedAgain) {
    // A false result refuses the rename that would put the finished file in place, so both
    // downloads succeed and only their saving fails.
    engine::FileUtils::getInstance().setBeforeRenameHook([](const std::string&) { return false; }); // disk full
    SidebarManager::updateSidebarImage();
    settle();
    EXPECT_TRUE(logged("Error: failed to save email sidebar resource to file: shareSidebarImage.png"));
    EXPECT_TRUE(logged("Error: failed to save venue logo resource to file: venuLogoImage.png"));
    EXPECT_FALSE(exists(SidebarManager::kSidebarFile));
    // Counts every entry in the folder, so a leftover is found whatever its name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 0) << "no temporary file left";

    // Must be removed before time advances, or the retried downloads would fail to save again.
    engine::FileUtils::getInstance().setBeforeRenameHook(nullptr);
    advance(90.25);
    settle();
    EXPECT_EQ(readFile(file(SidebarManager::kSidebarFile)), pictures.sidebar);
    EXPECT_EQ(readFile(file(SidebarManager::kVenueLogoFile)), pictures.logo);
}

TEST_F(SidebarManagerTest, RepliesForAnEventLeftMeanwhileAreDropped) {
    // Files of an earlier event (or run) are removed when the cache changes hands.
    for (const char* name : {SidebarManager::kSidebarFile, SidebarManager::kVenueLogoFile,
                             SidebarManager::kBottomBannerFile})
        std::ofstream(file(name)) << "old";

    service->hold();
    SidebarManager::updateSidebarImage(); // E1
    for (const char* name : {SidebarManager::kSidebarFile, SidebarManager::kVenueLogoFile,
                             SidebarManager::kBottomBannerFile})
        EXPECT_FALSE(exists(name)) << name;
    // Waits until E1's request has arrived, so that its answer is truly outstanding when the event
    // changes to E2. Both data replies then come in while the manager is on E2.
    ASSERT_TRUE(pumpUntil([&] { return service->receivedCount() == 1; }));
    Globals::getInstance()->eventID = "E2";
    SidebarManager::updateSidebarImage();
    ASSERT_TRUE(pumpUntil([&] { return service->receivedCount() == 2; }));
    service->release();
    settle();

    // A dropped reply must not lead to picture requests, nor count as a failure: the check on
    // kRetryDataKey below shows that it starts no retry.
    EXPECT_EQ(requestsTo("/pics/side_E1"), 0u);
    EXPECT_EQ(requestsTo("/pics/side_E2"), 1u);
    EXPECT_EQ(manager->sidebarImageURL, service->origin() + "/pics/side_E2");
    EXPECT_TRUE(exists(SidebarManager::kSidebarFile));
    EXPECT_FALSE(engine::Director::getInstance().getScheduler().isScheduled(SidebarManager::kRetryDataKey, manager));

    // A picture still travelling when the event changes is not saved as the new event's.
    service->hold();
    // Puts the manager in the state it would have after E3's data reply, with no logo, so that the
    // sidebar picture is the only request under way.
    Globals::getInstance()->eventID = "E3";
    manager->sidebarEventID = "E3";
    manager->sidebarImageURL = service->origin() + "/pics/side_E3";
    manager->venueLogoURL = "";
    manager->fetchSidebarImage(0);
    ASSERT_TRUE(pumpUntil([&] { return requestsTo("/pics/side_E3") == 1; }));
    Globals::getInstance()->eventID = "E4";
    // With E4's own fetch refused, a saved sidebar file could only have come from E3's late
    // picture.
    networkUp = false; // the new event's fetch waits for the network
    SidebarManager::updateSidebarImage();
    service->release();
    settle();
    EXPECT_FALSE(exists(SidebarManager::kSidebarFile));
    networkUp = true;
}

// The reference service: the demonstration event's real pictures for a newly registered guest.
TEST_F(SidebarManagerTest, TheReferenceServiceServesTheDemonstrationEventsPictures) {
    // Lies inside the test's folder, so TearDown removes the service's data as well.
    auto dataDir = folder / "service";
    server::ServiceHost host;
    // Port 0 lets the system choose a free port; host.port() then tells which one it is.
    std::string base = host.start("127.0.0.1", 0, dataDir.string());
    ASSERT_FALSE(base.empty());
    // Points the app away from the fixture's LocalService, so the requests below do not appear in
    // service->received().
    engine::Settings::getInstance().setStringForKey(URLConnection::kBaseAddressKey, base);

    httplib::Client client("127.0.0.1", host.port());
    auto registered = client.Post("/mem/svcs/acct/createAccount.php?",
                                  "id=0&uname=guest&email=guest%40example.com&pwhash=" + Utils::passwordHash("pw") +
                                      "&info=i&fmt=json",
                                  "application/x-www-form-urlencoded");
    ASSERT_TRUE(registered);
    Json::Value account;
    std::istringstream(registered->body) >> account;
    // A reply without "auth" yields an empty string, and the ASSERT below then stops the test and
    // shows the reply's body.
    Globals::getInstance()->authID = account.get("auth", "").asString();
    ASSERT_FALSE(Globals::getInstance()->authID.empty()) << registered->body;
    Globals::getInstance()->eventID = "20000000053";

    SidebarManager::updateSidebarImage();
    settle();
    ASSERT_EQ(manager->sidebarImageURL, host.pictureHost() + "sidebar_20000000053.png");
    // Fetches the same picture directly, past the manager, to compare the saved file with it byte
    // for byte.
    auto served = client.Get("/mem/pics/sidebar_20000000053.png");
    ASSERT_TRUE(served);
    EXPECT_EQ(readFile(file(SidebarManager::kSidebarFile)), served->body);
    auto sidebar = manager->getSidebarTexture();
    ASSERT_TRUE(sidebar);
    // The manager hands out the fallback when it has no picture, so a texture alone would not
    // prove that the download was used.
    EXPECT_NE(sidebar.get(), AssetManager::getTexture(SidebarManager::kFallbackTexture));
    EXPECT_GT(sidebar->getPixelsHigh(), sidebar->getPixelsWide()) << "a tall picture";
    EXPECT_TRUE(manager->getVenueLogoTexture());

    // An event the user may not see: the service refuses, the manager waits and asks again.
    Globals::getInstance()->eventID = "29999999999";
    // The change of event removes the demonstration picture, and the refused data reply brings
    // none to replace it, so no sidebar file may exist afterwards.
    SidebarManager::updateSidebarImage();
    settle();
    EXPECT_TRUE(logged("Error: download email sidebar response not valid!"));
    EXPECT_FALSE(exists(SidebarManager::kSidebarFile));
    engine::HttpClient::getInstance().shutdown();
    host.stop();
}
