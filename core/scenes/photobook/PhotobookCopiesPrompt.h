#pragma once

#include "widgets/Button.h"

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"

#include <functional>

namespace engine {
class Node;
}
class UIMessageBox;
class UIMessageBoxDelegate;

// "How Many Copies?": a message box with a button showing the number of copies; the button
// opens a list of 1 to 8, answered "Cancel" or "Okay".
class PhotobookCopiesPrompt {
public:
    // `okay` hears "Okay" with the number shown, `cancelled` any other answer.
    PhotobookCopiesPrompt(engine::Node* scene, UIMessageBoxDelegate* delegate, engine::Size screen,
                          int copies, std::function<void(int copies)> okay, std::function<void()> cancelled);

    void numberOfCopiesPressed(IButton* button);
    // The chosen item's number goes onto the copies button, if that is still shown.
    static void copiesSelected(Button* copiesButton, IButton* item);
    // The number on the copies button (1 when it shows none).
    int copies() const;
    Button* copiesButton() const { return button.get(); }

private:
    engine::WeakPtr<engine::Node> scene;
    engine::Size screen;
    engine::WeakPtr<Button> button; // lives in the box
};
