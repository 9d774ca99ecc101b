// Every fallible file step of the background upload queue fails in turn, one run per step,
// against the reference service, a refusing peer and a real FTP printer. After each run the
// queue carries on without faults: a pending upload reaches the service or printer exactly
// once, or is dropped only because the service refused it.
#include "FaultPlan.h"

#include "../../integration/uploads/UploadQueueFixture.h"

#include "frame/Globals.h"
#include "service/PendingUploadName.h"

#include "engine/io/Settings.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
// Leaks are checked here (the point of running under the sanitizer), except what the Java VM keeps
// until the process ends: its own allocations and those of the jar's unzipping.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\nleak:libzip.so\nleak:inflateInit2_\n";
}
#endif

namespace {

Globals* queueState() { return Globals::getInstance(); }

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

class QueueFaults : public UploadQueueTest {
protected:
    void TearDown() override {
        FaultPlan::disarm();
        UploadQueueTest::TearDown();
    }

    std::string newEvent() {
        Json::Value event = post("events/insertNewEvent.php?", "auth=" + auth +
                                                                   "&EvtName=Faults&EvtDesc=d&EvtLoc=l&EvtType=1&EvtStartTime=" +
                                                                   "2027-06-01%2018%3A30%3A00&EvtTheme=birthday&EvtLocID=0&EvtPicURL=DM");
        return event["evlst"]["event"].get("EvtID", "").asString();
    }

    void clearFolder() {
        for (const auto& entry : std::filesystem::directory_iterator(writable())) std::filesystem::remove_all(entry.path());
    }

    // One run to list the steps, then one run per step with it failing; `check` follows each run.
    // Returns the number of steps failed.
    int sweep(const std::function<void()>& prepare, const std::function<void()>& run,
              const std::function<void(const std::string& failed)>& check) {
        const std::string folder = writable();
        auto inFolder = [folder](engine::FaultStep, const std::string& subject) { return subject.rfind(folder, 0) == 0; };
        std::vector<FaultPlan::Step> steps;
        for (int k = -1; k < static_cast<int>(steps.size()); ++k) {
            settle();
            clearFolder();
            restartQueue();
            prepare();
            FaultPlan::arm(inFolder, k);
            run();
            FaultPlan::disarm();
            if (k < 0) {
                steps = FaultPlan::steps();
                EXPECT_FALSE(steps.empty());
            }
            const std::string failed = k < 0 ? "none" : FaultPlan::describe(steps[static_cast<size_t>(k)]);
            if (k >= 0) {
                EXPECT_TRUE(FaultPlan::fired()) << failed << ": the run took other steps than the first";
            }
            EXPECT_FALSE(queueState()->uploadingImage) << failed;
            check(failed);
            if (::testing::Test::HasFailure()) break; // the first step that loses a file is the one to read
        }
        std::cout << "[ steps ] " << ::testing::UnitTest::GetInstance()->current_test_info()->name() << ": "
                  << steps.size() << " failed in turn\n";
        for (const auto& step : steps) std::cout << "          " << FaultPlan::describe(step) << "\n";
        return static_cast<int>(steps.size());
    }
};

TEST_F(QueueFaults, AnAcceptedUploadReachesTheServiceOnceWhateverStepFails) {
    std::string name, listed;
    const auto card = picture(11);
    sweep(
        [&] {
            eventID = newEvent();
            ASSERT_FALSE(eventID.empty());
            name = queue(PendingUploadName::make("evt", 2, eventID, auth), card);
            // Refused earlier: on the list read at start, never to be sent (the same name every run:
            // the list is only ever appended to, and the platform reads only what was appended).
            listed = queue(PendingUploadName::make("evt", 1, "E0", auth), picture(12));
            std::ofstream(writable() + Globals::kIgnoreListFile, std::ios::binary) << listed << "\n";
        },
        [&] { runFor(16); },
        [&](const std::string& failed) {
            EXPECT_NE(secondsUntil([&] { return !pending(name); }, 300), -1) << failed << ": never delivered";
            EXPECT_EQ(mask("evt"), "1") << failed << ": the service holds the card once";
            EXPECT_TRUE(pending(listed)) << failed;
            const std::string slide = "Slideshow_" + eventID + "_full_1.jpg";
            if (pending(slide)) {
                EXPECT_EQ(bytes(slide), card) << failed << ": a slide copy is whole or absent";
            }
        });
}

TEST_F(QueueFaults, ARefusedUploadIsDroppedOnlyAfterTheServiceSawIt) {
    FaultService refusing([](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"stat":"FAIL","error":{"errtag":"[ERR_RIGHTS]","msg":"no"}})", "application/json");
    });
    useService(refusing.baseURL());
    std::string name;
    int before = 0;
    sweep(
        [&] {
            before = refusing.received();
            name = queue(PendingUploadName::make("evt", 1, "E1", "U7"), picture(21));
        },
        [&] { runFor(16); },
        [&](const std::string& failed) {
            runFor(150);
            EXPECT_EQ(refusing.received() - before, 1) << failed << ": seen once, and only once";
            // Removed, or kept on the list the platform reads so that it is never offered again.
            if (pending(name)) {
                EXPECT_NE(readText(writable() + Globals::kIgnoreListFile).find(name + "\n"), std::string::npos) << failed;
            }
        });
}

TEST_F(QueueFaults, APrintReachesThePrinterWhateverStepFails) {
    const std::string served = writable() + "../ftp/";
    std::filesystem::create_directories(served);
    LocalFtpServer printer(served);
    ASSERT_GT(printer.port(), 0) << "the FTP server did not start (python3-pyftpdlib)";
    engine::Settings::getInstance().setStringForKey("PRINTER_IP_KEY", "127.0.0.1:" + std::to_string(printer.port()));
    std::string name;
    const auto print = picture(31);
    sweep(
        [&] {
            for (const auto& entry : std::filesystem::directory_iterator(served)) std::filesystem::remove(entry.path());
            name = queue(PendingUploadName::make("aprint", 1, "E1", "U7"), print);
        },
        [&] { runFor(16); },
        [&](const std::string& failed) {
            EXPECT_NE(secondsUntil([&] { return !pending(name); }, 300), -1) << failed << ": never printed";
            EXPECT_EQ(bytes("../ftp/" + name), print) << failed;
        });
    std::filesystem::remove_all(served);
}

TEST_F(QueueFaults, AFileThatCannotBeReadIsKeptAndStopsBlockingTheQueueAfterThreeTries) {
    static std::string unreadable;
    unreadable = writable() + PendingUploadName::make("evt", 1, eventID, auth);
    engine::setFaultHook([](engine::FaultStep step, const std::string& subject) {
        return step == engine::FaultStep::Read && subject == unreadable;
    });
    std::string first = queue(PendingUploadName::make("evt", 1, eventID, auth), picture(41));
    std::string second = queue(PendingUploadName::make("evt", 2, eventID, auth), picture(42));
    runFor(16 + 26);
    EXPECT_EQ(loggedCount("Error: failed to read next image for upload queue"), 2);
    EXPECT_FALSE(std::filesystem::exists(writable() + Globals::kIgnoreListFile)) << "two failed reads skip nothing";
    EXPECT_NE(secondsUntil([&] { return !pending(second); }, 36 + 46), -1) << "the next file goes out after the third";
    EXPECT_EQ(loggedCount("Error: failed to read next image for upload queue"), 3);
    EXPECT_TRUE(pending(first)) << "skipped, never removed";
    EXPECT_EQ(readText(writable() + Globals::kIgnoreListFile), first + "\n");
    EXPECT_TRUE(queueState()->uploadIgnoreList.empty()) << "the list in memory removes what it names";
    EXPECT_EQ(mask("evt"), "1");
    FaultPlan::disarm();
    runFor(150);
    EXPECT_TRUE(pending(first));
}
