// The device bridge without a Java VM, and the parts of it that need none: the price table,
// the records, delegate bookkeeping and the main-thread deliveries.
#include "bridge/AndroidBridge.h"
#include "bridge/JniEnvironment.h"
#include "bridge/CameraCaptureDelegate.h"
#include "bridge/ContactRetrieverDelegate.h"
#include "bridge/EmailSenderDelegate.h"
#include "bridge/FTPFileDelegate.h"
#include "bridge/GootenCheckoutDelegate.h"
#include "bridge/PhotoPickerDelegate.h"
#include "bridge/PlatformBridge.h"
#include "model/GootenOrderItem.h"

#include "engine/base/LogRecorder.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/io/FileUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using LogCapture = engine::LogRecorder;

// Takes the answers of both the camera and the photo picker, so one object can stand in for
// either. The fields start at values no failed answer would give: the pointers are non-null
// markers that must not be dereferenced, and a failure has to overwrite them with null and 0 to be
// noticed.
struct Picture : CameraCaptureDelegate, PhotoPickerDelegate {
    int calls = 0;
    engine::Texture* texture = reinterpret_cast<engine::Texture*>(1);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(1);
    std::size_t length = 99;
    void didTakeCameraShot(engine::Texture* t, const unsigned char* b, std::size_t n) override {
        record(t, b, n);
    }
    void didSelectPhoto(engine::Texture* t, const unsigned char* b, std::size_t n) override {
        record(t, b, n);
    }
    void record(engine::Texture* t, const unsigned char* b, std::size_t n) {
        calls++;
        texture = t;
        bytes = b;
        length = n;
    }
};

// Counts the answers besides keeping the last list, so a test can tell a dropped answer from one
// that brought the same contacts again.
struct Contacts : ContactRetrieverDelegate {
    int calls = 0;
    std::vector<Contact> contacts;
    void didGetContacts(std::vector<Contact> list) override {
        calls++;
        contacts = std::move(list);
    }
};

struct Mail : EmailSenderDelegate {
    std::vector<std::string> results;
    void didSendEmail(bool success, std::string message, std::string second) override {
        results.push_back(std::string(success ? "ok:" : "failed:") + message + "|" + second);
    }
};

struct Ftp : FTPFileDelegate {
    std::vector<std::string> results;
    void didFTPFile(bool success, std::string path) override {
        results.push_back((success ? "ok:" : "failed:") + path);
    }
};

// Keeps the latest answer of each checkout step. submitted starts at -1 so that "not answered"
// differs from a refused order (0) and an accepted one (1).
struct Checkout : GootenCheckoutDelegate {
    ShippingMethod method;
    bool valid = false;
    Address address;
    std::string nonce;
    int submitted = -1;
    void didGetShippingMethod(ShippingMethod m) override { method = m; }
    void didVerifyAddress(bool v, Address a) override {
        valid = v;
        address = a;
    }
    void didGetCCNonce(const std::string& n) override { nonce = n; }
    void didSubmitOrder(bool success) override { submitted = success; }
};

// Gives each test an empty main-thread queue and a writable folder of its own, and stops at once
// if the process has a Java VM, since the expectations below hold only without one.
class BridgeNoJvmTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test thread plays the main thread, so queued calls run when the test drains them.
        // The drain right after clears what an earlier test may have left, which would upset the
        // pending counts.
        engine::MainThread::setMainThreadToCurrent();
        engine::MainThread::drain();
        // mkdtemp writes the chosen name over the X's, so this has to be a modifiable array and
        // not a pointer to a literal.
        char folder[] = "/tmp/bridge-nojvm-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        // The slash at the end matters: tests append a bare file name to this path.
        m_folder = std::string(folder) + "/";
        engine::FileUtils::getInstance().setWritablePath(m_folder);
        ASSERT_EQ(AndroidBridge::getJavaVM(), nullptr);
    }
    void TearDown() override {
        // The bridge is a shared instance that holds plain pointers to delegates. Those delegates
        // are locals of the test body and are gone by now, so the next test must start with a new
        // bridge.
        PlatformBridge::destroyInstance();
        std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    std::string m_folder;
};

TEST_F(BridgeNoJvmTest, EveryOperationWithoutTheVmLogsAndDoesNothing) {
    Picture picture;
    Contacts contacts;
    Mail mail;
    Ftp ftp;
    Checkout checkout;
    GootenOrderItem order;
    Address address;
    address.state = "NY";
    // Operations that return something check it inside their lambda: without a VM the answers are
    // false, an empty string or an empty table. The others are judged by the log and the queue in
    // the loop below.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"showPhotoPicker", [&] { PlatformBridge::showPhotoPicker(&picture); }},
        {"bringUpCamera", [&] { PlatformBridge::bringUpCamera(&picture); }},
        {"showWebviewWithURL", [] { PlatformBridge::showWebviewWithURL("http://example.com/", "Help"); }},
        {"getContacts", [&] { PlatformBridge::getContacts(&contacts); }},
        {"sendEmail", [&] { PlatformBridge::sendEmail(&mail, "a@b.co", "S", "text", "<p>", ""); }},
        {"hasNetworkConnection", [] { EXPECT_FALSE(PlatformBridge::hasNetworkConnection()); }},
        {"clearOldFilesWithPrefix", [] { PlatformBridge::clearOldFilesWithPrefix("Slideshow_", "5"); }},
        {"getNextPendingUpload", [] { EXPECT_EQ(PlatformBridge::getNextPendingUpload({"x"}), ""); }},
        {"shareImageOnSocialMedia", [] { PlatformBridge::shareImageOnSocialMedia("SocialShare.jpg"); }},
        {"addLogToCrashlytics", [] { PlatformBridge::addLogToCrashlytics("@@@ Login_Scene ==> None"); }},
        {"getBookPrices", [] { EXPECT_TRUE(PlatformBridge::getBookPrices().empty()); }},
        {"getShippingCost", [&] { PlatformBridge::getShippingCost(&checkout, address, "P", 1); }},
        {"displayGootenCheckout", [&] { PlatformBridge::displayGootenCheckout(&checkout); }},
        {"verifyAddress", [&] { PlatformBridge::verifyAddress(&checkout, address); }},
        {"submitGootenOrder", [&] { PlatformBridge::submitGootenOrder(&checkout, &order); }},
        {"ftpFile",
         [&] {
             PlatformBridge::ftpFile(&ftp, "PendingUpload_aprint_000001_E_U.jpg", "10.0.0.2", "photo",
                                     "none");
         }},
    };
    for (const auto& [name, operation] : operations) {
        // A new recorder for each operation keeps the counts separate, so exactly one error line
        // must come from each call and not from the table as a whole.
        LogCapture log;
        operation();
        EXPECT_EQ(log.count("Error: Java VM not yet initialized!"), 1) << name;
        EXPECT_EQ(log.count("Plain Text:"), 0) << name << " went on after finding no VM";
        EXPECT_EQ(log.count("Order Total:"), 0) << name << " went on after finding no VM";
        EXPECT_EQ(engine::MainThread::pendingCount(), 0) << name << " queued a call without a VM";
    }
    // The delegates are still registered: a VM that arrives later answers to them.
    PlatformBridge* bridge = PlatformBridge::getInstance();
    // Picture has two delegate bases, so the same object is converted to a different base pointer
    // in each of these two comparisons.
    EXPECT_EQ(bridge->photoPickerDelegate, &picture);
    EXPECT_EQ(bridge->cameraDelegate, &picture);
    EXPECT_EQ(bridge->contactsDelegate, &contacts);
    EXPECT_EQ(bridge->emailDelegate, &mail);
    EXPECT_EQ(bridge->ftpDelegate, &ftp);
    EXPECT_EQ(bridge->checkoutDelegate, &checkout);
}

// The hub's price prefetch is only a head start: without a VM it says nothing and queues nothing.
TEST_F(BridgeNoJvmTest, ThePricePrefetchWithoutTheVmIsQuiet) {
    // Any error line counts here, not just the one about the VM, because this call is made without
    // the user asking for it.
    LogCapture log;
    PlatformBridge::prefetchBookPrices();
    EXPECT_EQ(log.count("Error:"), 0);
    EXPECT_EQ(engine::MainThread::pendingCount(), 0);
}

// A host starting the VM on a thread of its own: queued calls move on from tick to tick without
// blocking a frame, direct calls wait for the start, the starting thread's own calls go through.
TEST_F(BridgeNoJvmTest, CallsMadeWhileTheVmStartsWaitForIt) {
    // From here until releaseHeld the bridge treats the VM as on its way. That is a third state
    // beside "there" and "not there", and it decides whether a call waits or fails.
    JniEnvironment::holdUntilStarted();
    {
        LogCapture log;
        PlatformBridge::addLogToCrashlytics("@@@ Login_Scene ==> None");
        EXPECT_EQ(log.count("Error: Java VM not yet initialized!"), 0) << "a start on its way counts as a VM";
        // Each drain runs the one queued call, which finds the start still pending and queues
        // itself again: one call run, one left. A drain that also ran calls added meanwhile would
        // spin here without end.
        for (int tick = 0; tick < 3; ++tick) {
            EXPECT_EQ(engine::MainThread::drain(), 1);
            EXPECT_EQ(engine::MainThread::pendingCount(), 1) << "the call was dropped or made before the start";
        }
        EXPECT_EQ(log.count("Error: Java VM not yet initialized!"), 0);
    }
    std::atomic<bool> released{false};
    // Starts at true so that the check after the join passes only if the thread really ran and got
    // null from getJavaVM.
    std::atomic<bool> starterWaited{true};
    std::thread starter([&] {
        // Marks this thread as the one doing the start. Without the claim its own getJavaVM would
        // wait for a release that this same thread has yet to make.
        JniEnvironment::claimStart();
        starterWaited = JniEnvironment::getJavaVM() != nullptr; // returns at once: no VM yet
        // The pause gives the main thread time to reach its direct call and block. released is set
        // before releaseHeld, so a call that returned too early would find it still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        released = true;
        JniEnvironment::releaseHeld(); // the start failed: no VM
    });
    LogCapture log;
    // Blocks until the starter lets go, then fails like any call without a VM. The hold was set
    // before the thread began, so it does not matter which of the two gets ahead.
    EXPECT_FALSE(PlatformBridge::hasNetworkConnection());
    EXPECT_TRUE(released) << "a direct call went on before the start was over";
    // Joined before starterWaited is read, so the thread's result is final.
    starter.join();
    EXPECT_FALSE(starterWaited);
    EXPECT_FALSE(JniEnvironment::isStartPending());
    // The queued call is made on the next tick; with no VM it fails as any call does.
    EXPECT_EQ(engine::MainThread::drain(), 1);
    EXPECT_EQ(engine::MainThread::pendingCount(), 0);
    // One line from the direct call and one from the queued call, which gave no error while it was
    // still waiting.
    EXPECT_EQ(log.count("Error: Java VM not yet initialized!"), 2);
}

TEST_F(BridgeNoJvmTest, ALaterStartReplacesTheDelegateAndOnlyItIsAnswered) {
    Contacts first, second;
    PlatformBridge::getContacts(&first);
    PlatformBridge::getContacts(&second);
    AndroidBridge::deliverContacts({"Ann", "Bob"}, {"ann@x.io", "bob@x.io"}, {"home", "work"});
    EXPECT_EQ(first.calls, 0);
    ASSERT_EQ(second.calls, 1);
    ASSERT_EQ(second.contacts.size(), 2u);
    EXPECT_EQ(second.contacts[1].name, "Bob");
    EXPECT_EQ(second.contacts[1].email, "bob@x.io");
    EXPECT_EQ(second.contacts[1].detail, "work");
    // Forgotten after the answer: a second answer is dropped.
    AndroidBridge::deliverContacts({"Cy"}, {"cy@x.io"}, {""});
    EXPECT_EQ(second.calls, 1);
}

TEST_F(BridgeNoJvmTest, ContactListsOfDifferentLengthsGiveOnlyWholeContacts) {
    Contacts delegate;
    PlatformBridge::getContacts(&delegate);
    // Recording starts after the request, so the error about the VM stays out of this log.
    LogCapture log;
    AndroidBridge::deliverContacts({"Ann", "Bob", "Cy"}, {"ann@x.io", "bob@x.io"}, {"a", "b", "c"});
    // The shortest list sets the count: with 3 names, 2 addresses and 3 details, the third contact
    // is dropped and not delivered with an empty address.
    ASSERT_EQ(delegate.contacts.size(), 2u);
    EXPECT_EQ(delegate.contacts[0].name, "Ann");
    EXPECT_EQ(log.count("differ in length"), 1);
}

// Unlike a contact request, which is forgotten after one answer, these two registrations outlast
// an answer, so one request here is followed by two results in the order they were delivered.
TEST_F(BridgeNoJvmTest, EmailAndFtpDelegatesStayRegisteredAcrossAnswers) {
    Mail mail;
    Ftp ftp;
    PlatformBridge::sendEmail(&mail, "a@b.co", "", "", "", "");
    PlatformBridge::ftpFile(&ftp, "f.jpg", "h", "photo", "none");
    AndroidBridge::deliverEmailResult(true, "a@b.co");
    AndroidBridge::deliverEmailResult(false, "Invalid recipient");
    AndroidBridge::deliverFTPResult(false, "f.jpg");
    AndroidBridge::deliverFTPResult(true, "f.jpg");
    // On success the second text is empty; on failure the reason is passed in both places.
    EXPECT_EQ(mail.results, (std::vector<std::string>{"ok:a@b.co|", "failed:Invalid recipient|Invalid recipient"}));
    EXPECT_EQ(ftp.results, (std::vector<std::string>{"failed:f.jpg", "ok:f.jpg"}));
}

TEST_F(BridgeNoJvmTest, CheckoutAnswersBuildTheirRecordsAndTheTokenIsNotLogged) {
    Checkout checkout;
    // This one call registers the delegate for all four answers below; none of them removes it.
    PlatformBridge::displayGootenCheckout(&checkout);
    LogCapture log;
    AndroidBridge::deliverShippingCost(3, 5.99f, "Standard");
    AndroidBridge::deliverVerifiedAddress(false, "1 Main St", "Apt 2", "Albany", "NY", "12207");
    AndroidBridge::deliverCCNonce("tok_0123456789abcdef");
    AndroidBridge::deliverOrderSubmitted(true);
    EXPECT_EQ(checkout.method.id, 3);
    // The price arrives as a float and is widened. 5.99f is about 5.98999977, so comparing with
    // the double 5.99 would fail.
    EXPECT_DOUBLE_EQ(checkout.method.price, static_cast<double>(5.99f));
    EXPECT_EQ(checkout.method.name, "Standard");
    // A refused address is still delivered with its fields, not replaced by an empty record.
    EXPECT_FALSE(checkout.valid);
    EXPECT_EQ(checkout.address.street1, "1 Main St");
    EXPECT_EQ(checkout.address.street2, "Apt 2");
    EXPECT_EQ(checkout.address.city, "Albany");
    EXPECT_EQ(checkout.address.state, "NY");
    EXPECT_EQ(checkout.address.zip, "12207");
    // The answer carries no country, so the bridge fills in US. Name, phone and email are not part
    // of the answer either and stay empty.
    EXPECT_EQ(checkout.address.country, "US");
    EXPECT_TRUE(checkout.address.firstName.empty() && checkout.address.lastName.empty() &&
                checkout.address.phone.empty() && checkout.address.email.empty());
    EXPECT_EQ(checkout.nonce, "tok_0123456789abcdef");
    EXPECT_EQ(checkout.submitted, 1);
    // The token must reach the delegate whole but stay out of the log, where only the name of the
    // step may appear.
    EXPECT_EQ(log.count("tok_0123456789abcdef"), 0);
    EXPECT_EQ(log.count("AndroidBridge::didGetCCDetails"), 1);
    EXPECT_EQ(log.count("AndroidBridge::didGetShippingCost"), 1);
    EXPECT_EQ(log.count("AndroidBridge::didVerifyAddress"), 1);
    EXPECT_EQ(log.count("AndroidBridge::didSubmitGootenOrder"), 1);
}

TEST_F(BridgeNoJvmTest, ADestroyedDelegateIsUnregisteredAndGetsNothing) {
    // Held by unique_ptr so that the test can end their lives while the bridge still points at
    // them.
    auto contacts = std::make_unique<Contacts>();
    auto checkout = std::make_unique<Checkout>();
    auto picture = std::make_unique<Picture>();
    PlatformBridge::getContacts(contacts.get());
    PlatformBridge::verifyAddress(checkout.get(), Address{});
    PlatformBridge::bringUpCamera(picture.get());
    PlatformBridge::showPhotoPicker(picture.get());
    contacts.reset();
    checkout.reset();
    // Registered twice, for camera and picker, so its destruction has to clear both pointers.
    picture.reset();
    PlatformBridge* bridge = PlatformBridge::getInstance();
    EXPECT_EQ(bridge->contactsDelegate, nullptr);
    EXPECT_EQ(bridge->checkoutDelegate, nullptr);
    EXPECT_EQ(bridge->cameraDelegate, nullptr);
    EXPECT_EQ(bridge->photoPickerDelegate, nullptr);
    // Answers that were already on their way are dropped.
    AndroidBridge::deliverContacts({"Ann"}, {"ann@x.io"}, {""});
    AndroidBridge::deliverOrderSubmitted(true);
    AndroidBridge::deliverPicture(true, false);

    // Destroying another delegate of the same kind leaves the registered one alone.
    Contacts kept;
    PlatformBridge::getContacts(&kept);
    { Contacts other; }
    // The delegate destroyed at the end of the inner block was not the registered one.
    // Unregistering must compare before it clears, or a short-lived object would cut off someone
    // else's answer.
    EXPECT_EQ(bridge->contactsDelegate, &kept);
}

// Whatever goes wrong with a picture, the delegate gets exactly one call with null, null and 0, so
// a waiting screen is not left without an answer. Each case runs once through the camera and once
// through the picker.
TEST_F(BridgeNoJvmTest, PictureFailuresReachTheDelegateAsNothing) {
    auto& files = engine::FileUtils::getInstance();
    const std::string picturePath = m_folder + AndroidBridge::kPictureFileName;
    struct Case {
        const char* what;
        bool success;
        const char* fileContent; // null: no file
        const char* logLine;
    };
    const Case cases[] = {
        {"platform reported failure", false, nullptr, nullptr},
        {"success without the file", true, nullptr, "Profile Photo was not saved correctly"},
        {"empty file", true, "", nullptr},
        {"not a picture", true, "this is not a JPEG", nullptr},
    };
    for (const Case& c : cases) {
        for (bool camera : {true, false}) {
            // The first pass consumes the file, so it is written again for the picker. An empty
            // string still means a file of zero bytes; only null means no file.
            if (c.fileContent && !files.isFileExist(picturePath)) {
                ASSERT_TRUE(files.writeStringToFile(c.fileContent, picturePath).ok());
            }
            Picture delegate;
            if (camera)
                PlatformBridge::bringUpCamera(&delegate);
            else
                PlatformBridge::showPhotoPicker(&delegate);
            LogCapture log;
            AndroidBridge::deliverPicture(camera, c.success);
            EXPECT_EQ(delegate.calls, 1) << c.what;
            EXPECT_EQ(delegate.texture, nullptr) << c.what;
            EXPECT_EQ(delegate.bytes, nullptr) << c.what;
            EXPECT_EQ(delegate.length, 0u) << c.what;
            if (c.logLine) {
                EXPECT_EQ(log.count(c.logLine), 1) << c.what;
            }
            // The file is removed even when it cannot be decoded, so a later answer cannot pick up
            // an old picture.
            if (c.success && c.fileContent) {
                EXPECT_FALSE(files.isFileExist(picturePath)) << c.what << ": file left behind";
            }
            PlatformBridge* bridge = PlatformBridge::getInstance();
            // The two delegate types are unrelated, so both go through void* to give the
            // conditional one type.
            EXPECT_EQ(camera ? static_cast<void*>(bridge->cameraDelegate)
                             : static_cast<void*>(bridge->photoPickerDelegate),
                      nullptr)
                << c.what << ": delegate not forgotten";
        }
        // Clears the path between cases, so that a case counting on an absent file would not find
        // one from the case before.
        files.removeFile(picturePath);
    }
}

// With nobody registered the answer is dropped before the file is touched, so the picture is not
// lost.
TEST_F(BridgeNoJvmTest, PictureAnswerWithoutADelegateLeavesTheFile) {
    auto& files = engine::FileUtils::getInstance();
    const std::string picturePath = m_folder + AndroidBridge::kPictureFileName;
    ASSERT_TRUE(files.writeStringToFile("bytes", picturePath).ok());
    AndroidBridge::deliverPicture(true, true);
    EXPECT_TRUE(files.isFileExist(picturePath));
}

TEST(BridgePriceTable, ProductTextsFillTheSevenRows) {
    // A text is split at the dashes: field 0 gives the kind, field 5 the pages and field 6 the
    // price in cents. "SoftCover-Photobook-8x8-Matte-Std-20-1999" therefore sets the soft price of
    // the 20-page row to 19.99. Texts that do not fit are skipped without disturbing the rest.
    auto table = AndroidBridge::priceTableFromProducts({
        "SoftCover-Photobook-8x8-Matte-Std-20-1999", "HardCover-Photobook-8x8-Gloss-Std-20-2999",
        "HardCover-Photobook-8x8-Gloss-40-3599",       // six fields: ignored
        "SoftCover-Photobook-8x8-Matte-Std-25-999",    // no 25-page row
        "Spiral-Photobook-8x8-Matte-Std-30-500",       // neither kind
        "softcover-Photobook-8x8-Matte-Std-30-2199",   // kind ignores case
        "SoftCover-Photobook-8x8-Matte-Std-30-2250",   // the later one wins
        "HardCover-Photobook-8x8-Gloss-Std-80-4799-x", // eight fields: price is field 6
    });
    ASSERT_EQ(table.size(), 7u);
    // Row i stands for 20 + 10 x i pages, so the seven rows run from 20 to 80 in order, whatever
    // order the texts came in.
    for (size_t i = 0; i < table.size(); i++)
        EXPECT_EQ(table[i].pages, 20 + 10 * static_cast<int>(i));
    EXPECT_DOUBLE_EQ(table[0].softPrice, 19.99);
    EXPECT_EQ(table[0].softProductID, "SoftCover-Photobook-8x8-Matte-Std-20");
    EXPECT_DOUBLE_EQ(table[0].hardPrice, 29.99);
    EXPECT_EQ(table[0].hardProductID, "HardCover-Photobook-8x8-Gloss-Std-20");
    EXPECT_EQ(table[0].softPriceText, "$19.99");
    EXPECT_EQ(table[0].hardPriceText, "$29.99");
    EXPECT_EQ(table[0].pagesText, "20");
    // Both 30-page softcover texts match, 2199 and then 2250; the second overwrites the price and
    // the product ID together.
    EXPECT_DOUBLE_EQ(table[1].softPrice, 22.50);
    EXPECT_EQ(table[1].softProductID, "SoftCover-Photobook-8x8-Matte-Std-30");
    EXPECT_DOUBLE_EQ(table[1].hardPrice, 0.0);
    EXPECT_EQ(table[1].hardProductID, "");
    EXPECT_DOUBLE_EQ(table[2].hardPrice, 0.0); // the six-field text left 40 pages alone
    EXPECT_EQ(table[2].hardPriceText, "$0.00");
    EXPECT_DOUBLE_EQ(table[6].hardPrice, 47.99);
    // The product ID is the text without its last field. With eight fields that drops the "x" and
    // leaves the price inside the ID.
    EXPECT_EQ(table[6].hardProductID, "HardCover-Photobook-8x8-Gloss-Std-80-4799");
    // Rows with no usable text must stay at zero, which also shows that the 25-page text was not
    // rounded into a neighbouring row.
    for (const auto& row : table) {
        if (row.pages != 20 && row.pages != 30 && row.pages != 80) {
            EXPECT_DOUBLE_EQ(row.softPrice, 0.0) << row.pages;
            EXPECT_DOUBLE_EQ(row.hardPrice, 0.0) << row.pages;
        }
    }
}

// The rows exist before any text is read, so an empty product list still gives a full table,
// priced at zero.
TEST(BridgePriceTable, NoTextsStillGiveSevenUnpricedRows) {
    auto table = AndroidBridge::priceTableFromProducts({});
    ASSERT_EQ(table.size(), 7u);
    EXPECT_EQ(table[6].pagesText, "80");
    EXPECT_EQ(table[6].softPriceText, "$0.00");
}

TEST(BridgeRecords, DefaultsAndDerivedTexts) {
    // A record made on its own starts at -1, which differs from the 0 that a table row holds when
    // no product priced it.
    PBPriceDetails unset;
    EXPECT_EQ(unset.pages, -1);
    EXPECT_DOUBLE_EQ(unset.softPrice, -1.0);
    EXPECT_DOUBLE_EQ(unset.hardPrice, -1.0);
    // The texts are derived from the numbers on construction, with two decimals, so 35.5 becomes
    // "$35.50". The product IDs are not derived and stay empty.
    PBPriceDetails row(40, 23.99, 35.5);
    EXPECT_EQ(row.pagesText, "40");
    EXPECT_EQ(row.softPriceText, "$23.99");
    EXPECT_EQ(row.hardPriceText, "$35.50");
    EXPECT_TRUE(row.softProductID.empty() && row.hardProductID.empty());

    ShippingMethod method;
    EXPECT_EQ(method.id, -1);
    EXPECT_DOUBLE_EQ(method.price, -1.0);
    EXPECT_EQ(method.name, "");

    Address address;
    EXPECT_TRUE(address.empty());
    // Goes through the fields by member pointer, setting one at a time on a new Address, so a
    // field that empty() overlooked would fail by itself.
    for (std::string Address::*field :
         {&Address::firstName, &Address::lastName, &Address::street1, &Address::street2, &Address::city,
          &Address::state, &Address::zip, &Address::country, &Address::phone, &Address::email}) {
        Address one;
        one.*field = "x";
        EXPECT_FALSE(one.empty());
    }
}

// A bare name is not empty and has no slash, backslash or double dot. The double dot is refused
// even inside a name, as in "PendingUpload_..jpg", though no separator is there.
TEST(BridgeSafeNames, PendingUploadNamesMustBeBare) {
    const std::pair<const char*, bool> cases[] = {
        {"PendingUpload_evt_000001_E1_U7.jpg", true},
        {"../etc/passwd", false},
        {"/tmp/PendingUpload_evt_000001_E1_U7.jpg", false},
        {"sub/PendingUpload.jpg", false},
        {"sub\\PendingUpload.jpg", false},
        {"PendingUpload_..jpg", false},
        {"..", false},
        {"", false},
    };
    for (const auto& [name, bare] : cases)
        EXPECT_EQ(AndroidBridge::isBareFileName(name), bare) << name;
}

} // namespace
