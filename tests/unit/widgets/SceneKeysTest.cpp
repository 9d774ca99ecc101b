// The desktop keys a screen answers: Return in the last field presses its main button, Escape
// answers the dialog on top by its cancel answer or goes back, Tab stays inside a dialog.
#include "WidgetTestFixture.h"

#include "frame/SceneKeys.h"
#include "frame/_UIScene.h"
#include "widgets/Button.h"
#include "widgets/LoadingMessage.h"
#include "widgets/ScrollList.h"
#include "widgets/TextField.h"
#include "widgets/UIMessageBox.h"

using namespace engine;

namespace {
constexpr Color4B kBlack(0, 0, 0, 255);

// Counts the calls to backPushed, so a test can tell whether Escape reached the title bar's back
// button.
class FormScene : public _UIScene {
public:
    FormScene() : _UIScene(Login_Scene, 0, 1, 1) {}
    void didEnter() override {}
    void didExit() override {}
    void didUpdate(float) override {}
    void backPushed(IButton*) override { ++backs; }
    int backs = 0;
};

void key(KeyCode k, KeyModifiers m = {}) { Director::getInstance().handleKey(k, m); }
} // namespace

// Sets up a form with two fields above a main button, all on the middle layer of the active scene.
// Return belongs to the lower field as the last one, and the counters mainPresses and backs show
// which action a key led to.
class SceneKeysTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // Plain coloured textures are registered under these names before the form is made, so its
        // title bar finds them without image files. The keep list holds a reference to each for
        // the length of the test.
        for (const char* name : {"dm_backButton.png", "dm_titleSmall.png"}) {
            keep.push_back(solidTexture(40, 20, Color4B(30, 90, 150, 255)));
            TextureCache::getInstance().addTexture(keep.back().get(), name);
        }
        // From here on the active scene answers the Director's keys; the tests then send keys and
        // do not call the scene directly.
        SceneKeys::install();
        form = makeRef<FormScene>();
        SceneManager::changeToScene(form.get(), TRANSITION_NONE, false);
        // The scene has to be the active one before anything is added, as the next check confirms.
        frames(2);
        ASSERT_EQ(SceneManager::getActiveScene(), form.get());
        upper = field(Vec2(160, 400), "upper");
        lower = field(Vec2(160, 340), "lower");
        main = Button::create(form->middleLayer.get(), Vec2(160, 280), Size(120, 40), kBlack);
        main->setReleasedCallback([this](IButton*) { ++mainPresses; });
        // The form has to be told which button is the main one; creating it on the layer is not
        // enough.
        form->setMainButton(main.get());
    }
    void TearDown() override {
        // Lets go of the form before the base fixture clears up.
        form = nullptr;
        WidgetTest::TearDown();
    }
    // Without a parent the field goes on the form itself; dialogs pass their content node so that
    // the field belongs to them.
    RefPtr<TextField> field(Vec2 at, const std::string& placeholder, Node* parent = nullptr) {
        return TextField::create(parent ? parent : form->middleLayer.get(), at, nullptr, placeholder, Size(200, 40),
                                 kBlack, 0, Vec2(0.5f, 0.5f), "DejaVu Sans");
    }
    std::vector<RefPtr<Texture>> keep;
    RefPtr<FormScene> form;
    RefPtr<TextField> upper, lower;
    RefPtr<Button> main;
    int mainPresses = 0;
};

TEST_F(SceneKeysTest, ReturnInTheLastFieldPressesTheMainButtonWhenItCanBePressed) {
    // Enters the upper field, which is not the last one.
    key(KeyCode::Tab);
    key(KeyCode::Return);
    EXPECT_EQ(mainPresses, 0) << "Return in another field is that field's";
    // The Return before this ended the upper field's editing, so now no field is being edited.
    key(KeyCode::Return);
    EXPECT_EQ(mainPresses, 0) << "nor does Return with no field being edited press it";
    lower->openKeyboard();
    key(KeyCode::Return);
    EXPECT_EQ(mainPresses, 1);
    EXPECT_FALSE(lower->isEditing());

    // The two conditions are tried one at a time: first disabled but visible, then enabled but
    // hidden. The field has to be opened again each time, because Return ends its editing.
    main->setEnabled(false);
    lower->openKeyboard();
    key(KeyCode::Return);
    main->setEnabled(true);
    main->setVisible(false);
    lower->openKeyboard();
    key(KeyCode::Return);
    EXPECT_EQ(mainPresses, 1) << "a disabled or hidden main button is not pressed";
    main->setVisible(true);

    auto notice = LoadingMessage::showWithMessage(nullptr, "Logging in...");
    lower->openKeyboard();
    key(KeyCode::Return);
    EXPECT_EQ(mainPresses, 1) << "not while a loading notice blocks the screen";
    notice->remove();
    frames(1);

    // Shows that the earlier refusals were due to the button's state and the notice, and left
    // nothing switched off.
    lower->openKeyboard();
    key(KeyCode::Return);
    EXPECT_EQ(mainPresses, 2);
}

TEST_F(SceneKeysTest, EscapeAnswersTheDialogOnTopByItsCancelAnswer) {
    // named is passed to setCancelAnswer unless it is empty, and answer is what Escape must then
    // give. Without a name, an option such as Cancel, No or Close is picked wherever it stands in
    // the list. A name that is among the options wins even over Cancel. With nothing suitable, or
    // a name that is not an option, the close button's answer is given.
    struct Case {
        std::vector<std::string> options;
        std::string named; // setCancelAnswer
        std::string answer;
    };
    const Case cases[] = {
        {{"Resend", "Cancel"}, "", "Cancel"},
        {{"Yes", "No"}, "", "No"},
        {{"Take Photo", "Select Photo", "Close"}, "", "Close"},
        {{"Okay"}, "", UIMessageBox::kCloseOption},
        {{"Cancel", "Keep Editing"}, "Keep Editing", "Keep Editing"},
        {{"Okay"}, "Missing", UIMessageBox::kCloseOption},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.front() + " / " + c.answer);
        std::vector<std::string> heard;
        auto box = UIMessageBox::createMessageBox(nullptr, "Question", "Really?", c.options);
        if (!c.named.empty()) box->setCancelAnswer(c.named);
        // Returning true lets the box close, which it does on the next frame; the second Escape
        // below falls into that gap.
        box->setAnswerHandler([&](UIMessageBox*, const std::string& option) {
            heard.push_back(option);
            return true;
        });
        key(KeyCode::Escape);
        key(KeyCode::Escape); // the box is closing: the second is still its own
        // One answer for two Escapes: the second is swallowed by the closing box and neither
        // answers again nor goes back.
        EXPECT_EQ(heard, std::vector<std::string>{c.answer});
        frames(1);
        EXPECT_EQ(UIMessageBox::topmostOn(form.get()), nullptr);
    }
    EXPECT_EQ(form->backs, 0) << "each Escape went to a box";

    // Two boxes: the later one is on top and answers first.
    std::vector<std::string> heard;
    // Both boxes share this handler, so the title is recorded to tell them apart.
    auto handler = [&](UIMessageBox* box, const std::string& option) {
        heard.push_back(box->getTitle() + ":" + option);
        return true;
    };
    UIMessageBox::createMessageBox(nullptr, "First", "a", 2, "Yes", "No")->setAnswerHandler(handler);
    UIMessageBox::createMessageBox(nullptr, "Second", "b", 2, "Cancel", "Go")->setAnswerHandler(handler);
    key(KeyCode::Escape);
    // The upper box must be gone before the next Escape, or it would swallow that one too.
    frames(1);
    key(KeyCode::Escape);
    frames(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"Second:Cancel", "First:No"}));
}

TEST_F(SceneKeysTest, EscapeGoesBackByTheTopmostBackButtonShown) {
    ASSERT_NE(form->backButton, nullptr);
    key(KeyCode::Escape);
    EXPECT_EQ(form->backs, 1);

    lower->openKeyboard();
    key(KeyCode::Escape);
    EXPECT_FALSE(lower->isEditing());
    EXPECT_EQ(form->backs, 1) << "Escape in a field first ends its editing";

    // A viewer over the title bar brings its own way back.
    int viewerBacks = 0;
    // Lies on the top layer, above the form's own title bar.
    auto viewer = Button::create(form->topLayer.get(), Vec2(20, 460), Size(30, 30), kBlack);
    viewer->setReleasedCallback([&](IButton*) { ++viewerBacks; });
    // Marking adds a second way back without replacing the first: the topmost one that is shown is
    // pressed.
    form->markBackButton(viewer.get());
    key(KeyCode::Escape);
    EXPECT_EQ(viewerBacks, 1);
    viewer->setVisible(false);
    key(KeyCode::Escape);
    EXPECT_EQ(form->backs, 2) << "hidden, the title bar's is pressed again";
    viewer->setVisible(true);
    viewer->removeFromParent();
    // The test gives up its own reference as well, so the form has to cope with a marked button
    // that may no longer exist.
    viewer = nullptr;
    key(KeyCode::Escape);
    EXPECT_EQ(form->backs, 3) << "a marked button that is gone is forgotten";

    form->backButton->setEnabled(false);
    // With the viewer gone and the title bar's button disabled, Escape has nothing to press and
    // does nothing.
    key(KeyCode::Escape);
    EXPECT_EQ(form->backs, 3) << "a disabled back button is not pressed";
}

TEST_F(SceneKeysTest, TabStaysAmongTheFieldsOfTheDialogOnTop) {
    auto content = Node::create(nullptr, Vec2(0, 0));
    content->setContentSize(Size(240, 160));
    // These two belong to the content node, and through it to the dialog, which is what sets them
    // apart from the form's fields.
    auto first = field(Vec2(120, 120), "first", content.get());
    auto second = field(Vec2(120, 60), "second", content.get());
    auto box = UIMessageBox::createMessageBox(nullptr, "Title", content.get(), 2, "Cancel", "Done");
    key(KeyCode::Tab);
    EXPECT_TRUE(first->isEditing());
    key(KeyCode::Tab);
    EXPECT_TRUE(second->isEditing());
    // From the dialog's last field Tab wraps to its first instead of going on to the form.
    key(KeyCode::Tab);
    EXPECT_TRUE(first->isEditing()) << "round the dialog's own fields";
    key(KeyCode::Tab, {true, false});
    EXPECT_TRUE(second->isEditing()) << "Shift+Tab goes back";
    EXPECT_FALSE(upper->isEditing() || lower->isEditing());
    // The second field is the last one in the dialog, so this Return would submit if the dialog
    // did not stand in front of the form.
    key(KeyCode::Return);
    EXPECT_EQ(mainPresses, 0) << "the screen's main button is behind the dialog";
    key(KeyCode::Escape); // answers Cancel
    key(KeyCode::Escape); // still the box's until it is gone
    frames(1);
    EXPECT_EQ(form->backs, 0);
    EXPECT_EQ(UIMessageBox::topmostOn(form.get()), nullptr);

    // A notice blocks the form's keys as well but offers no fields and no answer, so both Tab and
    // Escape end with it.
    auto notice = LoadingMessage::showWithMessage(nullptr, "Saving...");
    key(KeyCode::Tab);
    EXPECT_FALSE(upper->isEditing() || lower->isEditing()) << "a loading notice has no fields";
    key(KeyCode::Escape);
    EXPECT_EQ(form->backs, 0);
    notice->remove();
    frames(1);
    // With the notice gone, Tab enters the form at its upper field again.
    key(KeyCode::Tab);
    EXPECT_TRUE(upper->isEditing());
}

TEST_F(SceneKeysTest, EscapeClosesAPickerFirstAsATouchBesideItWould) {
    // A scroll list on the top layer acts as a picker over the form, which puts the main button
    // and the back button behind it.
    auto picker = ScrollList::create(form->topLayer.get(), Vec2(160, 240), Size(200, 200), Vec2(0.5f, 0.5f), true);
    picker->addButtonsFromList({"One", "Two"}, 14, kBlack);
    lower->openKeyboard();
    key(KeyCode::Return);
    EXPECT_EQ(mainPresses, 0) << "the main button is behind the picker";
    key(KeyCode::Escape);
    // No frame has run: unlike a dialog, the picker is off its parent as soon as Escape is
    // handled.
    EXPECT_EQ(picker->getParent(), nullptr) << "closed";
    EXPECT_EQ(form->backs, 0) << "and the screen stays";
    key(KeyCode::Escape);
    EXPECT_EQ(form->backs, 1);

    // A picker opened inside a dialog closes before the dialog does.
    std::vector<std::string> heard;
    auto content = Node::create(nullptr, Vec2(0, 0));
    content->setContentSize(Size(240, 160));
    auto box = UIMessageBox::createMessageBox(nullptr, "How Many?", content.get(), 2, "Cancel", "Okay");
    box->setAnswerHandler([&](UIMessageBox*, const std::string& option) {
        heard.push_back(option);
        return true;
    });
    // Placed inside the dialog's content, so two things are open, one within the other.
    auto inner = ScrollList::create(content.get(), Vec2(120, 80), Size(100, 100), Vec2(0.5f, 0.5f), true);
    key(KeyCode::Escape);
    EXPECT_EQ(inner->getParent(), nullptr);
    // The first Escape closed the inner list and stopped there; the dialog was not answered.
    EXPECT_TRUE(heard.empty());
    // With the list gone, this one reaches the dialog and gives its cancel answer.
    key(KeyCode::Escape);
    EXPECT_EQ(heard, std::vector<std::string>{"Cancel"});
    frames(1);
}
