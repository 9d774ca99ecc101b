#pragma once

#include <string>

class UIMessageBox;

// Hears the option a user chose in a message box; answering true closes the box.
// The close button reports "UIMessageBox_Close_X".
class UIMessageBoxDelegate {
public:
    virtual ~UIMessageBoxDelegate() = default;
    virtual bool messageBoxOptionClicked(UIMessageBox* box, const std::string& option) = 0;
};
