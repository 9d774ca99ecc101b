#pragma once

#include "engine/scene/DrawNode.h"

// A filled rectangle with a border of whole pixels, redrawn on every change.
class MyDrawNode : public engine::DrawNode {
public:
    static engine::RefPtr<MyDrawNode> create(engine::Size size, engine::Color4B backgroundColor, int borderSize,
                                             engine::Color4B borderColor, engine::Vec2 anchor);

    virtual engine::Size getFrameSize() const { return frameSize; }
    virtual void setFrameSize(engine::Size s);
    virtual int getBorderSize() const { return borderSize; }
    virtual void setBorderSize(int s);
    virtual engine::Color4B getBorderColor() const { return borderColor; }
    virtual void setBorderColor(engine::Color4B c);
    virtual engine::Color4B getBackgroundColor() const { return backgroundColor; }
    void setBackgroundColor(engine::Color4B c);
    // 1 or more leaves the fill out (only the border is drawn).
    void setFillSuppressed(int value) { fillSuppressed = value; redraw(); }

    // Opacity goes into the colours' alpha (0 clears the drawing).
    void setOpacity(std::uint8_t opacity) override;
    // The RGB of the fill.
    engine::Color3B getColor() const { return {backgroundColor.r, backgroundColor.g, backgroundColor.b}; }
    void setColor(engine::Color3B color) override;

    void redraw();
    const char* kindName() const override { return "MyDrawNode"; }

protected:
    MyDrawNode() = default;

private:
    engine::Size frameSize;
    int borderSize = 0;
    engine::Color4B borderColor{0, 0, 0, 0};
    engine::Color4B backgroundColor{0, 0, 0, 0};
    int fillSuppressed = 0;
};
