/*
 * Shows a column of items in a clipped area, scrolls it by drag or wheel, and closes itself when
 * an item or the dimmed background is tapped. Items are stacked downwards under one content node,
 * and scrolling moves that node rather than the items. contentFrame tracks the extent of the stack
 * and is shifted along with the node; the edge checks rely on it. onSwipe() moves the content
 * while a finger is down, and after that update() lets it coast or pulls it back. create() must
 * finish its own parts before it sets built, because from then on addChild() treats a new child as
 * an item.
 */
#include "widgets/ScrollList.h"
#include "widgets/ScreenTheme.h"

#include "widgets/Button.h"
#include "widgets/MyDrawNode.h"
#include "widgets/SwipeGestureRecognizer.h"
#include "widgets/TextLabel.h"

#include "engine/scene/ClippingNode.h"
#include "engine/scene/Director.h"

#include <cmath>

using namespace ScreenTheme;

using namespace engine;


RefPtr<ScrollList> ScrollList::create(Node* parent, Vec2 position, Size s, Vec2 anchor, bool withDimmer, float insetLeft,
                                      float insetRight, float insetTop, float insetBottom) {
    Size win = Director::getInstance().getWinSize();
    RefPtr<ScrollList> list(new ScrollList());
    list->setContentSize(s);
    list->initSprite(nullptr, position, nullptr, anchor);
    list->size = s;
    // Swipes are measured against the window, not the list: a window 640 high gives 64.
    list->maxSwipeDistForButtonPresses = static_cast<int>(win.height / 10);
    list->defaultItemSize = Size(s.width, s.height / 10);
    list->listFrame = list->Node::getBoundingBox();
    list->visibleHeight = s.height;

    if (withDimmer) {
        // Centred on the list's anchor point and four windows wide and high, so it reaches two
        // windows to each side and covers the screen wherever the list stands in it.
        auto dimmer = Button::create(list.get(), list->getAnchorPointInPoints(), Size(win.width * 4, win.height * 4),
                                     Color4B(0, 0, 0, 90), Vec2(0.5f, 0.5f));
        dimmer->setDimOnPress(false);
        // The callbacks take a plain pointer: a counted reference held by the list's own child
        // would keep the list alive for ever.
        ScrollList* self = list.get();
        dimmer->setReleasedCallback([self](IButton* b) { self->backgroundDimmerPressed(b); });
        list->backgroundDimmer = dimmer.get();
    }
    auto swipe = SwipeGestureRecognizer::create(list.get(), Vec2(0, 0), nullptr, s, Vec2(0, 0));
    swipe->setDelegate(list.get());
    list->swipeRecognizer = swipe.get();

    auto rect = MyDrawNode::create(s, list->defaultItemColor, 2, Color4B(0, 0, 0, 255), Vec2(0, 0));
    list->MySprite::addChild(rect.get(), 0);
    list->backgroundRect = rect.get();

    auto stencil = DrawNode::create();
    // The insets narrow only what is drawn: a list of 200 by 300 with insets of 10 shows items
    // from (10, 10) to (190, 290).
    Vec2 corners[4] = {{insetLeft, insetBottom},
                       {s.width - insetRight, insetBottom},
                       {s.width - insetRight, s.height - insetTop},
                       {insetLeft, s.height - insetTop}};
    stencil->drawSolidPoly(corners, 4, Color4F(0, 0, 0, 1));
    auto clipping = ClippingNode::create(stencil.get());
    clipping->setPosition(0, 0);
    clipping->setInverted(false);
    list->MySprite::addChild(clipping.get(), 0);
    list->clippingNode = clipping.get();
    auto content = Node::create(clipping.get(), Vec2(0, 0));
    list->contentNode = content.get();

    list->scheduleUpdate();
    ScrollList* self = list.get();
    // The list is also the key of the handler, which the destructor uses to take it away again.
    Director::getInstance().setWheelHandler(self, [self](Vec2 delta) { return self->scrollByWheel(delta); });
    // Set before the list joins its parent, so children added by outside code become items.
    list->built = true;
    if (parent) parent->addChild(list.get());
    return list;
}

// After creation a child is appended as an item and localZOrder is not used. Parts that must stay
// put, such as the title, go through MySprite::addChild() instead.
void ScrollList::addChild(Node* child, int localZOrder) {
    if (!built) {
        MySprite::addChild(child, localZOrder);
        return;
    }
    addItem(child, -1);
}

Button* ScrollList::addItem(const ButtonWithLabel& item, int index) {
    // An empty size or a fully clear colour stands for the list's default, so an item cannot ask
    // for a clear background or clear text.
    Size itemSize = item.size == Size() ? defaultItemSize : item.size;
    Color4B color = item.color == Color4B(0, 0, 0, 0) ? defaultItemColor : item.color;
    Color4B fontColor = item.fontColor == Color4B(0, 0, 0, 0) ? defaultFontColor : item.fontColor;
    auto button = Button::create(nullptr, Vec2(), itemSize, color, 1, Color4B(0, 0, 0, 255), Vec2(0.5f, 0.5f));
    button->setTag(item.tag);
    button->setLabel(item.text, static_cast<float>(item.fontSize), fontColor, item.fontName);
    // Lets the swipe recognizer have the touch as well, so a drag that begins on an item can
    // scroll the list.
    button->setSwallowTouches(false);
    button->setReleasedCallback([this](IButton* b) { ButtonItemPressed(b); });
    button->setMovedCallback([this](IButton* b, Vec2 offset) { buttonItemMoved(b, offset); });
    addItem(button.get(), index);
    return button.get();
}

void ScrollList::addItem(Node* node, int index) {
    if (!node) return;
    // Anchored at the middle of its top edge, so an item's y is its top and the next one starts at
    // y less its height.
    node->setAnchorPoint(Vec2(0.5f, 1));
    // Only an index of an existing item inserts; a negative one, or one at or past the end,
    // appends below.
    if (index >= 0 && index < static_cast<int>(items.size())) {
        items.insert(items.begin() + index, node);
        contentNode->addChild(node);
        restackItems();
        return;
    }
    Size nodeSize = node->getBoundingBox().size;
    if (items.empty()) {
        node->setPosition(size.width / 2, visibleHeight);
    } else {
        Node* last = items.back();
        // With a visible height of 300 and items 30 high, the tops come out at 300, 270 and 240.
        node->setPosition(size.width / 2, last->getPositionY() - last->getBoundingBox().size.height);
    }
    items.push_back(node);
    contentNode->addChild(node);
    // Turns the top-centre position into the lower left corner that a Rect starts from.
    Rect box(node->getPosition() - Vec2(0.5f * nodeSize.width, nodeSize.height), nodeSize);
    if (items.size() == 1) {
        contentFrame = box;
    } else {
        // The top edge stays, so the frame grows by the new item's height and its bottom drops to
        // that item's bottom.
        contentFrame.size.height += nodeSize.height;
        contentFrame.origin.y = box.getMinY();
    }
}

// Lays the items out again from the current top of the content (after an insertion).
void ScrollList::restackItems() {
    float top = contentFrame.size.height > 0 ? contentFrame.getMaxY() : visibleHeight;
    float y = top, height = 0, width = 0;
    for (Node* item : items) {
        item->setPosition(size.width / 2, y);
        Size s = item->getBoundingBox().size;
        y -= s.height;
        height += s.height;
        width = std::max(width, s.width);
    }
    // The frame is built anew from the sums of the loop: as wide as the widest item, centred, and
    // reaching from the top down over all the heights.
    contentFrame = Rect(size.width / 2 - width / 2, top - height, width, height);
}

void ScrollList::addButtonsFromList(const std::vector<std::string>& texts, int fontSize, Color4B fontColor) {
    addButtonsFromList(texts, {}, fontSize, fontColor);
}

void ScrollList::addButtonsFromList(const std::vector<std::string>& texts, const std::vector<std::string>& codes,
                                    int fontSize, Color4B fontColor) {
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string text = texts[i];
        // Removes at most one line break character from the end; an empty text is left as it is.
        if (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // The tag is the item's place at the time it is added, so a second call carries on: with 3
        // items present, its first one gets 3.
        ButtonWithLabel item = LabelItem(static_cast<int>(items.size()), text, fontSize);
        item.fontColor = fontColor;
        Button* button = addItem(item, -1);
        // codes may be shorter than texts; the items beyond its end simply have no "code" value.
        if (i < codes.size()) button->setValueForKey(codes[i], "code");
    }
}

void ScrollList::setListTitle(const std::string& title, int fontSize, Color4B fontColor, Color4B backgroundColor) {
    if (fontColor == Color4B(0, 0, 0, 0)) fontColor = defaultFontColor;
    if (backgroundColor == Color4B(0, 0, 0, 0)) backgroundColor = defaultItemColor;
    // Added to the list itself and not to the content, so the title stays while the items scroll.
    // It takes the top strip: with a visible height of 300 and items of 30 its centre is at 285,
    // and 270 remain for the items.
    auto label = TextLabel::create(nullptr, Vec2(size.width / 2, visibleHeight - defaultItemSize.height / 2), title,
                                   defaultItemSize, static_cast<float>(fontSize), backgroundColor, fontColor,
                                   Vec2(0.5f, 0.5f), 1, Color4B(0, 0, 0, 255), kBoldFont, false);
    MySprite::addChild(label.get(), 0);
    visibleHeight -= defaultItemSize.height;
    // Items already present move down by the height of the strip, so that the first one starts
    // below the title.
    if (!items.empty()) moveContentVertically(-defaultItemSize.height);
}

// Content exactly as high as the visible area counts as fitting.
bool ScrollList::contentHeightGreaterThanFrameHeight() const { return contentFrame.size.height > visibleHeight; }

// Frame and node must move by the same amount, or the edge checks would no longer match what is on
// screen.
void ScrollList::moveContentVertically(float dy) {
    contentFrame.origin.y += dy;
    contentNode->setPositionY(contentNode->getPositionY() + dy);
}

void ScrollList::applyVerticalDeceleration() {
    if (velocity > 0) velocity -= deceleration;
    else if (velocity < 0) velocity += deceleration;
    // Stops the list once the speed is within half a unit more than one step, so it cannot flip
    // between two signs. With a deceleration of 2, a speed of 4.4 falls to 2.4 and becomes 0 at
    // once.
    if (velocity > -(deceleration + 0.5f) && velocity < deceleration + 0.5f) velocity = 0;
}

void ScrollList::onSwipe(Vec2 delta, bool ended, Vec2, Vec2) {
    touchEnded = ended;
    if (ended) {
        // The final delta is added to the speed of the last drag move, and update() carries the
        // sum on as a fling.
        velocity += delta.y;
        return;
    }
    velocity = delta.y;
    bool fits = !contentHeightGreaterThanFrameHeight();
    float bottom = contentFrame.getMinY(), top = contentFrame.getMaxY();
    // Past an edge the content follows the finger at a quarter of its speed.
    bool pastEdge = false;
    // Content that fits may move freely until it leaves the area at the side it is heading for.
    // Taller content must keep the area filled, so it is past an edge as soon as a gap opens
    // behind it.
    if (delta.y < 0) pastEdge = fits ? bottom < 0 : top < visibleHeight;
    else if (delta.y > 0) pastEdge = fits ? top > visibleHeight : bottom > 0;
    if (pastEdge) velocity /= 4;
    moveContentVertically(velocity);
}

// The wheel handler holds a plain pointer to this list, so it must be gone before the list is.
ScrollList::~ScrollList() { Director::getInstance().setWheelHandler(this, nullptr); }

bool ScrollList::scrollByWheel(Vec2 delta) {
    if (delta.y == 0) return true;
    // A drag by delta that ends at once without a fling: the edges pull back as after a drag.
    onSwipe(Vec2(0, delta.y), false, Vec2(), Vec2());
    // onSwipe() adds this to the velocity left by the first call, which brings it to 0: a turn of
    // 12 moves the content by 12 or, past an edge, by 3, and nothing coasts on.
    onSwipe(Vec2(0, -velocity), true, Vec2(), Vec2());
    return true;
}

void ScrollList::update(float) {
    // Items scrolled out of the clipped area take no touches.
    Rect visible(0, 0, size.width, visibleHeight);
    // Runs while a finger is down too, since a drag also brings items in and out of view.
    for (Node* item : items) {
        Rect box = item->getBoundingBox();
        // Item boxes are in the content node's coordinates; adding its offset brings them into the
        // list's, where the visible area is defined.
        box.origin.y += contentNode->getPositionY();
        item->setVisible(box.intersectsRect(visible));
    }
    if (!touchEnded) return;
    float bottom = contentFrame.getMinY(), top = contentFrame.getMaxY();
    // Content that fits may come to rest anywhere inside the area, so only an edge that has left
    // it is drawn back.
    if (!contentHeightGreaterThanFrameHeight()) {
        if (bottom < 0) velocity = bottom < -1 ? -bottom : -bottom / 4;
        else if (top > visibleHeight) velocity = top - visibleHeight > 1 ? -(top - visibleHeight) : -(top - visibleHeight) / 4;
        applyVerticalDeceleration();
    } else {
        // The pull replaces any fling speed. A gap of 20 at the bottom gives a move of -5, then 15
        // gives -3.75; less than 1 is closed in one move, so the edge lands exactly.
        if (bottom > 0) velocity = bottom < 1 ? -bottom : -bottom / 4;
        else if (top < visibleHeight) velocity = top > visibleHeight - 1 ? visibleHeight - top : (visibleHeight - top) / 4;
        else applyVerticalDeceleration();
    }
    if (velocity != 0) moveContentVertically(velocity);
}

void ScrollList::ButtonItemPressed(IButton* button) {
    // Removal from the parent, or the callback, may drop the last reference to the list; this one
    // keeps it valid until the method returns.
    RefPtr<ScrollList> protector(this);
    // Called before the removal, so the callback still finds the list in its place in the tree.
    if (itemChosenCallback) itemChosenCallback(this, button);
    removeFromParent();
}

void ScrollList::buttonItemMoved(IButton* button, Vec2 offset) {
    // A vertical drag of more than half the item's height gives up the press, so scrolling does
    // not choose an item: for a height of 30 an offset of 16 does, 15 does not. Sideways movement
    // does not matter.
    if (std::fabs(offset.y) > button->getContentSize().height / 2) button->unpress();
}

// Closes the list without calling itemChosenCallback, so here a tap beside the list chooses
// nothing.
void ScrollList::backgroundDimmerPressed(IButton*) {
    RefPtr<ScrollList> protector(this);
    removeFromParent();
}
