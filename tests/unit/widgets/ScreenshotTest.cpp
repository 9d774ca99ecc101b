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
    // Compares each colour channel by itself and ignores alpha. The bytes are promoted to int
    // before subtracting, so a negative difference is handled by abs; a difference equal to the
    // tolerance passes.
    if (std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance)
        return ::testing::AssertionSuccess();
    // The int casts make the channels print as numbers; as bytes they would come out as
    // characters.
    return ::testing::AssertionFailure() << "found " << int(a.r) << "," << int(a.g) << "," << int(a.b) << " expected "
                                         << int(b.r) << "," << int(b.g) << "," << int(b.b);
}

// Gives tiles a red channel that depends on the id, from 40 for id 0 to 220 for id 9 and then from
// 40 again, so neighbours can be told apart and a pixel check knows the colour to expect. The
// border colour is chosen when the button is built, from the selection at that moment.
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
        // A known colour behind everything, at a z-order below the widgets. The pixel checks
        // compare against it, plain or dimmed.
        auto backdrop = LayerColor::create(Color4B(235, 235, 240, 255), kWidth, kHeight);
        scene->addChild(backdrop.get(), -10);
    }
    void TearDown() override {
        // As with the dialogs, a toast must not remain current after its scene is gone.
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
    // The button looks pressed only while the touch is down, so the picture is taken between
    // down() and up().
    down(Vec2(240, 400));
    Image image = screenshot("buttons");
    up(Vec2(240, 400));
    // The button covers 20 to 140 by 380 to 420. The probe is 4 pixels in from its lower left
    // corner, past the 2-pixel border and clear of the label; the next two probes sit at the same
    // place in their buttons.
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
    // The list covers 50 to 270 by 90 to 390, so this corner is far outside it. The backdrop's 235
    // has dropped to 152, about 65 percent, because the dimming reaches the screen's edges.
    EXPECT_TRUE(near(pixelAt(image, 5, 5), Color4B(152, 152, 155, 255))) << "darkened backdrop";
    // 4 pixels in from the list's left edge and 26 below its top, beside the title text rather
    // than on it.
    EXPECT_TRUE(near(pixelAt(image, 54, 364), Color4B(200, 220, 255, 255))) << "title row";
}

TEST_F(ScreenshotTest, ReorderGrid) {
    // The grid calls the delegate while frames run, so it has to stay alive until the picture has
    // been taken.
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
    // Tile 0 is 90 high and, after scrolling by 50, is centred on the grid's top edge at 440. The
    // probe at y 435 is in the half that still shows.
    EXPECT_TRUE(near(pixelAt(image, 10 + 15 + 45, 40 + 400 - 5), Color4B(40, 90, 160, 255))) << "row 0 clipped at the top";
    // Unclipped, the tile would reach up to 485, so this point 5 pixels above the grid would have
    // its colour.
    EXPECT_FALSE(near(pixelAt(image, 70, 445), Color4B(40, 90, 160, 255))) << "nothing drawn above the grid";
}

TEST_F(ScreenshotTest, TextLabelsAndFields) {
    // The returned label is not kept: the scene holds it as a child. The same goes for the one
    // below, which is created without a box size.
    TextLabel::create(scene.get(), Vec2(160, 420), "A label that shrinks to fit its box", Size(260, 40), 30,
                      Color4B(50, 50, 50, 255), kWhite, Vec2(0.5f, 0.5f), 3, kBlack, "DejaVu Sans", false);
    TextLabel::create(scene.get(), Vec2(160, 360), "Zero box", 22, Color4B(0, 80, 0, 255), Vec2(0.5f, 0.5f),
                      "DejaVu Sans");
    // A small plain picture is enough, since each field stretches its background to its own size;
    // both fields share this one.
    auto fieldBackground = solidTexture(8, 8, kWhite);
    auto field = TextField::create(scene.get(), Vec2(160, 280), fieldBackground.get(), "Email address", Size(260, 40),
                                   kBlack, 0, Vec2(0.5f, 0.5f), "DejaVu Sans");
    auto password = TextField::create(scene.get(), Vec2(160, 220), fieldBackground.get(), "Password", Size(260, 40),
                                      kBlack, 0, Vec2(0.5f, 0.5f), "DejaVu Sans");
    password->setInputFlag(EditBox::InputFlag::Password);
    password->setText("secret");
    Image image = screenshot("text");
    // The box covers 30 to 290 by 400 to 440. The probe lies just inside the 3-pixel border and
    // away from the centred text.
    EXPECT_TRUE(near(pixelAt(image, 36, 404), Color4B(50, 50, 50, 255))) << "label background";
    EXPECT_TRUE(near(pixelAt(image, 285, 262), kWhite)) << "field background";
}

TEST_F(ScreenshotTest, DialogsAndNotices) {
    UIMessageBox::createMessageBox(nullptr, "Send Quillet", "Send this card to the event gallery?", 3, "Send",
                                   "Share", "Cancel");
    Toast::MakeToast("Your Quillet has been sent", 3);
    // Half a second, enough for the toast to fade in before the picture is taken.
    frames(20);
    Image box = screenshot("message_box");
    EXPECT_TRUE(near(pixelAt(box, 160, 300), Color4B(50, 50, 50, 255))) << "box fill";
    EXPECT_TRUE(near(pixelAt(box, 5, 5), Color4B(152, 152, 155, 255))) << "dimmed around the box";

    // The message box is still open, so the second picture shows the notice lying over it.
    LoadingMessage::showWithMessage(nullptr, "Sending...");
    Image loading = screenshot("loading");
    EXPECT_TRUE(near(pixelAt(loading, 40, 240), Color4B(50, 50, 50, 255))) << "notice background";
}

namespace {
// A navigator scene that adds nothing by itself; the test puts in the bar and the button.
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
    // The navigator now shows this scene in place of the fixture's, so the grey backdrop from
    // SetUp() is gone and the last check expects white.
    SceneManager::changeToScene(ui.get(), TRANSITION_NONE, false);
    frames(2);
    ui->addNavBarWithButtons(0x0F);
    ui->newButton(ui->middleLayer.get(), Vec2(160, 240), Size(220, 50), nullptr, "Outlined button");
    Image image = screenshot("navigation_bar");
    EXPECT_TRUE(near(pixelAt(image, 2, 2), Color4B(60, 60, 60, 255))) << "bar without its pictures";
    // Chosen clear of the button, which ends at y 265, and of the bar at the bottom.
    EXPECT_TRUE(near(pixelAt(image, 160, 400), kWhite)) << "white backdrop";
}

namespace {
// A framed picture for field backgrounds: fill, and a 3-pixel white border.
RefPtr<Texture> framedTexture(int w, int h, Color4B fill) {
    Image image;
    image.width = w;
    image.height = h;
    // Four bytes a pixel. The cast comes first, so the whole product is computed as size_t rather
    // than int.
    image.pixels.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For a width of 60, columns 0 to 2 and 57 to 59 are border. A picture of 6 pixels or
            // less in either direction would be all border, with no fill to check.
            bool border = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
            Color4B c = border ? kWhite : fill;
            // Rows are packed without padding: in a picture 60 wide, pixel (2, 1) starts at byte
            // (60 + 2) * 4 = 248.
            std::uint8_t* p = &image.pixels[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        }
    return Texture::createWithImage(image);
}
// Must equal the colour SetUp() gives the backdrop, because the checks outside the widgets compare
// against it.
constexpr Color4B kBackdrop(235, 235, 240, 255);
constexpr Color4B kFieldFill(40, 40, 80, 255);
} // namespace

TEST_F(ScreenshotTest, LongTextScrollsInsideItsSingleLineField) {
    auto background = framedTexture(60, 30, kFieldFill);
    auto field = TextField::create(scene.get(), Vec2(160, 240), background.get(), "Email", Size(200, 30), kWhite, 16,
                                   Vec2(0.5f, 0.5f), "DejaVu Sans");
    field->setText("a.very.long.email.address.for.testing@example-domain.com");
    // Opening the keyboard starts editing, which is what brings the end of the text into view;
    // closing it later goes back to the start.
    field->openKeyboard();
    Image editing = screenshot("text_field_long_editing");
    // One line, its end at the right margin where typing goes on, nothing drawn outside the box
    // (60..260 x 225..255).
    Rect text = field->getTextRect();
    EXPECT_LE(text.size.height, 30.0f) << "the text is one line";
    // Wider than the whole field, so the text has to be scrolled and clipped for the checks below
    // to mean anything.
    EXPECT_GT(text.size.width, 200.0f);
    Rect clip = field->getTextClipRect();
    // The sum comes down to the clip's right edge less 3. With a clip ending at 190, the text
    // should end near 187, give or take 4.
    EXPECT_NEAR(text.getMaxX(), 200.0f - (200.0f - clip.getMaxX()) - 3, 4.0f) << "its end is in view";
    for (int x = 40; x < 280; x += 3) {
        EXPECT_TRUE(near(pixelAt(editing, x, 220), kBackdrop)) << "below the field at x " << x;
        EXPECT_TRUE(near(pixelAt(editing, x, 260), kBackdrop)) << "above the field at x " << x;
    }
    for (int x : {30, 50, 265, 290}) EXPECT_TRUE(near(pixelAt(editing, x, 240), kBackdrop)) << "beside it at x " << x;
    int lit = 0;
    // Counts bright pixels near the right end: the fill has a red of 40 and the text 255. The area
    // stops short of the white border, which starts at x 257 and y 252 and would be counted as
    // well.
    for (int x = 230; x < 255; ++x)
        for (int y = 232; y < 250; ++y) lit += pixelAt(editing, x, y).r > 150;
    EXPECT_GT(lit, 10) << "the end of the text shows at the right";

    field->closeKeyboard();
    Image done = screenshot("text_field_long_done");
    EXPECT_LT(field->getTextRect().getMinX(), 12.0f) << "finished, the field shows the start of its text";
    for (int x = 40; x < 280; x += 3) EXPECT_TRUE(near(pixelAt(done, x, 220), kBackdrop)) << "below at x " << x;
}

TEST_F(ScreenshotTest, WideFieldKeepsItsBordersAndCorners) {
    // A tablet's account field: far wider than its picture, and lower.
    auto background = framedTexture(60, 30, kFieldFill);
    auto field = TextField::create(scene.get(), Vec2(160, 100), background.get(), "", Size(300, 20), kWhite, 12,
                                   Vec2(0.5f, 0.5f), "DejaVu Sans");
    Image image = screenshot("text_field_wide");
    // The field spans 10..310 x 90..110; the picture's 3-pixel border is drawn 2 pixels wide
    // (20/30) on every side, where stretching would make the sides 15 pixels thick.
    for (int x : {10, 11, 308, 309}) EXPECT_TRUE(near(pixelAt(image, x, 100), kWhite)) << "side border at x " << x;
    // Stretched borders would cover 10 to 24 and 295 to 309. These points lie within those bands,
    // so they show fill only if the border kept its proportions.
    for (int x : {14, 16, 24, 296, 304, 305}) EXPECT_TRUE(near(pixelAt(image, x, 100), kFieldFill)) << "fill at x " << x;
    for (int y : {90, 91, 108, 109}) EXPECT_TRUE(near(pixelAt(image, 160, y), kWhite)) << "top/bottom border at y " << y;
    EXPECT_TRUE(near(pixelAt(image, 160, 100), kFieldFill));
}

TEST_F(ScreenshotTest, LongToastFitsTheScreenWithItsWholeBorder) {
    auto toast = Toast::MakeToast("Phone number should contain only numbers", 3);
    // Half a second, after which the toast must be opaque: a fade still under way would mix the
    // backdrop into the white border.
    frames(20);
    Image image = screenshot("toast_long");
    Size size = toast->getContentSize();
    // The extra 1 leaves room for rounding to whole pixels.
    EXPECT_LE(size.width, 0.9f * kWidth + 1) << "at most 0.9 of the screen wide";
    // Its border: white at both ends of its middle row, the backdrop beyond.
    int left = static_cast<int>(std::ceil(kWidth / 2 - size.width / 2)), right = static_cast<int>(kWidth / 2 + size.width / 2) - 1;
    int y = static_cast<int>(0.8f * kHeight);
    EXPECT_TRUE(near(pixelAt(image, left, y), kWhite)) << "left border at x " << left;
    EXPECT_TRUE(near(pixelAt(image, right, y), kWhite)) << "right border at x " << right;
    // 3 pixels out is already backdrop, so the border seen is the toast's real edge and not one
    // cut off by the screen.
    EXPECT_TRUE(near(pixelAt(image, left - 3, y), kBackdrop));
    EXPECT_TRUE(near(pixelAt(image, right + 3, y), kBackdrop));
    // Its text stays inside the box.
    for (auto& child : toast->getChildren())
        if (auto* label = dynamic_cast<Label*>(child.get())) {
            EXPECT_LE(label->getContentSize().width, size.width);
            // A single line is only a little taller than its font size, so more than 1.5 times
            // that height means the text was wrapped instead of shrunk or cut.
            EXPECT_GT(label->getTextSize().height, label->getFontSize() * 1.5f) << "wrapped onto two lines";
        }
}
