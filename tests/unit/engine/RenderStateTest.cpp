#include "GlTestContext.h"

#include "engine/image/Image.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

class RenderState : public GlTest {};

RefPtr<Texture> solidTexture(Color4B c) {
    Image image;
    image.width = image.height = 2;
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
    auto sprite = Sprite::createWithTexture(solidTexture(Color4B(255, 0, 0, 255)).get());
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setScale(4);
    rt->beginWithClear(Color4F(0, 0, 0, 0));
    rt->draw(sprite.get()); // red quad on the left, not yet sent to GL
    // The same sprite drawn again with another picture: the red texture's last owner lets go.
    sprite->setTexture(solidTexture(Color4B(0, 0, 255, 255)).get());
    sprite->setPosition(8, 0);
    rt->draw(sprite.get());
    rt->end();
    Image image = rt->newImage();
    auto at = [&](int x, int yFromBottom) { return image.pixel(x, image.height - 1 - yFromBottom); };
    EXPECT_EQ(at(4, 4)[0], 255) << "red where the first quad was, found " << int(at(4, 4)[0]) << ","
                                << int(at(4, 4)[1]) << "," << int(at(4, 4)[2]) << "," << int(at(4, 4)[3]);
    EXPECT_EQ(at(4, 4)[3], 255);
    EXPECT_EQ(at(12, 4)[2], 255) << "blue where the second was";
}

} // namespace
