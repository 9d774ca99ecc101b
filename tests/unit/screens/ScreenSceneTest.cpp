/*
 * Drives the login and home screens, mostly through the navigator, and judges them by the text
 * shown, the order of the visible nodes and the number of pending requests. Login tests point the
 * app at a local socket that gives no answer, so a request stays pending for as long as a test
 * needs. Time is virtual and moves when a test runs frames, which lets waits of 1 or 90 seconds
 * pass at once. The logout flag and the invitation counts live in Globals, shared by the whole
 * process, so the fixtures put them back after each test.
 */
#include "ScreenTestFixture.h"
#include "app/AppDelegate.h"

#include "frame/Globals.h"
#include "scenes/accounts/CredentialStore.h"
#include "scenes/accounts/LoginScene.h"
#include "scenes/events/HomeScreen.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/TextField.h"
#include "widgets/UIMessageBox.h"

#include "engine/base/FrameProfile.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"

#include <json/reader.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace {

// A service that takes connections and never answers.
class SilentService {
public:
    // The zeroed address leaves the port at 0, which asks the system for a free one; getsockname
    // then reads back the port it chose. Connections complete in the listen queue although nothing
    // calls accept, so a client connects, sends and waits. If a step fails, port stays 0, which
    // the login fixture's SetUp checks.
    SilentService() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(fd, 8) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        // The port arrives in network byte order; without the conversion baseAddress() would name
        // a different port on a little-endian machine.
        port = ntohs(address.sin_port);
    }
    ~SilentService() { stop(); }
    // Closing the listening socket breaks the connections still queued on it, which ends the
    // waiting requests. Setting fd to -1 makes a second call harmless: TearDown calls this first
    // and the destructor calls it again.
    void stop() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    std::string baseAddress() const { return "http://127.0.0.1:" + std::to_string(port) + "/mem/svcs/"; }
    int fd = -1;
    int port = 0;
};

// GoogleTest builds a new fixture object for each test, so each one gets its own listening
// service, up before SetUp runs.
class LoginSceneTest : public ScreenTest {
protected:
    // The base SetUp must come first, because it opens the new settings store that the service
    // address is then written to. If the service has no port, the assertion ends SetUp and
    // GoogleTest skips the test body, but TearDown still runs.
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_NE(service.port, 0);
        engine::Settings::getInstance().setStringForKey(URLConnection::kBaseAddressKey,
                                                        service.baseAddress());
        Globals::getInstance()->setDidLogout(false);
        URLConnection::setNetworkStateSource([] { return true; }); // no device bridge here
    }
    // The order matters: the service stops first so that waiting requests fail, frames then run
    // until none is pending, and the base class ends the director last. A request left over would
    // otherwise still be counted when the next test starts.
    void TearDown() override {
        Globals::getInstance()->setDidLogout(false);
        // Requests left waiting fail once the service is gone; let them finish here.
        service.stop();
        // This limit is in real time, unlike the virtual time that frames() advances, so a request
        // that does not finish holds the run up for about 10 seconds at most.
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (URLConnection::pendingCount() > 0 && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            frames(1);
        }
        // An empty function takes away the source set in SetUp or replaced by a test, so it does
        // not outlive this fixture.
        URLConnection::setNetworkStateSource({});
        ScreenTest::TearDown();
    }
    SilentService service;
};

// The host decodes these while it makes the view: a picture the screen gained would be decoded
// on the main thread again, one it lost would be decoded for nothing.
TEST_F(LoginSceneTest, TheFirstScreenPicturesAreThoseTheLoginScreenDecodes) {
    auto& cache = engine::TextureCache::getInstance();
    // Pictures already in the cache would not need decoding again and would be missing from the
    // difference measured below, so the cache is emptied before the screen is made.
    cache.removeAllTextures();
    cache.recentPictures().clear();
    engine::FrameProfile::setEnabled(true);
    // The counters may already hold decodes from earlier tests, so the test compares two snapshots
    // instead of reading totals.
    auto before = engine::FrameProfile::decodedFiles();
    SceneManager::changeToScene(Login_Scene, TRANSITION_NONE, false);
    frames(2);
    auto after = engine::FrameProfile::decodedFiles();
    engine::FrameProfile::setEnabled(false);
    std::set<std::string> decoded;
    // A path that is new in the second snapshot gets 0 from before[path], so its first decode
    // counts as a rise. A path that goes from 2 to 3 is included too, while one that stays at 2 is
    // not.
    for (const auto& [path, count] : after)
        if (count > before[path]) decoded.insert(std::filesystem::path(path).filename().string());
    auto listed = AppDelegate::firstScreenPictures();
    // Comparing sets ignores order and repeats, and it fails both for a picture missing from the
    // list and for one listed but not decoded.
    EXPECT_EQ(decoded, std::set<std::string>(listed.begin(), listed.end()));
}

// At 0.025 s a frame, 39 frames make 0.975 s and two more make 1.025 s, so the two groups of
// checks stand on either side of the one-second delay. The pending count is compared with its
// value before the scene change, not with zero.
TEST_F(LoginSceneTest, StoredCredentialsLogInASecondAfterEntering) {
    std::string hash = Utils::passwordHash("remember me");
    ASSERT_TRUE(CredentialStore::store("auto@example.com", hash));
    int pendingBefore = URLConnection::pendingCount();
    SceneManager::changeToScene(Login_Scene, TRANSITION_NONE, false);
    frames(39); // just under a second after the first frame
    EXPECT_EQ(URLConnection::pendingCount(), pendingBefore);
    EXPECT_FALSE(shows("Auto-Logging In"));
    frames(2);
    EXPECT_EQ(URLConnection::pendingCount(), pendingBefore + 1);
    EXPECT_TRUE(shows("Auto-Logging In"));

    // No answer within 90 s is a failed login, not a wrong password; the credentials stay.
    frames(1, 91.0f);
    // The previous step moved the clock by 91 s in a single frame, past the 90 s limit; two
    // ordinary frames follow before the screen is read.
    frames(2);
    EXPECT_TRUE(shows("Login Failed"));
    EXPECT_TRUE(shows("Please check your network connection then try again."));
    EXPECT_FALSE(shows("Auto-Logging In"));
    EXPECT_EQ(SceneManager::getActiveScene()->sceneType, Login_Scene);
    // Email and hash are both compared with what was stored, so a timeout that erased or altered
    // either one would fail here.
    EXPECT_EQ(CredentialStore::getEmail(), "auto@example.com");
    EXPECT_EQ(CredentialStore::getPasswordHash(), hash);
}

// The flag is set before the scene is entered. The 120 frames cover 3 s, well past the one-second
// delay after which stored credentials would otherwise log in.
TEST_F(LoginSceneTest, NoAutomaticLoginAfterALogout) {
    ASSERT_TRUE(CredentialStore::store("auto@example.com", Utils::passwordHash("remember me")));
    Globals::getInstance()->setDidLogout(true);
    int pendingBefore = URLConnection::pendingCount();
    SceneManager::changeToScene(Login_Scene, TRANSITION_NONE, false);
    frames(120);
    EXPECT_EQ(URLConnection::pendingCount(), pendingBefore);
    EXPECT_FALSE(shows("Auto-Logging In"));
}

// No credentials are stored here, so even 3 s after entering, the pending count must not have
// moved.
TEST_F(LoginSceneTest, NothingStoredNothingSent) {
    int pendingBefore = URLConnection::pendingCount();
    SceneManager::changeToScene(Login_Scene, TRANSITION_NONE, false);
    frames(120);
    EXPECT_EQ(URLConnection::pendingCount(), pendingBefore);
}

TEST_F(LoginSceneTest, PendingResetIsBehindTheLoadingNotice) {
    SceneManager::changeToScene(Login_Scene, TRANSITION_NONE, false);
    frames(2);
    auto* login = dynamic_cast<LoginScene*>(SceneManager::getActiveScene());
    ASSERT_NE(login, nullptr);
    // The handlers are called directly with a null sender, so opening the popup does not depend on
    // where its button lies.
    login->ForgotPasswordPressed(nullptr);
    ASSERT_NE(login->resetEmailField, nullptr);
    login->resetEmailField->setText("someone@example.com");
    auto reset = engine::SceneInspector::findTopmostWithText(login, "Reset");
    ASSERT_TRUE(reset.has_value());
    // The button's centre is taken before the request starts, while "Reset" can still be found as
    // the topmost match; the tap below reuses this point once the notice is up.
    engine::Vec2 resetPoint(reset->worldRect.getMidX(), reset->worldRect.getMidY());

    int pendingBefore = URLConnection::pendingCount();
    login->resetPassword(nullptr);
    frames(1);
    ASSERT_EQ(URLConnection::pendingCount(), pendingBefore + 1);
    // The notice is drawn over the popup, not hidden beneath it...
    auto nodes = engine::SceneInspector::visibleNodes(login);
    // -1 means the text was not found. The nodes are taken to be listed in drawing order, so a
    // higher index lies nearer the viewer; both texts must be present before the comparison says
    // anything.
    int noticeAt = -1, popupAt = -1;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
        if (nodes[i].text == "Resetting Password") noticeAt = i;
        if (nodes[i].text == "Please enter an email for password reset") popupAt = i;
    }
    ASSERT_NE(noticeAt, -1);
    ASSERT_NE(popupAt, -1);
    EXPECT_GT(noticeAt, popupAt);
    // ...and takes the touches: "Reset" cannot be pressed again while the request is pending.
    auto& touches = engine::Director::getInstance().getTouchDispatcher();
    // Began and ended at the same point with the same touch id make one tap. The count must stay
    // one above the start; a second request would make it two.
    touches.touchBegan(7, resetPoint);
    touches.touchEnded(7, resetPoint);
    frames(1);
    EXPECT_EQ(URLConnection::pendingCount(), pendingBefore + 1);
}

// The network is reported as up while the screen and popup open, and as down just before the reset
// is asked for, so the notice must come from that request.
TEST_F(LoginSceneTest, NoNetworkNoticeShowsOverTheResetPopup) {
    SceneManager::changeToScene(Login_Scene, TRANSITION_NONE, false);
    frames(2);
    auto* login = dynamic_cast<LoginScene*>(SceneManager::getActiveScene());
    ASSERT_NE(login, nullptr);
    login->ForgotPasswordPressed(nullptr);
    login->resetEmailField->setText("someone@example.com");
    URLConnection::setNetworkStateSource([] { return false; });
    login->resetPassword(nullptr);
    frames(1);
    auto nodes = engine::SceneInspector::visibleNodes(login);
    int boxAt = -1, popupAt = -1;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
        if (nodes[i].text == "No Internet Connection!") boxAt = i;
        if (nodes[i].text == "Please enter an email for password reset") popupAt = i;
    }
    // Without these checks a missing popup, at -1, would let the comparison pass for any box that
    // was found.
    ASSERT_NE(boxAt, -1);
    ASSERT_NE(popupAt, -1);
    EXPECT_GT(boxAt, popupAt);
}

// Refusals of a reset, as the service words them: a limit is not an unknown address.
TEST_F(LoginSceneTest, ALimitedResetAsksToWaitAndAnUnknownAddressSaysSo) {
    SceneManager::changeToScene(Login_Scene, TRANSITION_NONE, false);
    frames(2);
    auto* login = dynamic_cast<LoginScene*>(SceneManager::getActiveScene());
    ASSERT_NE(login, nullptr);
    // Builds the answer a request would have delivered, for example
    // {"stat":"FAIL","error":{"errtag":"[ERR_LIMIT]","msg":"refused","code":429}}. The tag is
    // pasted in unescaped, so it must contain no quotes or backslashes. Both the raw text and the
    // parsed value are filled in.
    auto refusal = [](const char* tag, int code) {
        ResponsePackage package;
        package.response = std::string(R"({"stat":"FAIL","error":{"errtag":")") + tag +
                           R"(","msg":"refused","code":)" + std::to_string(code) + "}}";
        package.error = REQUEST_ERROR_SERVER;
        Json::Reader().parse(package.response, package.value);
        return package;
    };
    login->ForgotPasswordPressed(nullptr);
    // The response goes straight to the handler, so no request is sent and the silent service
    // plays no part.
    login->passwordResetResponse(refusal("[ERR_LIMIT]", 429));
    frames(1);
    EXPECT_TRUE(shows("Too many password resets were asked for."));
    EXPECT_FALSE(shows("No account was found"));

    // The login scene is entered anew so that the first refusal's message cannot satisfy or spoil
    // the checks on the second. The pointer has to be fetched again, as the old one belongs to the
    // previous scene.
    SceneManager::changeToScene(Login_Scene, TRANSITION_NONE, false);
    frames(2);
    login = dynamic_cast<LoginScene*>(SceneManager::getActiveScene());
    ASSERT_NE(login, nullptr);
    login->ForgotPasswordPressed(nullptr);
    login->passwordResetResponse(refusal("[ERR_NOTFOUND]", 404));
    frames(1);
    EXPECT_TRUE(shows("No account was found with this email address."));
    EXPECT_FALSE(shows("Too many password resets"));
}

TEST(HomeScreenBadgeTest, PictureForACount) {
    struct Case {
        int count;
        const char* texture;
    };
    // The cases sit on both sides of each change: 0 and 1 for no badge against the first picture,
    // 99 and 100 for the first against the second. A negative count is treated like zero.
    const Case cases[] = {{-1, ""},
                          {0, ""},
                          {1, "dm_inboxBadge1.png"},
                          {3, "dm_inboxBadge1.png"},
                          {99, "dm_inboxBadge1.png"},
                          {100, "dm_inboxBadge2.png"},
                          {120, "dm_inboxBadge2.png"}};
    for (const Case& c : cases)
        EXPECT_EQ(HomeScreen::badgeTextureFor(c.count), c.texture) << c.count;
}

class HomeScreenTest : public ScreenTest {
protected:
    // The counts decide which badges a new home screen gets, so a value left behind would change
    // the next test's screen.
    void TearDown() override {
        Globals* globals = Globals::getInstance();
        globals->invitesReceivedCount = globals->invitesSentCount = 0;
        globals->setDidLogout(false);
        ScreenTest::TearDown();
    }
    // A null node and a node that is not a sprite both give nullptr, since dynamic_cast passes
    // null through.
    static engine::Texture* textureOf(engine::Node* node) {
        auto* sprite = dynamic_cast<engine::Sprite*>(node);
        return sprite ? sprite->getTexture() : nullptr;
    }
};

// The counts are set before each screen is constructed, as the badges are checked straight after
// construction with no frame run. The first screen has 0 received and 3 sent, the second 120
// received and 0 sent, so each badge is seen both present and absent.
TEST_F(HomeScreenTest, BadgesFollowTheInvitationCounts) {
    if (!hasPicture("dm_inboxBadge1.png") || !hasPicture("dm_menuInboxButton.png"))
        GTEST_SKIP() << "the app's pictures are not built (target assets)";
    Globals* globals = Globals::getInstance();
    globals->invitesReceivedCount = 0;
    globals->invitesSentCount = 3;
    {
        engine::RefPtr<HomeScreen> home(new HomeScreen());
        EXPECT_EQ(home->inboxBadge, nullptr);
        ASSERT_NE(home->sentBadge, nullptr);
        EXPECT_EQ(textureOf(home->sentBadge), AssetManager::getTexture("dm_inboxBadge1.png"));
        // Centred on the sent button's upper-right corner.
        engine::Rect button = home->sentButton->getBoundingBox();
        // The y axis points up here, so getMaxY is the top edge; half a unit is allowed for
        // rounding.
        EXPECT_NEAR(home->sentBadge->getPositionX(), button.getMaxX(), 0.5f);
        EXPECT_NEAR(home->sentBadge->getPositionY(), button.getMaxY(), 0.5f);
        auto count = engine::SceneInspector::findTopmostWithText(home.get(), "3");
        ASSERT_TRUE(count.has_value());
        // The exact comparison requires the label to be the number alone, not a longer text
        // containing it.
        EXPECT_EQ(count->text, "3");
        EXPECT_TRUE(count->worldRect.containsPoint(home->sentBadge->getPosition()));
    }
    globals->invitesReceivedCount = 120;
    globals->invitesSentCount = 0;
    engine::RefPtr<HomeScreen> home(new HomeScreen());
    ASSERT_NE(home->inboxBadge, nullptr);
    EXPECT_EQ(home->sentBadge, nullptr);
    EXPECT_EQ(textureOf(home->inboxBadge), AssetManager::getTexture("dm_inboxBadge2.png"));
    auto count = engine::SceneInspector::findTopmostWithText(home.get(), "120");
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(count->text, "120");
    // The Order TV picture is there but takes no touch.
    ASSERT_NE(home->orderTVButton, nullptr);
    EXPECT_FALSE(home->orderTVButton->isEnabled());
}

// 7 and 128 fall on different sides of 100, so the saved picture shows both badge images at once.
// The file is there to be looked at; the test itself checks that it was saved and that two texts
// are shown.
TEST_F(HomeScreenTest, PictureWithBothBadges) {
    if (!hasPicture("dm_inboxBadge2.png")) GTEST_SKIP() << "the app's pictures are not built (target assets)";
    Globals* globals = Globals::getInstance();
    globals->userName = "Badge Viewer";
    globals->invitesReceivedCount = 7;
    globals->invitesSentCount = 128;
    SceneManager::changeToScene(Home_Scene, TRANSITION_NONE, false);
    frames(3);
    engine::Image picture = engine::Director::getInstance().captureScreen();
    ASSERT_FALSE(picture.empty());
    std::filesystem::create_directories(SCREEN_ARTIFACT_DIR);
    EXPECT_TRUE(picture.saveFile(std::string(SCREEN_ARTIFACT_DIR) + "/home-badges.png", engine::ImageFormat::PNG).ok());
    EXPECT_TRUE(shows("Welcome, Badge Viewer!"));
    EXPECT_TRUE(shows("128"));
}

// A logout must clear the session in memory and the stored credentials; stored ones would log the
// user straight back in once the logout flag was down.
TEST_F(HomeScreenTest, LogoutForgetsTheSessionAndTheStoredCredentials) {
    Globals* globals = Globals::getInstance();
    globals->authID = "AUTH";
    globals->userName = "Someone";
    globals->userID = "42";
    ASSERT_TRUE(CredentialStore::store("someone@example.com", Utils::passwordHash("pw1")));
    SceneManager::changeToScene(Home_Scene, TRANSITION_NONE, false);
    frames(2);
    auto* home = dynamic_cast<HomeScreen*>(SceneManager::getActiveScene());
    ASSERT_NE(home, nullptr);

    // Other boxes' options are not the options box's.
    auto other = UIMessageBox::createMessageBox(home, "Notice!", "text", 1, "Logout");
    // The click is reported as handled although the box is not the options box, so the return
    // value alone does not tell whether a logout happened.
    EXPECT_TRUE(home->messageBoxOptionClicked(other.get(), "Logout"));
    EXPECT_FALSE(globals->getDidLogout());
    EXPECT_EQ(globals->authID, "AUTH");

    auto options =
        UIMessageBox::createMessageBox(home, "OPTIONS", "Please select an option below.", 1, "Logout");
    // The box was made with "Logout" but the click passes "logout", and the other menu test titles
    // its box "Options" rather than "OPTIONS", so neither match may depend on case.
    EXPECT_TRUE(home->messageBoxOptionClicked(options.get(), "logout"));
    EXPECT_TRUE(globals->getDidLogout());
    EXPECT_EQ(globals->authID, "");
    EXPECT_EQ(globals->userName, "");
    EXPECT_EQ(globals->userID, "42"); // kept, as the session clearing says
    EXPECT_EQ(CredentialStore::getEmail(), "");
    EXPECT_EQ(CredentialStore::getPasswordHash(), "");
    EXPECT_EQ(SceneManager::getActiveScene()->sceneType, Login_Scene);
    // Calling back() on an empty stack is undefined, so the test stops here if there is no entry.
    ASSERT_FALSE(SceneManager::getInstance()->getBackStack().empty());
    EXPECT_EQ(SceneManager::getInstance()->getBackStack().back().type, Home_Scene);
}

TEST_F(HomeScreenTest, MenuRoutesToScreensNotBuiltAreRefusedByTheNavigator) {
    SceneManager::changeToScene(Home_Scene, TRANSITION_NONE, false);
    frames(2);
    auto* home = dynamic_cast<HomeScreen*>(SceneManager::getActiveScene());
    ASSERT_NE(home, nullptr);
    home->OrderTVPressed(nullptr);
    // The pointers are compared, so a home screen built anew would fail as well as a move to
    // another scene.
    EXPECT_EQ(SceneManager::getActiveScene(), home);
    auto options =
        UIMessageBox::createMessageBox(home, "Options", "Please select an option below.", 1, "My Account");
    home->messageBoxOptionClicked(options.get(), "My Account");
    // The second route does lead somewhere, which shows that the unchanged scene above was not due
    // to a navigator that ignores every request.
    EXPECT_EQ(SceneManager::getActiveScene()->sceneType, My_Account_Scene);
}

} // namespace
