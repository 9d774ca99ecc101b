// Every fallible file step of the background upload queue fails in turn, one run per step,
// against the reference service, a refusing peer and a real FTP printer. After each run the
// queue carries on without faults: a pending upload reaches the service or printer exactly
// once, or is dropped only because the service refused it.
#include "AllocationFaults.h"
#include "FaultPlan.h"

#include "../../integration/uploads/UploadQueueFixture.h"

#include "app/AppDelegate.h"
#include "frame/Globals.h"
#include "service/PendingUploadName.h"

#include "engine/base/FaultHook.h"
#include "engine/io/Settings.h"
#include "engine/scene/Director.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>


namespace {

Globals* queueState() { return Globals::getInstance(); }

} // namespace

class QueueFaults : public UploadQueueTest {
protected:
    void SetUp() override {
        UploadQueueTest::SetUp();
        // The same tick, each one inside the fault scope: what it starts (bridge calls, the request,
        // its reply) stays in the scope.
        auto& scheduler = engine::Director::getInstance().getScheduler();
        Globals* globals = queueState();
        scheduler.unschedule(AppDelegate::kGlobalsTickKey, globals);
        scheduler.schedule(
            [globals](float dt) {
                engine::FaultScope scope(AllocationFaults::kScope);
                globals->update(dt);
            },
            globals, 1.0f, engine::Scheduler::kRepeatForever, 0.0f, false, AppDelegate::kGlobalsTickKey);
    }
    void TearDown() override {
        FaultPlan::disarm();
        AllocationFaults::disarm();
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
            EXPECT_FALSE(queueState()->uploadQueue->uploadingImage) << failed;
            check(failed);
            if (::testing::Test::HasFailure()) break; // the first step that loses a file is the one to read
        }
        std::cout << "[ steps ] " << ::testing::UnitTest::GetInstance()->current_test_info()->name() << ": "
                  << steps.size() << " failed in turn\n";
        for (const auto& step : steps) std::cout << "          " << FaultPlan::describe(step) << "\n";
        return static_cast<int>(steps.size());
    }

    // The same for allocations: one run counts those the queue's ticks and replies make, then one
    // run per allocation with it failing. ZEDEZADA_FAULT_STRIDE=K fails only every Kth (and the last).
    long sweepAllocations(const std::function<void()>& prepare, const std::function<void()>& run,
                          const std::function<void(const std::string& failed)>& check) {
        const char* strideSetting = std::getenv("ZEDEZADA_FAULT_STRIDE");
        const long stride = strideSetting ? std::max(1L, std::atol(strideSetting)) : 1;
        // A first run settles what is made once per process (classes looked up, caches).
        std::vector<long> plan = {-2, -1};
        long total = 0, runs = 0, beyond = 0;
        for (size_t i = 0; i < plan.size(); ++i) {
            const long n = plan[i];
            settle();
            clearFolder();
            restartQueue();
            prepare();
            AllocationFaults::arm(AllocationFaults::MainLane, n);
            run();
            AllocationFaults::disarm();
            if (n == -2) {
                check("the first run");
                continue;
            }
            const std::string failed = n < 0 ? "none" : "allocation " + std::to_string(n) + " (" + AllocationFaults::failedCaller() + ")";
            if (n < 0) {
                total = AllocationFaults::counted(AllocationFaults::MainLane);
                for (long k = 0; k < total; k += stride) plan.push_back(k);
                if (total > 0 && plan.back() != total - 1) plan.push_back(total - 1);
                EXPECT_GT(total, 0);
                EXPECT_EQ(AllocationFaults::counted(AllocationFaults::WorkerLane), 0) << "the queue's work is the main thread's";
                std::cout << "[ allocations ] " << ::testing::UnitTest::GetInstance()->current_test_info()->name() << ": "
                          << total << ", made by\n";
                for (const auto& line : AllocationFaults::callers()) std::cout << "          " << line << "\n";
            } else if (AllocationFaults::fired()) {
                ++runs;
            } else {
                // The service's replies differ a little from run to run (numbers, lengths): a run may
                // make a few allocations fewer than the counting one, never other ones.
                EXPECT_LE(AllocationFaults::counted(AllocationFaults::MainLane), n) << failed;
                ++beyond;
            }
            // A call into the platform that could not be made leaves the send in flight until the
            // stall limit gives up on it: `check` waits long enough for that.
            check(failed);
            if (::testing::Test::HasFailure()) break;
        }
        std::cout << "[ allocations ] " << runs << " of " << total << " failed in turn (stride " << stride << "), "
                  << beyond << " runs made fewer\n";
        return total;
    }
};

// The three runs, each failed step by step and allocation by allocation.
struct QueueRun {
    std::function<void()> prepare, run;
    std::function<void(const std::string& failed)> check;
};

class QueueRuns : public QueueFaults {
protected:
    // An accepted upload reaches the service once, whatever failed on the way.
    QueueRun accepted() {
        return {[this] {
                    eventID = newEvent();
                    ASSERT_FALSE(eventID.empty());
                    name = queue(PendingUploadName::make("evt", 2, eventID, auth), card);
                    // Refused earlier: on the list read at start, never to be sent (the same name every
                    // run and test: the list is only ever appended to, and the platform reads only what was
                    // appended).
                    listed = queue(PendingUploadName::make("evt", 1, "E0", "U0"), picture(12));
                    std::ofstream(writable() + UploadQueue::kIgnoreListFile, std::ios::binary) << listed << "\n";
                },
                [this] { runFor(16); },
                [this](const std::string& failed) {
                    EXPECT_NE(secondsUntil([&] { return !pending(name); }, 300), -1) << failed << ": never delivered";
                    EXPECT_EQ(mask("evt"), "1") << failed << ": the service holds the card once";
                    EXPECT_TRUE(pending(listed)) << failed;
                    const std::string slide = "Slideshow_" + eventID + "_full_1.jpg";
                    if (pending(slide)) {
                        EXPECT_EQ(bytes(slide), card) << failed << ": a slide copy is whole or absent";
                    }
                }};
    }

    // A refused upload is parked only after the service saw it, and then only once.
    // When handling the refusal itself runs out of memory, the file is kept and refused once more.
    QueueRun refused(FaultService& refusing, int mostSends = 1) {
        useService(refusing.baseURL());
        return {[this, &refusing] {
                    before = refusing.received();
                    name = queue(PendingUploadName::make("evt", 1, "E1", "U7"), picture(21));
                },
                [this] { runFor(16); },
                [this, &refusing, mostSends](const std::string& failed) {
                    runFor(150);
                    EXPECT_GE(refusing.received() - before, 1) << failed << ": never seen";
                    EXPECT_LE(refusing.received() - before, mostSends) << failed << ": sent again";
                    // Kept, and parked so that it is never sent again.
                    EXPECT_TRUE(pending(name)) << failed;
                    EXPECT_FALSE(queueState()->uploadQueue->cards[name].parkedReason.empty()) << failed;
                }};
    }

    // A print reaches the printer, whatever failed on the way.
    QueueRun printed(const std::string& served) {
        return {[this, served] {
                    for (const auto& entry : std::filesystem::directory_iterator(served)) std::filesystem::remove(entry.path());
                    name = queue(PendingUploadName::make("aprint", 1, "E1", "U7"), print);
                },
                [this] { runFor(16); },
                [this](const std::string& failed) {
                    EXPECT_NE(secondsUntil([&] { return !pending(name); }, 300), -1) << failed << ": never printed";
                    EXPECT_EQ(bytes("../ftp/" + name), print) << failed;
                }};
    }

    std::string name, listed;
    int before = 0;
    const std::vector<std::uint8_t> card = picture(11), print = picture(31);
};

// pyftpdlib serving a folder beside the writable one, as the stored printer address.
class PrintRuns : public QueueRuns {
protected:
    void SetUp() override {
        QueueRuns::SetUp();
        std::filesystem::create_directories(served);
        printer = std::make_unique<LocalFtpServer>(served);
        ASSERT_GT(printer->port(), 0) << "the FTP server did not start (python3-pyftpdlib)";
        engine::Settings::getInstance().setStringForKey("PRINTER_IP_KEY", "127.0.0.1:" + std::to_string(printer->port()));
    }
    void TearDown() override {
        QueueRuns::TearDown();
        printer.reset();
        std::filesystem::remove_all(served);
    }
    const std::string served = writable() + "../ftp/";
    std::unique_ptr<LocalFtpServer> printer;
};

static FaultService::Reply refusal() {
    return [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"stat":"FAIL","error":{"errtag":"[ERR_RIGHTS]","msg":"no"}})", "application/json");
    };
}

TEST_F(QueueRuns, AnAcceptedUploadReachesTheServiceOnceWhateverStepFails) {
    QueueRun r = accepted();
    sweep(r.prepare, r.run, r.check);
}

TEST_F(QueueRuns, AnAcceptedUploadReachesTheServiceOnceWhateverAllocationFails) {
    QueueRun r = accepted();
    sweepAllocations(r.prepare, r.run, r.check);
}

TEST_F(QueueRuns, ARefusedUploadIsParkedOnlyAfterTheServiceSawIt) {
    FaultService refusing(refusal());
    QueueRun r = refused(refusing);
    sweep(r.prepare, r.run, r.check);
}

TEST_F(QueueRuns, ARefusedUploadIsParkedOnlyAfterTheServiceSawItWhateverAllocationFails) {
    FaultService refusing(refusal());
    QueueRun r = refused(refusing, 2);
    sweepAllocations(r.prepare, r.run, r.check);
}

TEST_F(PrintRuns, APrintReachesThePrinterWhateverStepFails) {
    QueueRun r = printed(served);
    sweep(r.prepare, r.run, r.check);
}

TEST_F(PrintRuns, APrintReachesThePrinterWhateverAllocationFails) {
    QueueRun r = printed(served);
    sweepAllocations(r.prepare, r.run, r.check);
}

TEST_F(QueueFaults, AFileThatCannotBeReadHoldsBackNoOtherAndIsParkedAfterThreeTries) {
    static std::string unreadable;
    unreadable = writable() + PendingUploadName::make("evt", 1, eventID, auth);
    engine::setFaultHook([](engine::FaultStep step, const std::string& subject) {
        return step == engine::FaultStep::Read && subject == unreadable;
    });
    std::string first = queue(PendingUploadName::make("evt", 1, eventID, auth), picture(41));
    std::string second = queue(PendingUploadName::make("evt", 2, eventID, auth), picture(42));
    UploadQueue* state = queueState()->uploadQueue.get();
    EXPECT_EQ(secondsUntil([&] { return !pending(second); }, 40), 32) << "the next card goes on the next attempt";
    EXPECT_EQ(loggedCount("Error: failed to read next image for upload queue"), 1);
    EXPECT_NE(secondsUntil([&] { return !state->cards[first].parkedReason.empty(); }, 200), -1);
    EXPECT_EQ(loggedCount("Error: failed to read next image for upload queue"), 3);
    EXPECT_EQ(state->cards[first].parkedReason, "its file could not be read");
    EXPECT_TRUE(pending(first)) << "parked, never removed";
    EXPECT_FALSE(std::filesystem::exists(writable() + UploadQueue::kIgnoreListFile));
    EXPECT_EQ(mask("evt"), "1");
    FaultPlan::disarm();
    runFor(150);
    EXPECT_TRUE(pending(first)) << "parked: not tried again by itself";
    // Once the disk reads again, "Retry now" sends it.
    EXPECT_TRUE(state->retryNow(first));
    runFor(1);
    EXPECT_FALSE(pending(first));
    EXPECT_EQ(mask("evt"), "11");
}
