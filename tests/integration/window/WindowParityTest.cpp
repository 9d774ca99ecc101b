/*
 * Draws one fixed scene twice, first through an off-screen EGL context and then through an SDL
 * window, and compares the two captures pixel by pixel. Both runs go through the same Director, so
 * a context is set before its drawing and unset before the other takes over. The scene mixes a
 * textured sprite, translucent shapes, a stencil clip and text, so that a difference in one of
 * these drawing paths shows up. Small rounding differences are tolerated, and differing pictures
 * are saved for inspection.
 */
#include "engine/render/EglHeadlessContext.h"
#include "engine/render/SdlWindowContext.h"
#include "engine/render/Texture.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace engine;

#if defined(__SANITIZE_ADDRESS__)
// SDL's D-Bus and X11 connections keep their allocations until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libX11.so\n"; }
#endif

namespace {

constexpr int kSize = 256;

// Built anew for each context: textures belong to the context they were made in.
Image renderSample() {
    auto& director = Director::getInstance();
    auto scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(240, 240, 230, 255)).get());
    Image image;
    image.width = image.height = 2;
    // Four RGBA texels: red, green, blue and a half-transparent yellow. Scaled by 40, the 2x2
    // sprite covers 80x80 before it is rotated.
    image.pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 128};
    auto texture = Texture::createWithImage(image);
    texture->setAliasTexParameters();
    auto sprite = Sprite::createWithTexture(texture.get());
    sprite->setScale(40);
    sprite->setPosition(80, 170);
    sprite->setRotation(30);
    scene->addChild(sprite.get());
    auto shapes = DrawNode::create();
    shapes->drawSolidRect(Vec2(150, 150), Vec2(240, 240), Color4F(0.2f, 0.4f, 0.9f, 0.7f));
    shapes->drawSegment(Vec2(20, 20), Vec2(120, 90), 6, Color4F(0.1f, 0.1f, 0.1f, 1));
    scene->addChild(shapes.get());
    auto stencil = DrawNode::create();
    stencil->drawSolidCircle(Vec2(190, 60), 50, Color4F(1, 1, 1, 1));
    auto clip = ClippingNode::create(stencil.get());
    clip->addChild(LayerColor::create(Color4B(200, 30, 120, 255), 256, 256).get());
    scene->addChild(clip.get());
    auto label = Label::createWithSystemFont("Same pixels", "DejaVu Sans", 24);
    label->setTextColor(Color4B(0, 0, 0, 255));
    label->setPosition(128, 128);
    scene->addChild(label.get());
    director.runWithScene(scene.get());
    director.mainLoop(0);
    // The capture has to come after mainLoop, which draws the frame, and before end, which shuts
    // the scene down.
    Image picture = director.captureScreen();
    director.end();
    return picture;
}

TEST(WindowParity, WindowAndHeadlessContextsDrawTheSamePixels) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    auto& director = Director::getInstance();
    Image headless;
    {
        auto context = EglHeadlessContext::create(kSize, kSize);
        ASSERT_TRUE(context.ok()) << context.error();
        director.setContext(context.value().get());
        headless = renderSample();
        // The context is destroyed when this block closes, so the Director has to let go of it
        // first.
        director.setContext(nullptr);
    }
    auto window = SdlWindowContext::create("parity", kSize, kSize);
    ASSERT_TRUE(window.ok()) << window.error();
    director.setContext(window.value().get());
    Image windowed = renderSample();
    director.setContext(nullptr);

    ASSERT_EQ(headless.width, windowed.width);
    ASSERT_EQ(headless.height, windowed.height);
    // Counts pixels, not channels: the break leaves a pixel at its first channel that is off by
    // more than 8. Alpha is not compared.
    int differing = 0, worst = 0;
    for (size_t i = 0; i < headless.pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c) {
            int d = std::abs(headless.pixels[i + c] - windowed.pixels[i + c]);
            worst = std::max(worst, d);
            if (d > 8) {
                ++differing;
                break;
            }
        }
    // 256 * 256 / 1000 is 65 in integer division, so about one pixel in a thousand may differ.
    EXPECT_LE(differing, kSize * kSize / 1000) << "worst channel difference " << worst;
    if (differing > 0) {
        (void)headless.saveFile("parity-headless.png", ImageFormat::PNG);
        (void)windowed.saveFile("parity-window.png", ImageFormat::PNG);
    }
}

} // namespace
