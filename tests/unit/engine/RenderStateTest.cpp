/*
 * Checks that the renderer's shortcuts leave the picture unchanged: quads waiting in a batch,
 * textures released or rewritten while quads wait, and covered drawing that is skipped. The tests
 * build tiny scenes or draw into a RenderTexture, then read pixels back and compare them with
 * colours worked out by hand. Flat 2x2 textures from solidTexture make the result independent of
 * where inside a quad a sample falls. The covering cases also compare the Director's draw call
 * count, since a skipped drawing cannot be seen in the pixels.
 */
#include "GlTestContext.h"

#include "engine/image/Image.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <functional>

using namespace engine;

namespace {

class RenderState : public GlTest {};

// The opaque flag is set apart from the alpha in c. A caller can thus build a picture whose pixels
// have alpha 255 but which is not marked opaque, as one of the covering cases does.
RefPtr<Texture> solidTexture(Color4B c, bool opaque = false) {
    Image image;
    image.opaque = opaque;
    image.width = image.height = 2;
    // 2 x 2 pixels of 4 bytes make 16, so the loop below steps by 4, one pixel at a time.
    image.pixels.resize(16);
    for (int i = 0; i < 16; i += 4) {
        image.pixels[i] = c.r;
        image.pixels[i + 1] = c.g;
        image.pixels[i + 2] = c.b;
        image.pixels[i + 3] = c.a;
    }
    return Texture::createWithImage(image);
}

TEST_F(RenderState, TextureReleasedWhileItsQuadWaitsInTheBatchStillDraws) {
    auto rt = RenderTexture::create(16, 16);
    ASSERT_TRUE(rt);
    // The RefPtr returned by solidTexture ends with this statement, so the test keeps no reference
    // of its own that would hide an early release.
    auto sprite = Sprite::createWithTexture(solidTexture(Color4B(255, 0, 0, 255)).get());
    sprite->setAnchorPoint(Vec2(0, 0));
    // Scaled by 4, the 2x2 picture covers 8x8. The quads fill x 0..8 and 8..16, and the checks at
    // (4, 4) and (12, 4) hit their centres.
    sprite->setScale(4);
    rt->beginWithClear(Color4F(0, 0, 0, 0));
    rt->draw(sprite.get()); // red quad on the left, not yet sent to GL
    // The same sprite drawn again with another picture: the red texture's last owner lets go.
    sprite->setTexture(solidTexture(Color4B(0, 0, 255, 255)).get());
    sprite->setPosition(8, 0);
    rt->draw(sprite.get());
    rt->end();
    Image image = rt->newImage();
    // Image rows count from the top while drawing counts from the bottom, so the row is mirrored:
    // in this 16-pixel image, yFromBottom 4 reads row 11.
    auto at = [&](int x, int yFromBottom) { return image.pixel(x, image.height - 1 - yFromBottom); };
    EXPECT_EQ(at(4, 4)[0], 255) << "red where the first quad was, found " << int(at(4, 4)[0]) << ","
                                << int(at(4, 4)[1]) << "," << int(at(4, 4)[2]) << "," << int(at(4, 4)[3]);
    EXPECT_EQ(at(4, 4)[3], 255);
    EXPECT_EQ(at(12, 4)[2], 255) << "blue where the second was";
}

// A red screen, a half-transparent green square at (8..24, 8..24) and over it a blue
// picture of 32x32 at (4, 4), changed by each case.
struct CoverCase {
    const char* name;
    // Applied after the default scale and position are set, so whatever it sets replaces them.
    std::function<void(Sprite&)> change;
    // Goes to solidTexture as the opaque flag; the pixels have alpha 255 in both cases.
    bool opaquePicture;
    bool greenDrawn;      // the green square still reaches GL
    Color4B insideCover;  // at (16, 16)
    Color4B outsideCover; // at (50, 50)
};

TEST_F(RenderState, DrawingHiddenUnderAnOpaqueRectangleIsLeftOutAndNothingElseChanges) {
    const Color4B blue(0, 0, 255, 255), red(255, 0, 0, 255);
    // The moved cover spans x 12..44 and leaves a green strip at 8..12, so the square must still
    // be drawn. Scale 40 gives 80x80 from -8 to 72, which hides the red layer as well as the
    // square on the 64x64 screen.
    const CoverCase cases[] = {
        {"covers the square", [](Sprite&) {}, true, false, blue, red},
        {"covers part of it", [](Sprite& s) { s.setPosition(12, 4); }, true, true, blue, red},
        {"not quite opaque", [](Sprite& s) { s.setOpacity(254); }, true, true, {0, 0, 254, 255}, red},
        {"turned", [](Sprite& s) { s.setRotation(10); }, true, true, blue, red},
        {"picture with an alpha channel", [](Sprite&) {}, false, true, blue, red},
        {"the whole screen", [](Sprite& s) { s.setScale(40); s.setPosition(-8, -8); }, true, false, blue, blue},
    };
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = Scene::create();
        scene->addChild(LayerColor::create(red).get());
        auto green = DrawNode::create();
        green->drawSolidRect(Vec2(8, 8), Vec2(24, 24), Color4F(0, 1, 0, 0.5f));
        scene->addChild(green.get());
        auto cover = Sprite::createWithTexture(solidTexture(blue, c.opaquePicture).get());
        cover->setAnchorPoint(Vec2(0, 0));
        cover->setScale(16); // 2x2 texels to 32x32
        cover->setPosition(4, 4);
        c.change(*cover);
        scene->addChild(cover.get());
        Director::getInstance().runWithScene(scene.get());
        Image img = frame();
        expectPixel(img, 16, 16, c.insideCover, 1);
        expectPixel(img, 50, 50, c.outsideCover, 1);
        // x = 9 lies in the strip left of the moved cover. Half green over red gives about 127.5
        // in both channels, hence the tolerance of 2.
        if (c.name == std::string("covers part of it")) expectPixel(img, 9, 16, {128, 127, 0, 255}, 2);
        // The red layer and the cover make two calls, or one when the cover hides the layer too; a
        // drawn green square adds one. The partly covered case therefore expects 3.
        int expectedCalls = (c.name == std::string("the whole screen") ? 1 : 2) + (c.greenDrawn ? 1 : 0);
        EXPECT_EQ(Director::getInstance().drawCallsLastFrame(), expectedCalls);
        // Ends the run inside the loop so that the next case starts with its own scene.
        Director::getInstance().end();
    }
}

TEST_F(RenderState, AnOpaqueRectangleHidesNothingOutsideItsOwnClipping) {
    // The green square is drawn before the clipped part begins: the blue rectangle, shown
    // only on the left half, must not take it away on the right half.
    auto scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255)).get());
    auto green = DrawNode::create();
    green->drawSolidRect(Vec2(8, 8), Vec2(56, 24), Color4F(0, 1, 0, 1));
    scene->addChild(green.get());
    auto stencil = DrawNode::create();
    stencil->drawSolidRect(Vec2(0, 0), Vec2(32, 64), Color4F(1, 1, 1, 1));
    auto clip = ClippingNode::create(stencil.get());
    clip->addChild(LayerColor::create(Color4B(0, 0, 255, 255), 64, 64).get());
    scene->addChild(clip.get());
    Director::getInstance().runWithScene(scene.get());
    Image img = frame();
    // The three points are clipped blue over green, green to the right of the stencil's edge at x
    // = 32, and bare red above the green band, which ends at y = 24.
    expectPixel(img, 16, 16, {0, 0, 255, 255}, 0);
    expectPixel(img, 48, 16, {0, 255, 0, 255}, 0);
    expectPixel(img, 48, 48, {255, 0, 0, 255}, 0);
}

TEST_F(RenderState, ChangingATextureAfterItsQuadWasQueuedKeepsWhatWasQueued) {
    auto texture = solidTexture(Color4B(255, 0, 0, 255));
    auto scene = Scene::create();
    auto left = Sprite::createWithTexture(texture.get());
    left->setAnchorPoint(Vec2(0, 0));
    left->setScale(8);
    scene->addChild(left.get());
    // Drawn between the two quads of the same texture.
    struct Repaint : Node {
        // A plain pointer: the test's own RefPtr keeps the texture alive through the frame.
        Texture* texture;
        // Adds no quad of its own. It overwrites the full 2x2 texture when its turn in the drawing
        // order comes, after left and before right.
        void draw(Renderer&, const AffineTransform&) override {
            const std::uint8_t blue[16] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
            texture->updateRegion(0, 0, 2, 2, blue);
        }
    };
    RefPtr<Repaint> repaint(new Repaint());
    repaint->texture = texture.get();
    scene->addChild(repaint.get());
    auto right = Sprite::createWithTexture(texture.get());
    right->setAnchorPoint(Vec2(0, 0));
    right->setScale(8);
    right->setPosition(32, 0);
    scene->addChild(right.get());
    Director::getInstance().runWithScene(scene.get());
    Image img = frame();
    // The squares span x 0..16 and 32..48. The check holds for the first drawing: once Repaint has
    // run, the texture stays blue and a redraw would turn the left square blue too.
    expectPixel(img, 8, 8, {255, 0, 0, 255}, 0);
    expectPixel(img, 40, 8, {0, 0, 255, 255}, 0);
}

} // namespace
