/*
 * Draws small scenes and compares the pixels read back with hand-computed colours, covering
 * blending, sprite transforms, opacity, clipping, render textures and custom shaders. Many tests
 * take a running white scene from whiteScene, add nodes to it and call frame, changing a node
 * between frames to compare two states. Positions given to expectPixel count from the bottom left,
 * while rows of an Image count from the top, so the same spot has a different y in the two. Other
 * tests check files saved in the background, shader errors and the main loop's skipping of
 * unchanged frames.
 */
#include "GlTestContext.h"

#include "engine/image/Image.h"
#include "engine/io/FileUtils.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <chrono>
#include <filesystem>
#include <thread>

using namespace engine;

namespace {

// 4x4 texture: top half red, bottom half blue, left column of the top half green.
RefPtr<Texture> quadrantTexture() {
    // The colours are uneven on purpose: the green column tells left from right, and red against
    // blue tells top from bottom, so a wrong flip or turn shows up.
    Image image;
    image.width = image.height = 4;
    image.pixels.resize(64);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = image.pixel(x, y);
            bool top = y < 2;
            // Row 0 is the top of the image. Pixel (0, 1) becomes green, (2, 1) red and (2, 3)
            // blue.
            p[0] = top && x > 0 ? 255 : 0;
            p[1] = top && x == 0 ? 255 : 0;
            p[2] = top ? 0 : 255;
            p[3] = 255;
        }
    auto t = Texture::createWithImage(image);
    // The tests enlarge this texture 8 or 16 times; aliased sampling keeps the borders between its
    // colours hard instead of mixing neighbours.
    t->setAliasTexParameters();
    return t;
}

// The scene is already running when it is returned, so nodes added by a test join a live scene and
// show in its next frame.
RefPtr<Scene> whiteScene() {
    auto scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(255, 255, 255, 255)).get());
    Director::getInstance().runWithScene(scene.get());
    return scene;
}

class Render : public GlTest {};

TEST_F(Render, ColourLayerAndHalfTransparentSpriteBlendOverIt) {
    auto scene = whiteScene();
    // Covers the left half only, so x = 48 shows the untouched white. Black at alpha 128 over
    // white leaves 255 * (1 - 128/255) = 127 at x = 10.
    auto layer = LayerColor::create(Color4B(0, 0, 0, 128), 32, 64);
    scene->addChild(layer.get());
    Image img = frame();
    expectPixel(img, 48, 10, {255, 255, 255, 255});
    expectPixel(img, 10, 10, {127, 127, 127, 255});
}

TEST_F(Render, SpriteTransformAnchorAndFlip) {
    auto scene = whiteScene();
    auto sprite = Sprite::createWithTexture(quadrantTexture().get());
    sprite->setScale(8); // 32x32 on screen
    sprite->setAnchorPoint(Vec2(0, 0));
    // The sprite spans 16..48 both ways and a texel is 8 pixels wide, so the green column lies at
    // x 16..24 and the red half at y 32..48.
    sprite->setPosition(16, 16);
    scene->addChild(sprite.get());
    Image img = frame();
    expectPixel(img, 40, 40, {255, 0, 0, 255});  // top half red
    expectPixel(img, 40, 20, {0, 0, 255, 255});  // bottom half blue
    expectPixel(img, 18, 40, {0, 255, 0, 255});  // green column on the left
    expectPixel(img, 8, 8, {255, 255, 255, 255}); // outside

    // Mirroring moves the green column to x 40..48 while the sprite stays in the same square.
    sprite->setFlippedX(true);
    img = frame();
    expectPixel(img, 45, 40, {0, 255, 0, 255});
    // Flips stay set until cleared, so this one is undone to test the vertical flip alone.
    sprite->setFlippedX(false);
    sprite->setFlippedY(true);
    img = frame();
    expectPixel(img, 40, 20, {255, 0, 0, 255});

    // Rotating 90 degrees clockwise about the centre puts the top half on the right.
    sprite->setFlippedY(false);
    // With the anchor at the centre and the position at (32, 32), the sprite still fills 16..48.
    // Kept at the corner, the anchor would make the rotation swing it away from the sampled
    // points.
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    sprite->setPosition(32, 32);
    sprite->setRotation(90);
    img = frame();
    expectPixel(img, 40, 32, {255, 0, 0, 255});
    expectPixel(img, 24, 32, {0, 0, 255, 255});
}

TEST_F(Render, OpacityCascadesOnlyWhenEnabled) {
    auto scene = whiteScene();
    auto parent = Node::create(scene.get());
    auto child = LayerColor::create(Color4B(0, 0, 0, 255), 64, 64);
    parent->addChild(child.get());
    parent->setOpacity(0);
    // The parent's opacity of 0 is ignored at first, so the black child hides the white layer.
    // Switching the cascade on afterwards must apply the opacity already set, without another
    // setOpacity call.
    expectPixel(frame(), 5, 5, {0, 0, 0, 255});
    parent->setCascadeOpacityEnabled(true);
    expectPixel(frame(), 5, 5, {255, 255, 255, 255});
}

TEST_F(Render, ClippingLimitsChildrenToTheStencilAndInvertedDoesTheOpposite) {
    auto scene = whiteScene();
    auto stencil = DrawNode::create();
    stencil->drawSolidRect(Vec2(0, 0), Vec2(32, 64), Color4F(1, 1, 1, 1));
    auto clip = ClippingNode::create(stencil.get());
    // The red layer would fill the 64x64 screen by itself, so white on one side can come only from
    // the clipping.
    clip->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 64, 64).get());
    scene->addChild(clip.get());
    Image img = frame();
    expectPixel(img, 10, 30, {255, 0, 0, 255});
    expectPixel(img, 50, 30, {255, 255, 255, 255});
    // Switched on the same node after it has been drawn once, so the new setting must take effect
    // on the next frame.
    clip->setInverted(true);
    img = frame();
    expectPixel(img, 10, 30, {255, 255, 255, 255});
    expectPixel(img, 50, 30, {255, 0, 0, 255});
}

TEST_F(Render, NestedClippingIntersects) {
    auto scene = whiteScene();
    auto left = DrawNode::create();
    left->drawSolidRect(Vec2(0, 0), Vec2(32, 64), Color4F(1, 1, 1, 1));
    auto bottom = DrawNode::create();
    bottom->drawSolidRect(Vec2(0, 0), Vec2(64, 32), Color4F(1, 1, 1, 1));
    auto outer = ClippingNode::create(left.get());
    auto inner = ClippingNode::create(bottom.get());
    inner->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 64, 64).get());
    // The inner clip shows its child only where both stencils overlap, the bottom left quarter.
    // The points (10, 50) and (50, 10) lie in one stencil each and must stay white.
    outer->addChild(inner.get());
    scene->addChild(outer.get());
    Image img = frame();
    expectPixel(img, 10, 10, {0, 255, 0, 255});
    expectPixel(img, 10, 50, {255, 255, 255, 255});
    expectPixel(img, 50, 10, {255, 255, 255, 255});
}

TEST_F(Render, RenderTextureIsUpsideDownAndItsSpriteShowsItUpright) {
    auto scene = whiteScene();
    auto rt = RenderTexture::create(32, 32);
    ASSERT_TRUE(rt);
    auto sprite = Sprite::createWithTexture(quadrantTexture().get());
    sprite->setScale(8);
    sprite->setAnchorPoint(Vec2(0, 0));
    rt->beginWithClear(Color4F(0, 0, 0, 0));
    rt->draw(sprite.get());
    rt->end();

    Image image = rt->newImage();
    // Row 2 is near the top, and x = 28 keeps clear of the green column, which ends at x = 8.
    const std::uint8_t* topRight = image.pixel(28, 2);
    EXPECT_EQ(topRight[0], 255) << "top of the image must be the red half";
    EXPECT_EQ(topRight[2], 0);

    // The render texture is a node itself. Anchored by its corner at the origin, it lands pixel
    // for pixel on the screen, so (28, 28) is in the upper, red half.
    rt->setAnchorPoint(Vec2(0, 0));
    rt->setPosition(0, 0);
    scene->addChild(rt.get());
    Image img = frame();
    expectPixel(img, 28, 28, {255, 0, 0, 255});
    expectPixel(img, 28, 4, {0, 0, 255, 255});
}

TEST_F(Render, SavedFilesDecodeToWhatWasDrawnAndTheCallbackRunsOnTheMainThread) {
    // The process id in the name keeps test runs going on at the same time out of one another's
    // directory.
    auto dir = std::filesystem::temp_directory_path() / ("zz-render-" + std::to_string(::getpid()));
    FileUtils::getInstance().setWritablePath(dir.string());
    auto rt = RenderTexture::create(16, 16);
    // The clear below paints blue, so the file should have blue in its upper half and red in its
    // lower half.
    auto red = LayerColor::create(Color4B(255, 0, 0, 255), 16, 8); // bottom half
    rt->beginWithClear(Color4F(0, 0, 1, 1));
    rt->draw(red.get());
    rt->end();

    struct Case {
        std::string name;
        ImageFormat format;
        // Allowed difference per channel: PNG is lossless and must match exactly, while JPEG
        // alters the colours.
        int tolerance;
    };
    for (const Case& c : {Case{"rt.png", ImageFormat::PNG, 0}, Case{"rt.jpg", ImageFormat::JPEG, 40}}) {
        std::string savedPath;
        bool onMain = false;
        // The callback writes to locals of this loop pass, so the wait below has to see it run
        // before the pass goes on.
        ASSERT_TRUE(rt->saveToFile(c.name, c.format, true, [&](RenderTexture*, const std::string& path) {
            savedPath = path;
            onMain = MainThread::isMainThread();
        }));
        // The callback is delivered through MainThread::drain, so the test must keep draining
        // while it waits. 500 rounds of 5 ms put a limit of about 2.5 seconds on it.
        for (int i = 0; i < 500 && savedPath.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            MainThread::drain();
        }
        ASSERT_FALSE(savedPath.empty()) << c.name;
        EXPECT_TRUE(onMain);
        auto decoded = Image::loadFile(savedPath);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        // Decoded rows count from the top: the red layer fills rows 8 to 15, so row 14 is red and
        // row 1 is blue.
        const std::uint8_t* bottom = decoded->pixel(8, 14);
        const std::uint8_t* top = decoded->pixel(8, 1);
        EXPECT_NEAR(bottom[0], 255, c.tolerance) << c.name;
        EXPECT_NEAR(top[2], 255, c.tolerance) << c.name;
        EXPECT_NEAR(top[0], 0, c.tolerance) << c.name;
    }
    // A name that climbs out of the writable directory must be refused by the return value.
    EXPECT_FALSE(rt->saveToFile("../escape.png", ImageFormat::PNG, true, nullptr));
    std::filesystem::remove_all(dir);
}

TEST_F(Render, BrokenShaderGivesAnErrorNotAProgram) {
    auto broken = ShaderProgram::createWithSources("void main() { this is not glsl }", "void main() {}");
    EXPECT_FALSE(broken.ok());
    // The fragment source is valid here, so the message has to name the vertex stage as the one
    // that failed.
    EXPECT_NE(broken.error().find("vertex"), std::string::npos);
    auto missing = ShaderProgram::createWithFiles("no-such.vsh", "no-such.fsh");
    EXPECT_FALSE(missing.ok());
}

TEST_F(Render, CustomShaderWithFixedAttributeLocationsDraws) {
    auto scene = whiteScene();
    // The test assigns no attribute locations itself; the sprite draws properly only if the
    // program ties these names to the locations the renderer feeds.
    const char* vs = "attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_texCoord;"
                     "uniform mat4 u_MVPMatrix; varying vec2 v_tc;"
                     "void main() { gl_Position = u_MVPMatrix * a_position; v_tc = a_texCoord; }";
    const char* fs = "precision mediump float; varying vec2 v_tc; uniform sampler2D u_texture;"
                     "void main() { vec4 c = texture2D(u_texture, v_tc); gl_FragColor = vec4(c.b, c.g, c.r, c.a); }";
    auto program = ShaderProgram::createWithSources(vs, fs);
    ASSERT_TRUE(program.ok()) << program.error();
    auto sprite = Sprite::createWithTexture(quadrantTexture().get());
    // At 64x64 on screen a texel covers 16 pixels, so (40, 50) falls in the red part. The shader
    // exchanges red and blue, so a blue result shows that it was used.
    sprite->setScale(16);
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setProgram(program.value().get());
    scene->addChild(sprite.get());
    Image img = frame();
    expectPixel(img, 40, 50, {0, 0, 255, 255}); // red swapped to blue
}

TEST_F(Render, UnchangedSceneIsNotRedrawn) {
    auto scene = whiteScene();
    auto& director = Director::getInstance();
    // Draws the new scene once. The next call finds nothing changed, returns false and leaves the
    // frame count alone; adding a child makes the scene due for drawing again.
    director.mainLoop(0.025f);
    int drawn = director.framesDrawn();
    EXPECT_FALSE(director.mainLoop(0.025f));
    EXPECT_EQ(director.framesDrawn(), drawn);
    scene->addChild(LayerColor::create(Color4B(0, 0, 0, 255), 4, 4).get());
    EXPECT_TRUE(director.mainLoop(0.025f));
}

} // namespace
