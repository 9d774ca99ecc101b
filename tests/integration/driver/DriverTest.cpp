// The driver's tap-by-text rules and its scene dump, on widgets drawn offscreen.
#include "AutomationDriver.h"
#include "WidgetTestFixture.h"

#include "widgets/Button.h"
#include "widgets/TextField.h"
#include "widgets/TextLabel.h"

#include "engine/base/Clock.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace engine;

namespace {

// Each test builds widgets in the fixture's scene, feeds a small script to the driver and checks
// what came of it: the text reported on failure, the names collected in `pressed`, or the widget's
// own state. GoogleTest constructs a new fixture for each test, so `driver` and `pressed` start
// fresh there, but both carry over between several run() calls inside one test.
class DriverTest : public WidgetTest {
protected:
    // A button whose releases are counted under its name.
    Button* button(Node* parent, Vec2 at, const std::string& label, const std::string& name) {
        auto b = Button::create(parent, at, Size(100, 30), Color4B(30, 120, 200, 255), 1, Color4B(0, 0, 0, 255));
        b->setLabel(label, 14, Color4B(255, 255, 255, 255), "DejaVu Sans");
        // The name is captured by value because the callback runs long after this call has
        // returned. It is kept apart from the label so that buttons showing the same text can be
        // told apart.
        b->setReleasedCallback([this, name](IButton*) { pressed.push_back(name); });
        return b.get();
    }
    // Runs the script; returns what the driver reported on failure ("" when it passed).
    std::string run(const std::string& script) {
        // The capture has to be closed by GetCapturedStderr() before the next run(), as GoogleTest
        // allows one stderr capture at a time.
        testing::internal::CaptureStderr();
        int status = driver.run(script, "test", (std::filesystem::temp_directory_path() / "driver-test").string());
        std::string err = testing::internal::GetCapturedStderr();
        // Removing a file that does not exist is no error for std::filesystem::remove, so this
        // also holds for a script that passed and left nothing behind.
        std::filesystem::remove(std::filesystem::temp_directory_path() / "driver-test.failure.png");
        std::filesystem::remove(std::filesystem::temp_directory_path() / "driver-test.failure.json");
        return status == 0 ? "" : err;
    }

    AutomationDriver driver;
    std::vector<std::string> pressed;
};

TEST_F(DriverTest, TapPrefersTheButtonOverAPlainLabelWithTheSameText) {
    // The label is drawn above the button and nearer the top: the old rule would have taken it.
    button(scene.get(), Vec2(160, 100), "Continue", "button");
    TextLabel::create(scene.get(), Vec2(160, 400), "Continue", 14, Color4B(0, 0, 0, 255), Vec2(0.5f, 0.5f),
                      "DejaVu Sans");
    EXPECT_EQ(run("tap \"Continue\"\n"), "");
    // Comparing the whole list shows both that the button was hit and that it was released exactly
    // once.
    EXPECT_EQ(pressed, std::vector<std::string>{"button"});
}

TEST_F(DriverTest, SeveralButtonsWithOneTextNeedAnIndexInReadingOrder) {
    // The upper right button is created first on purpose: numbering by creation order would make
    // it 1, while reading order (higher y first, then smaller x) makes it 2.
    button(scene.get(), Vec2(220, 300), "State", "upper right");
    button(scene.get(), Vec2(60, 300), "State", "upper left");
    button(scene.get(), Vec2(60, 100), "State", "lower");

    std::string refused = run("tap \"State\"\n");
    EXPECT_NE(refused.find("3 nodes that take touches show \"State\""), std::string::npos) << refused;
    EXPECT_NE(refused.find("1: Button \"State\" at (60, 300)"), std::string::npos) << refused;
    EXPECT_NE(refused.find("2: Button \"State\" at (220, 300)"), std::string::npos) << refused;
    EXPECT_NE(refused.find("3: Button \"State\" at (60, 100)"), std::string::npos) << refused;
    // The refusal comes before any touch is sent, so an ambiguous tap has no side effect.
    EXPECT_TRUE(pressed.empty());

    EXPECT_EQ(run("tap \"State\" 1\ntap \"State\" 2\ntap \"State\" 3\n"), "");
    EXPECT_EQ(pressed, (std::vector<std::string>{"upper left", "upper right", "lower"}));
    EXPECT_NE(run("tap \"State\" 4\n").find("only 3 nodes show \"State\""), std::string::npos);
    EXPECT_NE(run("tap \"State\" 0\n").find("N from 1"), std::string::npos);
}

TEST_F(DriverTest, AButtonCoveredByAModalLayerIsOutOfReach) {
    button(scene.get(), Vec2(160, 100), "Close", "screen");
    // A full-screen layer that swallows touches, with its own "Close" above it.
    auto dimmer = Button::create(scene.get(), Vec2(0, 0), Size(kWidth, kHeight), Color4B(0, 0, 0, 90), Vec2(0, 0));
    // The layer sits at (0, 0) with its anchor in that corner, so positions inside it equal scene
    // positions.
    button(dimmer.get(), Vec2(160, 300), "Close", "dialog");
    // No index is given although two buttons read "Close": the covered one must not count as a
    // candidate, or the tap would be refused as ambiguous.
    EXPECT_EQ(run("tap \"Close\"\n"), "");
    EXPECT_EQ(pressed, std::vector<std::string>{"dialog"});
}

TEST_F(DriverTest, AFieldAndItsOwnTextAreOneTargetAndALongTextIsTappedInsideTheBox) {
    auto field = TextField::create(scene.get(), Vec2(160, 240), nullptr, "  Email", Size(200, 30),
                                   Color4B(0, 0, 0, 255), 14, Vec2(0.5f, 0.5f), "DejaVu Sans");
    // The box spans x 60 to 260, and 49 characters at size 14 run past it, so a tap aimed by the
    // text's extent could miss the field.
    field->setText("a.very.long.address.that.does.not.fit@example.com");
    // The typed "x" proves that the tap gave the field focus, and it lands at the end of the
    // existing text.
    EXPECT_EQ(run("tap \"a.very.long.address.that.does.not.fit@example.com\"\ntype \"x\"\n"), "");
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->getText(), "a.very.long.address.that.does.not.fit@example.comx");
}

TEST_F(DriverTest, DumpReportsTheRealEnabledState) {
    button(scene.get(), Vec2(160, 300), "Order TV", "tv")->setEnabled(false);
    button(scene.get(), Vec2(160, 200), "Inbox", "inbox");
    auto field = TextField::create(scene.get(), Vec2(160, 100), nullptr, "  Zip", Size(200, 30),
                                   Color4B(0, 0, 0, 255), 14, Vec2(0.5f, 0.5f), "DejaVu Sans");
    field->setEnabled(false);
    // The process id keeps test processes running side by side from sharing one dump file.
    auto path = std::filesystem::temp_directory_path() / ("driver-dump-" + std::to_string(::getpid()) + ".json");
    ASSERT_EQ(run("dump " + path.string() + "\n"), "");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(path);
    std::string dump = text.str();
    // Finds the widget's text and reads the first "enabled" flag after it, so it depends on the
    // dump writing a node's text before its flag. "missing" makes an absent widget fail the
    // comparison readably.
    auto enabledOf = [&](const std::string& kindAndText) {
        size_t at = dump.find(kindAndText);
        if (at == std::string::npos) return std::string("missing");
        size_t flag = dump.find("\"enabled\": ", at);
        // The key with its quotes, colon and space is 11 characters long; the value after it is
        // cut to 4 characters for true, otherwise to 5 for false.
        return dump.substr(flag + 11, dump.compare(flag + 11, 4, "true") == 0 ? 4 : 5);
    };
    EXPECT_EQ(enabledOf("\"text\": \"Order TV\""), "false") << dump;
    EXPECT_EQ(enabledOf("\"text\": \"Inbox\""), "true") << dump;
    // The kind is part of the search so that another node showing the same placeholder cannot be
    // matched instead.
    EXPECT_EQ(enabledOf("\"kind\": \"TextField\", \"text\": \"  Zip\""), "false") << dump;
}

TEST_F(DriverTest, KeptNamesFillEveryWordTheSameWayAndAnUnknownNameFailsTheLine) {
    TextLabel::create(scene.get(), Vec2(160, 400), "Your code: AB12", 14, Color4B(0, 0, 0, 255), Vec2(0.5f, 0.5f),
                      "DejaVu Sans");
    TextLabel::create(scene.get(), Vec2(160, 350), "Price: $5", 14, Color4B(0, 0, 0, 255), Vec2(0.5f, 0.5f),
                      "DejaVu Sans");
    button(scene.get(), Vec2(160, 200), "AB12", "code");
    auto field = TextField::create(scene.get(), Vec2(160, 100), nullptr, "Code", Size(200, 30),
                                   Color4B(0, 0, 0, 255), 14, Vec2(0.5f, 0.5f), "DejaVu Sans");
    // `remember` keeps what follows the prefix, here "AB12", so all three spellings tap the same
    // button; `:0:4` takes four characters from position 0. "$$5" and "$5" both come out as "$5",
    // since a digit starts no name.
    EXPECT_EQ(run("remember CODE \"Your code: \"\n"
                  "tap \"$CODE\"\n"
                  "tap \"${CODE}\"\n"
                  "tap \"${CODE:0:4}\"\n"
                  "expect \"Price: $$5\"\n"
                  "expect \"Price: $5\"\n"
                  "tap \"Code\"\n"
                  "type \"${CODE}-$CODE\"\n"),
              "");
    EXPECT_EQ(pressed, (std::vector<std::string>{"code", "code", "code"}));
    EXPECT_EQ(field->getText(), "AB12-AB12");

    for (const char* line : {"type \"${NOPE}\"\n", "type \"$NOPE\"\n", "expect \"x $NOPE_2 y\"\n"}) {
        // The tap succeeds and focuses the field first, so text typed by mistake would show up in
        // it.
        std::string refused = run(std::string("tap \"AB12-AB12\"\n") + line);
        // "NOPE_2" checks that an underscore and digits belong to the name rather than ending it.
        std::string name = std::string(line).find("NOPE_2") != std::string::npos ? "NOPE_2" : "NOPE";
        EXPECT_NE(refused.find("unknown name " + name), std::string::npos) << line << refused;
    }
    EXPECT_EQ(field->getText(), "AB12-AB12") << "a failing line types nothing";
}

TEST_F(DriverTest, WaitForKeepsVirtualTimeToRealTimeUntilTheTextShows) {
    // Work outside the app that takes real time (a book the service renders), which the
    // screen polls for every second of its own time, as the order summary does every five.
    std::atomic<bool> rendered{false};
    std::thread service([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        rendered = true;
    });
    scene->schedule(
        [&](float) {
            // The name check keeps later polls from adding a second label.
            if (rendered && !scene->getChildByName("done")) {
                auto label = TextLabel::create(scene.get(), Vec2(160, 240), "Order Submitted", 14,
                                               Color4B(0, 0, 0, 255), Vec2(0.5f, 0.5f), "DejaVu Sans");
                label->setName("done");
            }
        },
        1.0f, "poll");
    const double virtualStart = Clock::now();
    const auto realStart = std::chrono::steady_clock::now();
    std::string result = run("wait-for \"Submitted\" 600\n");
    const double realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart).count();
    const double virtualSeconds = Clock::now() - virtualStart;
    // Joined before the checks, since destroying a thread that is still joinable terminates the
    // program.
    service.join();
    EXPECT_EQ(result, "");
    // Unpaced, 600 s of frames would have run past the work and failed.
    EXPECT_GE(virtualSeconds, 1.5);
    // The 0.05 s leaves room for virtual time advancing in whole steps.
    EXPECT_LE(virtualSeconds, realSeconds + 0.05) << "virtual time ran ahead of real time";

    // Already shown: no frame runs.
    const double before = Clock::now();
    EXPECT_EQ(run("wait-for \"Order\" 30\n"), "");
    // Exact equality of doubles is right here: the clock must not have moved at all.
    EXPECT_EQ(Clock::now(), before);

    std::string refused = run("wait-for \"Submit Error\" 0.2\n");
    EXPECT_NE(refused.find("no visible label contains \"Submit Error\" after 0.2 s"), std::string::npos) << refused;
    // The lines lack the seconds, lack the quotes and give a negative time. "Order" is already on
    // screen, so only the syntax check can make them fail.
    for (const char* line : {"wait-for \"Order\"\n", "wait-for Order 3\n", "wait-for \"Order\" -1\n"})
        EXPECT_NE(run(line).find("expected: wait-for \"TEXT\" SECONDS"), std::string::npos) << line;
}

} // namespace
