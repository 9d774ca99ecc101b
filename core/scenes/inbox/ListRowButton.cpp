/*
 * Creates a borderless colour button tied to an area node and turns down touches outside that area
 * before the ordinary button test.
 */
#include "scenes/inbox/ListRowButton.h"

using namespace engine;

RefPtr<ListRowButton> ListRowButton::create(Node* parent, Vec2 position, Size size, Color4B fill, Color4B pressedFill,
                                            Node* area, Vec2 anchor) {
    RefPtr<ListRowButton> button(new ListRowButton());
    button->initColorButton(parent, position, size, fill, pressedFill, 0, Color4B(0, 0, 0, 0), anchor);
    button->visibleArea = area;
    return button;
}

bool ListRowButton::checkTouchBegan(Vec2 location) {
    Node* area = visibleArea.get();
    // Once the area node is gone, the button's own test decides alone.
    if (area && !accumulatedBoundingBox(area).containsPoint(location)) return false;
    return Button::checkTouchBegan(location);
}
