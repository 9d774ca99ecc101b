/*
 * Flattens a scene tree into a list of entries and answers text queries from it. The walk follows
 * the order in which Node::visit draws, so the list runs from bottom to top and the topmost search
 * reads it backwards. Each query walks the tree afresh; the only state kept between calls is the
 * enabled probe. Entries hold plain node pointers, so they must not outlive the tree.
 */
#include "engine/scene/SceneInspector.h"

#include "engine/scene/ClippingNode.h"
#include "engine/scene/EditBox.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/scene/TransitionSlideIn.h"

#include <cstdio>

namespace engine {

namespace {
// While this is empty, every node counts as enabled.
SceneInspector::EnabledProbe g_probe;

std::string jsonEscape(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

void walk(Node* node, int depth, bool parentEnabled, std::vector<SceneInspector::Entry>& out) {
    if (!node->isVisible()) return;
    bool enabled = parentEnabled;
    if (g_probe)
        if (auto answer = g_probe(node)) enabled = enabled && *answer;
    // A slide shows two scenes; only the one coming in counts.
    if (auto* t = dynamic_cast<TransitionSlideIn*>(node)) {
        // The incoming scene takes over the transition's depth, and the transition itself gets no
        // entry.
        walk(t->getInScene(), depth, enabled, out);
        return;
    }
    // Sorted here as well, because a z-order change may not have been drawn yet.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) walk(children[i].get(), depth + 1, enabled, out);
    Size size = node->getContentSize();
    Rect world = node->getNodeToWorldTransform().applyToRect(Rect(0, 0, size.width, size.height));
    out.push_back({node, node->kindName(), SceneInspector::textOf(node), world, enabled, depth});
    for (; i < children.size(); ++i) walk(children[i].get(), depth + 1, enabled, out);
}
} // namespace

void SceneInspector::setEnabledProbe(EnabledProbe probe) { g_probe = std::move(probe); }

std::string SceneInspector::textOf(const Node* node) {
    if (auto* label = dynamic_cast<const Label*>(node)) return label->getString();
    // Password fields show their mask, never the typed text.
    if (auto* box = dynamic_cast<const EditBox*>(node)) return box->getDisplayedText();
    return {};
}

std::vector<SceneInspector::Entry> SceneInspector::visibleNodes(Node* root) {
    std::vector<Entry> out;
    if (root) walk(root, 0, true, out);
    return out;
}

std::optional<SceneInspector::Entry> SceneInspector::findTopmostWithText(Node* root, const std::string& text) {
    auto nodes = visibleNodes(root);
    // An exact match anywhere beats a partial one above it: searching for "Save" finds a "Save"
    // button even when "Save as" lies on top.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        if (it->text == text) return *it;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        if (!it->text.empty() && it->text.find(text) != std::string::npos) return *it;
    return std::nullopt;
}

bool SceneInspector::anyTextContains(Node* root, const std::string& text) {
    for (auto& e : visibleNodes(root))
        if (e.text.find(text) != std::string::npos) return true;
    return false;
}

std::string SceneInspector::dumpJson(Node* root) {
    std::string out = "[\n";
    bool first = true;
    for (auto& e : visibleNodes(root)) {
        char rect[160];
        std::snprintf(rect, sizeof rect, "{\"x\": %.1f, \"y\": %.1f, \"w\": %.1f, \"h\": %.1f}", e.worldRect.origin.x,
                      e.worldRect.origin.y, e.worldRect.size.width, e.worldRect.size.height);
        // The comma goes before each entry except the first, so a null root or a hidden one still
        // gives a valid empty array.
        if (!first) out += ",\n";
        first = false;
        out += "  {\"kind\": \"" + jsonEscape(e.kind) + "\", \"text\": \"" + jsonEscape(e.text) + "\", \"rect\": " + rect +
               ", \"enabled\": " + (e.enabled ? "true" : "false") + ", \"depth\": " + std::to_string(e.depth) + "}";
    }
    out += "\n]\n";
    return out;
}

} // namespace engine
