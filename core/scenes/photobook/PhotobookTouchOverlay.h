#pragma once

#include "widgets/ITouchObject.h"

#include <functional>

// A full-screen touch watcher that never swallows: the editor follows the finger with it
// while the controls underneath still get the same touch.
class PhotobookTouchOverlay : public ITouchObject {
public:
    using Callback = std::function<void(engine::Vec2 location)>;
    static engine::RefPtr<PhotobookTouchOverlay> create(engine::Node* parent, engine::Size size);

    void setPressedCallback(Callback c) { pressedCallback = std::move(c); }
    void setMovedCallback(Callback c) { movedCallback = std::move(c); }
    void setReleasedCallback(Callback c) { releasedCallback = std::move(c); }

    bool checkTouchBegan(engine::Vec2 location) override;
    void checkTouchMoved(engine::Vec2 location) override;
    void checkTouchEnded(engine::Vec2 location) override;
    void checkTouchCancelled(engine::Vec2 location) override;
    const char* kindName() const override { return "PhotobookTouchOverlay"; }

protected:
    PhotobookTouchOverlay() = default;

private:
    Callback pressedCallback, movedCallback, releasedCallback;
};
