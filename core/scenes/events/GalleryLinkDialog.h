#pragma once

#include "service/GalleryLink.h"
#include "service/ResponsePackage.h"

#include <string>

class EventOptions;
class TextLabel;
class UIMessageBox;

// The hub's "Share Gallery" dialog: makes the event's web gallery link (or finds the one that
// lasts), shows it as a QR code and as text, copies it, opens it in the browser and stops
// sharing it. The hub owns it and opens it from its options for those who may edit the event.
class GalleryLinkDialog {
public:
    static constexpr const char* kTitle = "Share Gallery";
    static constexpr const char* kBrowserTitle = "Event Gallery";
    static constexpr const char* kFailedText = "The gallery link could not be made. Please try again later.";
    static constexpr const char* kStopFailedText = "The gallery is still shared. Please try again later.";
    static constexpr const char* kCopiedText = "Link Copied";
    static constexpr const char* kStoppedText = "The gallery is no longer shared";

    explicit GalleryLinkDialog(EventOptions& hub) : hub(hub) {}

    void open();
    void close();
    bool isOpen() const { return box != nullptr; }
    const GalleryLink& link() const { return current; }

    void gotLink(const ResponsePackage& package);
    void stopped(const ResponsePackage& package);
    void copyLink();
    void openInBrowser();
    void stopSharing();

private:
    void show();
    void send(const char* path, const char* loadingText, void (GalleryLinkDialog::*handler)(const ResponsePackage&));

    EventOptions& hub;
    UIMessageBox* box = nullptr;
    GalleryLink current;
};
