#pragma once

#include "widgets/Button.h"

#include "engine/event/EventDispatcher.h"

#include <string>

class TextLabel;

// One line on a screen saying how many cards wait to be sent and how many could not be sent;
// hidden while there are none. A tap opens the Uploads screen. It follows the queue as it works.
class UploadsStatusLine : public Button {
public:
    static engine::RefPtr<UploadsStatusLine> create(engine::Node* parent, engine::Vec2 position, engine::Size size);

    // Reads the queue's counts again.
    void refresh();
    const std::string& getText() const { return text; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    const char* kindName() const override { return "UploadsStatusLine"; }

protected:
    UploadsStatusLine() = default;
    ~UploadsStatusLine() override;

private:
    TextLabel* label = nullptr;
    std::string text;
    engine::EventDispatcher::ListenerId changedListener = 0;
    bool stale = false;
};
