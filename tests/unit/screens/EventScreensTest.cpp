/*
 * Checks the find, create and event list screens: which message follows which kind of failure, how
 * the list counts and filters, and whether the navigation labels fit their buttons. A test opens a
 * scene through the fixture, which waits for the refused requests to end, and then passes a
 * made-up reply to the scene's handler and looks at the visible text. The event types live in the
 * Globals singleton, so the fixture empties them before and after each test, and a test that needs
 * some must add them before opening the scene.
 */
#include "ScreenTestFixture.h"

#include "frame/Globals.h"
#include "scenes/events/CreateScene.h"
#include "scenes/events/FindScene.h"
#include "scenes/events/My_EventScene.h"
#include "service/URLConnection.h"
#include "widgets/Button.h"
#include "widgets/TextField.h"

#include <json/reader.h>

#include <chrono>
#include <thread>

namespace {

constexpr const char* kNetworkMessage = "Something went wrong. Please check your network connection then try again.";

// Fills the package with both the raw text and its parsed form. With an empty body nothing is
// parsed and value keeps its default, as for a request that got no answer.
ResponsePackage replyOf(const std::string& body, RequestError error) {
    ResponsePackage package;
    package.response = body;
    package.error = error;
    if (!body.empty()) Json::Reader().parse(body, package.value);
    return package;
}

// What the request layer hands over when the service cannot be reached, times out or fails
// with a 5xx (no body is read then).
const RequestError kTransportFailures[] = {REQUEST_ERROR_TRANSFER_FAILED, REQUEST_ERROR_TIMED_OUT,
                                           REQUEST_ERROR_EMPTY, REQUEST_ERROR_SERVER};

// The event screens with the device online and the service at an address nobody listens on.
class EventScreensTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        engine::Settings::getInstance().setStringForKey(URLConnection::kBaseAddressKey,
                                                        "http://127.0.0.1:1/mem/svcs/");
        URLConnection::setNetworkStateSource([] { return true; });
        Globals::getInstance()->eventTypes.clear();
    }
    void TearDown() override {
        // Requests still pending are waited for while the fixture's network source is in place;
        // only then is the source cleared.
        settle();
        URLConnection::setNetworkStateSource({});
        Globals::getInstance()->eventTypes.clear();
        ScreenTest::TearDown();
    }
    // Frames until every request has had its answer (refused connections come back at once).
    void settle() {
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (URLConnection::pendingCount() > 0 && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            frames(1);
        }
        frames(2);
    }
    // Changes to the scene and waits for the requests pending after that, so their failures come
    // before whatever the test feeds in. Returns null if the active scene is not a Scene, so
    // callers assert the result before using it.
    template <class Scene> Scene* open(SceneType type) {
        SceneManager::changeToScene(type, TRANSITION_NONE, false);
        frames(2);
        settle();
        return dynamic_cast<Scene*>(SceneManager::getActiveScene());
    }
};

} // namespace

TEST_F(EventScreensTest, FindingWithTheServiceUnreachableBlamesTheNetworkNotTheInput) {
    auto* find = open<FindScene>(Find_Scene);
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(shows("An event short code is 8 characters long, alphanumeric."));
    find->idField->setText("12345678901");
    // Takes the whole path through a real request, which the dead address refuses; the loop below
    // covers the other errors by calling the handler directly.
    find->FindPressed(nullptr);
    settle();
    EXPECT_TRUE(shows(kNetworkMessage));
    EXPECT_FALSE(shows("Event Not Found!"));

    for (RequestError error : kTransportFailures) {
        // The pointer is taken again from each open, since the scene it named before may be gone
        // after the change.
        find = open<FindScene>(Find_Scene);
        ASSERT_NE(find, nullptr);
        find->CheckEvent(replyOf("", error));
        frames(1);
        EXPECT_TRUE(shows(kNetworkMessage)) << "error " << error;
    }
    // A refusal by the service is about the input.
    find = open<FindScene>(Find_Scene);
    ASSERT_NE(find, nullptr);
    // The error code is the same REQUEST_ERROR_SERVER that blamed the network in the loop above.
    // What differs is the body: a parsed "FAIL" means that the service did answer.
    find->CheckEvent(replyOf(R"({"stat":"FAIL","error":{"errtag":"[ERR_NOTFOUND]","code":404}})",
                             REQUEST_ERROR_SERVER));
    frames(1);
    EXPECT_TRUE(shows("Event Not Found!"));
    EXPECT_FALSE(shows(kNetworkMessage));
}

TEST_F(EventScreensTest, CreatingWithTheServiceUnreachableSaysSo) {
    for (RequestError error : kTransportFailures) {
        auto* create = open<CreateScene>(Create_Scene);
        ASSERT_NE(create, nullptr);
        create->CreateAccount(replyOf("", error));
        frames(1);
        EXPECT_TRUE(shows(kNetworkMessage)) << "error " << error;
        EXPECT_EQ(SceneManager::getActiveScene(), create) << "the form stays filled in";
    }
    auto* create = open<CreateScene>(Create_Scene);
    ASSERT_NE(create, nullptr);
    // Again the code of a transport failure, but with a body that carries the service's own
    // refusal, so the network message must stay away.
    create->CreateAccount(replyOf(R"({"stat":"FAIL","error":{"errtag":"[ERR_PARAM]","code":400}})",
                                  REQUEST_ERROR_SERVER));
    frames(1);
    EXPECT_FALSE(shows(kNetworkMessage));
}

TEST_F(EventScreensTest, TheHeaderCountsTheEventsAndTheSearchSaysWhatItMatches) {
    Globals* globals = Globals::getInstance();
    // Has to come before open: the size check below expects the type list to hold these nine and
    // one entry more as soon as the scene is up.
    for (int i = 1; i <= 9; ++i) globals->eventTypes.push_back(EventType{"Type " + std::to_string(i), std::to_string(i)});
    auto* list = open<My_EventScene>(My_Events_Scene);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->typeList.size(), 10u);
    ASSERT_NE(list->allEventsButton, nullptr);
    // Three events come in and two get a button: the one with EvtInvStatus 1 is left out of both
    // the list and the count in the header.
    list->Getevent(replyOf(R"({"stat":"OK","evlst":{"event":[
        {"EvtID":"10000000001","EvtName":"Central Park Party","EvtType":"1"},
        {"EvtID":"10000000002","EvtName":"Fair","EvtType":"2","EvtShortCode":"ABPARK12"},
        {"EvtID":"10000000003","EvtName":"Declined","EvtType":"2","EvtInvStatus":1}]}})",
                           REQUEST_ERROR_NONE));
    frames(1);
    ASSERT_EQ(list->eventButtons.size(), 2u);
    EXPECT_EQ(list->allEventsButton->getLabel()->getString(), "  All Events (2)");
    // A type filter narrows the list, not what "All Events" counts.
    list->selectedType = "1";
    list->drawEventsList();
    EXPECT_EQ(list->eventButtons.size(), 1u);
    EXPECT_EQ(list->allEventsButton->getLabel()->getString(), "  All Events (2)");

    const std::string placeholder = list->searchField->getPlaceHolder();
    EXPECT_NE(placeholder.find("ID"), std::string::npos) << placeholder;
    EXPECT_NE(placeholder.find("name"), std::string::npos) << placeholder;
    EXPECT_NE(placeholder.find("code"), std::string::npos) << placeholder;
}

namespace {
// Walks up the parents from node itself, so a node counts as inside itself; a null node is inside
// nothing.
bool isInside(const engine::Node* node, const engine::Node* ancestor) {
    for (const engine::Node* n = node; n; n = n->getParent())
        if (n == ancestor) return true;
    return false;
}
} // namespace

// Where the driver's dump puts them: each label's text within its own button, clear of the
// Home icon and of its neighbours.
TEST_F(EventScreensTest, EveryNavigationLabelFitsItsButton) {
    struct WindowSize {
        int width, height;
    };
    for (WindowSize window : {WindowSize{kWidth, kHeight}, WindowSize{720, 1280}, WindowSize{1080, 1920},
                              WindowSize{1536, 2048}})
    for (SceneType type : {Find_Scene, My_Events_Scene}) {
        // The size is set before the scene is opened, so that the scene is laid out for this
        // window and not for the previous one.
        engine::Director::getInstance().setFrameSize(window.width, window.height);
        const std::string size = std::to_string(window.width) + "x" + std::to_string(window.height);
        auto* scene = open<_UIScene>(type);
        ASSERT_NE(scene, nullptr);
        auto nodes = engine::SceneInspector::visibleNodes(scene);
        int buttons = 0;
        engine::Rect previousText;
        bool havePrevious = false;
        for (Button* button : scene->navBarButtons) {
            // The bar may have empty slots; they are skipped here and do not count towards the
            // number expected below.
            if (!button) continue;
            ++buttons;
            engine::Rect bounds, text, icon;
            bool haveText = false, haveIcon = false;
            std::string name;
            for (const auto& entry : nodes) {
                // Collects the button's own frame and those of the label and sprite beneath it,
                // all in world coordinates so that they can be compared. If a button held several
                // labels, the last one visited would be the one measured.
                if (entry.node == button) bounds = entry.worldRect;
                else if (entry.kind == "Label" && isInside(entry.node, button)) text = entry.worldRect, name = entry.text, haveText = true;
                else if (entry.kind == "Sprite" && isInside(entry.node, button)) icon = entry.worldRect, haveIcon = true;
            }
            ASSERT_TRUE(haveText) << "scene " << type << " button " << buttons << " at " << size;
            name += " at " + size;
            EXPECT_GE(text.getMinX(), bounds.getMinX()) << name << " starts left of its button (scene " << type << ")";
            EXPECT_LE(text.getMaxX(), bounds.getMaxX()) << name << " runs past its button (scene " << type << ")";
            EXPECT_LE(text.size.height, bounds.size.height) << name;
            if (haveIcon) {
                EXPECT_GE(text.getMinX(), icon.getMaxX() - 0.5f) << name << " runs under the Home icon";
            }
            // Compares with the button before it in navBarButtons, so this relies on the bar being
            // stored from left to right.
            if (havePrevious) {
                EXPECT_GE(text.getMinX(), previousText.getMaxX()) << name << " touches its neighbour";
            }
            previousText = text;
            havePrevious = true;
        }
        EXPECT_EQ(buttons, type == Find_Scene ? 4 : 3);
        // The file name holds the window size but not the scene, so saving both scenes would make
        // the second overwrite the first.
        if (type == Find_Scene && window.width != kWidth) {
            engine::Image picture = engine::Director::getInstance().captureScreen();
            std::filesystem::create_directories(SCREEN_ARTIFACT_DIR);
            EXPECT_TRUE(picture.saveFile(std::string(SCREEN_ARTIFACT_DIR) + "/navigation-bar-" + size + ".png",
                                         engine::ImageFormat::PNG)
                            .ok());
        }
    }
    // The director is shared and keeps its frame size until it is set again, so the last window,
    // 1536 by 2048, is undone here.
    engine::Director::getInstance().setFrameSize(kWidth, kHeight);
}
