#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/render/Texture.h"

#include <functional>

namespace engine {
class Node;
}
class Button;

// "Image Preview": one picture fitted into a panel over the dimmed editor; a tap anywhere or
// the close button closes it. Taken off the scene when destroyed.
class PhotobookImagePreview {
public:
    PhotobookImagePreview(engine::Node* scene, engine::Size screen, engine::Texture* picture,
                          const std::function<void()>& close);
    ~PhotobookImagePreview();
    PhotobookImagePreview(const PhotobookImagePreview&) = delete;
    PhotobookImagePreview& operator=(const PhotobookImagePreview&) = delete;

    engine::Node* node() const;

private:
    engine::RefPtr<Button> dimmer;
};
