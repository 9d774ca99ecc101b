#pragma once

#include "engine/scene/Node.h"

#include <string>

class Button;
class TextLabel;

// A blocking notice: darkens the screen, swallows every touch and shows one line of text
// until its owner removes it.
class LoadingMessage : public engine::Node {
public:
    // scene null = the active scene (the engine's running scene when the navigator has none).
    static engine::RefPtr<LoadingMessage> showWithMessage(engine::Node* scene, const std::string& text);

    void remove();
    TextLabel* getTextLabel() const { return text; }
    Button* getLayer() const { return layer; }
    const char* kindName() const override { return "LoadingMessage"; }

protected:
    LoadingMessage() = default;

private:
    Button* layer = nullptr;  // a child
    TextLabel* text = nullptr; // a child of the layer
};
