// Sample widgets drawn offscreen; the pictures are kept as artifacts for a person to look at,
// and a few pixels are checked here.
#include "WidgetTestFixture.h"

#include "widgets/Button.h"
#include "widgets/LoadingMessage.h"
#include "widgets/ReorderList.h"
#include "widgets/ScrollList.h"
#include "widgets/TextField.h"
#include "widgets/TextLabel.h"
#include "widgets/Toast.h"
#include "widgets/ToastManager.h"
#include "widgets/UIMessageBox.h"

#include "frame/_UIScene.h"

#include "engine/scene/LayerColor.h"

using namespace engine;

namespace {
constexpr Color4B kWhite(255, 255, 255, 255);
constexpr Color4B kBlack(0, 0, 0, 255);

::testing::AssertionResult near(Color4B a, Color4B b, int tolerance = 4) {
    if (std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "found " << int(a.r) << "," << int(a.g) << "," << int(a.b) << " expected "
                                         << int(b.r) << "," << int(b.g) << "," << int(b.b);
}

struct TileDelegate : ReorderListDelegate {
    RefPtr<IButton> createButton(ReorderList* list, ReorderListButton* entry) override {
        Size cell(list->getCellWidth() * 0.9f, list->getCellHeight() * 0.9f);
        auto button = Button::create(nullptr, Vec2(), cell, Color4B(static_cast<std::uint8_t>(40 + 20 * (entry->id % 10)), 90, 160, 255),
                                     2, entry->selected ? Color4B(255, 200, 0, 255) : kWhite);
        button->setLabel(std::to_string(entry->id), cell.height * 0.4f, kWhite, "DejaVu Sans");
        return button;
    }
};
} // namespace

class ScreenshotTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        auto backdrop = LayerColor::create(Color4B(235, 235, 240, 255), kWidth, kHeight);
        scene->addChild(backdrop.get(), -10);
    }
    void TearDown() override {
        ToastManager::getInstance()->changeScenes();
        WidgetTest::TearDown();
    }
};

TEST_F(ScreenshotTest, Buttons) {
    auto plain = Button::create(scene.get(), Vec2(80, 400), Size(120, 40), Color4B(30, 120, 200, 255), 2, kBlack);
    plain->setLabel("Normal", 0, kWhite, "DejaVu Sans");
    auto pressed = Button::create(scene.get(), Vec2(240, 400), Size(120, 40), Color4B(30, 120, 200, 255), 2, kBlack);
    pressed->setLabel("Pressed", 0, kWhite, "DejaVu Sans");
    auto disabled = Button::create(scene.get(), Vec2(80, 340), Size(120, 40), Color4B(30, 120, 200, 255), 2, kBlack);
    disabled->setLabel("Disabled", 0, kWhite, "DejaVu Sans");
    disabled->setEnabled(false);
    auto red = solidTexture(60, 40, Color4B(220, 40, 40, 255));
    auto textured = Button::create(scene.get(), Vec2(240, 340), red.get());
    down(Vec2(240, 400));
    Image image = screenshot("buttons");
    up(Vec2(240, 400));
    EXPECT_TRUE(near(pixelAt(image, 24, 384), Color4B(30, 120, 200, 255))) << "normal fill";
    EXPECT_TRUE(near(pixelAt(image, 184, 384), Color4B(15, 60, 100, 255))) << "pressed fill is halved";
    EXPECT_TRUE(near(pixelAt(image, 24, 324), Color4B(15, 60, 100, 255))) << "disabled is dimmed";
    EXPECT_TRUE(near(pixelAt(image, 225, 340), Color4B(220, 40, 40, 255)));
}

TEST_F(ScreenshotTest, ScrollList) {
    auto list = ScrollList::create(scene.get(), Vec2(160, 240), Size(220, 300), Vec2(0.5f, 0.5f), true);
    list->addButtonsFromList({"Alabama", "Alaska", "Arizona", "Arkansas", "California", "Colorado", "Connecticut",
                              "Delaware", "Florida", "Georgia", "Hawaii", "Idaho"},
                             14, kBlack);
    list->setListTitle("Choose a state", 16, kBlack, Color4B(200, 220, 255, 255));
    frames(1);
    Image image = screenshot("scroll_list");
    EXPECT_TRUE(near(pixelAt(image, 5, 5), Color4B(152, 152, 155, 255))) << "darkened backdrop";
    EXPECT_TRUE(near(pixelAt(image, 54, 364), Color4B(200, 220, 255, 255))) << "title row";
}

TEST_F(ScreenshotTest, ReorderGrid) {
    TileDelegate delegate;
    auto grid = ReorderList::create(scene.get(), Vec2(10, 40), Size(300, 400), 3, 4, ScrollDirection::Vertical,
                                    Color4B(250, 250, 250, 255), Vec2(0, 0));
    grid->setDelegate(&delegate);
    std::vector<std::unique_ptr<ReorderListButton>> entries;
    for (int i = 0; i < 30; ++i) {
        entries.push_back(std::make_unique<ReorderListButton>());
        entries.back()->id = i;
    }
    grid->addButtons(std::move(entries), -1);
    grid->setHasScrollbar(true, 8);
    grid->moveContent(Vec2(0, 50), 0, false); // half a row scrolled: the partly shown rows are clipped
    frames(1);
    Image image = screenshot("reorder_grid");
    EXPECT_TRUE(near(pixelAt(image, 10 + 15 + 45, 40 + 400 - 5), Color4B(40, 90, 160, 255))) << "row 0 clipped at the top";
    EXPECT_FALSE(near(pixelAt(image, 70, 445), Color4B(40, 90, 160, 255))) << "nothing drawn above the grid";
}

TEST_F(ScreenshotTest, TextLabelsAndFields) {
    TextLabel::create(scene.get(), Vec2(160, 420), "A label that shrinks to fit its box", Size(260, 40), 30,
                      Color4B(50, 50, 50, 255), kWhite, Vec2(0.5f, 0.5f), 3, kBlack, "DejaVu Sans", false);
    TextLabel::create(scene.get(), Vec2(160, 360), "Zero box", 22, Color4B(0, 80, 0, 255), Vec2(0.5f, 0.5f),
                      "DejaVu Sans");
    auto fieldBackground = solidTexture(8, 8, kWhite);
    auto field = TextField::create(scene.get(), Vec2(160, 280), fieldBackground.get(), "Email address", Size(260, 40),
                                   kBlack, 0, Vec2(0.5f, 0.5f), "DejaVu Sans");
    auto password = TextField::create(scene.get(), Vec2(160, 220), fieldBackground.get(), "Password", Size(260, 40),
                                      kBlack, 0, Vec2(0.5f, 0.5f), "DejaVu Sans");
    password->setInputFlag(EditBox::InputFlag::Password);
    password->setText("secret");
    Image image = screenshot("text");
    EXPECT_TRUE(near(pixelAt(image, 36, 404), Color4B(50, 50, 50, 255))) << "label background";
    EXPECT_TRUE(near(pixelAt(image, 285, 262), kWhite)) << "field background";
}

TEST_F(ScreenshotTest, DialogsAndNotices) {
    UIMessageBox::createMessageBox(nullptr, "Send Quillet", "Send this card to the event gallery?", 3, "Send",
                                   "Share", "Cancel");
    Toast::MakeToast("Your Quillet has been sent", 3);
    frames(20);
    Image box = screenshot("message_box");
    EXPECT_TRUE(near(pixelAt(box, 160, 300), Color4B(50, 50, 50, 255))) << "box fill";
    EXPECT_TRUE(near(pixelAt(box, 5, 5), Color4B(152, 152, 155, 255))) << "dimmed around the box";

    LoadingMessage::showWithMessage(nullptr, "Sending...");
    Image loading = screenshot("loading");
    EXPECT_TRUE(near(pixelAt(loading, 40, 240), Color4B(50, 50, 50, 255))) << "notice background";
}

namespace {
class SampleScene : public _UIScene {
public:
    SampleScene() : _UIScene(Home_Scene, 0, 0, 0) {}
    void didEnter() override {}
    void didExit() override {}
    void didUpdate(float) override {}
};
} // namespace

TEST_F(ScreenshotTest, NavigationBar) {
    auto ui = makeRef<SampleScene>();
    SceneManager::changeToScene(ui.get(), TRANSITION_NONE, false);
    frames(2);
    ui->addNavBarWithButtons(0x0F);
    ui->newButton(ui->middleLayer.get(), Vec2(160, 240), Size(220, 50), nullptr, "Outlined button");
    Image image = screenshot("navigation_bar");
    EXPECT_TRUE(near(pixelAt(image, 2, 2), Color4B(60, 60, 60, 255))) << "bar without its pictures";
    EXPECT_TRUE(near(pixelAt(image, 160, 400), kWhite)) << "white backdrop";
}
