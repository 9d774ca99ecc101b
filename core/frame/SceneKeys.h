#pragma once

namespace engine {
class Node;
}

// The keys of a desktop keyboard that the screens answer: Return in the last field presses the
// active screen's main button, Escape closes a picker list as a touch beside it would, answers
// the dialog on top by its cancel answer or else presses the back button shown, and Tab stays
// among the fields of a dialog on top. Nothing answers while a loading notice blocks the screen
// or a slide is under way.
namespace SceneKeys {
// Hands the director the key and focus handlers below.
void install();
void escapePressed();
void returnInLastField();
// The node whose fields Tab goes through: the dialog, picker or notice on top, else null (the scene).
engine::Node* focusScope();
} // namespace SceneKeys
