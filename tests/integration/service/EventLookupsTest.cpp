/*
 * Exercises the event type lookup and the image index list kept in the Globals singleton, against
 * a local HTTP server and in virtual time. A lookup goes out through Globals::updateEventTypes(),
 * its reply may replace eventTypes, and a custom event tells the test that the reply was handled;
 * lookUp() waits for that event. A failed lookup leaves a scheduled retry behind, so the tests
 * move time by hand and count requests at the server. Globals outlives a single test, so SetUp
 * seeds the fields used here and TearDown cancels the retry and resets its delay. The image tests
 * call Globals directly and send nothing.
 */
#include "ServiceTestFixture.h"

#include "frame/Globals.h"
#include "service/URLConnection.h"
#include "widgets/Button.h"
#include "widgets/UIMessageBox.h"

#include "engine/scene/Director.h"

#include <json/reader.h>

#include <atomic>

namespace {

// Stream extraction in JsonCpp throws on malformed text, so a typo in a test literal fails the
// test instead of yielding a null value.
Json::Value json(const std::string& text) {
    Json::Value value;
    std::istringstream in(text);
    in >> value;
    return value;
}

// Empty text leaves `value` null, which is how a reply without JSON looks to the code under test.
// The error is set independently, so a package can hold a good value and an error at once.
ResponsePackage packageWith(const std::string& text, RequestError error = REQUEST_ERROR_NONE) {
    ResponsePackage p;
    if (!text.empty()) p.value = json(text);
    p.error = error;
    return p;
}

// Flattens the list to string pairs, which compare with == and print readably when an expectation
// fails. Order is kept, so the comparisons also check the order of the reply.
std::vector<std::pair<std::string, std::string>> eventTypeList() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const EventType& t : Globals::getInstance()->eventTypes) out.emplace_back(t.name, t.type);
    return out;
}

class EventLookups : public ServiceTest {
protected:
    // The base class goes first because it creates the server and the scene. The "Old" entry makes
    // it visible whether a reply replaced the list or left it alone.
    void SetUp() override {
        ServiceTest::SetUp();
        Globals* g = Globals::getInstance();
        g->eventTypes = {EventType{"Old", "9"}};
        g->imageIndices.clear();
        g->authID = "A9";
        listener = engine::Director::getInstance().getEventDispatcher().addCustomEventListener(
            Globals::kEventListUpdatedEvent, [this](void*) { ++dispatched; }, this);
    }
    // The listener captures `this` and a retry could send another request, so both go before the
    // base class pumps its last frames.
    void TearDown() override {
        auto& director = engine::Director::getInstance();
        director.getEventDispatcher().removeListener(listener);
        director.getScheduler().unschedule(Globals::kEventTypesRetryKey, Globals::getInstance());
        // The delay grows with each failure and lives in the singleton; without this reset a later
        // test would start with a longer pause than 1 s.
        Globals::getInstance()->eventTypesRetryDelay = 1.0f;
        Globals::getInstance()->authID = "";
        ServiceTest::TearDown();
    }
    // Sends the lookup and waits for its reply to be handled.
    void lookUp() {
        // The count is compared with its value before the send, so lookUp() can be called
        // repeatedly in one test. A failed ASSERT here leaves only this helper, not the calling
        // test.
        int before = dispatched;
        Globals::updateEventTypes();
        ASSERT_TRUE(pumpUntil([&] { return dispatched == before + 1; }));
    }

    int dispatched = 0;
    engine::EventDispatcher::ListenerId listener = 0;
};

} // namespace

TEST_F(EventLookups, EventTypeRequestGoesOutAsSpecified) {
    service->setReply(200, R"({"evtypelst":{"evtype":[{"ETName":"Wedding","EvtType":"1"}]}})");
    lookUp();
    auto r = service->received().at(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/mem/svcs/events/getEventTypeList.php?");
    // The A9 comes from SetUp. `tok` is present but empty because no upload token is set.
    EXPECT_EQ(r.body, "auth=A9&EvtType=0&ver=3&app=mem&dbg=2&plt=iph&env=dev&tok=&fmt=json");
    EXPECT_EQ(eventTypeList(), (std::vector<std::pair<std::string, std::string>>{{"Wedding", "1"}}));
}

// Runs each reply through the same steps: look up, compare the list, check the log, then move time
// past 1 s to see whether a retry follows. An absent or empty `evtype` is not a failure, while an
// absent or empty `evtypelst` is.
TEST_F(EventLookups, EventTypeRepliesOfEveryShape) {
    using List = std::vector<std::pair<std::string, std::string>>;
    const List old = {{"Old", "9"}};
    struct Case {
        const char* what;
        std::string reply;
        List expected;
        bool fails; // logged and asked again
    };
    const std::vector<Case> cases = {
        {"array in order, incomplete elements skipped, numbers read as text",
         R"({"evtypelst":{"evtype":[{"ETName":"Wedding","EvtType":"1"},{"EvtType":"2"},{"ETName":"Party","EvtType":3},
             {"ETName":"","EvtType":"4"},"junk",{"ETName":"Picnic","EvtType":"5"}]}})",
         {{"Wedding", "1"}, {"Party", "3"}, {"Picnic", "5"}}, false},
        {"single object", R"({"evtypelst":{"evtype":{"ETName":"Reunion","EvtType":"7"}}})", {{"Reunion", "7"}}, false},
        {"all elements lack a name: the old list stays", R"({"evtypelst":{"evtype":[{"EvtType":"1"},{"EvtType":"2"}]}})",
         old, false},
        {"empty evtype", R"({"evtypelst":{"evtype":[]}})", old, false},
        {"evtype missing", R"({"evtypelst":{"count":0}})", old, false},
        {"evtypelst missing", R"({"stat":"OK"})", old, true},
        {"evtypelst empty", R"({"evtypelst":{}})", old, true},
        {"server error", R"({"error":"db down","evtypelst":{"evtype":{"ETName":"X","EvtType":"1"}}})", old, true},
        {"not JSON", "Service Unavailable", old, true},
        {"array reply", "[]", old, true},
    };
    auto& scheduler = engine::Director::getInstance().getScheduler();
    for (const Case& c : cases) {
        // The good reply to a retry in the previous case leaves "Good" in the list, so the
        // starting point is restored each time.
        Globals::getInstance()->eventTypes = {EventType{"Old", "9"}};
        service->setReply(200, c.reply);
        size_t sent = service->receivedCount();
        // Log lines pile up over the whole test. Searching from this offset keeps an error of an
        // earlier case from counting for this one.
        size_t linesBefore = logLines().size();
        int dispatchedBefore = dispatched;
        lookUp();
        EXPECT_EQ(dispatched, dispatchedBefore + 1) << c.what << ": the update event is dispatched in every case";
        EXPECT_EQ(eventTypeList(), c.expected) << c.what;
        auto lines = logLines();
        bool failed = std::find(lines.begin() + static_cast<long>(linesBefore), lines.end(),
                                "Error: failed to get event type list!") != lines.end();
        EXPECT_EQ(failed, c.fails) << c.what;
        // A failure asks again 1 s later; a good reply to that ends the retries.
        service->setReply(200, R"({"evtypelst":{"evtype":{"ETName":"Good","EvtType":"1"}}})");
        // Time stands at 0.9 s after this, and at 1.1 s after the next step, so the retry must
        // fall between the two counts.
        advance(0.9, 0.05);
        EXPECT_EQ(service->receivedCount(), sent + 1) << c.what << ": not before 1 s";
        advance(0.2, 0.05);
        // The retry's reply has to be handled before the counts are read; otherwise the check for
        // a scheduled retry could run too early.
        ASSERT_TRUE(pumpUntil([] { return URLConnection::pendingCount() == 0; }));
        // A failing case has sent two requests by now, the lookup and one retry; the others have
        // sent one.
        EXPECT_EQ(service->receivedCount(), sent + (c.fails ? 2 : 1)) << c.what;
        EXPECT_FALSE(scheduler.isScheduled(Globals::kEventTypesRetryKey, Globals::getInstance())) << c.what;
    }
}

TEST_F(EventLookups, FailedLookupsBackOffToOneMinuteAndSuccessResetsThePause) {
    // The reply handler runs on a server thread while the test thread changes `failFirst`, hence
    // the atomics.
    std::atomic<int> served{0};
    std::atomic<int> failFirst{10};
    service->setReply([&](const httplib::Request&, httplib::Response& res) {
        int n = ++served;
        if (n <= failFirst) res.status = 503;
        else res.set_content(R"({"evtypelst":{"evtype":{"ETName":"New","EvtType":"2"}}})", "application/json");
    });
    std::vector<double> sentAt;
    double now = 0;
    // Moves time in quarter seconds and lets every request finish before time goes on, so a pause
    // is measured from the failure and not from a slow real reply. `now` is virtual time since the
    // last reset.
    auto run = [&](double seconds) {
        for (double t = 0; t < seconds; t += 0.25) {
            size_t before = service->receivedCount();
            advance(0.25, 0.25);
            now += 0.25;
            ASSERT_TRUE(pumpUntil([] { return URLConnection::pendingCount() == 0; }));
            if (service->receivedCount() > before) sentAt.push_back(now);
        }
    };
    lookUp(); // t = 0: the first of ten failures
    // The ten pauses add up to 63 + 4 * 60 = 303 s, so about 97 s remain in which an unwanted
    // eleventh retry would show.
    run(400);
    ASSERT_EQ(sentAt.size(), 10u) << "nine retries fail, the tenth succeeds, then nothing more";
    // The pause doubles from 1 s to 32 s; the next doubling would give 64, which is capped at 60.
    const std::vector<double> pauses = {1, 2, 4, 8, 16, 32, 60, 60, 60, 60};
    double previous = 0;
    for (size_t i = 0; i < sentAt.size(); ++i) {
        // Send times are seen in steps of 0.25 s, so the tolerance is just above one step.
        EXPECT_NEAR(sentAt[i] - previous, pauses[i], 0.3) << "pause before retry " << i + 1;
        previous = sentAt[i];
    }
    EXPECT_EQ(eventTypeList(), (std::vector<std::pair<std::string, std::string>>{{"New", "2"}}));
    // One event for the first lookup and one for each of the ten retries: failures dispatch it
    // too.
    EXPECT_EQ(dispatched, 11);

    // After a success the next failure waits 1 s again.
    failFirst = 1000;
    // Both are reset so that the first entry is the pause after the lookup below, not a time since
    // the start of the test.
    sentAt.clear();
    now = 0;
    lookUp();
    run(2);
    ASSERT_GE(sentAt.size(), 1u);
    EXPECT_NEAR(sentAt[0], 1, 0.3);
}

// The reply lacks `evtypelst`, so a retry is scheduled, and the network goes down before it is
// due. 130 s is more than twice the longest pause. The count of one event shows that a retry which
// cannot be sent dispatches nothing.
TEST_F(EventLookups, RetriesStopSilentlyWithoutANetwork) {
    service->setReply(200, R"({"stat":"OK"})");
    lookUp();
    networkUp = false;
    advance(130, 1);
    EXPECT_EQ(service->receivedCount(), 1u);
    EXPECT_TRUE(logged("A network connection is required in order to send a HTTP Request"));
    EXPECT_EQ(dispatched, 1);
    bool boxShown = false;
    // Held in a std::function because the lambda calls itself for the children.
    std::function<void(engine::Node*)> scan = [&](engine::Node* n) {
        if (dynamic_cast<UIMessageBox*>(n)) boxShown = true;
        for (auto& c : n->getChildren()) scan(c.get());
    };
    scan(engine::Director::getInstance().getRunningScene());
    EXPECT_FALSE(boxShown);
}

// The n-th character of the mask stands for server index n, counted from 1: "1101" gives 1, 2 and
// 4. A mask of zeros empties the list, while a missing or empty mask, like an error, leaves the
// old list. The returned count is 0 in all of those cases, so only the list tells them apart.
TEST_F(EventLookups, ImageCountReadsTheMaskOfAReply) {
    struct Case {
        const char* what;
        ResponsePackage package;
        int count;
        std::vector<std::int32_t> indices;
        bool logsError;
    };
    const std::vector<std::int32_t> old = {7, 8};
    const std::vector<Case> cases = {
        {"mask", packageWith(R"({"event":{"EvtImageMask":"1101"}})"), 3, {1, 2, 4}, false},
        {"mask as a number", packageWith(R"({"event":{"EvtImageMask":1101}})"), 3, {1, 2, 4}, false},
        {"mask of deleted slots", packageWith(R"({"event":{"EvtImageMask":"0000"}})"), 0, {}, false},
        {"no mask", packageWith(R"({"event":{"EvtID":"5"}})"), 0, old, false},
        {"empty mask", packageWith(R"({"event":{"EvtImageMask":""}})"), 0, old, false},
        {"error reply", packageWith(R"({"event":{"EvtImageMask":"1"}})", REQUEST_ERROR_SERVER), 0, old, true},
        {"no JSON", packageWith(""), 0, old, true},
        {"no event", packageWith(R"({"stat":"OK"})"), 0, old, true},
        {"empty event", packageWith(R"({"event":{}})"), 0, old, true},
        {"event as text", packageWith(R"({"event":"1101"})"), 0, old, true},
        {"event as array", packageWith(R"({"event":[{"EvtImageMask":"1"}]})"), 0, old, true},
    };
    for (const Case& c : cases) {
        Globals::getInstance()->imageIndices = old;
        size_t linesBefore = logLines().size();
        EXPECT_EQ(Globals::getImageCount(c.package), c.count) << c.what;
        EXPECT_EQ(Globals::getInstance()->imageIndices, c.indices) << c.what;
        auto lines = logLines();
        bool logsError = std::find(lines.begin() + static_cast<long>(linesBefore), lines.end(),
                                   "Error: failed to update the image count!") != lines.end();
        EXPECT_EQ(logsError, c.logsError) << c.what;
    }
}

// Positions count from 0 within the list, while the stored values are server indices counted from
// 1.
TEST_F(EventLookups, ImagePositionsAreClampedAndRemovalsChecked) {
    Globals* g = Globals::getInstance();
    Globals::updateListOfImageIndices("1101");
    EXPECT_EQ(g->imageIndices, (std::vector<std::int32_t>{1, 2, 4}));
    std::int32_t position = 2;
    EXPECT_EQ(Globals::getNextImageIndex(position), 4) << "position 2 stands for server index 4";
    // The position is passed by reference and corrected in place: 7 becomes 2, the last of three
    // entries, and -4 further down becomes 0.
    position = 7;
    EXPECT_EQ(Globals::getNextImageIndex(position), 4);
    EXPECT_EQ(position, 2);
    position = -4;
    EXPECT_EQ(Globals::getNextImageIndex(position), 1);
    EXPECT_EQ(position, 0);

    // The argument is a position in the list. Position 1 of {1, 2, 4} holds server index 2, so {1,
    // 4} is left.
    Globals::removeImageAtIndex(1);
    EXPECT_EQ(g->imageIndices, (std::vector<std::int32_t>{1, 4}));
    // With two entries left, 2 is one past the end and must be refused without touching the list.
    Globals::removeImageAtIndex(2);
    EXPECT_TRUE(logged("Error @ Globals::removeImageAtIndex: invalid index 2"));
    Globals::removeImageAtIndex(-1);
    EXPECT_TRUE(logged("Error @ Globals::removeImageAtIndex: invalid index -1"));
    EXPECT_EQ(g->imageIndices, (std::vector<std::int32_t>{1, 4}));

    // Characters other than '1' mark no image, so all three texts give an empty list.
    for (const char* empty : {"", "000", "abc"}) {
        Globals::updateListOfImageIndices(empty);
        EXPECT_TRUE(g->imageIndices.empty()) << empty;
        position = 5;
        EXPECT_EQ(Globals::getNextImageIndex(position), 0) << empty;
        EXPECT_EQ(position, 5) << "unchanged when there are no images";
    }
    // Index 10 comes from the tenth character, so masks are not limited to nine slots.
    Globals::updateListOfImageIndices("0010000001");
    EXPECT_EQ(g->imageIndices, (std::vector<std::int32_t>{3, 10}));
}
