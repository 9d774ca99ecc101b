#pragma once

#include <string>

// Receives the outcome of a file transfer to the photo printer.
// Destroying a registered delegate unregisters it, so no answer reaches a dead screen.
class FTPFileDelegate {
public:
    virtual ~FTPFileDelegate();
    virtual void didFTPFile(bool success, std::string path) = 0;
};
