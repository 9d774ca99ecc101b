/*
 * Declares one scene class that serves both the received and the sent list; sceneType, read
 * through isSentList(), tells the two apart. Requests go to the PHP paths below, and their replies
 * come back as ResponsePackage to separate handler methods. What the user has picked is kept in
 * public members between those calls, because the message box and the e-mail delegate report back
 * later through overrides that carry only their own result.
 */
#pragma once

#include "bridge/EmailSenderDelegate.h"
#include "frame/RotatableScene.h"
#include "frame/_UIScene.h"
#include "scenes/inbox/InboxLists.h"
#include "service/ResponsePackage.h"
#include "widgets/UIMessageBoxDelegate.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class Button;
class IButton;
class LoadingMessage;
class ScrollBox;
class TextLabel;

// The user's correspondence: received items (type 9) or sent items (type 18). Two tabs on
// the left, the people cards were exchanged with and the people invitations were exchanged
// with; on the right either those people (a tap opens the memo viewer) or one person's
// invitations, which can be accepted or declined (received) or resent and withdrawn (sent).
class InboxScene : public _UIScene, public RotatableScene, public UIMessageBoxDelegate, public EmailSenderDelegate {
public:
    using InviteInformation = ::InviteInformation;
    // The values are written out, so reordering the names leaves the numbers as they are.
    // sendAcceptInviteInfo() and answerBody() both take this type, so a new kind of answer has to
    // be considered in both.
    enum AcceptInviteType { ACCEPT = 0, DECLINE = 1, WITHDRAW = 2, RESEND = 3 };

    // Each of these paths ends in "?", so a parameter string can follow directly without another
    // separator.
    static constexpr const char* kMemoListPath = "images/getMemoList.php?";
    static constexpr const char* kInviteListPath = "invite/getInviteList.php?";
    static constexpr const char* kAcceptPath = "invite/acceptInvite.php?";
    static constexpr const char* kWithdrawPath = "invite/withdrawInvite.php?";
    static constexpr const char* kSendInvitePath = "invite/sendInvite.php?";
    static constexpr const char* kRecordEmailPath = "msg/recordEmailMsg.php?";
    static constexpr float kToastSeconds = 3;

    explicit InboxScene(SceneType type);
    ~InboxScene() override;

    // Any scene type other than Sent_Photos_Scene counts as the received list.
    bool isSentList() const { return sceneType == Sent_Photos_Scene; }

    void didEnter() override;
    void didExit() override {}
    void didUpdate(float) override {}
    void screenDidRotate(int, int) override {}

    void GetInbox(const ResponsePackage& reply);
    void GetInvites(const ResponsePackage& reply);

    void showDropdownButtons();
    void createInviteButtons(IButton* row);
    void createSenderButtons();
    void GoToInboxDetails(IButton* button);
    void buttonMoved(IButton* button, engine::Vec2 offsetFromStart);
    void setButtonType(IButton* tab);
    void drawInvites();
    void showAcceptDecline(IButton* row);
    void acceptInvitePressed(IButton* button);
    void declineInvitePressed(IButton* button);
    bool messageBoxOptionClicked(UIMessageBox* box, const std::string& option) override;
    void sendAcceptInviteInfo(AcceptInviteType type);
    void acceptedResponse(const ResponsePackage& reply);
    void declineResponse(const ResponsePackage& reply);
    void withdrawResponse(const ResponsePackage& reply);
    void removeCurrentEvent();
    void resendResponse(const ResponsePackage& reply);
    void gotCanShareToEmail(const ResponsePackage& reply);
    void sendEmailInvite();
    void didSendEmail(bool success, std::string message, std::string error) override;

    // The request bodies, as the service receives them.
    static std::string listBody(const std::string& authID, bool sentList);
    // Static, with every value passed in, so a body can be built and checked without a scene or a
    // connection.
    static std::string answerBody(AcceptInviteType type, const std::string& authID, const std::string& hash,
                                  const std::string& eventID, const std::string& email, const std::string& message);
    static std::string recordEmailBody(const std::string& authID, const std::string& eventID,
                                       const std::string& email);

    // A set, so a person who turns up several times is held once, and iteration follows the byte
    // order of the names.
    std::set<std::string> memoPeople;
    int memoCount = 0;
    InboxLists::Invites invites; // invitePeople and invitesByPerson
    std::string selectedPerson;
    // messageBoxOptionClicked() is given just the box and the option text, so the values that
    // answerBody() takes for an invitation must outlive the tap that chose it.
    std::string eventID;
    std::string message;
    std::string email;
    std::string eventName;
    std::string hash;
    // Memos and invitations have separate paths and separate reply handlers, so one flag says
    // nothing about the other list.
    bool inboxLoaded = false;
    bool invitesLoaded = false;
    bool dropdownOpen = true;
    // Holds a counted reference, unlike the raw node pointers below, which keep nothing alive:
    // code that removes one of those nodes must also null or replace its pointer.
    engine::RefPtr<LoadingMessage> loadingMessage;

    engine::Node* leftPanel = nullptr;
    Button* memoTab = nullptr;
    Button* inviteTab = nullptr;
    TextLabel* memoTabLabel = nullptr;
    TextLabel* inviteTabLabel = nullptr;
    engine::Node* pulldownArrow = nullptr;
    engine::Node* selectionMarker = nullptr;
    std::vector<Button*> personRows;
    ScrollBox* rightList = nullptr;
    Button* firstActionButton = nullptr;
    Button* secondActionButton = nullptr;

private:
    void answerReply(const ResponsePackage& reply, const char* toast, const char* verb);
    void clearRightList();
    void removeActionButtons();
    Button* addListButton(engine::Node* parent, engine::Vec2 position, engine::Size size, engine::Vec2 anchor,
                          engine::Color4B fill);
    // Takes the label pointer by reference, so the method can replace the member itself,
    // memoTabLabel or inviteTabLabel, and not just a copy of it.
    void setTabLabel(TextLabel*& label, Button* tab, const std::string& text);

    float tabHeight = 0;
    float contentTop = 0;
    std::vector<engine::Vec2> personRowPlaces;
    engine::Vec2 markerPlace;
    float dragCancelDistance = 0;
};
