/*
 * Writes small one-colour pictures to a temporary folder, loads them through the shared texture
 * cache, and judges the result by what can be observed: pointer identity, the number of live
 * textures, how often a file was decoded, and the pixels a sprite draws. The cache, the file
 * search paths, the decode counts and the director are singletons, so the fixture resets or
 * restores what it changes around each test. A texture can be held by the cache, by a RefPtr in
 * the test or by the running scene. Tests that need it gone must therefore let go of all of these
 * before asking again.
 */
#include "GlTestContext.h"

#include "engine/base/FrameProfile.h"
#include "engine/io/FileUtils.h"
#include "engine/render/EglHeadlessContext.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <filesystem>

using namespace engine;

namespace {

namespace fs = std::filesystem;

// A picture folder on the search paths, removed afterwards.
class TextureCacheTest : public GlTest {
protected:
    // The base class is set up first and torn down last, so the cache is emptied while the GL test
    // base is still in place.
    void SetUp() override {
        GlTest::SetUp();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder.
        m_folder = fs::temp_directory_path() / ("texture-cache-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        // The list is saved before the folder is added, since TearDown puts back this copy as a
        // whole.
        m_savedPaths = FileUtils::getInstance().getSearchPaths();
        FileUtils::getInstance().addSearchPath(m_folder.string(), true);
        TextureCache::getInstance().removeAllTextures();
        FrameProfile::reset();
        FrameProfile::setEnabled(true);
    }
    void TearDown() override {
        FrameProfile::setEnabled(false);
        FrameProfile::reset();
        TextureCache::getInstance().removeAllTextures();
        FileUtils::getInstance().setSearchPaths(m_savedPaths);
        fs::remove_all(m_folder);
        GlTest::TearDown();
    }
    void writePicture(const std::string& name, Color4B colour, ImageFormat format) {
        Image image;
        // Sixteen equal pixels: any sampled point shows the same colour, and JPEG has no edges to
        // blur.
        image.width = image.height = 4;
        for (int i = 0; i < 16; ++i) image.pixels.insert(image.pixels.end(), {colour.r, colour.g, colour.b, colour.a});
        ASSERT_TRUE(image.saveFile((m_folder / name).string(), format, 100).ok());
    }
    // Counts decodes since the reset in SetUp. The profile is keyed by full path, so the name is
    // resolved first; a file that was not decoded has no entry and gives 0.
    int decodes(const std::string& name) {
        auto counts = FrameProfile::decodedFiles();
        auto it = counts.find(FileUtils::getInstance().fullPathForFilename(name));
        return it == counts.end() ? 0 : it->second;
    }
    // The colour a full-window sprite of the texture draws.
    Image drawn(Texture* texture) {
        auto scene = Scene::create();
        auto sprite = Sprite::createWithTexture(texture);
        // Anchored at its corner and scaled by 16, the 4x4 picture covers 64x64 units, so the
        // pixel (8, 8) that the tests read lies well inside it.
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setScale(16);
        scene->addChild(sprite.get());
        // The scene of an earlier call is ended before the new one runs. The new one is left with
        // the director on return and keeps its sprite's texture in use, so tests that need the
        // texture released call end() themselves.
        Director::getInstance().end();
        Director::getInstance().runWithScene(scene.get());
        return frame();
    }

    fs::path m_folder;
    std::vector<std::string> m_savedPaths;
};

TEST_F(TextureCacheTest, EmptyingKeepsWhatIsStillHeldFindableAndDropsTheRest) {
    writePicture("held.png", {200, 10, 10, 255}, ImageFormat::PNG);
    writePicture("dropped.png", {10, 200, 10, 255}, ImageFormat::PNG);
    auto& cache = TextureCache::getInstance();
    // This RefPtr is what carries the texture through removeAllTextures(); dropped.png below has
    // no holder but the cache.
    RefPtr<Texture> held = cache.addImage("held.png");
    // The baseline is taken with held.png already loaded, so the checks compare differences and
    // don't depend on textures that existed before.
    int live = Texture::liveTextureCount();
    ASSERT_TRUE(cache.addImage("dropped.png"));
    EXPECT_EQ(Texture::liveTextureCount(), live + 1);

    cache.removeAllTextures();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(Texture::liveTextureCount(), live) << "a texture nothing holds is released";

    // Asked for again (the next screen shows the same picture): the held one comes back.
    EXPECT_EQ(cache.addImage("held.png"), held.get());
    EXPECT_EQ(cache.getTextureForKey("held.png"), held.get());
    // Still 1: the second request found the living texture and did not read the file.
    EXPECT_EQ(decodes("held.png"), 1);
    EXPECT_EQ(cache.size(), 1u) << "taken back into the cache";

    // The dropped one is read again, and a changed file shows its new pixels.
    writePicture("dropped.png", {10, 10, 200, 255}, ImageFormat::PNG);
    // A lookup by key does not load: it gives null although the file is there, and the decode only
    // comes with addImage().
    EXPECT_EQ(cache.getTextureForKey("dropped.png"), nullptr);
    Texture* reloaded = cache.addImage("dropped.png");
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(decodes("dropped.png"), 2);
    expectPixel(drawn(reloaded), 8, 8, {10, 10, 200, 255});
}

// A screen built again soon after it was left: its pictures are uploaded from the pixels
// kept when they were decoded, unless the file changed or the pictures did not fit.
TEST_F(TextureCacheTest, APictureShownAgainAfterItsTextureWentIsNotDecodedAgain) {
    // decodes is the total after two addImage() calls: 1 means the second texture was made from
    // kept pixels, 2 that the file was read again.
    struct Case {
        const char* name;
        Color4B colour;
        ImageFormat format;
        size_t budget;
        bool rewrite;
        int decodes;
    };
    const Case cases[] = {
        {"opaque.png", {200, 10, 10, 255}, ImageFormat::PNG, 32u << 20, false, 1},
        {"translucent.png", {200, 100, 0, 128}, ImageFormat::PNG, 32u << 20, false, 1},
        {"photo.jpg", {30, 60, 200, 255}, ImageFormat::JPEG, 32u << 20, false, 1},
        {"rewritten.png", {10, 200, 10, 255}, ImageFormat::PNG, 32u << 20, true, 2},
        {"too-big-to-keep.png", {10, 200, 10, 255}, ImageFormat::PNG, 200, false, 2},
    };
    auto& cache = TextureCache::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, because the budget belongs to the shared cache and would otherwise
        // carry over from the case before.
        cache.recentPictures().setByteBudget(c.budget);
        writePicture(c.name, c.colour, c.format);
        ASSERT_TRUE(cache.addImage(c.name));
        Image first = drawn(cache.getTextureForKey(c.name));
        // Both steps are needed: the cache holds the texture and so does the sprite in the running
        // scene. If either were left, the living texture would be handed back and the decode count
        // would say nothing about kept pixels.
        cache.removeAllTextures();
        Director::getInstance().end();
        if (c.rewrite) {
            fs::remove(m_folder / c.name);
            writePicture(c.name, {c.colour.b, c.colour.g, c.colour.r, c.colour.a}, c.format);
        }
        Texture* again = cache.addImage(c.name);
        ASSERT_TRUE(again);
        EXPECT_EQ(decodes(c.name), c.decodes);
        Image second = drawn(again);
        // The second drawing is compared with the first, not with the colour in the table, because
        // the translucent picture has been blended with the background by then. JPEG is lossy and
        // gets a tolerance of 3.
        const std::uint8_t* p = first.pixel(8, 8);
        Color4B before(p[0], p[1], p[2], p[3]);
        expectPixel(second, 8, 8, c.rewrite ? Color4B(before.b, before.g, before.r, before.a) : before, c.format == ImageFormat::JPEG ? 3 : 0);
        cache.removeAllTextures();
        Director::getInstance().end();
    }
    // The last case leaves a budget of 200 bytes, and the cache outlives this test.
    cache.recentPictures().setByteBudget(32u << 20);
}

// While a screen is built its pictures decode on worker threads: the textures come back at
// once with their size and are whole when the build ends (or when drawn before that).
TEST_F(TextureCacheTest, PicturesAskedForWhileAScreenIsBuiltDecodeElsewhereAndAreWholeAfterwards) {
    writePicture("first.png", {200, 10, 10, 255}, ImageFormat::PNG);
    writePicture("second.jpg", {10, 10, 200, 255}, ImageFormat::JPEG);
    writePicture("dropped.png", {10, 200, 10, 128}, ImageFormat::PNG);
    // A header that reads, pixels that do not.
    Image whole;
    whole.width = whole.height = 16;
    // Red runs from 0 to 255 over the 16x16 pixels. PNG stores the size at the front, so half of
    // the bytes still give the dimensions while the pixel data ends early.
    for (int i = 0; i < 256; ++i) whole.pixels.insert(whole.pixels.end(), {std::uint8_t(i), 9, 99, 255});
    auto bytes = whole.encode(ImageFormat::PNG);
    ASSERT_TRUE(bytes.ok());
    bytes->resize(bytes->size() / 2);
    ASSERT_TRUE(FileUtils::getInstance().writeDataToFile(*bytes, (m_folder / "cut.png").string()).ok());
    // No picture header at all, so unlike cut.png it can't even give a size, and no texture is
    // returned for it.
    std::vector<std::uint8_t> junk(64, 7);
    ASSERT_TRUE(FileUtils::getInstance().writeDataToFile(junk, (m_folder / "junk.png").string()).ok());

    auto& cache = TextureCache::getInstance();
    RefPtr<Texture> first, second, cut;
    {
        // The lifetime of this object is the build: textures asked for inside the braces may be
        // pending, and its destruction finishes them.
        TextureCache::ParallelDecodes building;
        first = cache.addImage("first.png");
        second = cache.addImage("second.jpg");
        cut = cache.addImage("cut.png");
        ASSERT_TRUE(first && second && cut);
        EXPECT_EQ(cache.addImage("junk.png"), nullptr) << "refused at once, as without the scope";
        ASSERT_TRUE(cache.addImage("dropped.png")); // let go before it is finished
        cache.removeTextureForKey("dropped.png");
        EXPECT_EQ(first->getPixelsWide(), 4);
        EXPECT_EQ(second->getPixelsHigh(), 4);
        EXPECT_TRUE(second->isPending());
        expectPixel(drawn(second.get()), 8, 8, {10, 10, 200, 255}, 3); // drawn early: finished then
        EXPECT_FALSE(second->isPending());
        // Drawing finishes the texture that is drawn and leaves the others waiting.
        EXPECT_TRUE(first->isPending());
    }
    EXPECT_FALSE(first->isPending());
    expectPixel(drawn(first.get()), 8, 8, {200, 10, 10, 255}, 0);
    EXPECT_FALSE(cut->isPending());
    // The failure only shows here: the caller got a texture object inside the scope, and it ends
    // up without a GL name.
    EXPECT_EQ(cut->getName(), 0u) << "a picture that does not decode draws nothing";
    EXPECT_EQ(decodes("first.png"), 1);
    EXPECT_EQ(decodes("second.jpg"), 1);

    // Kept like any decoded picture: built again, nothing is decoded.
    first = nullptr;
    second = nullptr;
    cache.removeAllTextures();
    Director::getInstance().end();
    {
        TextureCache::ParallelDecodes building;
        EXPECT_TRUE(cache.addImage("first.png"));
    }
    EXPECT_EQ(decodes("first.png"), 1);
}

// Unlike removeAllTextures(), removing a single name also cuts off a texture that is still held,
// and the count of 2 shows that its kept pixels are not used either.
TEST_F(TextureCacheTest, RemovingOneNameForgetsItEvenWhileHeld) {
    writePicture("photo.jpg", {90, 90, 90, 255}, ImageFormat::JPEG);
    auto& cache = TextureCache::getInstance();
    RefPtr<Texture> first = cache.addImage("photo.jpg");
    cache.removeTextureForKey("photo.jpg");
    Texture* second = cache.addImage("photo.jpg");
    // The first texture is still held, so its address can't have been reused and different
    // pointers do mean different textures.
    EXPECT_NE(second, first.get());
    EXPECT_EQ(decodes("photo.jpg"), 2);
}

TEST_F(TextureCacheTest, ATextureOfAContextThatIsGoneIsNotHandedOut) {
    writePicture("old.png", {1, 2, 3, 255}, ImageFormat::PNG);
    auto& cache = TextureCache::getInstance();
    // Held on purpose: with an unchanged context, the cache would find this texture again after
    // being emptied.
    RefPtr<Texture> old = cache.addImage("old.png");
    cache.removeAllTextures();
    auto other = EglHeadlessContext::create(width(), height());
    ASSERT_TRUE(other.ok()) << other.error();
    Director::getInstance().setContext(other.value().get());
    EXPECT_FALSE(old->isUsable());
    EXPECT_EQ(cache.getTextureForKey("old.png"), nullptr);
    Texture* fresh = cache.addImage("old.png");
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->isUsable());
    // The new texture is released while its own context is still set. Then the fixture's context
    // is put back before the local one is destroyed, as TearDown needs a live context.
    old.reset();
    cache.removeAllTextures();
    Director::getInstance().setContext(m_context.get());
}

// Opaque pictures skip premultiplying; those with alpha must still be premultiplied.
TEST_F(TextureCacheTest, OpaqueAndTranslucentPicturesDrawTheirColours) {
    struct Case {
        const char* name;
        ImageFormat format;
        Color4B colour;
        bool opaque;
        Color4B expected; // over the black clear colour
    };
    // The last row shows the premultiplying: 200 * 128 / 255 is about 100, and likewise 100 gives
    // 50 and 50 gives 25. Over opaque black that sum is the final colour, with alpha 255.
    const Case cases[] = {
        {"opaque.jpg", ImageFormat::JPEG, {180, 60, 30, 255}, true, {180, 60, 30, 255}},
        {"opaque.png", ImageFormat::PNG, {180, 60, 30, 255}, false, {180, 60, 30, 255}},
        {"half.png", ImageFormat::PNG, {200, 100, 50, 128}, false, {100, 50, 25, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writePicture(c.name, c.colour, c.format);
        auto image = Image::loadFile((m_folder / c.name).string());
        ASSERT_TRUE(image.ok());
        // Our PNG encoder always writes alpha, so only the JPEG comes back flagged opaque.
        EXPECT_EQ(image->opaque, c.opaque);
        Texture* texture = TextureCache::getInstance().addImage(c.name);
        ASSERT_TRUE(texture);
        // The tolerance of 4 takes up both JPEG loss and the rounding of the premultiplied values.
        expectPixel(drawn(texture), 8, 8, c.expected, 4);
    }
}

} // namespace
