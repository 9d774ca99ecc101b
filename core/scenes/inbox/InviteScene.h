#pragma once

#include "bridge/ContactRetrieverDelegate.h"
#include "bridge/EmailSenderDelegate.h"
#include "frame/_UIScene.h"
#include "scenes/inbox/InviteContacts.h"
#include "service/ResponsePackage.h"
#include "widgets/ScrollBox.h"
#include "widgets/UIMessageBoxDelegate.h"

#include <map>
#include <string>
#include <vector>

class Button;
class IButton;
class LoadingMessage;
class TextField;
class TextLabel;
class ToggleButton;

// Inviting people by e-mail to the current event (as guests or managers) or to the app: one
// typed address, or several ticked in a window of the device's contacts. Every address is
// screened against the service's opt-out list, the service records one invitation per
// address, and each recipient gets an e-mail with the accept link.
class InviteScene : public _UIScene,
                    public UIMessageBoxDelegate,
                    public EmailSenderDelegate,
                    public ContactRetrieverDelegate {
public:
    using Invitee = ::Invitee;

    static constexpr const char* kRecordEmailPath = "msg/recordEmailMsg.php?";
    static constexpr const char* kSendInvitePath = "invite/sendInvite.php?";
    static constexpr float kContactsDelay = 0.5f;
    static constexpr float kPagePause = 1.5f;

    InviteScene(bool isEventInvite, bool isManagerInvite);
    ~InviteScene() override;

    void didEnter() override;
    void didExit() override {}
    void didUpdate(float) override {}
    bool messageBoxOptionClicked(UIMessageBox* box, const std::string& option) override;
    void didSendEmail(bool success, std::string recipient, std::string error) override;
    void didGetContacts(std::vector<Contact> list) override;

    void inviteSearchPressed(IButton* button);
    void inviteByEmailPressed(IButton* button);
    void inviteBySMSPressed(IButton*) {}
    void inviteByFacebookPressed(IButton*) {}
    void sendInvitesPressed(IButton* button);
    void removeScroll(IButton* button = nullptr);
    void contactPressed(IButton* row);
    void contactMoved(IButton* row, engine::Vec2 offsetFromStart);
    void contactCheckMarkToggled(ToggleButton* box, bool on);
    void contactSearchInputChanged(TextField* field, const char* text);
    void scrollEvent(ScrollBox* box, ScrollBox::ScrollEvent kind);

    void getContacts();
    void buildScrollList();
    void refreshScrollList(const std::string& filter);
    void addContactButton(int index, bool below);
    void removeContactButtonAtIndex(int index);
    int getFrontLoadedIndex() const;
    int getBackLoadedIndex() const;
    void setCanPageContacts();
    int getNumSelectedContacts() const { return static_cast<int>(selectedInvitees.size()); }
    static std::string truncateName(const std::string& text) { return InviteContacts::truncateName(text); }
    static std::string truncateEmail(const std::string& text) { return InviteContacts::truncateEmail(text); }

    void displayConfirmationMessage();
    void checkEmailRecipients();
    void requestCanSendToRecipient(const std::string& email);
    void gotCanSendToRecipient(const ResponsePackage& reply);
    void sendEmailInvites();
    void notifyServerOfInvites(const std::string& emails);
    void didNotifyServerOfInvite(const ResponsePackage& reply);

    bool isEventInvite = false;
    bool isManagerInvite = false;
    std::vector<Contact> contacts;
    std::map<std::string, std::string> emailByName;
    std::vector<Invitee> shownInvitees;
    std::vector<Invitee> selectedInvitees;
    // Built rows only, by row index: a missing index is a row not built.
    std::map<int, Button*> rowButtons;
    std::map<int, ToggleButton*> rowChecks;
    std::vector<std::string> recipientEmails;
    std::vector<std::string> screenedEmails;
    std::size_t checkReplies = 0;
    int pendingEmails = 0;
    std::vector<std::string> failedEmails;
    std::string lastSendError;
    std::string inviteMessage;
    bool canPageContacts = true;
    enum class LastScroll { None, Top, Bottom, Scrolling } lastScrollEvent = LastScroll::None;

    TextField* emailField = nullptr;
    Button* sendInviteButton = nullptr;
    Button* inviteByEmailButton = nullptr;
    Button* inviteBySMSButton = nullptr;
    Button* inviteByFacebookButton = nullptr;
    engine::Node* popupNode = nullptr;
    ScrollBox* scrollBox = nullptr;
    TextField* searchField = nullptr;
    Button* sendInvitesButton = nullptr;
    TextLabel* selectedCountLabel = nullptr;
    engine::RefPtr<LoadingMessage> loadingMessage;

private:
    void setMethodButtonsVisible(bool visible);
    void updateSelectedCount();
    void select(int index, bool on);
    void jumpTo(bool top);

    engine::Size rowSize;      // measured at the first row, then kept
    float dragThreshold = 0;   // measured once
    bool paging = false;       // a page step is building rows
    bool sending = false;      // e-mails handed to the device are outstanding
    bool screening = false;    // opt-out checks are outstanding (they show no notice)
};
