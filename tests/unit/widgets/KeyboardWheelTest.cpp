// Desktop habits on the toolkit's widgets: editing keys and the clipboard in a text field, Tab
// between fields, and the mouse wheel on the scrolling containers.
#include "WidgetTestFixture.h"

#include "widgets/Button.h"
#include "widgets/ReorderList.h"
#include "widgets/ScrollBox.h"
#include "widgets/ScrollList.h"
#include "widgets/TextField.h"
#include "widgets/Toast.h"
#include "widgets/ToastManager.h"

#include "engine/event/Clipboard.h"

using namespace engine;

namespace {
constexpr Color4B kBlack(0, 0, 0, 255);
const char* kFont = "DejaVu Sans";

// The first member is Shift and the second is Ctrl.
KeyModifiers shift() { return {true, false}; }
KeyModifiers ctrl() { return {false, true}; }
// Keys enter through the Director, as real ones do, and so reach whichever field is being edited,
// or the Director's own handlers when no field takes them.
void key(KeyCode k, KeyModifiers m = {}) { Director::getInstance().handleKey(k, m); }
void type(const std::string& text) { Director::getInstance().handleTextInput(text); }
} // namespace

// Keeps what the fields report: changes holds the text after each edit, and completed holds the
// placeholder of each field whose editing ended. Both lists are shared by all the fields of a
// test.
class KeyboardTest : public WidgetTest {
protected:
    RefPtr<TextField> makeField(Vec2 at, const std::string& placeholder, Size size = Size(200, 40)) {
        auto f = TextField::create(scene.get(), at, nullptr, placeholder, size, kBlack, 0, Vec2(0.5f, 0.5f), kFont);
        f->setInputChangedCallback([this](TextField*, const char* text) { changes.emplace_back(text); });
        // The placeholder is captured by value and serves as the field's name in completed, so
        // fields need distinct ones where the order of completion is checked.
        f->setInputCompleteCallback([this, placeholder](TextField*, const char*) { completed.push_back(placeholder); });
        return f;
    }
    // The Director and the toast manager outlive a test. Handlers set on the Director may capture
    // locals of the test by reference, so they are cleared before anything else can call them.
    void TearDown() override {
        ToastManager::getInstance()->changeScenes();
        Director::getInstance().onKey = nullptr;
        Director::getInstance().onSubmit = nullptr;
        WidgetTest::TearDown();
    }
    std::vector<std::string> changes, completed;
};

TEST_F(KeyboardTest, TheCaretMovesByWholeCharactersAndEditsWhereItIs) {
    auto field = makeField(Vec2(160, 240), "Name");
    field->setText("h\xC3\xA9llo world"); // héllo world
    tap(Vec2(160, 240));
    ASSERT_TRUE(field->isEditing());
    // The caret counts bytes: the text has 11 characters but 12 bytes, so the caret stands at 12.
    EXPECT_EQ(field->getCaret(), field->getText().size()) << "a tap puts the caret at the end";

    key(KeyCode::Home);
    key(KeyCode::Right);
    key(KeyCode::Right); // past the two bytes of é
    // Home and two steps right put the caret at byte 3, behind the accented letter. The X goes in
    // there and the caret moves on to 4, so Delete then takes the first l.
    type("X");
    EXPECT_EQ(field->getText(), "h\xC3\xA9Xllo world");
    key(KeyCode::Delete);
    EXPECT_EQ(field->getText(), "h\xC3\xA9Xlo world");
    // Steps back over the X, which puts the caret right behind the two-byte letter.
    key(KeyCode::Left);
    key(KeyCode::Backspace); // takes all of é
    EXPECT_EQ(field->getText(), "hXlo world");
    key(KeyCode::End);
    key(KeyCode::Backspace);
    key(KeyCode::Delete); // nothing after the caret
    EXPECT_EQ(field->getText(), "hXlo worl");
    // Every change was reported, each once.
    EXPECT_EQ(changes, (std::vector<std::string>{"h\xC3\xA9Xllo world", "h\xC3\xA9Xlo world", "hXlo world",
                                                 "hXlo worl"}));
}

TEST_F(KeyboardTest, SelectionCutCopyPasteAndTypingOverASelection) {
    // The clipboard is shared between tests, so it starts from a known state.
    Clipboard::setText("");
    auto field = makeField(Vec2(160, 240), "Name");
    field->setText("alpha beta");
    tap(Vec2(160, 240));
    key(KeyCode::A, ctrl());
    EXPECT_EQ(field->getSelectedText(), "alpha beta");
    key(KeyCode::C, ctrl());
    EXPECT_EQ(Clipboard::getText(), "alpha beta");

    key(KeyCode::End);
    // End drops the full selection and puts the caret at 10; four steps back with Shift extend a
    // new one to 6, which covers "beta".
    for (int i = 0; i < 4; ++i) key(KeyCode::Left, shift());
    EXPECT_EQ(field->getSelectedText(), "beta");
    key(KeyCode::X, ctrl());
    EXPECT_EQ(field->getText(), "alpha ");
    EXPECT_EQ(Clipboard::getText(), "beta");
    key(KeyCode::Home);
    // The pasted text goes in front and the caret ends up behind it, at 4.
    key(KeyCode::V, ctrl());
    EXPECT_EQ(field->getText(), "betaalpha ");

    // Without Shift an arrow collapses the selection to its side; typing replaces a selection.
    key(KeyCode::Home, shift());
    // Shift+Home selected from 4 back to 0. The arrow then moves to the right side of that
    // selection, which is 4, and not one step on from the caret at 0.
    key(KeyCode::Right);
    EXPECT_FALSE(field->hasSelection());
    EXPECT_EQ(field->getCaret(), 4u);
    key(KeyCode::A, ctrl());
    // With everything selected, the typed letter replaces the whole text.
    type("z");
    EXPECT_EQ(field->getText(), "z");
    // The letters without Ctrl are no shortcuts.
    key(KeyCode::A);
    EXPECT_FALSE(field->hasSelection());
}

TEST_F(KeyboardTest, APastedLineBreakIsRefusedAndTheCaretGoesBackAndPasswordsStayIn) {
    auto field = makeField(Vec2(160, 240), "Name");
    field->setText("abcd");
    tap(Vec2(160, 240));
    key(KeyCode::Home);
    // Moves the caret to 1, away from both ends, so that a caret put at the start or the end after
    // the refusal would be noticed.
    key(KeyCode::Right);
    Clipboard::setText("x\ny");
    key(KeyCode::V, ctrl());
    // The paste is refused as a whole; the "x" in front of the line break does not go in either.
    EXPECT_EQ(field->getText(), "abcd");
    EXPECT_EQ(field->getCaret(), 1u) << "where it was before the refused paste";
    Toast* toast = ToastManager::getInstance()->getCurrentToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->getText(), "Invalid Character");
    // A refused paste is not reported as a change, nor was the setText above.
    EXPECT_TRUE(changes.empty());

    auto password = makeField(Vec2(160, 100), "Password");
    password->setInputFlag(EditBox::InputFlag::Password);
    password->setText("secret");
    tap(Vec2(160, 100));
    // A marker: if copying or cutting let the password out, it would be overwritten.
    Clipboard::setText("before");
    key(KeyCode::A, ctrl());
    key(KeyCode::C, ctrl());
    key(KeyCode::X, ctrl());
    EXPECT_EQ(Clipboard::getText(), "before");
    // The cut is refused completely, so it does not delete the selected text either.
    EXPECT_EQ(password->getText(), "secret");
}

TEST_F(KeyboardTest, TheSelectionIsDrawnBehindTheText) {
    auto field = makeField(Vec2(160, 240), "Name", Size(260, 40));
    field->setText("MMMM");
    tap(Vec2(160, 240));
    // Counts the pixels of the selection's colour within the field. The field is 260 x 40 around
    // (160, 240), so it spans 30 to 290 and 220 to 260; the scan stays two pixels inside those
    // edges.
    auto highlighted = [&](const char* name) {
        Image shot = screenshot(name);
        int count = 0;
        for (int y = 222; y < 258; ++y)
            for (int x = 32; x < 288; ++x) {
                // Image rows are counted from the top and scene coordinates from the bottom, hence
                // the flipped y.
                const std::uint8_t* p = shot.pixel(x, static_cast<int>(kHeight) - 1 - y);
                // The comparison adds 1 or 0. Blue has to stand out from red, so white, grey and
                // black pixels are not counted.
                count += p[2] > 120 && p[2] > p[0] + 40; // the blue band
            }
        return count;
    };
    EXPECT_EQ(highlighted("field-caret"), 0);
    key(KeyCode::A, ctrl());
    EXPECT_GT(highlighted("field-selected"), 200);
    key(KeyCode::Right);
    EXPECT_EQ(highlighted("field-collapsed"), 0);
}

TEST_F(KeyboardTest, TabGoesThroughTheShownEnabledFieldsInReadingOrderAndRoundTheEnds) {
    // The fields are created in an order that is not the reading order, so going by creation would
    // fail. The disabled and the hidden one lie in the column between the top row and the lowest
    // field, where a Tab that did not skip them would stop.
    auto lower = makeField(Vec2(160, 100), "lower");
    auto right = makeField(Vec2(230, 400), "right", Size(120, 40));
    auto left = makeField(Vec2(80, 400), "left", Size(120, 40));
    auto disabled = makeField(Vec2(160, 300), "disabled");
    disabled->setEnabled(false);
    auto hidden = makeField(Vec2(160, 200), "hidden");
    hidden->setVisible(false);

    // With no field being edited, Tab enters at the first one: the top row comes first, and its
    // left field before its right.
    key(KeyCode::Tab);
    EXPECT_TRUE(left->isEditing());
    key(KeyCode::Tab);
    EXPECT_TRUE(right->isEditing());
    EXPECT_FALSE(left->isEditing());
    key(KeyCode::Tab);
    EXPECT_TRUE(lower->isEditing());
    // From the last field it wraps round to the first, and Shift+Tab below wraps the other way.
    key(KeyCode::Tab);
    EXPECT_TRUE(left->isEditing());
    key(KeyCode::Tab, shift());
    EXPECT_TRUE(lower->isEditing());
    // Each field left heard the end of its editing.
    EXPECT_EQ(completed, (std::vector<std::string>{"left", "right", "lower", "left"}));
}

TEST_F(KeyboardTest, ReturnInTheLastFieldAndKeysNoFieldTakesReachTheScreen) {
    auto first = makeField(Vec2(160, 400), "first");
    auto last = makeField(Vec2(160, 300), "last");
    std::vector<KeyCode> heard;
    int submitted = 0;
    // These stand in for the screen: onKey hears keys that no field took, and onSubmit hears a
    // Return that ended the last field.
    Director::getInstance().onKey = [&](KeyCode k, KeyModifiers) { heard.push_back(k); };
    Director::getInstance().onSubmit = [&] { ++submitted; };
    tap(Vec2(160, 400));
    key(KeyCode::Return);
    EXPECT_TRUE(heard.empty() && submitted == 0) << "Return in the first field is the field's own";
    tap(Vec2(160, 300));
    key(KeyCode::Escape);
    EXPECT_FALSE(last->isEditing());
    EXPECT_TRUE(heard.empty()) << "Escape in a field closes its keyboard only";
    tap(Vec2(160, 300));
    key(KeyCode::Return);
    // Return in the last field does two things: it ends the editing and submits. It does not reach
    // onKey as well, as the list of heard keys below shows.
    EXPECT_FALSE(last->isEditing());
    EXPECT_EQ(submitted, 1);
    // No field is being edited now, so both keys go on to onKey.
    key(KeyCode::Escape);
    key(KeyCode::Return);
    EXPECT_EQ(heard, (std::vector<KeyCode>{KeyCode::Escape, KeyCode::Return}));
    EXPECT_EQ(submitted, 1) << "Return with no field being edited submits nothing";
}

class WheelTest : public WidgetTest {
protected:
    // Sends a turn of the wheel at a point, measured in notches. Positive values go down towards
    // the end of the content, negative ones back to its start.
    void wheel(Vec2 at, float down) {
        auto& director = Director::getInstance();
        director.handleWheel(at, director.wheelDelta(0, down));
    }
};

TEST_F(WheelTest, AScrollListMovesLikeADragAndSpringsBackAtItsEnds) {
    auto list = ScrollList::create(scene.get(), Vec2(160, 240), Size(200, 300), Vec2(0.5f, 0.5f), true);
    std::vector<int> chosen;
    list->setScrollListButtonCallback([&](ScrollList*, IButton* b) { chosen.push_back(b->getTag()); });
    std::vector<std::string> texts;
    for (int i = 0; i < 20; ++i) texts.push_back("Item " + std::to_string(i));
    list->addButtonsFromList(texts, 14, kBlack);
    // The resting position of the content's top edge, to which the list must return at the end.
    float top = list->getContentFrame().getMaxY();
    wheel(Vec2(160, 240), 1); // a notch: 48 points
    // Turning down moves the content up, so its top edge rises by the notch's 48 points.
    EXPECT_FLOAT_EQ(list->getContentFrame().getMaxY(), top + 48);
    frames(3);
    EXPECT_FLOAT_EQ(list->getContentFrame().getMaxY(), top + 48) << "no fling after a notch";
    // Far past the bottom: the content comes back so that its bottom is at the list's.
    for (int i = 0; i < 30; ++i) wheel(Vec2(160, 240), 1);
    // Gives the list time to spring back. Together with the first notch, 31 notches ask for 1488
    // points, and the list is allowed to overshoot until it settles.
    frames(60);
    EXPECT_NEAR(list->getContentFrame().getMinY(), 0, 1);
    // Up past the top: back to where it started.
    for (int i = 0; i < 40; ++i) wheel(Vec2(160, 240), -1);
    frames(60);
    EXPECT_NEAR(list->getContentFrame().getMaxY(), top, 1);
    // Every turn was made over the middle of the list, where buttons pass by, and none of them may
    // count as a press.
    EXPECT_TRUE(chosen.empty());
}

TEST_F(WheelTest, AScrollBoxMovesWithinItsEdgesAndReportsIt) {
    auto box = ScrollBox::create(scene.get(), Vec2(0, 0), Size(320, 200), Vec2(0, 0), true);
    for (int i = 0; i < 10; ++i)
        Button::create(box.get(), Vec2(160, 20 + 50.0f * i), Size(300, 40), Color4B(200, 200, 200, 255));
    // Measures the buttons just added; the smallest and largest offsets used below depend on the
    // extent of the content.
    box->updateContent();
    std::vector<ScrollBox::ScrollEvent> events;
    box->setScrollCallback([&](ScrollBox*, ScrollBox::ScrollEvent e) { events.push_back(e); });
    float start = box->getContentOffset().y;
    wheel(Vec2(160, 100), 1);
    EXPECT_FLOAT_EQ(box->getContentOffset().y, start + 48);
    EXPECT_FALSE(events.empty());
    // Twenty more notches ask for 960 points, more than the ten buttons at 50 points apart take
    // up, so the edge must stop the movement.
    for (int i = 0; i < 20; ++i) wheel(Vec2(160, 100), 1);
    EXPECT_FLOAT_EQ(box->getContentOffset().y, box->maxContainerOffset().y) << "no bounce past the edge";
    EXPECT_EQ(events.back(), ScrollBox::ScrollEvent::ScrolledToBottom);
    // Outside the box the wheel does nothing to it.
    wheel(Vec2(160, 400), -5);
    EXPECT_FLOAT_EQ(box->getContentOffset().y, box->maxContainerOffset().y);
    // One long turn from the edge to the other end passes through the inside on its way, as a
    // drag does, so an owner that pages at the ends hears the scrolling in between.
    events.clear();
    // A single event of 50 notches, 2400 points. The exact list below means one report from the
    // inside and one at the top, not one for every notch.
    wheel(Vec2(160, 100), -50);
    EXPECT_FLOAT_EQ(box->getContentOffset().y, box->minContainerOffset().y);
    EXPECT_EQ(events, (std::vector<ScrollBox::ScrollEvent>{ScrollBox::ScrollEvent::Scrolling,
                                                          ScrollBox::ScrollEvent::ScrolledToTop}));
}

TEST_F(WheelTest, AGridStepsRowByRowWithinTheRowsADragReaches) {
    // Three columns and four visible rows in 300 x 400 points.
    auto grid = ReorderList::create(scene.get(), Vec2(0, 0), Size(300, 400), 3, 4, ScrollDirection::Vertical,
                                    Color4B(230, 230, 230, 255), Vec2(0, 0));
    struct Delegate : ReorderListDelegate {
        // Gives each entry a button without a parent; the grid puts it in place.
        RefPtr<IButton> createButton(ReorderList*, ReorderListButton*) override {
            return Button::create(nullptr, Vec2(), Size(80, 90), Color4B(40, 40, 200, 255));
        }
    } delegate;
    grid->setDelegate(&delegate);
    std::vector<std::unique_ptr<ReorderListButton>> entries;
    for (int i = 0; i < 21; ++i) entries.push_back(std::make_unique<ReorderListButton>()); // 7 rows
    // The entries are handed over to the grid, and the vector here is not used again.
    grid->addButtons(std::move(entries), -1);
    frames(1);
    // Cells are 100 high and a notch 48: two notches make a row.
    wheel(Vec2(150, 200), 1);
    // Lets any snapping settle. One notch is 48 of 100 points, less than half a row, so the grid
    // still counts as being at row 0.
    frames(12);
    EXPECT_EQ(grid->getCurrentSnapIndex(), 0);
    wheel(Vec2(150, 200), 1);
    frames(12);
    // The second notch brings the sum to 96 points, close enough to a full row for the grid to
    // settle on row 1.
    EXPECT_EQ(grid->getCurrentSnapIndex(), 1);
    EXPECT_FALSE(grid->isSnapping());
    for (int i = 0; i < 20; ++i) wheel(Vec2(150, 200), 1);
    frames(12);
    // The last index is 7 - 4 = 3, where the bottom row of entries is at the bottom of the view,
    // however many notches follow.
    EXPECT_EQ(grid->getCurrentSnapIndex(), 3) << "7 rows of entries, 4 in view";
    for (int i = 0; i < 20; ++i) wheel(Vec2(150, 200), -1);
    frames(12);
    EXPECT_EQ(grid->getCurrentSnapIndex(), 0);
    EXPECT_FLOAT_EQ(grid->getScrollOffset(), 0);
}
