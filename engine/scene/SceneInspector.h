#pragma once

#include "engine/math/Geometry.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Node;

// Looks at what a scene shows: the visible nodes in drawing order, their text and where
// they are on screen. Used by the automation driver and by tests.
class SceneInspector {
public:
    struct Entry {
        Node* node;
        std::string kind;
        std::string text; // a label's string, an edit box's text or placeholder
        Rect worldRect;
        bool enabled;
        int depth;
    };

    // Tells whether a node is enabled for input (app widgets); no answer = enabled.
    using EnabledProbe = std::function<std::optional<bool>(const Node*)>;
    static void setEnabledProbe(EnabledProbe probe);

    // Every visible node of the tree, in drawing order (last = topmost).
    static std::vector<Entry> visibleNodes(Node* root);
    // The topmost visible node whose text equals `text` (or, failing that, contains it).
    static std::optional<Entry> findTopmostWithText(Node* root, const std::string& text);
    // Whether any visible node's text contains `text`.
    static bool anyTextContains(Node* root, const std::string& text);
    // JSON array of the visible nodes: kind, text, rect {x, y, w, h}, enabled, depth.
    static std::string dumpJson(Node* root);
    static std::string textOf(const Node* node);
};

} // namespace engine
