/*
 * Declares a button that borrows the callback types of the visible one but none of its press
 * handling. The touch methods set the pressed flag themselves and test positions against a
 * rectangle computed once at creation.
 */
#pragma once

#include "widgets/Button.h"

// A hit area that draws nothing. Its area is fixed where it was created.
class InvisibleButton : public IButton {
public:
    static engine::RefPtr<InvisibleButton> create(engine::Node* parent, engine::Vec2 position, engine::Size size,
                                                  engine::Vec2 anchor = {0.5f, 0.5f});

    // The touch methods test this flag, not the enabled flag of the base.
    virtual bool getInteractable() const { return interactable; }
    virtual void setInteractable(bool on) { interactable = on; }
    void setPressedCallback(Button::Callback callback) { pressedCallback = std::move(callback); }
    void setMovedCallback(Button::MovedCallback callback) { movedCallback = std::move(callback); }
    void setReleasedCallback(Button::Callback callback) { releasedCallback = std::move(callback); }
    engine::Rect getHitRect() const { return hitRect; }

    bool checkTouchBegan(engine::Vec2 location) override;
    void checkTouchMoved(engine::Vec2 location) override;
    void checkTouchEnded(engine::Vec2 location) override;
    void checkTouchCancelled(engine::Vec2 location) override;
    // Empty because there is no look to change; calling it does not set the pressed flag.
    void press() override {}
    void unpress() override {}

    const char* kindName() const override { return "InvisibleButton"; }

protected:
    InvisibleButton() = default;

private:
    bool interactable = true;
    engine::Rect hitRect;
    Button::Callback pressedCallback;
    Button::MovedCallback movedCallback;
    Button::Callback releasedCallback;
};
