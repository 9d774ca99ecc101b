/*
 * Keeps a rectangle's size, border and colours and turns them into draw commands. The setters
 * store their value and rebuild the whole drawing from the fields, except that zero opacity just
 * clears it.
 */
#include "widgets/MyDrawNode.h"

using namespace engine;

RefPtr<MyDrawNode> MyDrawNode::create(Size size, Color4B backgroundColor, int borderSize, Color4B borderColor,
                                      Vec2 anchor) {
    RefPtr<MyDrawNode> node(new MyDrawNode());
    node->frameSize = size;
    node->backgroundColor = backgroundColor;
    node->borderSize = borderSize;
    node->borderColor = borderColor;
    node->setContentSize(size);
    node->setAnchorPoint(anchor);
    node->redraw();
    return node;
}

void MyDrawNode::setFrameSize(Size s) {
    frameSize = s;
    setContentSize(s);
    redraw();
}

void MyDrawNode::setBorderSize(int s) {
    borderSize = s;
    redraw();
}

void MyDrawNode::setBorderColor(Color4B c) {
    borderColor = c;
    redraw();
}

void MyDrawNode::setBackgroundColor(Color4B c) {
    backgroundColor = c;
    redraw();
}

void MyDrawNode::setColor(Color3B color) {
    // The alpha is kept, so dimming a half-transparent fill does not change its transparency.
    backgroundColor = Color4B(color.r, color.g, color.b, backgroundColor.a);
    redraw();
}

void MyDrawNode::setOpacity(std::uint8_t opacity) {
    // Kept out of the displayed opacity: the alpha of the colours carries it, once.
    m_opacity = opacity;
    markSceneChanged();
    if (opacity == 0) {
        clear();
        return;
    }
    backgroundColor.a = opacity;
    borderColor.a = opacity;
    redraw();
}

void MyDrawNode::redraw() {
    clear();
    float w = frameSize.width, h = frameSize.height;
    if (fillSuppressed < 1 && backgroundColor.a > 0) drawSolidRect(Vec2(0, 0), Vec2(w, h), Color4F(backgroundColor));
    if (borderColor.a == 0) return;
    // Each pass lies one unit further in: 100 by 50 with border 2 outlines (0, 0) to (100, 50),
    // then (1, 1) to (99, 49).
    for (int i = 0; i < borderSize; ++i) {
        float f = static_cast<float>(i);
        drawRect(Vec2(f, f), Vec2(w - f, h - f), Color4F(borderColor));
    }
}
