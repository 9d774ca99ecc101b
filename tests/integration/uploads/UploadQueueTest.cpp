#include "UploadQueueFixture.h"

#include "bridge/PlatformBridge.h"
#include "frame/Globals.h"
#include "service/PendingUploadName.h"
#include "service/SecretRedaction.h"
#include "utils/Utils.h"

#include "engine/io/FileUtils.h"
#include "engine/io/Settings.h"

#include <filesystem>
#include <fstream>

namespace {

UploadQueue* queueState() { return Globals::getInstance()->uploadQueue.get(); }

std::string jsonReply(int status, const std::string& body) { return std::to_string(status) + " " + body; }

// Status and body are captured by value because the handler runs long after this call returns. An
// empty body sets no content at all, which also keeps front() from being called on an empty
// string.
FaultService::Reply answer(int status, std::string body) {
    return [status, body](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        if (!body.empty()) res.set_content(body, body.front() == '{' ? "application/json" : "text/plain");
    };
}

// rfind with position 0 tests for a prefix. A leftover temporary file whose name starts the same
// way would be counted too.
int slideshowFiles(const std::string& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().string().rfind("Slideshow_", 0) == 0 ? 1 : 0;
    return count;
}

} // namespace

TEST_F(UploadQueueTest, NamesParseIntoFivePieces) {
    struct Case {
        const char* name;
        bool valid;
        const char* type;
        const char* target;
        const char* auth;
    } cases[] = {
        {"PendingUpload_evt_000001_E1_U7.jpg", true, "evt", "E1", "U7"},
        {"PendingUpload__ibx__000002_bob@example.com_U7.x.jpg_", true, "ibx", "bob@example.com", "U7"},
        {"PendingUpload_aprint_000003_E1_U7", true, "aprint", "E1", "U7"},
        {"PendingUpload_evt_000001_E_1_U7.jpg", false, "", "", ""},
        {"PendingUpload_evt_000001_U7.jpg", false, "", "", ""},
    };
    for (const Case& c : cases) {
        auto parsed = PendingUploadName::parse(c.name);
        ASSERT_EQ(parsed.has_value(), c.valid) << c.name;
        if (!parsed) continue;
        EXPECT_EQ(parsed->type, c.type);
        EXPECT_EQ(parsed->target, c.target);
        EXPECT_EQ(parsed->authID, c.auth);
    }
    EXPECT_EQ(PendingUploadName::make("evt", 3, "E1", "U7"), "PendingUpload_evt_000003_E1_U7.jpg");
    // The auth value at a name's end never reaches the log, whatever surrounds the name.
    const std::pair<const char*, const char*> logged[] = {
        {"Sending file: PendingUpload_evt_000001_E1_a1b2.jpg", "Sending file: PendingUpload_evt_000001_E1_[redacted].jpg"},
        {"[ PendingUpload__ibx__000002_bob@example.com_a1b2.x.jpg_ ]", "[ PendingUpload__ibx__000002_bob@example.com_[redacted].x.jpg_ ]"},
        {"path: /w/PendingUpload_aprint_000003_E1_a1b2, then", "path: /w/PendingUpload_aprint_000003_E1_[redacted], then"},
        {"[PendingUpload_evt_000001_E..1_a1b2.jpg] and \"PendingUpload_evt_2_E_3_a1b2.jpg\"",
         "[PendingUpload_evt_000001_E..1_[redacted].jpg] and \"PendingUpload_evt_2_E_3_[redacted].jpg\""},
        {"no card here", "no card here"},
    };
    for (const auto& [line, masked] : logged) EXPECT_EQ(redactSecrets(line), masked);
    EXPECT_EQ(UploadQueue::uploadTypeToString(static_cast<UploadType>(7)), "evt");
    EXPECT_EQ(UploadQueue::stringToUploadType("APRINT"), UploadType::Print);
    EXPECT_EQ(UploadQueue::stringToUploadType("fax"), UploadType::Event);
}

TEST_F(UploadQueueTest, EventAndInboxUploadsReachTheServiceAndEventOnesStayAsSlides) {
    auto card = picture(1), memo = picture(2);
    std::string toEvent = queue(PendingUploadName::make("evt", 1, eventID, auth), card);
    std::string toInbox = queue(PendingUploadName::make("ibx", 2, recipientEmail, auth), memo);

    // secondsUntil() counts from its own call, so the two results of 16 mean the files went at
    // seconds 16 and 32. One attempt sends one file, which is why the inbox file is still pending
    // in between.
    EXPECT_EQ(secondsUntil([&] { return !pending(toEvent); }, 30), 16) << "the first attempt waits 15 s";
    // The last number in the slide's name is the image ID from the service's reply, and a new
    // event starts at 1.
    EXPECT_EQ(bytes("Slideshow_" + eventID + "_full_1.jpg"), card);
    EXPECT_TRUE(pending(toInbox));
    EXPECT_EQ(secondsUntil([&] { return !pending(toInbox); }, 30), 16);
    EXPECT_EQ(slideshowFiles(writable()), 1) << "an inbox upload leaves no slide behind";
    EXPECT_EQ(mask("evt"), "1");
    EXPECT_EQ(queueState()->uploadWaitTime, 15000);
}

TEST_F(UploadQueueTest, RepliesDecideWhetherACardIsRemovedParkedOrTriedAgain) {
    enum Outcome { Removed, Parked, Again };
    struct Case {
        int status;
        const char* body;
        Outcome outcome;
        const char* reason;
    } cases[] = {
        {200, R"({"stat":"ok","event":{"EvtImageID":"981"}})", Removed, ""},
        {200, R"({"stat":"FAIL","error":{"errtag":"[ERR_UPFAIL]","msg":"damaged"}})", Again, ""},
        {200, R"({"stat":"FAIL","error":{"errtag":"[ERR_RIGHTS]","msg":"not yours"}})", Parked, "the service refused it (not yours)"},
        {200, R"({"stat":"FAIL","error":{"errtag":"[ERR_IMAGE]"}})", Parked, "the service refused it ([ERR_IMAGE])"},
        {200, R"({"stat":"FAIL","error":{"code":403}})", Parked, "the service refused it"},
        {413, "", Parked, "it is too large for the service"},
        {413, R"({"stat":"FAIL","error":{"errtag":"[ERR_TOOBIG]"}})", Parked, "it is too large for the service"},
        {500, "", Again, ""}, // the service failing
        {500, R"({"stat":"FAIL","error":{"errtag":"[ERR_UPFAIL]"}})", Again, ""},
        {503, R"({"stat":"FAIL","error":{"errtag":"[ERR_DB]"}})", Again, ""},
        {404, "", Again, ""},
        {200, R"({"stat":"NO"})", Again, ""},
        {200, "ok", Again, ""}, // not JSON
    };
    int sequence = 0;
    for (const Case& c : cases) {
        const std::string what = jsonReply(c.status, c.body);
        FaultService service(answer(c.status, c.body));
        useService(service.baseURL());
        restartQueue();
        ++sequence;
        std::string name = queue(PendingUploadName::make("evt", static_cast<unsigned>(sequence), "E1", "U7"), picture(sequence));
        runFor(16);
        ASSERT_EQ(service.received(), 1) << what;
        EXPECT_EQ(pending(name), c.outcome != Removed) << what;
        // Only a failure that may be the service's slows the queue down.
        EXPECT_EQ(queueState()->uploadWaitTime, c.outcome == Again ? 25000 : 15000) << what;
        EXPECT_FALSE(queueState()->uploadingImage);
        const auto& cards = queueState()->cards;
        auto record = cards.find(name);
        EXPECT_EQ(record != cards.end(), c.outcome != Removed) << what;
        if (record != cards.end()) {
            EXPECT_EQ(record->second.parkedReason, c.reason) << what;
            EXPECT_EQ(record->second.failures, c.outcome == Again ? 1 : 0) << what;
        }
        // What is on disk is what a restarted queue finds.
        UploadQueue::CardRecord before = record != cards.end() ? record->second : UploadQueue::CardRecord{};
        restartQueue();
        runFor(1);
        auto reloaded = queueState()->cards.find(name);
        EXPECT_EQ(reloaded != queueState()->cards.end(), c.outcome != Removed) << what;
        if (reloaded != queueState()->cards.end()) {
            EXPECT_EQ(reloaded->second, before) << what;
        }
        if (sequence == 1) {
            const auto sent = picture(1);
            EXPECT_EQ(service.lastTarget(), "/mem/svcs/images/uploadMemo.php?auth=U7&ver=3&app=mem&dbg=2&plt=iph&env=dev"
                                            "&tok=&fmt=json&rtype=evt&EvtID=E1&imgHash=" +
                                                Utils::sha256Hex(std::string(sent.begin(), sent.end())).substr(0, 12));
            EXPECT_EQ(bytes("Slideshow_E1_full_981.jpg"), picture(1));
        }
        // A parked card is never sent again.
        if (c.outcome == Parked) {
            runFor(300);
            EXPECT_EQ(service.received(), 1) << what;
            EXPECT_TRUE(pending(name)) << what;
        }
        std::filesystem::remove(writable() + name);
    }
    EXPECT_FALSE(std::filesystem::exists(writable() + UploadQueue::kIgnoreListFile)) << "nothing needed listing";
}

TEST_F(UploadQueueTest, CardsThatCannotBeSentAreParkedWithoutARequestAndEmptyOnesRemoved) {
    FaultService service(answer(200, R"({"stat":"OK"})"));
    useService(service.baseURL());
    std::string sixPieces = queue("PendingUpload_evt_000001_E_1_U7.jpg", picture(1));
    std::string empty = queue(PendingUploadName::make("evt", 2, "E1", "U7"), {});
    std::string photo = queue(PendingUploadName::make("photo", 3, "E1", "U7"), picture(3));
    runFor(16 * 3);
    EXPECT_TRUE(pending(sixPieces));
    EXPECT_FALSE(pending(empty)) << "nothing the user made is in it";
    EXPECT_TRUE(pending(photo));
    EXPECT_EQ(queueState()->cards[sixPieces].parkedReason, "its file name cannot be read");
    EXPECT_EQ(queueState()->cards[photo].parkedReason, "there is no way to send this kind of card");
    EXPECT_TRUE(logged("Error: pending upload filename has an invalid format!"));
    EXPECT_TRUE(logged("Error: failed to read next image for upload queue"));
    EXPECT_TRUE(logged("Error: invalid upload type. Skipping file: PendingUpload_photo_000003_E1_[redacted].jpg"));
    EXPECT_EQ(service.received(), 0);
}

TEST_F(UploadQueueTest, AFailingServiceIsTriedEverMoreSlowlyUpTo125Seconds) {
    FaultService service(answer(200, R"({"stat":"NO"})"));
    useService(service.baseURL());
    // More cards than attempts: each attempt has a card that is due, so the service's wait alone sets the pace.
    for (unsigned i = 1; i <= 14; ++i) queue(PendingUploadName::make("evt", i, "E1", "U7"), picture(static_cast<int>(i)));
    std::vector<int> gaps;
    for (int attempt = 0; attempt < 13; ++attempt) {
        int before = service.received();
        gaps.push_back(secondsUntil([&] { return service.received() > before; }, 200));
    }
    // Each attempt comes on the first tick after the wait: 15 s, then 25 ... 125, then 125 again.
    EXPECT_EQ(gaps, (std::vector<int>{16, 26, 36, 46, 56, 66, 76, 86, 96, 106, 116, 126, 126}));
    EXPECT_EQ(loggedCount("Increased upload wait time to 125 seconds"), 1);
    EXPECT_EQ(loggedCount("Unable to increase upload wait time because it is already maxed out"), 2);
}

TEST_F(UploadQueueTest, ACardThatKeepsFailingWaitsLongerEachTimeAndIsParkedAfterAnHour) {
    FaultService service(answer(500, ""));
    useService(service.baseURL());
    std::string name = queue(PendingUploadName::make("evt", 1, "E1", "U7"), picture(1));
    std::vector<int> gaps;
    int restarted = 0;
    for (int attempt = 0; attempt < 9; ++attempt) {
        int before = service.received();
        gaps.push_back(restarted + secondsUntil([&] { return service.received() > before; }, 1000));
        restarted = 0;
        if (attempt == 4) {
            // A restart keeps the count and the time of the next try.
            UploadQueue::CardRecord kept = queueState()->cards[name];
            EXPECT_EQ(kept.failures, 5);
            restartQueue();
            runFor(1);
            restarted = 1;
            EXPECT_EQ(queueState()->cards[name], kept);
        }
    }
    // The card's own wait: 30 s doubling up to 15 min; the ninth failure, an hour after the first, parks it.
    EXPECT_EQ(gaps, (std::vector<int>{16, 30, 60, 120, 240, 480, 900, 900, 900}));
    EXPECT_EQ(queueState()->cards[name].parkedReason, "it failed 9 times in a row (the service failed)");
    runFor(2000);
    EXPECT_EQ(service.received(), 9) << "parked: not tried again";
    EXPECT_TRUE(pending(name));
}

TEST_F(UploadQueueTest, IgnoredFilesAreNeverSentNorShown) {
    FaultService service(answer(200, R"({"stat":"OK"})"));
    useService(service.baseURL());
    std::string listed = queue(PendingUploadName::make("evt", 1, "E1", "U7"), picture(1));
    std::string remembered = queue(PendingUploadName::make("evt", 2, "E1", "U7"), picture(2));
    std::string other = queue(PendingUploadName::make("evt", 3, "E1", "U7"), picture(3));
    std::ofstream(writable() + UploadQueue::kIgnoreListFile, std::ios::binary) << listed << "\n";
    runFor(1); // the list is read on the first tick
    EXPECT_EQ(queueState()->uploadIgnoreList, std::vector<std::string>{listed});
    // Listed in memory only (its line could not be written): skipped all the same.
    queueState()->uploadIgnoreList.push_back(remembered);
    auto cards = queueState()->listCards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].name, other);
    runFor(16 * 3);
    EXPECT_FALSE(pending(other));
    EXPECT_TRUE(pending(remembered));
    EXPECT_TRUE(pending(listed));
    EXPECT_EQ(service.received(), 1);
}

TEST_F(UploadQueueTest, PrinterTransfersByFtpAndTwoFailuresInARowParkTheCard) {
    const std::string served = writable() + "../ftp/";
    std::filesystem::create_directories(served);
    LocalFtpServer printer(served);
    ASSERT_GT(printer.port(), 0) << "the FTP server did not start (python3-pyftpdlib)";
    engine::Settings::getInstance().setStringForKey("PRINTER_IP_KEY", "127.0.0.1:" + std::to_string(printer.port()));
    std::string first = queue(PendingUploadName::make("aprint", 1, eventID, auth), picture(1));
    std::string second = queue(PendingUploadName::make("aprint", 2, eventID, auth), picture(2));

    EXPECT_EQ(secondsUntil([&] { return !pending(first); }, 30), 16);
    EXPECT_TRUE(logged("Successfully FTP'd file: " + redactSecrets(first)));
    EXPECT_EQ(bytes("../ftp/" + first), picture(1));
    EXPECT_EQ(secondsUntil([&] { return !pending(second); }, 30), 16) << "after a success the next waits 15 s, not the stall";
    EXPECT_EQ(bytes("../ftp/" + second), picture(2));
    EXPECT_EQ(slideshowFiles(writable()), 0);

    // A printer nobody answers at: kept after the first failure, parked after the second.
    RawPeer closed(0);
    engine::Settings::getInstance().setStringForKey("PRINTER_IP_KEY", "127.0.0.1:" + std::to_string(closed.port()));
    std::string third = queue(PendingUploadName::make("aprint", 3, eventID, auth), picture(3));
    runFor(16);
    EXPECT_TRUE(logged("Error: failed to upload image from queue! Failed attempts: 1"));
    EXPECT_TRUE(pending(third));
    EXPECT_EQ(queueState()->uploadWaitTime, 25000);
    runFor(29);
    EXPECT_FALSE(logged("Error: failed to upload image from queue! Failed attempts: 2")) << "the card waits 30 s";
    runFor(1);
    EXPECT_TRUE(logged("Error: failed to upload image from queue! Failed attempts: 2"));
    EXPECT_TRUE(pending(third));
    EXPECT_EQ(queueState()->cards[third].parkedReason, "the printer did not take it");
    EXPECT_EQ(queueState()->failedUploadAttempts, 0);
    EXPECT_FALSE(queueState()->uploadingImage);
    std::filesystem::remove_all(served);
}

TEST_F(UploadQueueTest, APrinterThatNeverAnswersIsForgottenAfterTheStallLimit) {
    RawPeer silent(-1);
    engine::Settings::getInstance().setStringForKey("PRINTER_IP_KEY", "127.0.0.1:" + std::to_string(silent.port()));
    std::string name = queue(PendingUploadName::make("aprint", 1, eventID, auth), picture(1));
    // Has to be off before the send starts, or settle() would spend its real-time limit on the
    // hanging transfer after every virtual second.
    waitForTransfers = false;
    runFor(16);
    ASSERT_TRUE(queueState()->uploadingImage);
    // The send began on tick 16, so this ends exactly 120 s later, on tick 136. The flag is
    // cleared only when more than 120 s have passed, which is tick 137.
    runFor(120);
    EXPECT_TRUE(queueState()->uploadingImage) << "120 s is not yet more than the limit";
    EXPECT_FALSE(logged("---Resetting uploadingImage flag"));
    runFor(1);
    EXPECT_TRUE(logged("---Resetting uploadingImage flag because too much time has elapsed since the last send---"));
    EXPECT_FALSE(queueState()->uploadingImage);
    EXPECT_TRUE(pending(name)) << "the file waits for a later attempt";
}

TEST_F(UploadQueueTest, TransportFaultsKeepTheFile) {
    {
        RawPeer breaksOff(600); // reads the headers and a little of the picture, then closes
        useService("http://127.0.0.1:" + std::to_string(breaksOff.port()) + "/mem/svcs/");
        std::string name = queue(PendingUploadName::make("evt", 1, "E1", "U7"), std::vector<std::uint8_t>(200000, 0xAB));
        runFor(16);
        EXPECT_EQ(breaksOff.accepted(), 1);
        EXPECT_TRUE(pending(name));
        EXPECT_FALSE(queueState()->uploadingImage);
        EXPECT_EQ(queueState()->uploadWaitTime, 25000);
        std::filesystem::remove(writable() + name);
    }
    {
        // No answer at all: the request's own time-out (90 s) ends the send, well within the stall limit.
        restartQueue();
        RawPeer silent(-1);
        useService("http://127.0.0.1:" + std::to_string(silent.port()) + "/mem/svcs/");
        std::string name = queue(PendingUploadName::make("evt", 2, "E1", "U7"), picture(2));
        waitForTransfers = false;
        runFor(16);
        ASSERT_TRUE(queueState()->uploadingImage);
        ASSERT_TRUE(untilReal([&] { return silent.accepted() == 1; }));
        const int failures = loggedCount("Error: failed to upload image from queue!");
        runFor(89);
        EXPECT_TRUE(queueState()->uploadingImage);
        EXPECT_EQ(silent.accepted(), 1) << "nothing else goes out while a send is in flight";
        EXPECT_EQ(loggedCount("Error: failed to upload image from queue!"), failures);
        runFor(1);
        EXPECT_EQ(loggedCount("Error: failed to upload image from queue!"), failures + 1);
        EXPECT_TRUE(pending(name));
        EXPECT_EQ(queueState()->uploadWaitTime, 25000);
        // The send that timed out took longer than the service's wait: the card's own 30 s decide.
        runFor(29);
        EXPECT_FALSE(queueState()->uploadingImage);
        runFor(1);
        EXPECT_TRUE(queueState()->uploadingImage);
        EXPECT_TRUE(untilReal([&] { return silent.accepted() == 2; }));
    }
}

TEST_F(UploadQueueTest, AnUploadSentAgainAfterARestartIsStoredOnce) {
    auto card = picture(5);
    std::string name = queue(PendingUploadName::make("evt", 1, eventID, auth), card);
    // What the process that died had already sent: the same query, the same digest.
    std::string path = "/mem/svcs/images/uploadMemo.php?auth=" + auth + "&ver=3&app=mem&dbg=2&plt=iph&env=dev&tok=&fmt=json" +
                       "&rtype=evt&EvtID=" + eventID + "&imgHash=" +
                       Utils::sha256Hex(std::string(card.begin(), card.end())).substr(0, 12);
    // Goes straight to the service, past the queue, so the file stays pending although the service
    // already has its content as image 1.
    auto first = client->Post(path.c_str(), std::string(card.begin(), card.end()), "application/octet-stream");
    ASSERT_TRUE(first);
    ASSERT_NE(first->body.find("\"EvtImageID\":\"1\""), std::string::npos) << first->body;

    EXPECT_EQ(secondsUntil([&] { return !pending(name); }, 30), 16);
    // The queue's own send must be recognised by its digest and answered with the same ID. Stored
    // as a second image, it would lengthen the mask and the slide would not be number 1.
    EXPECT_EQ(mask("evt"), "1") << "one copy on the service";
    EXPECT_EQ(bytes("Slideshow_" + eventID + "_full_1.jpg"), card);
}

TEST_F(UploadQueueTest, ADiskThatRefusesTheSlideCopyStillCompletesTheUpload) {
    // Returning false refuses the rename that would put a finished file in place; other files
    // still pass. The hook sits on a shared object, so TearDown clears it. The pending file itself
    // is written by a plain stream and does not go through it.
    engine::FileUtils::getInstance().setBeforeRenameHook(
        [](const std::string& temp) { return temp.find("Slideshow_") == std::string::npos; });
    std::string name = queue(PendingUploadName::make("evt", 1, eventID, auth), picture(1));
    runFor(16);
    EXPECT_TRUE(logged("Error: @ Globals::sentNextFile() -- failed to save slideshow image!"));
    EXPECT_FALSE(pending(name));
    EXPECT_EQ(slideshowFiles(writable()), 0) << "no part of the copy is left";
    EXPECT_EQ(mask("evt"), "1");
}

TEST_F(UploadQueueTest, AThousandPendingFilesAreEachDeliveredOnceInOrder) {
    constexpr int kFiles = 1000;
    for (int i = 1; i <= kFiles; ++i) queue(PendingUploadName::make("evt", static_cast<unsigned>(i), eventID, auth), picture(i));
    int seconds = secondsUntil([&] { return !pending(PendingUploadName::make("evt", kFiles, eventID, auth)); }, 16 * kFiles + 10);
    EXPECT_EQ(seconds, 16 * kFiles);
    EXPECT_EQ(mask("evt"), std::string(kFiles, '1'));
    // The service numbered them in the order they came: image i holds file i.
    for (int i = 1; i <= kFiles; ++i) {
        ASSERT_EQ(bytes("Slideshow_" + eventID + "_full_" + std::to_string(i) + ".jpg"), picture(i)) << "image " << i;
        ASSERT_FALSE(pending(PendingUploadName::make("evt", static_cast<unsigned>(i), eventID, auth)));
    }
    EXPECT_FALSE(std::filesystem::exists(writable() + UploadQueue::kIgnoreListFile));
}

TEST_F(UploadQueueTest, ThePlatformReadsTheIgnoreListAsItGrows) {
    std::string a = queue(PendingUploadName::make("evt", 1, "E1", "U7"), {1});
    std::string b = queue(PendingUploadName::make("ibx", 2, "x@y.z", "U7"), {2});
    std::string c = queue(PendingUploadName::make("evt", 3, "E1", "U7"), {3});
    const std::string list = writable() + UploadQueue::kIgnoreListFile;
    auto append = [&](const std::string& text) { std::ofstream(list, std::ios::binary | std::ios::app) << text; };
    EXPECT_EQ(PlatformBridge::getNextPendingUpload({}), a);
    append(a + "\n");
    EXPECT_EQ(PlatformBridge::getNextPendingUpload({}), b);
    append(b + "\n" + c); // the last line is still being written
    EXPECT_EQ(PlatformBridge::getNextPendingUpload({}), c);
    append("\n");
    EXPECT_EQ(PlatformBridge::getNextPendingUpload({}), "");
    std::ofstream(list, std::ios::binary | std::ios::trunc) << b << "\n"; // a new, shorter list
    EXPECT_EQ(PlatformBridge::getNextPendingUpload({}), a);
}
