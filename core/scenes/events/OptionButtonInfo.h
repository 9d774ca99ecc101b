#pragma once

#include "engine/math/Geometry.h"

#include <functional>
#include <string>
#include <utility>

namespace engine {
class Texture;
}
class IButton;

// One entry of the event options dialog; where it goes is worked out when the dialog is laid out.
struct OptionButtonInfo {
    OptionButtonInfo(std::string text, std::function<void(IButton*)> action, engine::Texture* image)
        : label(std::move(text)), callback(std::move(action)), icon(image) {}

    std::string label;
    std::function<void(IButton*)> callback;
    engine::Texture* icon = nullptr;
    engine::Vec2 position;
    engine::Vec2 anchor;
};
