#pragma once

#include "engine/base/Ref.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"

#include <functional>

class Button;
class EventOptions;
class IButton;
namespace engine {
class ClippingNode;
class Sprite;
}

// The drawer over the hub's viewer that shares the shown picture: dragged by its handle,
// settling open or shut, with a shade that follows it.
class EventOptionsShareTab {
public:
    static constexpr const char* kShareFile = "SocialShare.jpg";

    explicit EventOptionsShareTab(EventOptions& hub) : hub(hub) {}

    // Built once, hidden, on the hub.
    void build();
    // Shown over everything the hub holds at that moment, or hidden and shut.
    void show(bool shown);
    // The drawer physics, every frame.
    void update(float dt);
    void sharePressed(IButton* button);

    // The picture to share, the viewer's.
    std::function<engine::Texture*()> picture;

private:
    void place(float y);

    EventOptions& hub;
    engine::ClippingNode* shareClip = nullptr;
    Button* shareHandle = nullptr;
    engine::Sprite* shareArrow = nullptr;
    engine::Sprite* shareShade = nullptr;
    Button* sharePanel = nullptr;
    bool shareMoving = false;
    engine::RefPtr<engine::RenderTexture> shareTarget;
};
