#pragma once

#include "widgets/IButton.h"

#include <functional>

class MyDrawNode;

// A textured button that dims while pressed, or a colour button (a rectangle with a fill
// and border) whose fill may change while pressed.
class Button : public IButton {
public:
    using Callback = std::function<void(IButton*)>;
    using MovedCallback = std::function<void(IButton*, engine::Vec2 offsetFromStart)>;

    static engine::RefPtr<Button> create(engine::Node* parent, engine::Vec2 position, engine::Texture* normalTexture,
                                         engine::Vec2 anchor = {0.5f, 0.5f});
    static engine::RefPtr<Button> create(engine::Node* parent, engine::Vec2 position, engine::Size size,
                                         engine::Color4B fill, int borderWidth, engine::Color4B borderColor,
                                         engine::Vec2 anchor = {0.5f, 0.5f});
    static engine::RefPtr<Button> create(engine::Node* parent, engine::Vec2 position, engine::Size size,
                                         engine::Color4B fill, engine::Vec2 anchor = {0.5f, 0.5f});
    // A white pressedFill means the press has no fill of its own: the button dims instead.
    static engine::RefPtr<Button> create(engine::Node* parent, engine::Vec2 position, engine::Size size,
                                         engine::Color4B fill, engine::Color4B pressedFill, int borderWidth,
                                         engine::Color4B borderColor, engine::Vec2 anchor = {0.5f, 0.5f});

    void setPressedCallback(Callback callback) { pressedCallback = std::move(callback); }
    void setMovedCallback(MovedCallback callback) { movedCallback = std::move(callback); }
    // Runs when the finger lifts inside the box, or anywhere with stickToDragMove on; a cancelled
    // touch does not call it.
    void setReleasedCallback(Callback callback) { releasedCallback = std::move(callback); }
    void setBackgroundColor(engine::Color4B color);
    void updateContentSize(engine::Size s);
    // Null for a textured button.
    MyDrawNode* getBackgroundRect() const { return backgroundRect; }
    engine::Texture* getNormalTexture() const { return normalTexture.get(); }
    // Milliseconds the last finished press took; 0 while one is under way.
    int getPressDuration() const { return pressDuration; }

    bool checkTouchBegan(engine::Vec2 location) override;
    void checkTouchMoved(engine::Vec2 location) override;
    void checkTouchEnded(engine::Vec2 location) override;
    void checkTouchCancelled(engine::Vec2 location) override;
    void press() override;
    void unpress() override;
    // As a tap on it would: pressed, then released. False (nothing done) when it is disabled
    // or not shown.
    bool click();

    const char* kindName() const override { return "Button"; }

    // Set while pressed once the touch has gone further than dragThreshold from its start.
    bool movedPastThreshold = false;
    // Compared with the straight distance from the start; with 0 the slightest movement counts.
    float dragThreshold = 0;

protected:
    Button() = default;
    void initColorButton(engine::Node* parent, engine::Vec2 position, engine::Size size, engine::Color4B fill,
                         engine::Color4B pressedFill, int borderWidth, engine::Color4B borderColor, engine::Vec2 anchor);

    engine::RefPtr<engine::Texture> normalTexture;
    Callback pressedCallback;
    MovedCallback movedCallback;
    Callback releasedCallback;
    MyDrawNode* backgroundRect = nullptr; // a child
    engine::Color4B normalColor{255, 255, 255, 255};
    engine::Color4B pressedColor{255, 255, 255, 255};
    // Remembers that press dimmed the button, so that unpress knows it has to brighten it.
    bool dimmedByPress = false;
    int pressDuration = 0;
    std::int32_t pressStartTime = 0;
};
