/*
 * Asks the service for a web link to the current event's gallery and shows it in a message box
 * built by hand, with buttons that copy, open or withdraw it. Opening and stopping take the same
 * route: a privilege check, a request through send, then a handler that judges the reply. The last
 * accepted reply is kept in current, which the dialog and its buttons read. The box pointer tells
 * whether a dialog is up, and so has to be cleared whenever that dialog goes.
 */
#include "scenes/events/GalleryLinkDialog.h"

#include "bridge/PlatformBridge.h"
#include "frame/Globals.h"
#include "scenes/events/EventOptions.h"
#include "scenes/events/EventSceneHelpers.h"
#include "service/URLConnection.h"
#include "widgets/Button.h"
#include "widgets/QRCode.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextLabel.h"
#include "widgets/Toast.h"
#include "widgets/UIMessageBox.h"

#include "engine/base/Log.h"
#include "engine/event/Clipboard.h"

#include <algorithm>
#include <cmath>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {
constexpr float kToastSeconds = 3;
}

// Both requests carry the same parameters and differ only in path, loading text and the member
// function that takes the reply. The IDs are read from Globals at the time of sending.
void GalleryLinkDialog::send(const char* path, const char* loadingText,
                             void (GalleryLinkDialog::*handler)(const ResponsePackage&)) {
    Globals* globals = Globals::getInstance();
    URLConnection::sendRequest(&hub, path, RequestParams(), GalleryLink::params(globals->authID, globals->eventID),
                               [this, handler](ResponsePackage package) { (this->*handler)(package); }, loadingText,
                               URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

void GalleryLinkDialog::open() {
    if (!hub.requirePrivilege(PrivilegeLevel::EditEvent)) return;
    // The service keeps one link while it lasts, so asking again shows the same one.
    send(GalleryLink::kSharePath, "Sharing Gallery...", &GalleryLinkDialog::gotLink);
}

void GalleryLinkDialog::gotLink(const ResponsePackage& package) {
    if (!hub.alive) return;
    std::optional<GalleryLink> link = GalleryLink::fromReply(package);
    // A reply counts as success only if it parses, says the gallery is shared and has a URL.
    // Otherwise current keeps its earlier value.
    if (!link || !link->shared || link->url.empty()) {
        UIMessageBox::createMessageBox(nullptr, kTitle, kFailedText, 1, "Okay");
        return;
    }
    // Must be set before show, which draws the code and the text from current.url.
    current = *link;
    show();
}

void GalleryLinkDialog::show() {
    // A dialog still up is taken down first, since box can point to only one and the older would
    // be lost track of.
    close();
    const float W = hub.winWidth, H = hub.winHeight;
    const float width = 0.9f * W, margin = 0.02f * H, gap = 0.015f * H;
    const float side = std::floor(std::min(0.55f * W, 0.3f * H));
    const Size linkBox(0.84f * W, 0.06f * H), buttonSize(0.42f * width, 0.055f * H);
    // Adds up the parts from top to bottom. With W 1000 and H 2000 the code is 550, the link 120
    // and each button 110 high, the margin is 40 and the gap 30, so the height is 40 + 550 + 30 +
    // 120 + 30 + 220 + 30 + 40 = 1060.
    const float height = margin + side + gap + linkBox.height + gap + 2 * buttonSize.height + gap + margin;
    auto content = Button::create(nullptr, Vec2(0, 0), Size(width, height), kDim, Vec2(0.5f, 0.5f));
    content->setDimOnPress(false);

    // From here y is the top edge of the next part and moves down as parts are placed, which is
    // why the code and the link are anchored at their top centre.
    float y = height - margin;
    if (auto code = QRCode::create(current.url, side)) {
        code->setAnchorPoint(Vec2(0.5f, 1));
        // Whole pixels keep the modules' edges sharp for a camera.
        code->setPosition(std::round(width / 2), std::round(y));
        content->addChild(code.get());
    } else {
        engine::Log::printf(engine::LogLevel::Error, "Error: the gallery link does not fit a QR code");
    }
    // The space is used up even when no code could be made, so the link and the buttons keep their
    // places.
    y -= side + gap;
    auto text = TextLabel::create(content.get(), Vec2(width / 2, y), current.url, linkBox, kWhite, 0.02f * H,
                                  Vec2(0.5f, 1), kFont, true);
    // The whole link, on as few lines as its box holds.
    events::setFittedText(text.get(), current.url, 0.02f * H);
    y -= linkBox.height + gap;

    // The upper two buttons are 0.42 of the width each, centred at 0.27 and 0.73, so they span
    // 0.06 to 0.48 and 0.52 to 0.94. The third is centred half a gap below that row.
    struct Action {
        const char* label;
        void (GalleryLinkDialog::*handler)();
        Vec2 at;
    } actions[] = {{"Copy Link", &GalleryLinkDialog::copyLink, Vec2(0.27f * width, y - buttonSize.height / 2)},
                   {"Open in Browser", &GalleryLinkDialog::openInBrowser, Vec2(0.73f * width, y - buttonSize.height / 2)},
                   {"Stop Sharing", &GalleryLinkDialog::stopSharing, Vec2(0.5f * width, y - 1.5f * buttonSize.height - gap / 2)}};
    for (const Action& action : actions) {
        // Copied out of the table because the lambda runs on a later press, when the local array
        // is gone.
        auto handler = action.handler;
        auto button = hub.newButton(content.get(), action.at, buttonSize, [this, handler](IButton*) { (this->*handler)(); });
        button->setLabel(action.label, 0.4f * buttonSize.height, kWhite, kFont);
    }

    auto dialog = UIMessageBox::createMessageBox(nullptr, kTitle, content.get(), 0);
    // Only its close button answers; the buttons act themselves.
    engine::WeakPtr<EventOptions> owner(&hub);
    // The answer may come after the hub has gone, and this object with it, so owner is tested
    // before box is touched. Comparing with answered keeps an older box from clearing the pointer
    // to a newer one.
    dialog->setAnswerHandler([this, owner](UIMessageBox* answered, const std::string&) {
        if (owner.get() && box == answered) box = nullptr;
        return true;
    });
    box = dialog.get();
}

void GalleryLinkDialog::close() {
    if (box) box->removeMessageBox();
    box = nullptr;
}

void GalleryLinkDialog::copyLink() {
    if (current.url.empty()) return;
    engine::Clipboard::setText(current.url);
    Toast::MakeToast(kCopiedText, kToastSeconds);
}

void GalleryLinkDialog::openInBrowser() {
    if (!current.url.empty()) PlatformBridge::showWebviewWithURL(current.url, kBrowserTitle);
}

void GalleryLinkDialog::stopSharing() {
    if (!hub.requirePrivilege(PrivilegeLevel::EditEvent)) return;
    send(GalleryLink::kStopPath, "Stopping...", &GalleryLinkDialog::stopped);
}

void GalleryLinkDialog::stopped(const ResponsePackage& package) {
    if (!hub.alive) return;
    std::optional<GalleryLink> link = GalleryLink::fromReply(package);
    // Success here is the reverse of gotLink: the reply must say that the gallery is not shared.
    // On failure the dialog stays up and its link stays usable.
    if (!link || link->shared) {
        UIMessageBox::createMessageBox(nullptr, kTitle, kStopFailedText, 1, "Okay");
        return;
    }
    current = *link;
    close();
    Toast::MakeToast(kStoppedText, kToastSeconds);
}
