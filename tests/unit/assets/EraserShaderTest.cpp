/*
 * Paints ink and eraser sprites into a 64 x 64 canvas, shows the canvas through the eraser shader
 * over a red card and reads the frame back. SetUp leaves the canvas blank, paint() adds one sprite
 * per call, and show() renders what has been painted so far, so painting comes first. Where no ink
 * is left, the expected pixel is the card's own 200, 30, 30.
 */
#include "GlTestContext.h"

#include "engine/io/FileUtils.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

// The signature pad's canvas shown through the "eraser" shader over a red card.
class EraserShader : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        FileUtils::getInstance().setSearchPaths({ZEDEZADA_ASSET_DIR});
        auto program = ShaderProgram::createWithFiles("eraser.vsh", "eraser.fsh");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use m_program
        // and m_canvas unchecked.
        ASSERT_TRUE(program.ok()) << program.error();
        m_program = program.value();
        m_canvas = RenderTexture::create(64, 64);
        ASSERT_TRUE(m_canvas);
        // As the pad does: transparent white.
        m_canvas->clear(Color4F(1, 1, 1, 0));
    }
    void TearDown() override {
        m_canvas = nullptr;
        m_program = nullptr;
        TextureCache::getInstance().removeAllTextures();
        GlTest::TearDown();
    }

    void paint(const char* texture, float x, float y, float scale) {
        auto piece = Sprite::create(texture);
        ASSERT_TRUE(piece) << texture;
        piece->setPosition(x, y);
        piece->setScale(scale);
        m_canvas->begin();
        m_canvas->draw(piece.get());
        m_canvas->end();
    }

    Image show() {
        auto scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(200, 30, 30, 255)).get());
        auto shown = Sprite::createWithTexture(m_canvas->getTexture());
        // GL keeps the bottom row of a rendered texture first, so the sprite is flipped to stand
        // upright.
        shown->setFlippedY(true);
        shown->setPosition(32, 32);
        shown->setProgram(m_program.get());
        scene->addChild(shown.get());
        Director::getInstance().runWithScene(scene.get());
        return frame();
    }

    RefPtr<ShaderProgram> m_program;
    RefPtr<RenderTexture> m_canvas;
};

TEST_F(EraserShader, BlankCanvasIsInvisible) {
    Image image = show();
    for (int y : {2, 32, 61})
        for (int x : {2, 32, 61}) expectPixel(image, x, y, {200, 30, 30, 255});
}

TEST_F(EraserShader, InkShowsAsInkAndErasedInkVanishes) {
    paint("dot.png", 16, 32, 1); // 28 px wide
    paint("dot.png", 48, 32, 1);
    paint("eraserDot.png", 48, 32, 1.3f);
    Image image = show();
    expectPixel(image, 16, 32, {18, 26, 60, 255}, 10);
    expectPixel(image, 48, 32, {200, 30, 30, 255});
    expectPixel(image, 16, 60, {200, 30, 30, 255});
    // The soft rim of a stroke blends into the card instead of showing a white halo.
    const std::uint8_t* rim = image.pixel(16 + 14, image.height - 1 - 32);
    // Half ink and half card gives about 109, 28 in red and green; white mixed in would lift green
    // past 40.
    EXPECT_LE(rim[0], 200);
    EXPECT_LE(rim[1], 40) << "rim green " << int(rim[1]) << " means white leaked through";
}

TEST_F(EraserShader, EraserOverEverythingLeavesNothing) {
    // At scale 2 the 28 px dot spans 4 to 60, so the samples at 8, 32 and 56 of the middle row lie
    // on former ink.
    paint("dot.png", 32, 32, 2);
    auto wipe = Sprite::create("eraserLine.png");
    ASSERT_TRUE(wipe);
    wipe->setAnchorPoint(Vec2(0, 0));
    // Stretched to exactly 64 wide; a 28 px high line becomes 76.8 px high and, starting at -6,
    // reaches past both the bottom and the top edge.
    wipe->setScale(64.0f / wipe->getContentSize().width, 64.0f / 28.0f * 1.2f);
    wipe->setPosition(0, -6);
    m_canvas->begin();
    m_canvas->draw(wipe.get());
    m_canvas->end();
    Image image = show();
    for (int y : {8, 32, 56})
        for (int x : {8, 32, 56}) expectPixel(image, x, y, {200, 30, 30, 255});
}

} // namespace
