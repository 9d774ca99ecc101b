/*
 * Puts a counting scene on stage and checks the parts that the scene base class builds: navigation
 * bar, background, title bar, back button, message boxes, icon buttons and shaders. The fixture
 * first fills the texture cache with small pictures under the file names that the frame looks up,
 * so no image files are needed. Scenes are changed through the scene manager and need frames to
 * run before they become active. Expected positions are fractions of the 320x480 window.
 */
#include "WidgetTestFixture.h"

#include "widgets/Button.h"
#include "widgets/MyDrawNode.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include "frame/_UIScene.h"

#include "engine/render/ShaderCache.h"

using namespace engine;

namespace {
// Overrides the scene's hooks with counters, so a test can tell both that a hook ran and how
// often.
class CountingScene : public _UIScene {
public:
    CountingScene(int background, int title, int back) : _UIScene(Home_Scene, background, title, back) {}
    void didEnter() override { ++entered; }
    void didExit() override { ++exited; }
    void didUpdate(float) override { ++updates; }
    void backPushed(IButton*) override { ++backs; }
    void inboxPushed(IButton*) override { ++inbox; }
    int entered = 0, exited = 0, updates = 0, backs = 0, inbox = 0;
};

// Searches depth first, the node itself before its children, and returns the first box found, or
// null if there is none. With two boxes in the tree, the later one could stay unseen.
UIMessageBox* findMessageBox(Node* node) {
    if (auto* box = dynamic_cast<UIMessageBox*>(node)) return box;
    for (auto& child : node->getChildren())
        if (auto* box = findMessageBox(child.get())) return box;
    return nullptr;
}
} // namespace

class UISceneTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The pictures the frame uses, made in memory.
        for (const char* name : {"dm_navBarButton1.png", "dm_navBarButton2.png", "dm_navBarButton3.png",
                                 "dm_navBarButton4.png", "dm_homeButton.png", "dm_backButton.png", "dm_bg.jpg"})
            keep.push_back(addPicture(name, 40, 20));
        keep.push_back(addPicture("dm_titleSmall.png", 160, 40));
    }
    // The name is the cache key, so it must match the one the frame asks for.
    RefPtr<Texture> addPicture(const char* name, int w, int h) {
        auto texture = solidTexture(w, h, Color4B(30, 90, 150, 255));
        TextureCache::getInstance().addTexture(texture.get(), name);
        return texture;
    }
    // Returns a scene that has been entered once and updated once. The first frame only brings it
    // on stage, hence the check for 0 in between; the second makes it active.
    RefPtr<CountingScene> show(int background = 0, int title = 0, int back = 0) {
        auto scene = makeRef<CountingScene>(background, title, back);
        SceneManager::changeToScene(scene.get(), TRANSITION_NONE, false);
        frames(1); // the director puts it on stage at the end of this frame
        EXPECT_EQ(scene->entered, 0);
        frames(1);
        return scene;
    }
    // Holds the pictures in the order they were added, and tests pick them by index: 4 is the home
    // icon, so a new name belongs at the end.
    std::vector<RefPtr<Texture>> keep;
};

TEST_F(UISceneTest, NavigationBarOfThreeButtons) {
    auto ui = show();
    // 0x0B is binary 1011: bits 0, 1 and 3 are set, so those slots are filled and slot 2 stays
    // empty. Three buttons also select the third bar picture.
    ui->addNavBarWithButtons(0x0B);
    Texture* third = TextureCache::getInstance().getTextureForKey("dm_navBarButton3.png");
    std::vector<int> slots;
    for (int i = 0; i < 8; ++i)
        if (ui->navBarButtons[static_cast<size_t>(i)]) slots.push_back(i);
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 3}));
    float x = 0;
    for (int slot : slots) {
        Button* b = ui->navBarButtons[static_cast<size_t>(slot)];
        EXPECT_EQ(b->getTexture(), third);
        EXPECT_NEAR(b->getSize().width, kWidth / 3, 1e-3);
        EXPECT_NEAR(b->getSize().height, 0.052f * kHeight, 1e-3);
        // The buttons stand side by side without a gap for the empty slot: x is 0, 106.67 and
        // 213.33.
        EXPECT_NEAR(b->getPositionX(), x, 1e-3);
        x += kWidth / 3;
    }
    Button* home = ui->navBarButtons[0];
    EXPECT_FALSE(home->getDimChildren());
    // The icon sits at a fifth of the button, half way up, 6 % of the window wide.
    Sprite* icon = nullptr;
    for (auto& child : home->getChildren())
        if (auto* s = dynamic_cast<Sprite*>(child.get()); s && s->getTexture() == keep[4].get()) icon = s;
    ASSERT_NE(icon, nullptr);
    Vec2 at = icon->convertToWorldSpaceAR(Vec2());
    EXPECT_NEAR(at.x, kWidth / 3 * 0.2f, 0.01f);
    EXPECT_NEAR(at.y, 0.026f * kHeight, 0.01f);
    // Converts both side edges of the 40 pixel wide picture to window coordinates, so scaling
    // anywhere up the tree is included: 0.06 x 320 = 19.2.
    EXPECT_NEAR(icon->convertToWorldSpace(Vec2(40, 0)).x - icon->convertToWorldSpace(Vec2()).x, 0.06f * kWidth, 0.01f);
    bool labelled = false;
    for (auto& child : home->getChildren())
        if (auto* t = dynamic_cast<TextLabel*>(child.get())) labelled = t->getText() == "   Home";
    EXPECT_TRUE(labelled);

    // x 160 falls in the second button, which spans 106.67 to 213.33, and y 5 is inside the bar's
    // height of 24.96.
    tap(Vec2(kWidth / 2, 5)); // Inbox
    EXPECT_EQ(ui->inbox, 1);
}

TEST_F(UISceneTest, ButtonCountIgnoresHigherBits) {
    // Nine bits are set, but only the lower eight stand for buttons.
    EXPECT_EQ(_UIScene::getNavBarButtonCount(0x1FF), 8);
    EXPECT_EQ(_UIScene::getNavBarButtonCount(0x0B), 3);
    EXPECT_EQ(_UIScene::getNavBarButtonCount(0), 0);
}

TEST_F(UISceneTest, FrameItemsOnlyForFlagsOfOne) {
    // A flag of 2 isn't zero, yet it must not count as switched on; only 1 does.
    auto plain = show(2, 2, 2);
    EXPECT_EQ(plain->background, nullptr);
    EXPECT_EQ(plain->titleBar, nullptr);
    EXPECT_EQ(plain->backButton, nullptr);
    EXPECT_FLOAT_EQ(plain->titleBarHeight, 0);

    auto full = show(1, 1, 1);
    ASSERT_NE(full->titleBar, nullptr);
    // 160x40 scaled by 320/160 would be 80 high, more than 48: scaled to 48 instead.
    EXPECT_NEAR(full->titleBarHeight, 0.1f * kHeight, 1e-3);
    ASSERT_NE(full->background, nullptr);
    EXPECT_EQ(full->background->getBoundingBox(), Rect(0, 0, kWidth, kHeight));
    ASSERT_NE(full->backButton, nullptr);
    EXPECT_NEAR(full->backButton->getSize().width, 0.08f * kWidth, 1e-3);
    // The bar is 48 high, so its middle is at 456. Half the button's width of 25.6 added to that
    // gives 468.8.
    EXPECT_NEAR(full->backButton->getPositionY(), kHeight - full->titleBarHeight / 2 + 0.04f * kWidth, 1e-3);
    tap(full->backButton->getBoundingBox().origin + Vec2(2, 2));
    EXPECT_EQ(full->backs, 1);
}

TEST_F(UISceneTest, NetworkMessages) {
    auto ui = show();
    ui->displayNetworkErrorMsg("");
    UIMessageBox* box = findMessageBox(ui.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTitle(), "Error");
    EXPECT_EQ(box->getMessageLabel()->getText(),
              "Something went wrong. Please check your network connection then try again.");
    EXPECT_EQ(box->getOptionButtons().count("Okay"), 1u);
    box->removeMessageBox();
    // The old box must be out of the tree before the next search, which would otherwise find it
    // again.
    frames(1);
    ui->displayNetworkRequiredMsg();
    box = findMessageBox(ui.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTitle(), "No Internet Connection!");
}

TEST_F(UISceneTest, OnlyTheActiveSceneReceivesItsMoments) {
    auto first = show();
    EXPECT_EQ(first->entered, 1);
    frames(3);
    EXPECT_EQ(first->entered, 1);
    // One update came from the second frame in show and three from the frames above.
    EXPECT_EQ(first->updates, 4);
    auto second = makeRef<CountingScene>(0, 0, 0);
    SceneManager::changeToScene(second.get(), TRANSITION_SLIDE_RIGHT, false);
    frames(5); // sliding: the outgoing scene is on stage but no longer active
    EXPECT_EQ(first->updates, 4);
    EXPECT_EQ(second->entered, 1);
    EXPECT_GE(second->updates, 4);
    // Enough frames for the slide to finish; the exit of the outgoing scene is checked only after
    // that.
    frames(30);
    EXPECT_EQ(first->exited, 1);
    EXPECT_EQ(first->entered, 1);
}

TEST_F(UISceneTest, NewButtonWithIconAndLabel) {
    auto ui = show();
    int pressed = 0;
    auto button = ui->newButton(ui->middleLayer.get(), Vec2(160, 240), Size(200, 50), [&](IButton*) { ++pressed; },
                                "Photos", keep[4].get(), Vec2(0.5f, 0.5f), 0.6f);
    auto* rect = button->getBackgroundRect();
    EXPECT_EQ(rect->getBackgroundColor(), Color4B(0, 0, 0, 0));
    // 0.003 x 480 is 1.44, which the cast cuts to a border of 1.
    EXPECT_EQ(rect->getBorderSize(), static_cast<int>(0.003f * kHeight));
    Sprite* icon = nullptr;
    TextLabel* text = nullptr;
    for (auto& child : button->getChildren()) {
        if (auto* t = dynamic_cast<TextLabel*>(child.get())) text = t;
        else if (auto* s = dynamic_cast<Sprite*>(child.get()); s && s->getTexture()) icon = s;
    }
    ASSERT_TRUE(icon && text);
    // The icon takes 0.6 of the button's height of 50.
    EXPECT_NEAR(icon->getBoundingBox().size.height, 30.0f, 1e-3);
    EXPECT_NEAR(icon->getPositionX(), 12.0f, 1e-3);
    // The label starts one more gap of 12 after the icon's right edge.
    EXPECT_NEAR(text->getPositionX(), 12.0f + icon->getBoundingBox().size.width + 12.0f, 1e-3);
    tap(Vec2(160, 240));
    EXPECT_EQ(pressed, 1);
    down(Vec2(160, 240));
    // The rectangle is fully transparent at rest and turns faintly white while the finger is down.
    EXPECT_EQ(rect->getBackgroundColor(), Color4B(255, 255, 255, 37));
    up(Vec2(160, 240));

    auto plain = ui->newButton(ui->middleLayer.get(), Vec2(160, 100), Size(200, 50), nullptr, "Only text");
    // Without an icon the text goes into the button's own label instead of a separate child.
    ASSERT_NE(plain->getLabel(), nullptr);
    EXPECT_EQ(plain->getLabel()->getString(), "Only text");
}

TEST_F(UISceneTest, ShaderFromFiles) {
    auto ui = show();
    FileUtils::getInstance().addSearchPath(std::string(ZEDEZADA_SOURCE_DIR) + "/assets/shaders");
    auto sprite = Sprite::createWithTexture(keep[0].get());
    EXPECT_TRUE(ui->applyShader(sprite.get(), "eraser"));
    EXPECT_NE(sprite->getProgram(), nullptr);
    LogCapture log;
    EXPECT_FALSE(ui->applyShader(sprite.get(), "no_such_shader"));
    EXPECT_TRUE(log.contains("_UIScene::applyShader"));
    // A plain node is refused even though the shader exists, because the earlier call with a
    // sprite succeeded.
    EXPECT_FALSE(ui->applyShader(Node::create().get(), "eraser"));
}
