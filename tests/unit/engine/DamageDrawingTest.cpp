/*
 * Checks that drawing only the changed parts of a frame gives the same pixels as drawing it whole,
 * and that the redrawn part stays small. The tests change a scene, run one frame through the
 * Director's main loop and then read the damaged area and the counters of its built-in comparison
 * with a full redraw. The Director is shared between tests, so its comparison mode is switched off
 * again at the end. The last two tests exercise the set of damage boxes by itself, without a
 * scene.
 */
#include "GlTestContext.h"

#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <functional>
#include <random>

using namespace engine;

namespace {

// Red grows with x and green with y, so a piece drawn one step off shows up in the comparison,
// which a plain colour would hide. The opaque flag is set only for alpha 255, as the tests on
// hidden pieces need textures of both kinds.
RefPtr<Texture> gradientTexture(int size, std::uint8_t alpha) {
    Image image;
    image.width = image.height = size;
    image.opaque = alpha == 255;
    image.pixels.resize(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = &image.pixels[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / size);
            p[1] = static_cast<std::uint8_t>(y * 255 / size);
            p[2] = 90;
            p[3] = alpha;
        }
    }
    return Texture::createWithImage(image);
}

// With the anchor at (0, 0), a sprite covers its position plus texture size times scale: 8 pixels
// at scale 3 from (30, 30) reach 54. The returned pointer does not own the sprite; it may be used
// as long as the parent keeps the child.
Sprite* addSprite(Node* parent, Texture* texture, Vec2 at, float scale) {
    auto sprite = Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(at);
    sprite->setScale(scale);
    parent->addChild(sprite.get());
    return sprite.get();
}

class DamageDrawing : public GlTest {
public:
    int width() const override { return 96; }
    int height() const override { return 96; }

    void SetUp() override {
        GlTest::SetUp();
        Director& director = Director::getInstance();
        // Both switches go on before the first frame: one limits drawing to the damage, the other
        // compares the result with a full redraw.
        director.setDamageDrawing(true);
        director.setDamageCheck(true);
        scene = Scene::create();
        auto background = LayerColor::create(Color4B(30, 40, 50, 255), 96, 96);
        scene->addChild(background.get());
        translucent = gradientTexture(8, 160);
        opaque = gradientTexture(8, 255);
        // Each group's child reaches far outside its parent's own drawing, over the other's.
        groupA = Node::create(scene.get(), Vec2(0, 0));
        addSprite(groupA.get(), opaque.get(), Vec2(0, 0), 2);
        childA = addSprite(groupA.get(), translucent.get(), Vec2(30, 30), 3);
        groupB = Node::create(scene.get(), Vec2(70, 0));
        addSprite(groupB.get(), opaque.get(), Vec2(0, 0), 2);
        // In scene coordinates this child covers 34 to 58 on both axes and childA covers 30 to 54.
        // They share a 20 x 20 square where the drawing order shows, since both are translucent.
        childB = addSprite(groupB.get(), translucent.get(), Vec2(-36, 34), 3);
        auto stencil = DrawNode::create();
        stencil->drawSolidRect(Vec2(0, 0), Vec2(20, 20), Color4F(1, 1, 1, 1));
        clip = ClippingNode::create(stencil.get());
        clip->setPosition(60, 60);
        scene->addChild(clip.get());
        // The sprite covers 54 to 86 while the stencil covers 60 to 80, so the stencil alone
        // decides what is seen, and the sprite can move a little and still fill it.
        clipped = addSprite(clip.get(), translucent.get(), Vec2(-6, -6), 4);
        canvas = RenderTexture::create(32, 32);
        canvas->setPosition(16, 76);
        scene->addChild(canvas.get());
        picture = gradientTexture(16, 200);
        partial = addSprite(scene.get(), picture.get(), Vec2(4, 60), 1.5f);
        director.runWithScene(scene.get());
        ASSERT_TRUE(director.mainLoop(0.025f));
        // With no earlier frame to build on, all of the window counts as damaged. The tests start
        // from this finished frame.
        ASSERT_TRUE(director.lastDamage() == (PixelBox{0, 0, 96, 96})) << "the first frame is drawn whole";
    }
    void TearDown() override {
        // Must be switched off here, as the Director outlives the fixture and would go on
        // comparing frames in other tests.
        Director::getInstance().setDamageCheck(false);
        GlTest::TearDown();
    }

    RefPtr<Scene> scene;
    RefPtr<Node> groupA, groupB;
    // Plain pointers into the tree. One removal case below takes childB out for good, and no case
    // after it uses that pointer.
    Node *childA = nullptr, *childB = nullptr;
    RefPtr<ClippingNode> clip;
    Sprite *clipped = nullptr, *partial = nullptr;
    RefPtr<RenderTexture> canvas;
    RefPtr<Texture> translucent, opaque, picture;
};

struct DamageCase {
    const char* name;
    std::function<void(DamageDrawing&)> change;
    // The limits leave some room around the piece: a 24 x 24 sprite may cost 28 x 28, two pixels
    // more on each side. 96 x 96 sets no limit, so those cases check the pixels alone.
    long long maxArea; // pixels a frame may redraw for it (96 x 96 = 9216)
};

TEST_F(DamageDrawing, EachChangeRedrawsLittleAndMatchesAFullRedraw) {
    // The cases run in this order on one scene, and each starts from what the one before left:
    // "shown again" needs "hidden", and "added" puts back a sprite like the one "removed" took
    // away.
    const DamageCase cases[] = {
        {"nothing changed", [](DamageDrawing&) {}, 0},
        {"a piece moved", [](DamageDrawing& t) { t.childA->setPosition(32, 31); }, 40 * 40},
        {"opacity", [](DamageDrawing& t) { t.childB->setOpacity(90); }, 28 * 28},
        {"colour", [](DamageDrawing& t) { t.childB->setColor(Color3B(255, 0, 0)); }, 28 * 28},
        {"hidden", [](DamageDrawing& t) { t.childA->setVisible(false); }, 28 * 28},
        {"shown again", [](DamageDrawing& t) { t.childA->setVisible(true); }, 28 * 28},
        // The groups trade places in the drawing order: only their children overlap.
        {"groups reordered", [](DamageDrawing& t) { t.groupA->setLocalZOrder(5); }, 96 * 96},
        {"removed", [](DamageDrawing& t) { t.childB->removeFromParent(); }, 28 * 28},
        {"added", [](DamageDrawing& t) { addSprite(t.groupB.get(), t.translucent.get(), Vec2(-36, 34), 3); }, 28 * 28},
        {"clipping turned inside out", [](DamageDrawing& t) { t.clip->setInverted(true); }, 96 * 96},
        {"clipping back", [](DamageDrawing& t) { t.clip->setInverted(false); }, 96 * 96},
        {"moved into the clipping", [](DamageDrawing& t) {
             // Held across the move, because between leaving one parent and joining the next no
             // parent owns the sprite.
             RefPtr<Node> keep(t.childA);
             t.childA->removeFromParent();
             t.clip->addChild(t.childA);
         }, 96 * 96},
        {"a stroke into the canvas", [](DamageDrawing& t) {
             auto dot = Sprite::createWithTexture(t.opaque.get());
             dot->setPosition(6, 6);
             // The stroke changes the canvas's pixels and no node of the scene, yet the next frame
             // has to show it, and without redrawing the whole 32 x 32 canvas.
             t.canvas->begin();
             t.canvas->draw(dot.get());
             t.canvas->end();
         }, 16 * 16},
        {"part of a picture replaced", [](DamageDrawing& t) {
             // 16 pixels of four bytes, all 255, so the patch is white. At scale 1.5 its 4 x 4
             // texels cover 6 x 6 pixels on screen, within the limit of 10 x 10.
             std::vector<std::uint8_t> red(4 * 4 * 4, 255);
             t.picture->updateRegion(12, 12, 4, 4, red.data());
             // The update touches the texture and not a node, so the scene is marked as changed by
             // hand.
             Node::markSceneChanged();
         }, 10 * 10},
        {"moved inside the clipping", [](DamageDrawing& t) { t.clipped->setPosition(-3, -2); }, 40 * 40},
        {"the canvas cleared", [](DamageDrawing& t) { t.canvas->clear(Color4F(0, 0, 1, 0.5f)); }, 36 * 36},
    };
    Director& director = Director::getInstance();
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        int checksBefore = director.damageChecks();
        c.change(*this);
        // The result is not asserted, since the first case has nothing to draw.
        director.mainLoop(0.025f);
        EXPECT_EQ(director.damageCheckFailures(), 0) << "pixels differ from a full redraw";
        if (c.maxArea > 0) {
            // Without this, a comparison that never ran would also report no failures.
            EXPECT_EQ(director.damageChecks(), checksBefore + 1) << "the frame was compared";
        }
        EXPECT_LE(director.lastDamage().area(), c.maxArea)
            << "redrew x " << director.lastDamage().x0 << "-" << director.lastDamage().x1 << ", y "
            << director.lastDamage().y0 << "-" << director.lastDamage().y1;
    }
}

TEST_F(DamageDrawing, TheSwitchDrawsEveryFrameWhole) {
    Director& director = Director::getInstance();
    director.setDamageDrawing(false);
    childA->setPosition(31, 30);
    ASSERT_TRUE(director.mainLoop(0.025f));
    EXPECT_TRUE(director.lastDamage() == (PixelBox{0, 0, 96, 96}));
    director.setDamageDrawing(true);
    childA->setPosition(30, 30);
    // The frame before was drawn with the mode off, so the first one after switching it on is
    // drawn whole, and only the next can be partial.
    ASSERT_TRUE(director.mainLoop(0.025f)); // whole again: nothing to compare with yet
    childA->setPosition(31, 30);
    ASSERT_TRUE(director.mainLoop(0.025f));
    // One step to the right damages 25 x 24 = 600 pixels, the old and the new place together, well
    // below 1600.
    EXPECT_LT(director.lastDamage().area(), 40 * 40);
    EXPECT_EQ(director.damageCheckFailures(), 0);
}

// Changes far apart are redrawn as boxes of their own, not as the box around them both.
class SeparateDamage : public GlTest {
public:
    int width() const override { return 320; }
    int height() const override { return 320; }
};

TEST_F(SeparateDamage, FarApartChangesAreRedrawnApartAndMatchAFullRedraw) {
    Director& director = Director::getInstance();
    director.setDamageDrawing(true);
    director.setDamageCheck(true);
    auto scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(30, 40, 50, 255), 320, 320).get());
    RefPtr<Texture> texture = gradientTexture(8, 160);
    Sprite* low = addSprite(scene.get(), texture.get(), Vec2(10, 10), 2);
    Sprite* high = addSprite(scene.get(), texture.get(), Vec2(290, 290), 2);
    Sprite* middle = addSprite(scene.get(), texture.get(), Vec2(150, 150), 2);
    director.runWithScene(scene.get());
    ASSERT_TRUE(director.mainLoop(0.025f));

    low->setOpacity(90);
    high->setColor(Color3B(255, 0, 0));
    ASSERT_TRUE(director.mainLoop(0.025f));
    EXPECT_EQ(director.lastDamageRegion().boxes().size(), 2u);
    EXPECT_LT(director.lastDamageRegion().area(), 2 * 30 * 30);
    // The sprites span 10 to 306, so the box around both is at least 296 x 296 = 87616 pixels,
    // while the two sprites cover 2 x 16 x 16 = 512.
    EXPECT_GT(director.lastDamage().area(), 250 * 250) << "the box around both";

    // Five far-apart changes: at most four passes, still every changed pixel redrawn.
    low->setOpacity(255);
    high->setColor(Color3B(255, 255, 255));
    middle->setPosition(152, 150);
    addSprite(scene.get(), texture.get(), Vec2(10, 290), 2);
    addSprite(scene.get(), texture.get(), Vec2(290, 10), 2);
    ASSERT_TRUE(director.mainLoop(0.025f));
    // Five places do not fit the limit, so some have to share a box. Joining the two at y = 10
    // costs about 296 x 16 = 4736 pixels, far less than half the window, which is 51200.
    EXPECT_LE(director.lastDamageRegion().boxes().size(), DamageRegion::kMaxBoxes);
    EXPECT_LT(director.lastDamageRegion().area(), 320 * 320 / 2);
    EXPECT_EQ(director.damageCheckFailures(), 0) << "pixels differ from a full redraw";
    // Both partial frames must have been compared, or zero failures would prove nothing.
    EXPECT_GE(director.damageChecks(), 2);
    director.setDamageCheck(false);
}

// What lies under an unchanged opaque piece drawn after it changes no pixel: a screen left
// behind under the one that slid over it is not redrawn when it goes.
TEST_F(SeparateDamage, WhatAnOpaquePieceHidesIsNotRedrawn) {
    Director& director = Director::getInstance();
    director.setDamageDrawing(true);
    director.setDamageCheck(true);
    auto scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(30, 40, 50, 255), 320, 320).get());
    RefPtr<Texture> translucent = gradientTexture(8, 160), opaque = gradientTexture(8, 255);
    // A parent of its own for the covered sprite, so that hiding a whole group is tested as well
    // as changing the sprite itself.
    auto left = Node::create(scene.get(), Vec2(0, 0));
    Sprite* under = addSprite(left.get(), translucent.get(), Vec2(100, 100), 2);
    // The cover spans 90 to 190. The sprite under it spans 100 to 116 and later 95 to 111, so it
    // stays covered in both places.
    auto over = LayerColor::create(Color4B(200, 10, 10, 255), 100, 100);
    over->setPosition(90, 90);
    scene->addChild(over.get());
    // An opaque picture covers what lies under it too, but not past its edge.
    auto underPicture = LayerColor::create(Color4B(0, 0, 200, 255), 20, 20);
    underPicture->setPosition(210, 210);
    scene->addChild(underPicture.get());
    // 8 texels at scale 8 cover 200 to 264, which takes in the 210 to 230 of the piece below.
    addSprite(scene.get(), opaque.get(), Vec2(200, 200), 8);
    director.runWithScene(scene.get());
    ASSERT_TRUE(director.mainLoop(0.025f));

    under->setOpacity(90);
    // False means that the frame drew nothing at all, which is the gain checked here: the node did
    // change, but none of its pixels can be seen.
    EXPECT_FALSE(director.mainLoop(0.025f)) << "hidden: nothing to draw";
    left->setVisible(false);
    EXPECT_FALSE(director.mainLoop(0.025f)) << "gone from under the cover";
    left->setVisible(true);
    under->setPosition(95, 95);
    EXPECT_FALSE(director.mainLoop(0.025f)) << "back and moved, all under the cover";
    underPicture->setColor(Color3B(0, 200, 200));
    EXPECT_FALSE(director.mainLoop(0.025f)) << "under the picture";

    // Not hidden: what is drawn after the cover, a cover that moves, a translucent cover.
    auto dot = LayerColor::create(Color4B(0, 200, 0, 255), 10, 10);
    dot->setPosition(120, 120);
    scene->addChild(dot.get());
    EXPECT_TRUE(director.mainLoop(0.025f));
    over->setPosition(91, 90);
    EXPECT_TRUE(director.mainLoop(0.025f));
    // A cover that moves is itself damage, at its old and new place, and no longer shields what
    // lies under it; the whole 100 x 100 has to be drawn again.
    EXPECT_GE(director.lastDamageRegion().area(), 100 * 100);
    over->setLocalZOrder(1);
    EXPECT_TRUE(director.mainLoop(0.025f)) << "the cover drawn over what was on top of it";
    // Below full opacity the cover stops hiding things, so the move of the sprite under it has to
    // be drawn from here on.
    over->setOpacity(200);
    EXPECT_TRUE(director.mainLoop(0.025f));
    under->setPosition(100, 100);
    EXPECT_TRUE(director.mainLoop(0.025f)) << "seen through the translucent cover";
    // Moved to 190 to 210, the piece sticks out 10 pixels beyond the picture's edge at 200.
    underPicture->setPosition(190, 210);
    EXPECT_TRUE(director.mainLoop(0.025f)) << "reaches out from under the picture";
    EXPECT_EQ(director.damageCheckFailures(), 0) << "pixels differ from a full redraw";
    director.setDamageCheck(false);
}

TEST(DamageRegion, CoversEveryBoxAddedWithFewBoxes) {
    // A fixed seed gives the same boxes on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    // Sizes start at 1, so no box is empty, and positions up to 200 let boxes overlap, touch or
    // lie apart.
    std::uniform_int_distribution<int> at(0, 200), size(1, 60);
    for (int round = 0; round < 200; ++round) {
        DamageRegion region;
        std::vector<PixelBox> added;
        // Runs through 1 to 12 boxes, both below and above the limit, so that forced merging is
        // covered too.
        int count = 1 + round % 12;
        for (int i = 0; i < count; ++i) {
            int x = at(random), y = at(random);
            added.push_back({x, y, x + size(random), y + size(random)});
            region.add(added.back());
        }
        ASSERT_LE(region.boxes().size(), DamageRegion::kMaxBoxes);
        // The region may cover more than was added, but not less: a pixel left out would keep its
        // old picture on screen. Boxes include x0 and y0 and exclude x1 and y1.
        for (const PixelBox& box : added)
            for (int y = box.y0; y < box.y1; ++y)
                for (int x = box.x0; x < box.x1; ++x) {
                    bool covered = false;
                    for (const PixelBox& b : region.boxes())
                        covered = covered || (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1);
                    ASSERT_TRUE(covered) << "round " << round << ": pixel " << x << "," << y << " left out";
                }
    }
}

TEST(DamageRegion, MergesNeighboursAndDropsWhatIsInside) {
    DamageRegion region;
    region.add({0, 0, 100, 100});
    region.add({10, 10, 20, 20});
    EXPECT_EQ(region.boxes().size(), 1u) << "inside the first";
    // The end is exclusive, so a box ending at 100 and one starting at 100 touch without
    // overlapping. The joint box has 20000 pixels, the same as the two apart.
    region.add({100, 0, 200, 100});
    ASSERT_EQ(region.boxes().size(), 1u) << "side by side: merging adds nothing";
    EXPECT_TRUE(region.boxes()[0] == (PixelBox{0, 0, 200, 100}));
    // Joining this one would make a box of 510 x 510 = 260100 pixels in place of 20100, so it
    // stays on its own.
    region.add({500, 500, 510, 510});
    EXPECT_EQ(region.boxes().size(), 2u) << "far away";
    // Two passes would draw the overlap twice: more than one pass over the box around both.
    DamageRegion sliding;
    sliding.add({300, 0, 720, 1280});
    sliding.add({276, 312, 720, 1280});
    // Apart, the boxes cost 420 x 1280 + 444 x 968 = 967392 pixels; the box around both costs 444
    // x 1280 = 568320.
    ASSERT_EQ(sliding.boxes().size(), 1u);
    EXPECT_TRUE(sliding.boxes()[0] == (PixelBox{276, 0, 720, 1280}));
    // An empty box must not count: as a box at (0, 0) it could use up a place or stretch the
    // bounds.
    region.add({});
    EXPECT_EQ(region.boxes().size(), 2u) << "nothing";
    EXPECT_EQ(region.area(), 200 * 100 + 10 * 10);
    EXPECT_TRUE(region.bounds() == (PixelBox{0, 0, 510, 510}));
}

} // namespace
