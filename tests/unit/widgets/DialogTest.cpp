/*
 * Drives message boxes, toasts and loading notices on a live scene by tapping at world positions
 * and stepping frames. Most checks ask whether a node still hangs under the scene, which answer
 * was heard, or how large a laid out part is. An answered box leaves the scene on the following
 * frame, while a replaced toast and a removed notice leave at once, so the place of each frame
 * step matters. The toast manager is shared by all tests and is reset after each one.
 */
#include "WidgetTestFixture.h"

#include "widgets/Button.h"
#include "widgets/LoadingMessage.h"
#include "widgets/TextLabel.h"
#include "widgets/Toast.h"
#include "widgets/ToastManager.h"
#include "widgets/UIMessageBox.h"

#include "frame/_UIScene.h"

using namespace engine;

namespace {
// Accepts every option except the close button's, which it accepts when closeAllowed is set. Each
// answer is recorded either way, so a refused close still shows up in heard.
struct Answers : UIMessageBoxDelegate {
    bool messageBoxOptionClicked(UIMessageBox*, const std::string& option) override {
        heard.push_back(option);
        return option != "UIMessageBox_Close_X" || closeAllowed;
    }
    std::vector<std::string> heard;
    bool closeAllowed = false;
};

// Half the content size is the centre in the node's own coordinates; the conversion then follows
// the node's parents, so the result can be tapped.
Vec2 worldCentre(Node* node) {
    return node->convertToWorldSpace(Vec2(node->getContentSize().width / 2, node->getContentSize().height / 2));
}

// Walks up from the node to the root. The scene itself counts as on stage, and a null or detached
// node gives false.
bool onStage(Node* node, Node* scene) {
    for (Node* n = node; n; n = n->getParent())
        if (n == scene) return true;
    return false;
}
} // namespace

class DialogTest : public WidgetTest {
protected:
    void TearDown() override {
        // The current toast lives in the shared manager, so it is dropped before the scene is torn
        // down.
        ToastManager::getInstance()->changeScenes();
        WidgetTest::TearDown();
    }
};

TEST_F(DialogTest, DelegateDecidesWhetherTheBoxCloses) {
    Answers answers;
    auto box = UIMessageBox::createMessageBox(&answers, "Question", "Really?", 2, "Yes", "No");
    ASSERT_TRUE(onStage(box.get(), scene.get()));
    ASSERT_EQ(box->getOptionButtons().size(), 2u);
    tap(worldCentre(box->getCloseButton()));
    EXPECT_EQ(answers.heard, std::vector<std::string>{"UIMessageBox_Close_X"});
    // A closing box goes on the next frame, so without this step the check below would pass even
    // for a box that is about to close.
    frames(1);
    EXPECT_TRUE(onStage(box.get(), scene.get())) << "false keeps the box open";

    Button* yes = box->getOptionButtons().at("Yes");
    Button* no = box->getOptionButtons().at("No");
    // Both points are taken before the first tap, because that tap starts the closing and the
    // second one has to land in the same frame.
    Vec2 yesAt = worldCentre(yes), noAt = worldCentre(no);
    tap(yesAt);
    EXPECT_EQ(box->getBackgroundDimmer()->getOpacity(), 0) << "hidden at once";
    tap(noAt); // same frame: the delegate has let go
    EXPECT_EQ(answers.heard, (std::vector<std::string>{"UIMessageBox_Close_X", "Yes"}));
    // Clearing the delegate is what keeps the second tap from adding "No" to the answers.
    EXPECT_EQ(box->getDelegate(), nullptr);
    frames(1);
    EXPECT_FALSE(onStage(box.get(), scene.get())) << "gone on the next frame";
    EXPECT_EQ(scene->getChildrenCount(), 0);
}

TEST_F(DialogTest, ABoxWithItsOwnHandlerAnswersInPlaceOfTheDelegate) {
    Answers answers;
    auto box = UIMessageBox::createMessageBox(&answers, "Question", "Really?", 2, "Yes", "No");
    std::vector<std::string> heard;
    // The return value has the same meaning as the delegate's: true closes the box, false leaves
    // it open.
    box->setAnswerHandler([&](UIMessageBox* answered, const std::string& option) {
        EXPECT_EQ(answered, box.get());
        heard.push_back(option);
        return option == "Yes";
    });
    Vec2 yesAt = worldCentre(box->getOptionButtons().at("Yes"));
    tap(worldCentre(box->getOptionButtons().at("No")));
    frames(1);
    EXPECT_TRUE(onStage(box.get(), scene.get())) << "false keeps the box open";
    // "No" was refused, so the box still answers; the first of these two taps is accepted and the
    // second must not be heard.
    tap(yesAt);
    tap(yesAt); // same frame: the handler has let go
    EXPECT_EQ(heard, (std::vector<std::string>{"No", "Yes"}));
    EXPECT_TRUE(answers.heard.empty()) << "the delegate hears nothing of a box with its own handler";
    frames(1);
    EXPECT_FALSE(onStage(box.get(), scene.get()));
}

TEST_F(DialogTest, BoxIsModal) {
    int below = 0;
    auto button = Button::create(scene.get(), Vec2(5, 5), Size(10, 10), Color4B(9, 9, 9, 255));
    button->setReleasedCallback([&](IButton*) { ++below; });
    auto box = UIMessageBox::createMessageBox(nullptr, "Note", "Text", 1, "Okay");
    // The point lies on the button, as the last tap of this test confirms, so a count of 0 here is
    // due to the box above it.
    tap(Vec2(5, 5));
    EXPECT_EQ(below, 0);
    tap(worldCentre(box->getOptionButtons().at("Okay")));
    frames(1);
    EXPECT_FALSE(onStage(box.get(), scene.get())) << "without a delegate any option closes";
    tap(Vec2(5, 5));
    EXPECT_EQ(below, 1);
}

TEST_F(DialogTest, LongMessagesGetASmallerFont) {
    auto repeated = [](const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += piece;
        return text;
    };
    // Each text is paired with the font size expected for it. 250 letters get 2.5 % of the screen
    // height and 500 get half of that. The accented letter takes two bytes, so 250 of them make
    // 500 bytes and must still get the larger font: the length that counts is in characters.
    struct Case {
        std::string message;
        float fontSize;
    } cases[] = {
        {repeated("a", 250), 0.025f * kHeight},
        {repeated("a", 500), 0.0125f * kHeight},
        {repeated("\xc3\xa9", 250), 0.025f * kHeight}, // 250 characters in 500 bytes
        {repeated("\xc3\xa9", 500), 0.0125f * kHeight},
    };
    for (const auto& c : cases) {
        auto box = UIMessageBox::createMessageBox(nullptr, "T", c.message, 1, "Okay");
        EXPECT_FLOAT_EQ(box->getMessageLabel()->getFontSize(), c.fontSize) << c.message.size() << " bytes";
        box->removeMessageBox();
    }
}

TEST_F(DialogTest, OptionLayouts) {
    // m is the margin around and between the options, 2 % of the screen height.
    const float W = kWidth, H = kHeight, m = 0.02f * H;
    // boxHeight is a share of the screen height and areaFraction the share of the box given to the
    // options. Two options get 0.40 x 0.30 = 0.12 of the screen height, five get 0.50 x 0.45 =
    // 0.225.
    struct Case {
        int n;
        float boxHeight, areaFraction;
    } cases[] = {{1, 0.40f, 0.30f}, {2, 0.40f, 0.30f}, {3, 0.45f, 0.35f}, {4, 0.45f, 0.35f}, {5, 0.50f, 0.45f}};
    const char* texts[] = {"A", "B", "C", "D", "E"};
    for (const auto& c : cases) {
        auto box = UIMessageBox::createMessageBox(nullptr, "T", "M", std::vector<std::string>(texts, texts + c.n));
        // A and B are the width and height of the options' area, on which the expected sizes below
        // rest.
        float A = 0.8f * W, B = c.boxHeight * H * c.areaFraction;
        EXPECT_FLOAT_EQ(box->getContentSize().height, c.boxHeight * H) << c.n;
        ASSERT_EQ(static_cast<int>(box->getOptionButtons().size()), c.n);
        Button* first = box->getOptionButtons().at("A");
        // A single option is centred in the area and sized by it, with no margins involved.
        if (c.n == 1) {
            EXPECT_EQ(first->getContentSize(), Size(0.6f * A, 0.5f * B));
            EXPECT_EQ(first->getPosition(), Vec2(A / 2, B / 2));
        } else {
            // A pair is anchored at mid height of its left edge; with more rows the first button
            // hangs from its top left corner.
            EXPECT_EQ(first->getAnchorPoint(), Vec2(0, c.n == 2 ? 0.5f : 1.0f)) << c.n;
            // Two columns share the width left by three margins: left, middle and right.
            EXPECT_FLOAT_EQ(first->getContentSize().width, (A - 3 * m) / 2);
        }
        if (c.n == 5) {
            // The odd fifth option stands alone in the last row, centred and one margin above the
            // bottom.
            EXPECT_EQ(box->getOptionButtons().at("E")->getPosition(), Vec2(A / 2, m));
            // Three rows and four margins: (0.225 - 0.08) / 3, or about 0.048 of the screen height
            // for each button.
            EXPECT_FLOAT_EQ(first->getContentSize().height, (B - 4 * m) / 3);
        }
        EXPECT_FLOAT_EQ(first->getLabelFontSize(), first->getContentSize().height / 2);
        EXPECT_EQ(first->getValueForKey("optionString"), "A");
        box->removeMessageBox();
    }
    // Every box was removed inside the loop, so after a frame the scene must have no children
    // left.
    frames(1);
    EXPECT_EQ(scene->getChildrenCount(), 0);
}

TEST_F(DialogTest, UnsupportedOptionCountsShowNoOptionsButStillClose) {
    // One count below and one above the range of one to five that the layouts cover.
    for (int n : {0, 7}) {
        LogCapture log;
        std::vector<std::string> options(static_cast<size_t>(n), "X");
        // Gives the options distinct texts, X0 to X6, since buttons are looked up by their text.
        for (int i = 0; i < n; ++i) options[static_cast<size_t>(i)] += std::to_string(i);
        Answers answers;
        // Without this the delegate would refuse the close button and the box would stay.
        answers.closeAllowed = true;
        auto box = UIMessageBox::createMessageBox(&answers, "T", "M", options);
        EXPECT_TRUE(box->getOptionButtons().empty());
        EXPECT_TRUE(log.contains("ALERT! MessageBoxes are not designed to display more than 4 options.")) << n;
        EXPECT_FLOAT_EQ(box->getContentSize().height, 0.35f * kHeight);
        tap(worldCentre(box->getCloseButton()));
        frames(1);
        EXPECT_FALSE(onStage(box.get(), scene.get()));
    }
}

TEST_F(DialogTest, ContentVariantTakesTheContentWidth) {
    auto content = Node::create();
    content->setContentSize(Size(250, 100));
    auto box = UIMessageBox::createMessageBox(nullptr, "Edit", content.get(), 2, "Save", "Cancel");
    // The width is the content's own 250. The height is the content's 100 plus fixed shares of the
    // screen height, 0.072 and 0.15.
    EXPECT_EQ(box->getContentSize(), Size(250, 0.072f * kHeight + 100 + 0.15f * kHeight));
    EXPECT_EQ(content->getParent(), box.get());
    // The box takes over the content's anchor and pins it at the middle of its top edge.
    EXPECT_EQ(content->getAnchorPoint(), Vec2(0.5f, 1));
    Button* save = box->getOptionButtons().at("Save");
    EXPECT_EQ(save->getContentSize().width, 0.4f * 250);
    EXPECT_FLOAT_EQ(save->getLabelFontSize(), 0.0275f * kHeight);
    LogCapture log;
    // Five options fit a box with a text message, but one with a content node shows none of them
    // and logs the alert.
    auto five = UIMessageBox::createMessageBox(nullptr, "T", Node::create().get(),
                                               std::vector<std::string>{"a", "b", "c", "d", "e"});
    EXPECT_TRUE(five->getOptionButtons().empty());
    EXPECT_TRUE(log.contains("ALERT!"));
}

TEST_F(DialogTest, ToastLivesThreeAndAHalfSeconds) {
    auto toast = Toast::MakeToast("Saved", 3);
    ASSERT_EQ(toast->getParent(), scene.get());
    EXPECT_EQ(toast->getOpacity(), 0);
    EXPECT_EQ(toast->getPosition(), Vec2(0.5f * kWidth, 0.8f * kHeight));
    // Four frames make 0.1 s, so a frame is 25 ms. The running totals below are 4, 40, 138 and 144
    // frames, which put the last two checks on either side of 3.5 s.
    frames(4); // 0.1 s
    // The toast is still fading in: it is visible but not yet opaque.
    EXPECT_GT(toast->getOpacity(), 0);
    EXPECT_LT(toast->getOpacity(), 255);
    frames(36); // 1 s
    EXPECT_EQ(toast->getOpacity(), 255);
    frames(98); // 3.45 s
    EXPECT_EQ(toast->getParent(), scene.get());
    frames(6); // 3.6 s
    EXPECT_EQ(toast->getParent(), nullptr);
    EXPECT_EQ(ToastManager::getInstance()->getCurrentToast(), nullptr);
}

TEST_F(DialogTest, NewToastReplacesTheVisibleOne) {
    auto first = Toast::MakeToast("One", 3);
    auto second = Toast::MakeToast("Two", 2);
    // No frame has run since the second call, so the replacement happens within it.
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(second->getParent(), scene.get());
    EXPECT_EQ(ToastManager::getInstance()->getCurrentToast(), second.get());
    // Its actions are stopped along with it, so nothing of its timed life is left to run.
    EXPECT_EQ(first->getNumberOfRunningActions(), 0);
}

namespace {
// A scene with empty callbacks, enough to be changed to.
class PlainScene : public _UIScene {
public:
    PlainScene() : _UIScene(Home_Scene, 0, 0, 0) {}
    void didEnter() override {}
    void didExit() override {}
    void didUpdate(float) override {}
};
} // namespace

TEST_F(DialogTest, SceneChangeRemovesTheToast) {
    auto toast = Toast::MakeToast("Bye", 3);
    auto next = makeRef<PlainScene>();
    SceneManager::changeToScene(next.get(), TRANSITION_NONE, false);
    // Checked before any frame: the scene change itself takes the toast away.
    EXPECT_EQ(toast->getParent(), nullptr);
    EXPECT_EQ(ToastManager::getInstance()->getCurrentToast(), nullptr);
    frames(1);
    // Overlays now go to the navigator's scene.
    auto box = UIMessageBox::createMessageBox(nullptr, "T", "M", 1, "Okay");
    EXPECT_TRUE(onStage(box.get(), next.get()));
}

TEST_F(DialogTest, LoadingNoticeBlocksUntilRemoved) {
    int below = 0;
    auto button = Button::create(scene.get(), Vec2(160, 100), Size(40, 40), Color4B(9, 9, 9, 255));
    button->setReleasedCallback([&](IButton*) { ++below; });
    auto notice = LoadingMessage::showWithMessage(nullptr, "Sending...");
    ASSERT_EQ(notice->getParent(), scene.get());
    EXPECT_EQ(notice->getTextLabel()->getText(), "Sending...");
    tap(Vec2(160, 100));
    EXPECT_EQ(below, 0);
    notice->remove();
    // Unlike an answered box, the notice is off the scene as soon as it is told to go, and taps
    // reach the button again without a frame in between.
    EXPECT_EQ(notice->getParent(), nullptr);
    tap(Vec2(160, 100));
    EXPECT_EQ(below, 1);
}
