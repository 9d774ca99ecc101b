#pragma once

#include <string>

// Receives the outcome of one e-mail handed to the platform's composer.
// Destroying a registered delegate unregisters it, so no answer reaches a dead screen.
class EmailSenderDelegate {
public:
    virtual ~EmailSenderDelegate();
    virtual void didSendEmail(bool success, std::string message, std::string second) = 0;
};
