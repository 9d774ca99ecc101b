#include "DesktopPointer.h"

#include "widgets/IButton.h"
#include "widgets/ITouchObject.h"
#include "widgets/TextField.h"

#include "engine/scene/Director.h"
#include "engine/scene/EditBox.h"
#include "engine/scene/Scene.h"

#include <functional>
#include <optional>

namespace DesktopPointer {

bool takesTapsAt(engine::Vec2 at) {
    auto& director = engine::Director::getInstance();
    engine::Node* root = director.getRunningScene();
    if (!root) return false;
    engine::Size win = director.getWinSize();
    // The topmost node that takes touches at the point decides, as it would get the tap.
    std::optional<bool> answer;
    std::function<void(engine::Node*)> walk = [&](engine::Node* node) {
        if (!node->isVisible()) return;
        node->sortAllChildren();
        const auto& children = node->getChildren();
        // Reverse drawing order: the children above it, the node, the children below it.
        size_t below = 0;
        while (below < children.size() && children[below]->getLocalZOrder() < 0) ++below;
        for (size_t i = children.size(); i > below && !answer; --i) walk(children[i - 1].get());
        if (answer) return;
        bool button = dynamic_cast<IButton*>(node) != nullptr;
        bool touches = dynamic_cast<ITouchObject*>(node) || dynamic_cast<engine::EditBox*>(node);
        if (touches) {
            engine::Size size = node->getContentSize();
            engine::Rect box = node->getNodeToWorldTransform().applyToRect(engine::Rect(0, 0, size.width, size.height));
            if (box.containsPoint(at)) {
                auto* touchObject = dynamic_cast<ITouchObject*>(node);
                bool swallows = !touchObject || touchObject->isSwallowingTouches();
                // A layer as large as the window is the dimmer behind a dialog, no target.
                bool dimmer = box.size.width >= win.width && box.size.height >= win.height;
                bool enabled = true;
                if (auto* b = dynamic_cast<IButton*>(node)) enabled = b->isEnabled();
                if (auto* f = dynamic_cast<TextField*>(node)) enabled = f->isEnabled();
                if ((button || !touchObject) && enabled && !dimmer) answer = true;
                else if (swallows) answer = false;
            }
        }
        for (size_t i = below; i > 0 && !answer; --i) walk(children[i - 1].get());
    };
    walk(root);
    return answer.value_or(false);
}

} // namespace DesktopPointer
