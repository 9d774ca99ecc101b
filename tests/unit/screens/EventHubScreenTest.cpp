/*
 * Checks what the event hub shows when it is handed an event with long texts, or told that the
 * event has no pictures. The fixture goes to the hub with the service at a dead local address and
 * waits for the pending requests to end. The tests then call the hub's own reply methods, so that
 * a late answer does not overwrite what they feed in. One test compares label texts and sizes, the
 * other captures the screen and measures the contrast of the letters.
 */
#include "ScreenTestFixture.h"

#include "scenes/events/EventOptions.h"
#include "service/URLConnection.h"
#include "widgets/TextLabel.h"

#include "engine/image/Image.h"

#include <json/reader.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Three bytes in UTF-8, which is why the checks on cut texts use its size() and not 1.
const std::string kEllipsis = "\u2026";

ResponsePackage eventReply(const Json::Value& event) {
    ResponsePackage package;
    package.error = REQUEST_ERROR_NONE;
    package.value["stat"] = "OK";
    package.value["evlst"]["event"] = event;
    return package;
}

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted. The
// weights add up to 1, so black gives 0 and white gives 1. rgb must point to at least three bytes.
double luminance(const std::uint8_t* rgb) {
    auto channel = [](std::uint8_t c) {
        double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(rgb[0]) + 0.7152 * channel(rgb[1]) + 0.0722 * channel(rgb[2]);
}

// The hub of an event, with the service at an address nobody listens on.
class EventHubScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        engine::Settings::getInstance().setStringForKey(URLConnection::kBaseAddressKey,
                                                        "http://127.0.0.1:1/mem/svcs/");
        URLConnection::setNetworkStateSource([] { return true; });
        SceneManager::changeToScene(Event_Options_Scene, TRANSITION_NONE, false);
        frames(2);
        settle();
        hub = dynamic_cast<EventOptions*>(SceneManager::getActiveScene());
    }
    void TearDown() override {
        settle();
        URLConnection::setNetworkStateSource({});
        ScreenTest::TearDown();
    }
    // Runs frames while requests are pending, then two more so that the last answer can reach the
    // screen. After 10 seconds it stops waiting without failing the test, so a request that hangs
    // cannot block the run.
    void settle() {
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (URLConnection::pendingCount() > 0 && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            frames(1);
        }
        frames(2);
    }
    // Whether the label's text, as laid out at its size, stays inside its box.
    static bool fitsItsBox(TextLabel* label) {
        engine::Size used = label->getInnerLabel()->getTextSize();
        return used.width <= label->getSize().width + 0.5f && used.height <= label->getSize().height + 0.5f;
    }
    EventOptions* hub = nullptr;
};

} // namespace

TEST_F(EventHubScreenTest, LongDetailsAreCutWithAnEllipsisAndNeverRunOutOfTheirLines) {
    ASSERT_NE(hub, nullptr);
    const std::string word38 = "Supercalifragilisticexpialidociousness";
    ASSERT_EQ(word38.size(), 38u);
    const std::string longDescription =
        "Blankets, lemonade, music and games for the whole family; bring a chair, a hat and sunscreen, and come "
        "early for the best places under the old trees by the water, where the ducks swim, and the " + word38;
    // The two flags say which label has to end in an ellipsis. The last location is 30 + 3 * 2 =
    // 36 bytes but 33 characters, so counting bytes and counting characters differ there.
    struct Case {
        const char* what;
        std::string description, location;
        bool descriptionCut, locationCut;
    } cases[] = {
        {"short texts", "Cards and photos", "Garden", false, false},
        {"a long word that fits on a line of its own", "Cards and photos " + word38, "Garden", false, false},
        {"more than four lines, ending in a long word", longDescription, "Garden", true, false},
        {"a location of wide letters", "Cards", std::string(36, 'W'), false, true},
        {"accented letters are cut whole", "Cards", std::string(30, 'W') + "\xC3\xA9\xC3\xA9\xC3\xA9", false, true},
    };
    for (const Case& c : cases) {
        Json::Value event;
        event["EvtID"] = "10000000001";
        event["EvtName"] = "Long Details";
        event["EvtDesc"] = c.description;
        event["EvtLoc"] = c.location;
        event["EvtStartTime"] = "2016-05-21 14:30:00";
        event["EvtMgmtLvl"] = 5;
        // One hub takes the replies in turn, so the description cut in the third case must be
        // whole again in the fourth.
        hub->GotEvent(eventReply(event));
        struct Line {
            TextLabel* label;
            std::string full;
            bool cut;
        } lines[] = {{hub->descriptionLabel, "Description:  " + c.description, c.descriptionCut},
                     {hub->whereLabel, "Where: " + c.location, c.locationCut}};
        for (const Line& line : lines) {
            const std::string shown = line.label->getText();
            EXPECT_TRUE(fitsItsBox(line.label)) << c.what << ": \"" << shown << "\" runs out of its box";
            if (!line.cut) {
                EXPECT_EQ(shown, line.full) << c.what;
                continue;
            }
            // Guarantees at least one byte before the ellipsis: the subtractions below cannot wrap
            // around, and start.back() needs a non-empty string.
            ASSERT_GT(shown.size(), kEllipsis.size()) << c.what;
            EXPECT_EQ(shown.substr(shown.size() - kEllipsis.size()), kEllipsis) << c.what << ": " << shown;
            std::string start = shown.substr(0, shown.size() - kEllipsis.size());
            EXPECT_EQ(line.full.compare(0, start.size(), start), 0) << c.what << ": " << shown;
            // Limits how much may be lost: "Where: " plus 36 bytes is 43, a third of that is 14,
            // so at least 15 bytes must be kept.
            EXPECT_GT(start.size(), line.full.size() / 3) << c.what << ": cut far shorter than its room";
            // What is kept is whole characters.
            EXPECT_NE(static_cast<unsigned char>(start.back()) & 0xC0, 0x80) << c.what;
        }
    }
}

TEST_F(EventHubScreenTest, TheEmptyStateReadsAgainstTheScreenBehindIt) {
    ASSERT_NE(hub, nullptr);
    if (!hasPicture("dm_bg.jpg")) GTEST_SKIP() << "the app's pictures are not built (target assets)";
    hub->didUpdateEventImageCount(0);
    frames(2);
    ASSERT_NE(hub->noImagesLabel, nullptr);
    engine::Image screen = engine::Director::getInstance().captureScreen();
    ASSERT_FALSE(screen.empty());
    // The text's own box, in pixels from the top.
    engine::Label* text = hub->noImagesLabel->getInnerLabel();
    const engine::Vec2 low = text->convertToWorldSpace(engine::Vec2(0, 0));
    const engine::Vec2 high = text->convertToWorldSpace(engine::Vec2(text->getContentSize().width, text->getContentSize().height));
    // The label's corners are in the scene's units and the picture is in pixels; the ratio of the
    // two widths converts them.
    const float scale = static_cast<float>(screen.width) / hub->winWidth;
    // Both start at the far end so that real pixels replace them. A box without pixels would give
    // 0.05 / 1.05, about 0.05, and fail the test.
    double darkest = 1, brightest = 0;
    for (int y = static_cast<int>(low.y * scale) + 1; y < static_cast<int>(high.y * scale) - 1; ++y)
        for (int x = static_cast<int>(low.x * scale) + 1; x < static_cast<int>(high.x * scale) - 1; ++x) {
            // y counts up from the bottom while the picture's rows count down from the top, hence
            // the flip.
            double l = luminance(screen.pixel(x, screen.height - 1 - y));
            darkest = std::min(darkest, l);
            brightest = std::max(brightest, l);
        }
    // The letters against what lies around them: at least the 4.5 to 1 of readable text.
    EXPECT_GE((brightest + 0.05) / (darkest + 0.05), 4.5);
}
