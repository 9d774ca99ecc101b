#pragma once

#include "engine/scene/Sprite.h"

// A sprite with a logical size, the size layout and label fitting work with. Its bounding
// box is accumulated up to the nearest layer or scene, which is what touches are tested against.
class MySprite : public engine::Sprite {
public:
    // An empty sprite when the texture is null.
    static engine::RefPtr<MySprite> create(engine::Node* parent, engine::Vec2 position, engine::Texture* texture,
                                           engine::Vec2 anchor = {0.5f, 0.5f});

    engine::Size getSize() const { return size; }
    virtual void setSize(engine::Size s) { size = s; }
    float getWidth() const { return size.width; }
    float getHeight() const { return size.height; }
    // Own box in the parent's space, moved by each ancestor's position less its anchor
    // offset, up to the nearest layer or scene (ancestors' scale and rotation not applied).
    engine::Rect getBoundingBox() const;

    virtual void setScaleX(float sx);
    virtual void setScaleY(float sy);
    virtual void setScale(float s);
    virtual void setScale(float sx, float sy);
    // Also passed to every direct child.
    void setOpacity(std::uint8_t opacity) override;
    // The logical size follows the texture; the displayed region becomes the logical size.
    virtual void setTexture(engine::Texture* texture);

    const char* kindName() const override { return "MySprite"; }

protected:
    MySprite() = default;
    void initSprite(engine::Node* parent, engine::Vec2 position, engine::Texture* texture, engine::Vec2 anchor);

    engine::Size size;
};

// A node's box in its parent's space, moved by each ancestor's position less its anchor
// offset, up to the nearest layer or scene.
engine::Rect accumulatedBoundingBox(const engine::Node* node);
