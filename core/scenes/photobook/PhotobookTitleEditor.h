#pragma once

#include "engine/base/Ref.h"
#include "engine/math/Geometry.h"

#include <functional>
#include <string>

class TextField;
class UIMessageBox;
class UIMessageBoxDelegate;

// "Book Cover Title": a message box holding one text field, answered "Cancel" or "Done".
class PhotobookTitleEditor {
public:
    // `done` hears "Done", `cancelled` any other answer; the box closes itself after either.
    PhotobookTitleEditor(UIMessageBoxDelegate* delegate, engine::Size screen, const std::string& currentTitle,
                         std::function<void()> done, std::function<void()> cancelled);

    // What the field holds now.
    std::string text() const;
    UIMessageBox* box() const { return messageBox.get(); }

private:
    engine::RefPtr<UIMessageBox> messageBox;
    TextField* titleField = nullptr;
};
