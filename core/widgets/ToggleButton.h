/*
 * Declares a button that keeps an on/off state and a texture for each side of it. Touches reach it
 * through the checkTouch overrides, and a completed tap flips the state and reports it, while
 * setToggledOn changes it silently.
 */
#pragma once

#include "widgets/IButton.h"

#include <functional>

// A two-state button: shows the on texture while toggled on, the off texture otherwise.
class ToggleButton : public IButton {
public:
    using ToggledCallback = std::function<void(ToggleButton*, bool on)>;

    // The button starts in the off state, showing offTexture.
    static engine::RefPtr<ToggleButton> create(engine::Node* parent, engine::Vec2 position, engine::Texture* offTexture,
                                               engine::Texture* onTexture, engine::Vec2 anchor = {0.5f, 0.5f});

    void setToggledCallback(ToggledCallback callback) { toggledCallback = std::move(callback); }
    // No callback.
    void setToggledOn(bool on);
    bool getToggledOn() const { return toggledOn; }

    bool checkTouchBegan(engine::Vec2 location) override;
    void checkTouchMoved(engine::Vec2 location) override;
    void checkTouchEnded(engine::Vec2 location) override;
    void checkTouchCancelled(engine::Vec2 location) override;
    // Empty on purpose of the type: only a real touch or setToggledOn changes the state.
    void press() override {}
    void unpress() override {}

    const char* kindName() const override { return "ToggleButton"; }

protected:
    ToggleButton() = default;

private:
    // Counted references, because the texture not on display is not held by the sprite.
    engine::RefPtr<engine::Texture> offTexture;
    engine::RefPtr<engine::Texture> onTexture;
    ToggledCallback toggledCallback;
    bool toggledOn = false;
};
