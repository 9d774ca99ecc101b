/*
 * Checks how labels fit their text into a box and how the text field accepts, refuses and reports
 * input. Expected label sizes come from measuring the same text with the same rasterizer, so they
 * don't depend on fixed pixel widths. Field tests tap the field to start editing, then send text
 * and keys through the director; callbacks collect the accepted changes and completed texts. A
 * refused edit shows up in three places: the old text is back, no change is recorded and a toast
 * gives the reason.
 */
#include "WidgetTestFixture.h"

#include "widgets/MyDrawNode.h"
#include "widgets/TextField.h"
#include "widgets/TextLabel.h"
#include "widgets/Toast.h"
#include "widgets/ToastManager.h"

#include "engine/text/TextRasterizer.h"

#include <chrono>

using namespace engine;

namespace {
constexpr Color4B kBlack(0, 0, 0, 255);
constexpr Color4B kNone(0, 0, 0, 0);
const char* kFont = "DejaVu Sans";

// Measures the text without a box, so a test can build one that fits exactly at a chosen font
// size. It gives 0 when measuring fails.
float textWidth(const std::string& text, float size) {
    TextStyle style;
    style.font = kFont;
    style.fontSize = size;
    auto measured = TextRasterizer::getInstance().measure(text, style);
    return measured ? static_cast<float>(measured->textWidth) : 0;
}

// Gives an empty string when no toast is showing, so a comparison with an expected message fails
// instead of reading through a null pointer.
std::string currentToastText() {
    Toast* toast = ToastManager::getInstance()->getCurrentToast();
    return toast ? toast->getText() : std::string();
}
} // namespace

class TextLabelTest : public WidgetTest {};

TEST_F(TextLabelTest, ShrinksInStepsOfTwoAndEndsOneStepBelowTheFit) {
    const std::string text = "Shrinking label";
    // Guards the setup: if both sizes measured the same, the box would already fit at 28 and the
    // expected result would be wrong.
    ASSERT_GT(textWidth(text, 28), textWidth(text, 26));
    Size box(textWidth(text, 26), 200); // overflows at 30 and 28, fits at 26
    auto label = TextLabel::create(scene.get(), Vec2(100, 100), text, box, 30, kNone, kBlack, Vec2(0.5f, 0.5f), 0,
                                   kNone, kFont, false);
    // The size goes 30, 28, 26; the text fits at 26, and one further step leads to 24. The box is
    // 200 high, so only the width decides.
    EXPECT_FLOAT_EQ(label->getFontSize(), 24.0f);
    EXPECT_EQ(label->getSize(), box);

    auto kept = TextLabel::create(scene.get(), Vec2(100, 100), text, box, kBlack, 30, Vec2(0.5f, 0.5f), kFont, true);
    EXPECT_FLOAT_EQ(kept->getFontSize(), 30.0f) << "no-shrink keeps the size";
}

TEST_F(TextLabelTest, ZeroBoxTakesTheSizeOfItsText) {
    auto label = TextLabel::create(scene.get(), Vec2(10, 10), "Sized by text", 20, kBlack, Vec2(0, 0), kFont);
    Size text = label->getInnerLabel()->getTextSize();
    EXPECT_GT(text.width, 0);
    EXPECT_EQ(label->getContentSize(), text);
    EXPECT_EQ(label->getSize(), text);
}

TEST_F(TextLabelTest, AutomaticSizeBackgroundAndTrueTypeFiles) {
    const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // 0: box width / characters x 2 = 40, limited to 0.9 x 30 = 27; wrapped in the box until it fits.
    auto label = TextLabel::create(scene.get(), Vec2(0, 0), "Some words to wrap", Size(100, 30), 0,
                                   Color4B(50, 50, 50, 255), Color4B(255, 255, 255, 255), Vec2(0, 0), 2, kBlack, ttf,
                                   false);
    EXPECT_TRUE(label->isTrueType());
    Size text = label->getInnerLabel()->getTextSize();
    // The start size of 27 less at least one step of 2.
    EXPECT_LE(label->getFontSize(), 25.0f);
    EXPECT_LE(text.height, 30.0f + 2 * 2 * 2) << "at most one shrink step above the fit";
    ASSERT_NE(label->getBackground(), nullptr);
    EXPECT_EQ(label->getBackground()->getFrameSize(), Size(100, 30));
    label->setOpacity(0);
    EXPECT_EQ(label->getInnerLabel()->getOpacity(), 0);
    EXPECT_EQ(label->getBackground()->getBackgroundColor().a, 255) << "only the text fades";
}

class TextFieldTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        field = TextField::create(scene.get(), Vec2(160, 240), nullptr, "Name", Size(200, 40), kBlack, 0,
                                  Vec2(0.5f, 0.5f), kFont);
        field->setInputChangedCallback([this](TextField*, const char* text) { changes.emplace_back(text); });
        field->setInputCompleteCallback([this](TextField*, const char* text) { completed.emplace_back(text); });
    }
    void TearDown() override {
        // The toast manager is a single instance that outlives the test, so it hears of the change
        // before the base class takes the scene down.
        ToastManager::getInstance()->changeScenes();
        WidgetTest::TearDown();
    }
    // Hands over the whole string as one input, so one call leads to at most one reported change,
    // however long the text is.
    void type(const std::string& text) { Director::getInstance().handleTextInput(text); }
    RefPtr<TextField> field;
    std::vector<std::string> changes, completed;
};

TEST_F(TextFieldTest, TapOpensTheKeyboardAndTypingIsReported) {
    EXPECT_FALSE(field->isEditing());
    tap(Vec2(160, 240));
    ASSERT_TRUE(field->isEditing());
    type("ab");
    type("c");
    EXPECT_EQ(changes, (std::vector<std::string>{"ab", "abc"}));
    EXPECT_EQ(field->getPreviousText(), "abc");
    Director::getInstance().handleKey(KeyCode::Return);
    EXPECT_EQ(completed, std::vector<std::string>{"abc"});
    EXPECT_FALSE(field->isEditing());
}

TEST_F(TextFieldTest, LineBreakIsRefusedAndThePreviousTextRestored) {
    tap(Vec2(160, 240));
    type("abc");
    type("x\ny");
    // The input is refused as a whole: the harmless x and y are dropped along with the line break.
    EXPECT_EQ(field->getText(), "abc");
    EXPECT_EQ(changes, std::vector<std::string>{"abc"});
    EXPECT_EQ(currentToastText(), "Invalid Character");
    field->multiLineAllowed = true;
    type("\nz");
    EXPECT_EQ(field->getText(), "abc\nz");
}

TEST_F(TextFieldTest, RefusedEditOfAPrefilledFieldKeepsTheOwnersText) {
    // The text is set by code, not typed, so the field must take it as the text to go back to;
    // otherwise the refusal below would restore an outdated one.
    field->setText("jane@example.com");
    tap(Vec2(160, 240));
    type("\n");
    EXPECT_EQ(field->getText(), "jane@example.com");
    EXPECT_TRUE(changes.empty());
}

TEST_F(TextFieldTest, MaximumLengthBlinksWarnsAndRestores) {
    field->setMaximumLength(5);
    tap(Vec2(160, 240));
    type("abcde");
    type("f");
    EXPECT_EQ(field->getText(), "abcde");
    EXPECT_EQ(changes, std::vector<std::string>{"abcde"});
    EXPECT_EQ(currentToastText(), "Maximum characters hit");
    EXPECT_GT(field->getNumberOfRunningActions(), 0) << "the field blinks";
    // The blink switches visibility, so the test waits for it to end and makes sure that the field
    // isn't left hidden.
    frames(20);
    EXPECT_TRUE(field->isVisible());
    // Clearing the field is always accepted.
    for (int i = 0; i < 5; ++i) Director::getInstance().handleKey(KeyCode::Backspace);
    EXPECT_EQ(changes.back(), "");
    EXPECT_EQ(field->getPreviousText(), "");
}

TEST_F(TextFieldTest, HugeAndMalformedPastesDoNotBreakTheField) {
    field->setMaximumLength(64);
    tap(Vec2(160, 240));
    std::string megabyte(1 << 20, 'q');
    type(megabyte);
    // A text over the limit is refused entirely, not cut to the first 64 characters.
    EXPECT_EQ(field->getText(), "");
    EXPECT_EQ(currentToastText(), "Maximum characters hit");
    // These bytes are not valid UTF-8: 0xff and 0xfe never occur in it, 0x80 is a continuation
    // without a start, and 0xc3 starts a pair that never ends. The field must keep them unchanged.
    type("ok\xff\xfe\x80\xc3");
    EXPECT_EQ(field->getText(), "ok\xff\xfe\x80\xc3");
    EXPECT_EQ(changes.back(), "ok\xff\xfe\x80\xc3");
    // Lets frames run while the malformed text is in the field.
    frames(2);

    // With -1 the length no longer counts: the megabyte below is refused for its one carriage
    // return, as the toast shows.
    field->setMaximumLength(-1);
    std::string pasted(1 << 20, 'w');
    pasted[pasted.size() / 2] = '\r';
    type(pasted);
    EXPECT_EQ(field->getText(), "ok\xff\xfe\x80\xc3");
    EXPECT_EQ(currentToastText(), "Invalid Character");
}

TEST_F(TextFieldTest, PressDimsDisabledRefusesAndScaleIsIgnored) {
    Node* text = field->getChildren().front().get();
    Color3B before = text->getColor();
    down(Vec2(160, 240));
    // 153 is 60 % of 255; the text node is dimmed separately, to half its own colour.
    EXPECT_EQ(field->getColor(), (Color3B{153, 153, 153}));
    EXPECT_EQ(text->getColor().r, before.r >> 1);
    move(Vec2(10, 10)); // leaving brightens and cancels
    EXPECT_EQ(field->getColor(), (Color3B{255, 255, 255}));
    // The finger lifts over the field again, but leaving has already cancelled the press, so
    // editing doesn't start.
    up(Vec2(160, 240));
    EXPECT_FALSE(field->isEditing());

    field->setEnabled(false);
    tap(Vec2(160, 240));
    EXPECT_FALSE(field->isEditing());
    field->setEnabled(true);
    EXPECT_EQ(field->getColor(), (Color3B{255, 255, 255}));

    LogCapture log;
    field->setScale(2.0f);
    EXPECT_FLOAT_EQ(field->getScaleX(), 1.0f);
    EXPECT_TRUE(log.contains("TextField::setScale is depricated"));

    field->setVisible(false);
    tap(Vec2(160, 240));
    EXPECT_FALSE(field->isEditing()) << "a hidden field takes no touches";
}

TEST_F(TextFieldTest, PasswordsAreMasked) {
    field->setInputFlag(EditBox::InputFlag::Password);
    tap(Vec2(160, 240));
    type("secret");
    EXPECT_EQ(field->getText(), "secret");
    // Only the shown text is masked; getText still returns what was typed.
    EXPECT_EQ(field->getDisplayedText().find("secret"), std::string::npos);
}
