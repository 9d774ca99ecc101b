// Calls from the core into the real platform jar: names, signatures, argument order, timing.
#include "JvmTestSupport.h"

#include "bridge/FTPFileDelegate.h"
#include "bridge/GootenCheckoutDelegate.h"
#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "frame/_UIScene.h"
#include "model/GootenOrderItem.h"

#include "engine/scene/Director.h"

#if defined(__SANITIZE_ADDRESS__)
// The Java VM lives until the process ends and keeps its allocations: leak reports would be its own.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
#endif

using jvmtest::JvmTest;
using Calls = std::vector<std::vector<std::string>>;

namespace {

struct IgnoreFtp : FTPFileDelegate {
    void didFTPFile(bool, std::string) override {}
};
// The base class has a body for its callbacks, so an empty derived struct is enough here, while
// the FTP delegate above has to supply its own.
struct IgnoreCheckout : GootenCheckoutDelegate {};

// JNI finds a static method by its name and its exact descriptor, so one wrong type in a signature
// yields null just as a misspelt name would. The loop looks each table entry up in the activity
// class without calling it.
TEST_F(JvmTest, EveryPlatformMethodResolvesWithItsSignature) {
    JNIEnv* env = JniEnvironment::current();
    ASSERT_NE(env, nullptr);
    jclass activity = JniEnvironment::findClass(env, AndroidBridge::kMainActivityClass);
    ASSERT_NE(activity, nullptr);
    // The count pins the size of the table: a method added or removed there needs this number
    // changed too.
    EXPECT_EQ(AndroidBridge::platformMethods().size(), 17u);
    for (const auto& method : AndroidBridge::platformMethods()) {
        EXPECT_NE(env->GetStaticMethodID(activity, method.name, method.signature), nullptr)
            << method.name << " " << method.signature;
        // A failed lookup leaves a NoSuchMethodError pending, and further JNI lookups are not
        // allowed until it is cleared. Clearing it in each round lets one run report all
        // mismatches instead of breaking at the first.
        env->ExceptionClear();
    }
    // The order submission's signature, spelled out: twenty strings, the page array, two ints, a double,
    // the client order identifier.
    std::string expected = "(";
    // Nine shipping fields, nine billing fields, the payment nonce and the product identifier: 9 +
    // 9 + 1 + 1 = 20. The country is not among them.
    for (int i = 0; i < 20; i++)
        expected += "Ljava/lang/String;";
    expected += "[Ljava/lang/String;IIDLjava/lang/String;)V";
    // Stays false both when the method is absent from the table and when its signature differs, so
    // the one check below covers both cases.
    bool found = false;
    for (const auto& method : AndroidBridge::platformMethods()) {
        if (std::string(method.name) == "submitGootenOrderJNI") found = expected == method.signature;
    }
    EXPECT_TRUE(found);
}

// Each bridge call here is posted to the main thread's queue. The test makes them all, sees that
// nothing has reached the platform, then drains once and compares the whole record, so a changed
// order fails as much as a changed argument.
TEST_F(JvmTest, PostedCallsRunAtTheNextTickWithTheirArgumentsInOrder) {
    IgnoreFtp ftp;
    IgnoreCheckout checkout;
    Address address{"Ann", "Lee",   "1 Main St", "Apt 2",      "Albany",
                    "NY",  "12207", "US",        "5551234567", "ann@x.io"};
    // The title mixes characters of one, two, three and four UTF-8 bytes. JNI's own string calls
    // use a modified UTF-8 that writes the four-byte kind differently, so that last character is
    // the one a plain hand-over would damage.
    PlatformBridge::showWebviewWithURL("https://example.com/help?a=1&b=2",
                                       "Zedezada Support \xE2\x9C\x93 caf\xC3\xA9 \xF0\x9F\x98\x80");
    PlatformBridge::clearOldFilesWithPrefix("Slideshow_", "512");
    PlatformBridge::shareImageOnSocialMedia("SocialShare.jpg");
    PlatformBridge::addLogToCrashlytics("@@@ Login_Scene ==> None");
    // Of the address, the state and the postal code cross over, followed by the product and the
    // quantity, which the record shows as the text "3".
    PlatformBridge::getShippingCost(&checkout, address, "HardCover-Photobook-8x8-Gloss-Std-40", 3);
    PlatformBridge::verifyAddress(&checkout, address);
    PlatformBridge::displayGootenCheckout(&checkout);
    PlatformBridge::ftpFile(&ftp, "PendingUpload_aprint_000001_E1_U7.jpg", "127.0.0.1:1", "photo", "none");
    // A null delegate does not stop the call: it still has its place in the record below.
    PlatformBridge::bringUpCamera(nullptr);
    EXPECT_TRUE(JvmHost::takeRecordedCalls().empty()) << "posted calls ran before the next tick";

    engine::MainThread::drain();
    Calls expected = {
        {"showWebviewJNI", "https://example.com/help?a=1&b=2",
         "Zedezada Support \xE2\x9C\x93 caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"clearOldFilesWithPrefixJNI", "Slideshow_", "512"},
        {"sharePhotoOnSocialMediaJNI", "SocialShare.jpg"},
        {"addLogToCrashlyticsJNI", "@@@ Login_Scene ==> None"},
        {"getShippingCostJNI", "NY", "12207", "HardCover-Photobook-8x8-Gloss-Std-40", "3"},
        {"verifyAddressJNI", "1 Main St", "Apt 2", "Albany", "NY", "12207"},
        {"displayGootenCheckoutJNI"},
        {"ftpFileJNI", "PendingUpload_aprint_000001_E1_U7.jpg", "127.0.0.1:1", "photo", "none"},
        {"takePictureJNI", "false"}, // no active scene, so not the event options screen
    };
    EXPECT_EQ(JvmHost::takeRecordedCalls(), expected);
    // The crash log is read after the platform has gone idle, so a write that is still under way
    // when drain returns is not missed.
    JvmHost::awaitIdle(5000);
    EXPECT_NE(jvmtest::readFile(jvmtest::folders().root + "crash.log").find("@@@ Login_Scene ==> None"),
              std::string::npos);
}

// Nearly all fields hold different values, so two swapped arguments show up in the comparison.
// This matters most for neighbours of the same type, such as the quantity 3 and the shipping
// method 2, which the compiler would accept either way round.
TEST_F(JvmTest, OrderSubmissionPassesTheOrderFieldByField) {
    IgnoreCheckout checkout;
    GootenOrderItem order;
    order.shippingAddress = {"Ann", "Lee",   "1 Main St", "Apt 2",      "Albany",
                             "NY",  "12207", "US",        "5551234567", "ann@x.io"};
    // The second street line is empty on purpose. It must still arrive as an argument of its own,
    // or the city and everything after it would move up by one place.
    order.billingAddress = {"Bob", "Ray",   "9 Elm Rd", "",           "Austin",
                            "TX",  "73301", "US",       "5559876543", "bob@x.io"};
    order.paymentNonce = "tok_feedfacefeedfacefeedfacefeedface";
    order.product.productID = "SoftCover-Photobook-8x8-Matte-Std-20";
    // The total is not set anywhere; it is derived from price, quantity and shipping: 19.99 * 3 +
    // 5.00 = 64.97.
    order.product.price = 19.99;
    order.shippingMethod.id = 2;
    order.shippingMethod.price = 5.0;
    order.quantity = 3;
    order.pageURLs = {"http://h/p1.jpg", "http://h/p2.jpg"};
    order.clientOrderID = "c0ffee";
    jvmtest::LogCapture log;
    PlatformBridge::submitGootenOrder(&checkout, &order);
    order.pageURLs.clear(); // the call carries the order as it was submitted
    engine::MainThread::drain();
    Calls expected = {{"submitGootenOrderJNI",
                       "Ann",
                       "Lee",
                       "1 Main St",
                       "Apt 2",
                       "Albany",
                       "NY",
                       "12207",
                       "5551234567",
                       "ann@x.io",
                       "Bob",
                       "Ray",
                       "9 Elm Rd",
                       "",
                       "Austin",
                       "TX",
                       "73301",
                       "5559876543",
                       "bob@x.io",
                       "tok_feedfacefeedfacefeedfacefeedface",
                       "SoftCover-Photobook-8x8-Matte-Std-20",
                       "[http://h/p1.jpg,http://h/p2.jpg]",
                       "3",
                       "2",
                       "64.97",
                       "c0ffee"}};
    EXPECT_EQ(JvmHost::takeRecordedCalls(), expected);
    // The log shows the total with four decimals, while the recorded call above holds the plain
    // value 64.97.
    EXPECT_TRUE(log.contains("Order Total: 64.9700"));
    JvmHost::awaitIdle(5000); // the submission fails (no service set) and says so
    // A second drain runs what the failed submission has posted back, while the delegate on this
    // stack still exists and the capture is still listening.
    engine::MainThread::drain();
    // Searching for the first characters of the token also catches a log line that shows it
    // shortened.
    EXPECT_FALSE(log.contains("tok_feedface")) << "the payment token reached the log";
}

TEST_F(JvmTest, EmailTextsCrossInBase64AndAnEmptyAttachmentStaysEmpty) {
    jvmtest::LogCapture log;
    PlatformBridge::sendEmail(nullptr, "ann@x.io", "Zedezada Event Invite", "Hi\nthere", "<p>Hi</p>", "");
    engine::MainThread::drain();
    // The expected texts are standard Base64 with padding: the 8 bytes of the address become 12
    // characters ending in "=", and the 9 bytes of the HTML become 12 without padding. The "+" in
    // the HTML text rules out the URL variant of the alphabet. The line break in the plain text is
    // encoded like any other byte.
    Calls expected = {
        {"sendEmailJNI", "YW5uQHguaW8=", "WmVkZXphZGEgRXZlbnQgSW52aXRl", "SGkKdGhlcmU=", "PHA+SGk8L3A+", ""}};
    EXPECT_EQ(JvmHost::takeRecordedCalls(), expected);
    // The log holds the readable texts again, line break included, so the encoding is undone on
    // the way to it.
    EXPECT_TRUE(log.contains("Plain Text: [Hi\nthere]"));
    EXPECT_TRUE(log.contains("HTML: [<p>Hi</p>]"));
    EXPECT_TRUE(log.contains("Attachment URL: []"));
}

// These calls return a value to their caller, so they cannot wait for the next tick. No drain
// appears in this test, and the answers are still there.
TEST_F(JvmTest, DirectCallsAnswerAtOnce) {
    EXPECT_TRUE(PlatformBridge::hasNetworkConnection());
    ASSERT_TRUE(JvmHost::setNetworkAvailable(false));
    EXPECT_FALSE(PlatformBridge::hasNetworkConnection());
    // The Java VM outlives this test, so the network is switched back on before anything else
    // relies on it.
    JvmHost::setNetworkAvailable(true);

    EXPECT_EQ(PlatformBridge::getNextPendingUpload({}), "");
    // The later upload is written first, and its name also sorts first ("evt" before "ibx"). The
    // expected answer is still the other file, so the number decides: 000003 comes before 000012.
    // The slideshow file lacks the upload prefix and is never offered.
    jvmtest::writeFile(writable() + "PendingUpload_evt_000012_E1_U7.jpg", "b");
    jvmtest::writeFile(writable() + "PendingUpload_ibx_000003_a@b.co_U7.jpg", "a");
    jvmtest::writeFile(writable() + "Slideshow_E1_full_3.jpg", "c");
    EXPECT_EQ(PlatformBridge::getNextPendingUpload({}), "PendingUpload_ibx_000003_a@b.co_U7.jpg");
    // A name listed in the queue's ignore list is passed over.
    jvmtest::writeFile(writable() + "UploadIgnoreList.txt", "PendingUpload_ibx_000003_a@b.co_U7.jpg\n");
    EXPECT_EQ(PlatformBridge::getNextPendingUpload({}), "PendingUpload_evt_000012_E1_U7.jpg");
    // Two network questions and three upload questions make five. Switching the network through
    // the test host is not recorded.
    EXPECT_EQ(JvmHost::takeRecordedCalls().size(), 5u);
}

TEST_F(JvmTest, APendingUploadNameThatIsNotBareIsRefused) {
    // Linux allows backslashes and ".." in a file name; the platform hands such a name over.
    jvmtest::writeFile(writable() + "PendingUpload_evt_000001_..\\..\\E1_U7.jpg", "x");
    jvmtest::LogCapture log;
    // A refusal gives the same empty name as an empty queue, so the caller simply has nothing to
    // upload. The log line checked below is what tells the two apart.
    EXPECT_EQ(PlatformBridge::getNextPendingUpload({}), "");
    EXPECT_TRUE(log.contains("refused the file name"));
}

TEST_F(JvmTest, BookPricesWithoutAServiceAreAnEmptyList) {
    jvmtest::setSystemProperty("zedezada.serviceUrl", "");
    jvmtest::LogCapture log;
    // The caller gets no error for a missing price list, just a table without rows, and has to
    // test for that.
    EXPECT_TRUE(PlatformBridge::getBookPrices().empty());
    EXPECT_TRUE(log.contains("AndroidBridge::getBookPrices"));
    EXPECT_TRUE(log.contains("AndroidBridge::getBookPrices() - prices is NULL"));
}

TEST_F(JvmTest, CacheCleaningKeepsTheCurrentEventsFiles) {
    for (const char* name : {"Slideshow_5_full_1.jpg", "Slideshow_51_full_1.jpg", "Slideshow_7_tbn_2.jpg",
                             "UploadGallery_7_1_full.jpg", "Profile.jpg"}) {
        jvmtest::writeFile(writable() + name, "x");
    }
    // As the screens ask for it: through the session, which leaves the deleting to the platform.
    Globals::clearOldFilesWithPrefix("Slideshow_", "5");
    engine::MainThread::drain();
    // Two waits are needed: drain hands the request to the platform, and awaitIdle lasts until the
    // deleting is done. Listing the folder in between could still find the old files.
    ASSERT_TRUE(JvmHost::awaitIdle(5000));
    EXPECT_EQ(
        engine::FileUtils::getInstance().listFiles(writable()),
        (std::vector<std::string>{"Profile.jpg", "Slideshow_5_full_1.jpg", "UploadGallery_7_1_full.jpg"}));
}

TEST_F(JvmTest, MissingPlatformMethodsAnswerTheirEmptyValues) {
    // The class name is shared by the whole process, so it is put back by a destructor, which runs
    // however the test is left. Otherwise later tests would look for their methods in the wrong
    // class.
    struct Restore {
        ~Restore() { AndroidBridge::setMainActivityClass(AndroidBridge::kMainActivityClass); }
    } restore;
    AndroidBridge::setMainActivityClass("java/lang/Object"); // a class with none of the methods
    // With a real upload waiting, the empty answer below can come from the missing method alone
    // and not from an empty folder.
    jvmtest::writeFile(writable() + "PendingUpload_evt_000001_E1_U7.jpg", "x");
    jvmtest::LogCapture log;
    EXPECT_TRUE(PlatformBridge::hasNetworkConnection()) << "a platform that cannot tell counts as online";
    EXPECT_EQ(PlatformBridge::getNextPendingUpload({}), "");
    EXPECT_TRUE(PlatformBridge::getBookPrices().empty());
    PlatformBridge::addLogToCrashlytics("line");
    // The log call is queued as usual and counted as run; the missing method is noticed when it
    // runs, and ends in a log line instead of a crash.
    EXPECT_EQ(engine::MainThread::drain(), 1);
    EXPECT_TRUE(log.contains("addLogToCrashlyticsJNI (Ljava/lang/String;)V not found"));
    EXPECT_TRUE(JvmHost::takeRecordedCalls().empty());
}

TEST_F(JvmTest, SharingCopiesThePictureAndTheWebViewOpensOnlyWebPages) {
    jvmtest::writeFile(writable() + "SocialShare.jpg", "picture bytes");
    // Sharing twice from one source must leave two files in the shared folder, each with the full
    // content.
    PlatformBridge::shareImageOnSocialMedia("SocialShare.jpg");
    PlatformBridge::shareImageOnSocialMedia("SocialShare.jpg");
    // The capture starts before the drain, because the web view calls are merely queued here and
    // do their logging when they run.
    jvmtest::LogCapture log;
    PlatformBridge::showWebviewWithURL("https://example.com/support", "Zedezada Support");
    PlatformBridge::showWebviewWithURL("file:///etc/passwd", "Sneaky");
    engine::MainThread::drain();
    ASSERT_TRUE(JvmHost::awaitIdle(5000));
    auto shared = engine::FileUtils::getInstance().listFiles(jvmtest::folders().shared);
    ASSERT_EQ(shared.size(), 2u) << "a second share must not replace the first";
    for (const auto& name : shared)
        EXPECT_EQ(jvmtest::readFile(jvmtest::folders().shared + name), "picture bytes");
    EXPECT_TRUE(
        log.contains("Web view \"Zedezada Support\": https://example.com/support")); // headless: logged
    EXPECT_TRUE(log.contains("only web pages are opened, not file:///etc/passwd"));
}

// The smallest scene that can be created: it reports the type it is given and does nothing when
// entered, left or updated.
class PlainScene : public _UIScene {
public:
    explicit PlainScene(SceneType type) : _UIScene(type, 0, 0, 0) {}
    void didEnter() override {}
    void didExit() override {}
    void didUpdate(float) override {}
};

// Whether the event options screen is active is read when the posted call runs, not when it is
// posted. The first call is posted on the login scene and runs on the options scene, so it says
// true; the second goes the other way round and says false.
TEST_F(JvmTest, TheCameraIsToldWhetherTheEventOptionsScreenIsActiveWhenTheCallRuns) {
    // The scenes are passed on as plain pointers, so these references keep both alive until the
    // test has taken the director down.
    engine::RefPtr<_UIScene> login(new PlainScene(Login_Scene));
    engine::RefPtr<_UIScene> options(new PlainScene(Event_Options_Scene));
    SceneManager::changeToScene(login.get(), TRANSITION_NONE, false);
    PlatformBridge::bringUpCamera(nullptr); // asked on the login screen, runs on the event options screen
    SceneManager::changeToScene(options.get(), TRANSITION_NONE, false);
    engine::MainThread::drain();
    PlatformBridge::bringUpCamera(nullptr);
    SceneManager::changeToScene(login.get(), TRANSITION_NONE, false);
    engine::MainThread::drain();
    Calls cameraCalls;
    for (const auto& call : JvmHost::takeRecordedCalls()) {
        // Other calls may be recorded during the scene changes, so the camera calls are picked out
        // before comparing.
        if (call[0] == "takePictureJNI") cameraCalls.push_back(call);
    }
    EXPECT_EQ(cameraCalls, (Calls{{"takePictureJNI", "true"}, {"takePictureJNI", "false"}}));
    // Director and scene manager are shared by the process. Without this a later test would still
    // find an active scene, and the posted-calls test above counts on there being none.
    engine::Director::getInstance().end();
    SceneManager::getInstance()->reset();
}

} // namespace
