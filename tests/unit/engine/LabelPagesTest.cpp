/*
 * Checks that labels drawn from shared texture pages look the same as labels with a texture each,
 * and need far fewer draw calls. One test draws a crowded screen both ways and compares the
 * pixels, another creates and drops labels over many frames and measures the pages, and the last
 * one moves the scene to a second context. The pages and their on/off switch are reached through
 * LabelPages itself, not through a scene, so what one test sets there would carry over to the
 * next.
 */
#include "GlTestContext.h"

#include "engine/render/LabelPages.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <cmath>

using namespace engine;

namespace {

// Uses a larger picture than the base fixture, to hold a whole screen of text. TearDown switches
// the shared pages on again even when a test stopped early with them off, and does so while the
// context still exists.
class LabelPagesTest : public GlTest {
protected:
    int width() const override { return 480; }
    int height() const override { return 360; }
    void TearDown() override {
        LabelPages::setEnabled(true);
        GlTest::TearDown();
    }
};

// A screen of text as the widgets make it: labels of several fonts, sizes, colours and
// alignments, some on rectangles, at fractional positions, scaled, rotated and faded,
// one too tall for the pages, and a picture between them.
RefPtr<Scene> textScreen() {
    auto scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(240, 236, 228, 255)).get());
    const char* fonts[] = {"DejaVu Sans", "DejaVu Sans Bold", "Dancing Script", "DejaVu Sans Mono"};
    // The remainders of i spread the variations over a grid of four columns. For i = 5, the label
    // sits at (129.47, 82.9) in DejaVu Sans Bold at size 16, has no fixed box because 5 % 3 is 2,
    // and is scaled by 1.37.
    for (int i = 0; i < 16; ++i) {
        float x = 12.37f + (i % 4) * 117.1f, y = 20.6f + (i / 4) * 62.3f;
        auto box = DrawNode::create();
        box->drawSolidRect(Vec2(x - 4, y - 4), Vec2(x + 110, y + 44), Color4F(0.1f * (i % 5), 0.4f, 0.7f, 0.35f));
        scene->addChild(box.get());
        Size dimensions = i % 3 == 0 ? Size(104, 40) : Size();
        auto label = Label::createWithSystemFont("Label " + std::to_string(i) + (i % 2 ? " gy" : "\nTwo"), fonts[i % 4],
                                                 11.0f + static_cast<float>(i), dimensions,
                                                 static_cast<TextHAlignment>(i % 3), static_cast<TextVAlignment>(i % 3));
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(x, y);
        // Red wraps around from i = 13 on, where 260 becomes 4; it only has to differ between
        // labels. Blue falls from 250 to 70 and stays in range.
        label->setTextColor(Color4B(static_cast<std::uint8_t>(20 * i), 30, static_cast<std::uint8_t>(250 - 12 * i), 255));
        if (i == 5) label->setScale(1.37f);
        if (i == 6) label->setRotation(17);
        if (i == 7) label->setOpacity(120);
        scene->addChild(label.get());
    }
    Image dots;
    dots.width = dots.height = 8;
    // Alpha rises from 0 to 252 over the 64 pixels, so the picture has to blend with what lies
    // below it.
    for (int p = 0; p < 64; ++p) dots.pixels.insert(dots.pixels.end(), {255, 40, 40, static_cast<std::uint8_t>(p * 4)});
    auto sprite = Sprite::createWithTexture(Texture::createWithImage(dots).get());
    sprite->setPosition(300.5f, 300.25f);
    sprite->setScale(3);
    scene->addChild(sprite.get());
    std::string tall;
    for (int line = 0; line < 14; ++line) tall += "A tall block of text, line " + std::to_string(line) + "\n";
    auto big = Label::createWithSystemFont(tall, "DejaVu Sans", 20);
    big->setAnchorPoint(Vec2(0, 1));
    big->setPosition(250, 355);
    scene->addChild(big.get());
    return scene;
}

TEST_F(LabelPagesTest, TextFromSharedPagesLooksAsWithATextureForEachLabel) {
    auto scene = textScreen();
    auto& director = Director::getInstance();
    director.runWithScene(scene.get());

    // The same scene is drawn twice and only the switch changes in between. Each count is read
    // right after its own frame, because the director keeps it for the last frame alone.
    LabelPages::setEnabled(false);
    Image separate = frame();
    int separateCalls = director.drawCallsLastFrame();
    LabelPages::setEnabled(true);
    Image shared = frame();
    int sharedCalls = director.drawCallsLastFrame();

    ASSERT_EQ(separate.pixels.size(), shared.pixels.size());
    int differing = 0, worst = 0;
    for (size_t i = 0; i < shared.pixels.size(); ++i) {
        int d = std::abs(int(shared.pixels[i]) - int(separate.pixels[i]));
        worst = std::max(worst, d);
        if (d > 0) ++differing;
    }
    // Texture coordinates in a large page round a little differently where text is scaled
    // or rotated; nowhere may it show as a visible change.
    EXPECT_LE(worst, 2) << "largest channel difference";
    // For 480 by 360 pixels with four channels this allows fewer than 691 of 691200 values to
    // differ, so even a tiny difference may not spread over the screen.
    EXPECT_LT(differing, static_cast<int>(shared.pixels.size() / 1000)) << differing << " channel values differ";
    if (worst > 2) {
        (void)separate.saveFile("label-pages-separate.png", ImageFormat::PNG);
        (void)shared.saveFile("label-pages-shared.png", ImageFormat::PNG);
    }
    // Boxes and labels share batches; only the picture and the tall label break them.
    EXPECT_LE(sharedCalls, 5);
    // Sixteen boxes alternate with sixteen labels, so a separate texture for each label breaks the
    // batch again and again. This also shows that the switch really took effect.
    EXPECT_GT(separateCalls, 30);
}

// Goes through 40 rounds of 60 labels, 2400 in all, while at most 60 are on screen at a time.
// Without reuse of freed places the pages would fill up.
TEST_F(LabelPagesTest, SlotsAreReusedAsLabelsComeAndGo) {
    auto& pages = LabelPages::getInstance();
    auto scene = Scene::create();
    Director::getInstance().runWithScene(scene.get());
    // Many screens' worth of labels, changed and dropped: the pages do not grow without end.
    for (int round = 0; round < 40; ++round) {
        std::vector<RefPtr<Label>> labels;
        for (int i = 0; i < 60; ++i) {
            auto label = Label::createWithSystemFont("Round " + std::to_string(round) + " label " + std::to_string(i),
                                                     "DejaVu Sans", 14.0f + static_cast<float>(i % 20));
            label->setPosition(240, 180);
            scene->addChild(label.get());
            labels.push_back(label);
        }
        frame();
        // The label has been drawn once by now, so it already has a place when its text gets
        // longer. The second frame must find it a wider one.
        labels[round % 60]->setString("changed text that is somewhat longer than before");
        frame();
        for (auto& label : labels) label->removeFromParent();
    }
    // The last labels go after the last drawing, when their handles die with the vector at the end
    // of the round. One more frame without labels runs before the pages are measured.
    frame();
    EXPECT_LE(pages.pageCount(), 1);
    EXPECT_EQ(pages.usedShare(), 0.0) << "every label gave its place back";
}

TEST_F(LabelPagesTest, LabelsComeBackInANewContext) {
    auto scene = Scene::create();
    auto label = Label::createWithSystemFont("Again", "DejaVu Sans", 30);
    label->setTextColor(Color4B(0, 0, 0, 255));
    label->setPosition(240, 180);
    scene->addChild(label.get());
    scene->addChild(LayerColor::create(Color4B(255, 255, 255, 255)).get(), -1);
    auto& director = Director::getInstance();
    director.runWithScene(scene.get());
    Image before = frame();
    auto other = EglHeadlessContext::create(width(), height());
    ASSERT_TRUE(other.ok()) << other.error();
    // The label was already drawn in the first context, and the new one has none of those
    // textures. The text must be built again without any change to the label itself.
    director.setContext(other.value().get());
    Image after = director.captureScreen();
    EXPECT_EQ(after.pixels, before.pixels);
    // The second context dies with this test's locals, before TearDown runs, so the director must
    // be back on the fixture's context by then.
    director.setContext(m_context.get());
}

} // namespace
