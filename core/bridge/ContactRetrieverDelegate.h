#pragma once

#include "bridge/Contact.h"

#include <vector>

// Receives the device's address book.
// Destroying a registered delegate unregisters it, so no answer reaches a dead screen.
class ContactRetrieverDelegate {
public:
    virtual ~ContactRetrieverDelegate();
    virtual void didGetContacts(std::vector<Contact> contacts) = 0;
};
