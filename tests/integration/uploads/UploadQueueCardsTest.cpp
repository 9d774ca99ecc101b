// Cards that can never go out, ahead of ordinary ones, against the reference service behind a
// peer that fails one event's uploads: nothing waits behind them, and what the user sees and does.
#include "UploadQueueFixture.h"

#include "frame/Globals.h"
#include "service/PendingUploadName.h"
#include "utils/Utils.h"

#include "engine/base/FaultHook.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

UploadQueue* queueState() { return Globals::getInstance()->uploadQueue.get(); }

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Passes every request on to the service, except uploads to `failing` while `failEvent` is set.
FaultService::Reply forwardTo(int port, std::string failingEvent, std::atomic<bool>& fail) {
    return [port, failingEvent, &fail](const httplib::Request& req, httplib::Response& res) {
        if (fail && req.get_param_value("EvtID") == failingEvent) {
            res.status = 500;
            return;
        }
        httplib::Client service("127.0.0.1", port);
        service.set_read_timeout(20, 0);
        auto reply = service.Post(req.target.c_str(), req.body, "application/octet-stream");
        if (!reply) {
            res.status = 502;
            return;
        }
        res.status = reply->status;
        res.set_content(reply->body, "application/json");
    };
}

std::string unreadablePath;
bool failReads(engine::FaultStep step, const std::string& subject) {
    return step == engine::FaultStep::Read && subject == unreadablePath;
}

} // namespace

TEST_F(UploadQueueTest, OnePoisonedCardOfEachKindHoldsBackNoneOfAHundredBehindIt) {
    // The card that always gets a 5xx goes to an event of its own, failed by the peer until told.
    std::string failingEvent = otherEvent();
    std::atomic<bool> fail{true};
    FaultService peer(forwardTo(host->port(), failingEvent, fail));
    useService(peer.baseURL());

    // One of each kind that cannot go out, the oldest of all.
    const std::string refusedName = queue("PendingUpload_evt_000001_E..1_" + auth + ".jpg", picture(1));
    const std::string tooLarge = queue(PendingUploadName::make("evt", 2, eventID, auth), std::vector<std::uint8_t>(18 << 20, 0xFF));
    const std::string notAPicture = queue(PendingUploadName::make("evt", 3, eventID, auth), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    const std::string alwaysFails = queue(PendingUploadName::make("evt", 4, failingEvent, auth), picture(4));
    const std::string unreadable = queue(PendingUploadName::make("evt", 5, eventID, auth), picture(5));
    unreadablePath = writable() + unreadable;
    engine::setFaultHook(failReads);
    constexpr int kOrdinary = 100, kFirst = 6;
    auto ordinary = [&](int i) { return PendingUploadName::make("evt", static_cast<unsigned>(kFirst + i), eventID, auth); };
    for (int i = 0; i < kOrdinary; ++i) queue(ordinary(i), picture(kFirst + i));

    std::vector<int> deliveredAt;
    int seconds = 0, delivered = 0;
    UploadQueue::CardRecord beforeRestart;
    while (delivered < kOrdinary && seconds < 3000) {
        runFor(1);
        ++seconds;
        while (delivered < kOrdinary && !pending(ordinary(delivered))) {
            deliveredAt.push_back(seconds);
            ++delivered;
        }
        if (delivered == kOrdinary / 2 && beforeRestart.failures == 0) {
            // A restart halfway: the failing card's count and back-off come back from disk.
            beforeRestart = queueState()->cards[alwaysFails];
            ASSERT_GT(beforeRestart.failures, 0);
            restartQueue();
            runFor(1);
            ++seconds;
            EXPECT_EQ(queueState()->cards[alwaysFails], beforeRestart);
        }
    }
    ASSERT_EQ(delivered, kOrdinary) << "after " << seconds << " s";
    // The service numbered them in the order they came: image i holds ordinary card i, each once.
    EXPECT_EQ(mask("evt"), std::string(kOrdinary, '1'));
    for (int i = 0; i < kOrdinary; ++i)
        ASSERT_EQ(bytes("Slideshow_" + eventID + "_full_" + std::to_string(i + 1) + ".jpg"), picture(kFirst + i)) << i;
    // The normal cadence is one card each 16 s; a poisoned card's attempt takes one slot and
    // lengthens the next wait by 10 s, and there are a dozen such attempts in all.
    int normal = 0;
    for (size_t i = 1; i < deliveredAt.size(); ++i) normal += deliveredAt[i] - deliveredAt[i - 1] == 16 ? 1 : 0;
    std::cout << "[ cadence ] first ordinary card at " << deliveredAt.front() << " s, last at " << deliveredAt.back()
              << " s, " << normal << " of 99 gaps 16 s\n";
    EXPECT_GE(normal, 85) << "of 99 gaps";
    EXPECT_LE(deliveredAt.back(), 16 * kOrdinary + 12 * 42) << "seconds for all";

    // Parked, on disk, with their reasons; the failing one still tried now and then.
    auto reasonOf = [](const std::string& name) { return queueState()->cards[name].parkedReason; };
    EXPECT_EQ(reasonOf(refusedName), "its file name is not one the app may open");
    EXPECT_EQ(reasonOf(tooLarge), "it is too large for the service");
    EXPECT_EQ(reasonOf(notAPicture), "the service refused it (the body is not a whole JPEG or PNG picture)");
    EXPECT_EQ(reasonOf(unreadable), "its file could not be read");
    EXPECT_EQ(reasonOf(alwaysFails), "");
    for (const std::string& name : {refusedName, tooLarge, notAPicture, alwaysFails, unreadable}) EXPECT_TRUE(pending(name)) << name;
    const std::string state = readText(writable() + UploadQueue::kStateFile);
    EXPECT_NE(state.find(tooLarge + "\t0\t0\t0\t0\tit is too large for the service\n"), std::string::npos) << state;
    auto summary = queueState()->summary();
    EXPECT_EQ(summary.parked, 4);
    EXPECT_EQ(summary.waiting, 1);

    // Within the hour it fails its ninth time and is parked too; no one else is waiting meanwhile.
    int more = secondsUntil([&] { return !reasonOf(alwaysFails).empty(); }, 3700);
    ASSERT_NE(more, -1);
    EXPECT_EQ(reasonOf(alwaysFails), "it failed 9 times in a row (the service failed)");
    EXPECT_EQ(queueState()->summary().parked, 5);

    // "Retry now" sends it at once, once the peer lets it through.
    fail = false;
    const int received = peer.received();
    EXPECT_TRUE(queueState()->retryNow(alwaysFails));
    EXPECT_EQ(queueState()->summary().waiting, 1);
    runFor(1);
    EXPECT_EQ(peer.received(), received + 1);
    EXPECT_FALSE(pending(alwaysFails));
    EXPECT_EQ(queueState()->cards.count(alwaysFails), 0u);
    EXPECT_EQ(mask("evt"), std::string(kOrdinary, '1')) << "it went to its own event";
    std::swap(eventID, failingEvent);
    EXPECT_EQ(mask("evt"), "1");
    std::swap(eventID, failingEvent);

    // "Remove" deletes the file and what the queue knew; a refused name is never made a path.
    EXPECT_TRUE(queueState()->removeCard(tooLarge));
    EXPECT_FALSE(pending(tooLarge));
    EXPECT_FALSE(queueState()->removeCard(refusedName));
    EXPECT_FALSE(queueState()->retryNow(refusedName));
    EXPECT_TRUE(pending(refusedName));
    EXPECT_EQ(queueState()->summary().parked, 3);
    engine::setFaultHook(nullptr);

    // The auth value never reached the log, though every line about a card names its file.
    EXPECT_TRUE(logged("Sending file: PendingUpload_evt_000002_" + eventID + "_[redacted].jpg"));
    EXPECT_TRUE(logged("HTTPing file: PendingUpload_evt_000002_" + eventID + "_[redacted].jpg"));
    EXPECT_EQ(loggedCount(auth), 0);
}

TEST_F(UploadQueueTest, RetryNowGoesAheadOfTheOrderAndAnUnparkedCardStartsAfresh) {
    const std::string failingEvent = otherEvent();
    std::atomic<bool> fail{true};
    FaultService peer(forwardTo(host->port(), failingEvent, fail));
    useService(peer.baseURL());
    const std::string first = queue(PendingUploadName::make("evt", 1, eventID, auth), picture(1));
    const std::string second = queue(PendingUploadName::make("evt", 2, failingEvent, auth), picture(2));
    runFor(16);
    EXPECT_FALSE(pending(first));
    runFor(16);
    ASSERT_EQ(queueState()->cards[second].failures, 1);
    const std::string third = queue(PendingUploadName::make("evt", 3, eventID, auth), picture(3));
    auto cards = queueState()->listCards();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].name, second);
    EXPECT_EQ(cards[0].state, UploadQueue::CardState::RetryLater);
    EXPECT_EQ(cards[1].state, UploadQueue::CardState::Waiting);

    // Asked for while it waits out its back-off: sent on the next tick, before the third that is due.
    fail = false;
    EXPECT_TRUE(queueState()->retryNow(second));
    EXPECT_EQ(queueState()->listCards()[0].state, UploadQueue::CardState::Waiting);
    runFor(1);
    EXPECT_FALSE(pending(second));
    EXPECT_TRUE(pending(third));
    EXPECT_EQ(queueState()->cards.size(), 0u);
    EXPECT_FALSE(std::filesystem::exists(writable() + UploadQueue::kStateFile)) << "nothing left to remember";
    EXPECT_NE(secondsUntil([&] { return !pending(third); }, 17), -1);
}
