/*
 * Declares a list widget that is at once a sprite, a data holder and the receiver of its own kind
 * of swipe reports. Drags come in through onSwipe, frame time through update, and presses through
 * the button methods, while velocity, touchEnded and contentFrame hold the scroll state these
 * entry points have in common. The public getters let other code read that state, and setVelocity
 * lets it change the speed from outside.
 */
#pragma once

#include "widgets/ButtonWithLabel.h"
#include "widgets/DataNode.h"
#include "widgets/MySprite.h"
#include "widgets/SwipeGestureRecognizerDelegate.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
// Only pointers to these types appear in this header, so forward declarations are enough; code
// that calls their members must include their own headers.
class ClippingNode;
}
class Button;
class IButton;
class MyDrawNode;
class ScrollList;
class SwipeGestureRecognizer;

// A pop-up picker: a vertical list of choice buttons under an optional title, scrolled by
// dragging with rubber-band edges, over a darkened screen that closes it when touched.
// Choosing an item reports it and closes the list.
class ScrollList : public MySprite, public DataNode, public SwipeGestureRecognizerDelegate {
public:
    // The mouse wheel over the list: moves it as a drag by delta would, without a fling.
    bool scrollByWheel(engine::Vec2 delta);
    using ItemChosenCallback = std::function<void(ScrollList*, IButton*)>;

    // The insets are positional defaults: to give insetTop, both horizontal insets must be passed
    // first, even as 0.
    static engine::RefPtr<ScrollList> create(engine::Node* parent, engine::Vec2 position, engine::Size size,
                                             engine::Vec2 anchor, bool withDimmer, float insetLeft = 0,
                                             float insetRight = 0, float insetTop = 0, float insetBottom = 0);

    virtual int getMaxSwipeDistForButtonPresses() const { return maxSwipeDistForButtonPresses; }
    virtual void setMaxSwipeDistForButtonPresses(int d) { maxSwipeDistForButtonPresses = d; }
    virtual int getDefaultFontSize() const { return defaultFontSize; }
    virtual void setDefaultFontSize(int s) { defaultFontSize = s; }
    virtual engine::Color4B getDefaultFontColor() const { return defaultFontColor; }
    virtual void setDefaultFontColor(engine::Color4B c) { defaultFontColor = c; }
    virtual engine::Size getDefaultItemSize() const { return defaultItemSize; }
    virtual void setDefaultItemSize(engine::Size s) { defaultItemSize = s; }
    // The colour has no setter in this class and its field is private, so a subclass changes it by
    // overriding this getter.
    virtual engine::Color4B getDefaultItemColor() const { return defaultItemColor; }
    // Replaces the delegate's empty default. SwipeGestureRecognizer sends a drag in pieces, so one
    // gesture can make many calls, and ended marks the last of them.
    void onSwipe(engine::Vec2 delta, bool ended, engine::Vec2 from, engine::Vec2 to) override;

    using MySprite::addChild;
    // After construction, nodes added to the list become items.
    void addChild(engine::Node* child, int localZOrder) override;
    void update(float dt) override;

    void addButtonsFromList(const std::vector<std::string>& texts, int fontSize, engine::Color4B fontColor);
    void addButtonsFromList(const std::vector<std::string>& texts, const std::vector<std::string>& codes, int fontSize,
                            engine::Color4B fontColor);
    void setListTitle(const std::string& title, int fontSize, engine::Color4B fontColor, engine::Color4B backgroundColor);
    // Replaces the earlier callback; there is one slot, not a list of listeners.
    void setScrollListButtonCallback(ItemChosenCallback callback) { itemChosenCallback = std::move(callback); }

    Button* addItem(const ButtonWithLabel& item, int index);
    void addItem(engine::Node* node, int index);
    void moveContentVertically(float dy);
    bool contentHeightGreaterThanFrameHeight() const;
    void applyVerticalDeceleration();
    void ButtonItemPressed(IButton* button);
    void buttonItemMoved(IButton* button, engine::Vec2 offset);
    void backgroundDimmerPressed(IButton* button);

    // Refers to the live vector, not a copy: adding or removing items during a loop over it can
    // invalidate the loop's iterators.
    const std::vector<engine::Node*>& getItems() const { return items; }
    engine::Rect getContentFrame() const { return contentFrame; }
    float getVisibleHeight() const { return visibleHeight; }
    float getVelocity() const { return velocity; }
    void setVelocity(float v) { velocity = v; }
    bool isTouchEnded() const { return touchEnded; }
    engine::Node* getContentNode() const { return contentNode; }
    Button* getBackgroundDimmer() const { return backgroundDimmer; }
    SwipeGestureRecognizer* getSwipeRecognizer() const { return swipeRecognizer; }

    const char* kindName() const override { return "ScrollList"; }

protected:
    // Protected, so that outside code has to go through create and gets a counted pointer.
    ScrollList() = default;
    ~ScrollList() override;

private:
    void restackItems();

    int maxSwipeDistForButtonPresses = 0;
    int defaultFontSize = 0;
    engine::Color4B defaultFontColor{0, 0, 0, 255};
    engine::Size defaultItemSize;
    engine::Color4B defaultItemColor{255, 255, 255, 255};
    SwipeGestureRecognizer* swipeRecognizer = nullptr; // children, owned by the tree
    engine::Node* contentNode = nullptr;
    engine::ClippingNode* clippingNode = nullptr;
    engine::Rect contentFrame;
    // Starts true because no finger is down on a new list.
    bool touchEnded = true;
    float velocity = 0;
    float deceleration = 2.0f;
    engine::Rect listFrame;
    float visibleHeight = 0;
    // Raw pointers keep nothing alive, so an entry has to leave this vector before its node is
    // destroyed.
    std::vector<engine::Node*> items; // children of the content node
    ItemChosenCallback itemChosenCallback;
    Button* backgroundDimmer = nullptr;
    MyDrawNode* backgroundRect = nullptr;
    bool built = false;
};
