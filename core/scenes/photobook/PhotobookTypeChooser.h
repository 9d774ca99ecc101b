#pragma once

#include "bridge/PBPriceDetails.h"

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"

#include <functional>
#include <vector>

namespace engine {
class Node;
}
class Button;
class IButton;

// The book type chooser over the whole editor: one row per price tier with its page count and
// a soft- and a hard-cover button, each carrying the tier's "numPages". Taken off the scene
// when destroyed.
class PhotobookTypeChooser {
public:
    struct Actions {
        std::function<void(IButton*)> softCover;
        std::function<void(IButton*)> hardCover;
        std::function<void()> close; // null: no close button, a type must be chosen
    };

    PhotobookTypeChooser(engine::Node* scene, engine::Size screen, const std::vector<PBPriceDetails>& tiers,
                         Actions actions);
    ~PhotobookTypeChooser();
    PhotobookTypeChooser(const PhotobookTypeChooser&) = delete;
    PhotobookTypeChooser& operator=(const PhotobookTypeChooser&) = delete;

    engine::Node* node() const;

private:
    engine::RefPtr<Button> dimmer;
};
