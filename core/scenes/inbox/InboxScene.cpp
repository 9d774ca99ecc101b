#include "scenes/inbox/InboxScene.h"

#include "bridge/PlatformBridge.h"
#include "frame/Globals.h"
#include "frame/SceneManager.h"
#include "scenes/accounts/AccountJson.h"
#include "scenes/inbox/InviteEmail.h"
#include "scenes/inbox/LabelFit.h"
#include "scenes/inbox/ListRowButton.h"
#include "service/URLConnection.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/LoadingMessage.h"
#include "widgets/MyDrawNode.h"
#include "widgets/ScreenTheme.h"
#include "widgets/ScrollBox.h"
#include "widgets/TextLabel.h"
#include "widgets/Toast.h"
#include "widgets/UIMessageBox.h"

#include "engine/action/MoveTo.h"
#include "engine/action/RotateBy.h"
#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {
constexpr float kAnimationSeconds = 0.2f;

TextureID textureIDOf(const std::string& name) {
    const auto& names = AssetManager::textureNames;
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? 0 : static_cast<TextureID>(it - names.begin());
}

// Replies that carry a usable object with "stat" = "OK".
bool isOK(const ResponsePackage& reply) {
    if (!InboxLists::hasContent(reply)) return false;
    const Json::Value* stat = AccountJson::member(reply.value, "stat");
    return stat && Utils::isEqual(AccountJson::text(*stat), "OK");
}
} // namespace

InboxScene::InboxScene(SceneType type) : _UIScene(type, 1, 1, 1) {
    const float W = winWidth, H = winHeight;
    bool sent = isSentList();
    addSceneLabel(textureIDOf(sent ? "dm_sent.png" : "dm_inbox.png"));
    addNavBarWithButtons(sent ? kNavHome | kNavInbox | kNavMyEvents : kNavHome | kNavSent | kNavMyEvents);

    tabHeight = 0.06f * H;
    contentTop = 0.86f * H;
    dragCancelDistance = 0.05f * H;
    float panelWidth = 0.3f * W;

    auto panel = MyDrawNode::create(Size(panelWidth, contentTop - navBarHeight), Color4B(0, 0, 0, 90), 0, kClear,
                                    Vec2(0, 0));
    panel->setPosition(0, navBarHeight);
    middleLayer->addChild(panel.get());
    leftPanel = panel.get();

    // The marker sits behind the people rows.
    auto marker = MyDrawNode::create(Size(panelWidth, 0.05f * H), Color4B(255, 255, 255, 70), 0, kClear, Vec2(0, 1));
    marker->setPosition(0, H);
    marker->setVisible(false);
    middleLayer->addChild(marker.get());
    selectionMarker = marker.get();

    auto tab = [&](float top, const std::string& kind, const std::string& text, TextLabel*& label) {
        auto button = Button::create(middleLayer.get(), Vec2(0, top), Size(panelWidth, tabHeight), kClear,
                                     kPressed, 0, kClear, Vec2(0, 1));
        button->setValueForKey(kind, "buttonType");
        button->setReleasedCallback([this](IButton* b) { setButtonType(b); });
        setTabLabel(label, button.get(), text);
        return button.get();
    };
    memoTab = tab(contentTop, "senders", "All Zedezada", memoTabLabel);
    inviteTab = tab(contentTop - tabHeight, "inviters", "All Invites", inviteTabLabel);

    if (engine::Texture* arrow = AssetManager::getTexture("dm_pulldownArrow.png")) {
        auto sprite = engine::Sprite::createWithTexture(arrow);
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        sprite->setPosition(panelWidth - 0.3f * tabHeight, contentTop - 1.5f * tabHeight);
        sprite->setScale(0.4f * tabHeight / std::max(1.0f, arrow->getContentSize().height));
        middleLayer->addChild(sprite.get());
        pulldownArrow = sprite.get();
    }

    auto list = ScrollBox::create(middleLayer.get(), Vec2(panelWidth, navBarHeight),
                                  Size(W - panelWidth, contentTop - navBarHeight), Vec2(0, 0), true);
    list->setCanScrollHorizontally(false);
    rightList = list.get();
}

InboxScene::~InboxScene() {
    if (loadingMessage) loadingMessage->remove();
}

void InboxScene::setTabLabel(TextLabel*& label, Button* tab, const std::string& text) {
    Size size = tab->getContentSize();
    float fontSize = 0.6f * tabHeight;
    if (!label) {
        label = TextLabel::create(tab, Vec2(0.05f * size.width, size.height / 2), text, fontSize, kWhite, Vec2(0, 0.5f),
                                  kBoldFont)
                    .get();
    } else {
        label->setText(text);
    }
    fitOneLine(label, fontSize, 0.72f * size.width);
}

std::string InboxScene::listBody(const std::string& authID, bool sentList) {
    return "&auth=" + authID + (sentList ? "&rtype=snt" : "&rtype=ibx");
}

void InboxScene::didEnter() {
    std::string body = listBody(Globals::getAuthID(), isSentList());
    URLConnection::sendRequest(
        this, kMemoListPath, body, [this](ResponsePackage reply) { GetInbox(reply); }, "", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
    URLConnection::sendRequest(
        this, kInviteListPath, body, [this](ResponsePackage reply) { GetInvites(reply); }, "", URLConnection::kUseBaseAddress, URLConnection::kSilentNoNetwork);
}

void InboxScene::GetInbox(const ResponsePackage& reply) {
    if (!alive) return;
    inboxLoaded = true;
    if (invitesLoaded && loadingMessage) {
        loadingMessage->remove();
        loadingMessage = nullptr;
    }
    InboxLists::Memos memos = InboxLists::readMemoList(reply, isSentList());
    memoCount = memos.count;
    memoPeople = std::move(memos.people);
    if (memos.failed)
        UIMessageBox::createMessageBox(nullptr, "Notice!", "Currently, you have no memos in your inbox", 1, "Close");
    setTabLabel(memoTabLabel, memoTab, "All Zedezada (" + std::to_string(memoCount) + ")");
    // Someone who opened the memo tab before the list came sees it now.
    if (!dropdownOpen) createSenderButtons();
}

void InboxScene::GetInvites(const ResponsePackage& reply) {
    if (!alive) return;
    invitesLoaded = true;
    if (inboxLoaded && loadingMessage) {
        loadingMessage->remove();
        loadingMessage = nullptr;
    }
    invites = InboxLists::readInviteList(reply, isSentList());
    setTabLabel(inviteTabLabel, inviteTab, "All Invites (" + std::to_string(invites.people.size()) + ")");
    if (!invites.people.empty()) showDropdownButtons();
}

Button* InboxScene::addListButton(engine::Node* parent, Vec2 position, Size size, Vec2 anchor, Color4B fill) {
    // Rows of the right list answer only inside it.
    engine::Node* area = parent == rightList ? rightList : nullptr;
    auto button = ListRowButton::create(parent, position, size, fill, kPressed, area, anchor);
    // The lists scroll under the finger: a row never takes the touch for itself.
    button->setSwallowTouches(false);
    button->setMovedCallback([this](IButton* b, Vec2 offset) { buttonMoved(b, offset); });
    return button.get();
}

void InboxScene::buttonMoved(IButton* button, Vec2 offsetFromStart) {
    // Either way: a drag up the list is the usual scroll, and must not answer an invitation either.
    if (button && std::fabs(offsetFromStart.y) > dragCancelDistance) button->unpress();
}

void InboxScene::showDropdownButtons() {
    for (Button* row : personRows) row->removeFromParent();
    personRows.clear();
    personRowPlaces.clear();
    const float rowHeight = 0.05f * winHeight, width = 0.3f * winWidth;
    float top = contentTop - 2 * tabHeight;
    for (const std::string& name : invites.people) {
        Vec2 place(0, top);
        Vec2 shown = dropdownOpen ? place : Vec2(0, 1.5f * inviteTab->getPositionY());
        Button* row = addListButton(middleLayer.get(), shown, Size(width, rowHeight), Vec2(0, 1), kClear);
        row->setValueForKey(name, "user_name");
        row->setReleasedCallback([this](IButton* b) { createInviteButtons(b); });
        auto label = TextLabel::create(row, Vec2(0, rowHeight / 2), "  - " + name, 0.5f * rowHeight, kWhite,
                                       Vec2(0, 0.5f), kFont);
        fitOneLine(label.get(), 0.5f * rowHeight, 0.97f * width);
        personRows.push_back(row);
        personRowPlaces.push_back(place);
        top -= rowHeight;
    }
    if (personRows.empty()) return;
    // The list reads as one: every name at the size the longest one fits.
    float smallest = 0.5f * rowHeight;
    std::vector<engine::Label*> labels;
    for (Button* row : personRows)
        for (const auto& child : row->getChildren())
            if (auto* label = dynamic_cast<TextLabel*>(child.get()); label && label->getInnerLabel()) {
                labels.push_back(label->getInnerLabel());
                smallest = std::min(smallest, label->getInnerLabel()->getFontSize());
            }
    for (engine::Label* label : labels) label->setFontSize(smallest);
    if (dropdownOpen) {
        createInviteButtons(personRows.front());
    } else {
        selectedPerson = personRows.front()->getValueForKey("user_name");
        markerPlace = personRowPlaces.front();
    }
}

void InboxScene::createInviteButtons(IButton* row) {
    if (!row) return;
    selectedPerson = row->getValueForKey("user_name");
    if (selectionMarker) {
        selectionMarker->setVisible(true);
        selectionMarker->stopAllActions();
        selectionMarker->setPosition(row->getPosition());
        markerPlace = row->getPosition();
    }
    drawInvites();
}

void InboxScene::setButtonType(IButton* tab) {
    if (!tab) return;
    std::string kind = tab->getValueForKey("buttonType");
    if (kind == "senders") {
        if (dropdownOpen) {
            dropdownOpen = false;
            if (pulldownArrow) pulldownArrow->runAction(engine::RotateBy::create(kAnimationSeconds, -90));
            Vec2 hidden(0, 1.5f * inviteTab->getPositionY());
            for (Button* row : personRows) {
                row->stopAllActions();
                row->runAction(engine::MoveTo::create(kAnimationSeconds, hidden));
            }
            if (selectionMarker) {
                markerPlace = selectionMarker->getPosition();
                // Just above the top edge, out of sight.
                selectionMarker->setPosition(selectionMarker->getPositionX(),
                                             winHeight + selectionMarker->getContentSize().height);
            }
        }
        createSenderButtons();
    } else if (kind == "inviters") {
        if (!dropdownOpen) {
            dropdownOpen = true;
            if (pulldownArrow) pulldownArrow->runAction(engine::RotateBy::create(kAnimationSeconds, 90));
            for (std::size_t i = 0; i < personRows.size(); ++i) {
                personRows[i]->stopAllActions();
                personRows[i]->runAction(engine::MoveTo::create(kAnimationSeconds, personRowPlaces[i]));
            }
            if (selectionMarker) selectionMarker->setPosition(markerPlace);
        }
    }
}

void InboxScene::clearRightList() {
    firstActionButton = nullptr;
    secondActionButton = nullptr;
    if (!rightList) return;
    rightList->getContentContainer()->removeAllChildren();
    rightList->recalculateSize();
}

void InboxScene::createSenderButtons() {
    clearRightList();
    if (!rightList) return;
    const float W = winWidth, H = winHeight;
    const float boxWidth = rightList->getViewSize().width, boxHeight = rightList->getViewSize().height;
    float top = boxHeight - 0.02f * H;
    for (const std::string& name : memoPeople) {
        Button* button = addListButton(rightList, Vec2(boxWidth / 2, top), Size(0.6f * W, 0.07f * H), Vec2(0.5f, 1),
                                       kClear);
        button->setValueForKey(name, "user_name");
        button->setReleasedCallback([this](IButton* b) { GoToInboxDetails(b); });
        button->setLabel(name, 0.032f * H, kWhite, kFont);
        if (auto frame = button->getBackgroundRect()) {
            frame->setBorderSize(std::max(1, static_cast<int>(0.003f * H)));
            frame->setBorderColor(Color4B(255, 255, 255, 60));
        }
        top -= 0.1f * H;
    }
    rightList->recalculateSize();
}

void InboxScene::GoToInboxDetails(IButton* button) {
    if (!button) return;
    Globals::getInstance()->inboxUserName = button->getValueForKey("user_name");
    SceneManager::changeToScene(isSentList() ? Sent_Photos_Pic_Scene : Inbox_Pic_Scene, TRANSITION_SLIDE_RIGHT, true);
}

void InboxScene::drawInvites() {
    clearRightList();
    if (!rightList) return;
    const float H = winHeight;
    const float boxWidth = rightList->getViewSize().width, boxHeight = rightList->getViewSize().height;
    const Size rowSize(0.98f * boxWidth, 0.12f * H);
    bool sent = isSentList();
    float top = boxHeight - 0.01f * H;
    auto found = invites.byPerson.find(selectedPerson);
    if (found != invites.byPerson.end()) {
        for (const InviteInformation& invite : found->second) {
            Button* row = addListButton(rightList, Vec2(boxWidth / 2, top), rowSize, Vec2(0.5f, 1),
                                        Color4B(255, 255, 255, 215));
            row->setValueForKey(invite.name, "user");
            row->setValueForKey(invite.eventID, "ID");
            row->setValueForKey(invite.hash, "invHash");
            row->setValueForKey(invite.email, "email");
            row->setValueForKey(invite.message, "message");
            row->setValueForKey(invite.eventName, "title");
            row->setReleasedCallback([this](IButton* b) { showAcceptDecline(b); });
            float margin = 0.03f * rowSize.width, textLeft = margin;
            if (engine::Texture* icon = AssetManager::getTexture("dm_memoIcon.png")) {
                auto sprite = engine::Sprite::createWithTexture(icon);
                sprite->setAnchorPoint(Vec2(0, 0.5f));
                sprite->setPosition(margin, rowSize.height / 2);
                sprite->setScale(0.9f * rowSize.height / std::max(1.0f, icon->getContentSize().height));
                sprite->setColor(engine::Color3B(56, 78, 168)); // the white icon on a light row
                row->addChild(sprite.get());
                textLeft = margin + sprite->getBoundingBox().size.width + margin;
            }
            Size lineBox(std::max(1.0f, rowSize.width - textLeft - margin), rowSize.height / 3);
            const std::string lines[3] = {invite.eventName, InboxLists::expiryLine(invite.expireTime),
                                          InboxLists::partyLine(invite.name, sent)};
            const float fonts[3] = {0.27f, 0.21f, 0.21f};
            for (int i = 0; i < 3; ++i) {
                auto label = TextLabel::create(row, Vec2(textLeft, rowSize.height * (5 - 2 * i) / 6.0f), lines[i],
                                               lineBox, kBlack, fonts[i] * rowSize.height, Vec2(0, 0.5f),
                                               kBoldFont, false);
                label->setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Center);
            }
            top -= 1.7f * rowSize.height;
        }
    }
    // Room below the last row for its action buttons.
    auto spacer = engine::Node::create();
    spacer->setContentSize(Size(rowSize.width, 0.7f * rowSize.height));
    spacer->setAnchorPoint(Vec2(0.5f, 1));
    spacer->setPosition(boxWidth / 2, top + 0.7f * rowSize.height);
    rightList->addChild(spacer.get(), 0);
    rightList->recalculateSize();
}

void InboxScene::removeActionButtons() {
    if (firstActionButton) firstActionButton->removeFromParent();
    if (secondActionButton) secondActionButton->removeFromParent();
    firstActionButton = nullptr;
    secondActionButton = nullptr;
}

void InboxScene::showAcceptDecline(IButton* row) {
    if (!row) return;
    hash = row->getValueForKey("invHash");
    removeActionButtons();
    Size rowSize = row->getContentSize();
    Size size(0.4f * rowSize.width, 0.3f * rowSize.height);
    bool sent = isSentList();
    auto add = [&](float left, const std::string& label, Color4B fill, void (InboxScene::*action)(IButton*)) {
        auto button = Button::create(row, Vec2(left, -0.08f * rowSize.height), size, fill,
                                     Color4B(fill.r / 2, fill.g / 2, fill.b / 2, 255), 0, kClear, Vec2(0, 1));
        button->setLabel(label, 0.6f * size.height, kWhite, kFont);
        button->setReleasedCallback([this, action](IButton* b) { (this->*action)(b); });
        button->setValueForKey(row->getValueForKey("ID"), "ID");
        button->setValueForKey(row->getValueForKey("user"), "user");
        return button.get();
    };
    firstActionButton = add(0.08f * rowSize.width, sent ? "Resend" : "Accept ", Color4B(56, 78, 168, 255),
                            &InboxScene::acceptInvitePressed);
    firstActionButton->setValueForKey(row->getValueForKey("email"), "email");
    firstActionButton->setValueForKey(row->getValueForKey("message"), "message");
    firstActionButton->setValueForKey(row->getValueForKey("title"), "title");
    secondActionButton = add(0.52f * rowSize.width, sent ? "Withdraw" : "Decline", Color4B(168, 56, 56, 255),
                             &InboxScene::declineInvitePressed);
}

void InboxScene::acceptInvitePressed(IButton* button) {
    if (!button) return;
    eventID = button->getValueForKey("ID");
    selectedPerson = button->getValueForKey("user");
    message = button->getValueForKey("message");
    email = button->getValueForKey("email");
    eventName = button->getValueForKey("title");
    if (isSentList())
        UIMessageBox::createMessageBox(this, "Resend Event Invite?",
                                       "Are you sure you wish to resend the event invitation?", 2, "Cancel", "Resend");
    else
        UIMessageBox::createMessageBox(this, "Accept Event Invite?",
                                       "Are you sure you wish to accept the invitation to join this event?", 2,
                                       "Cancel", "Accept");
}

void InboxScene::declineInvitePressed(IButton* button) {
    if (!button) return;
    eventID = button->getValueForKey("ID");
    selectedPerson = button->getValueForKey("user");
    if (isSentList())
        UIMessageBox::createMessageBox(this, "Withdraw Event Invite?",
                                       "Are you sure you wish to withdraw the invitation to join this event?", 2,
                                       "Cancel", "Withdraw");
    else
        UIMessageBox::createMessageBox(this, "Decline Event Invite?",
                                       "Are you sure you wish to decline the invitation to join this event?", 2,
                                       "Cancel", "Decline");
}

bool InboxScene::messageBoxOptionClicked(UIMessageBox*, const std::string& option) {
    Globals* globals = Globals::getInstance();
    if (Utils::isEqual(option, "Accept")) {
        globals->invitesReceivedCount -= 1;
        sendAcceptInviteInfo(ACCEPT);
    } else if (Utils::isEqual(option, "Decline")) {
        globals->invitesReceivedCount -= 1;
        sendAcceptInviteInfo(DECLINE);
    } else if (Utils::isEqual(option, "Withdraw")) {
        globals->invitesSentCount -= 1;
        sendAcceptInviteInfo(WITHDRAW);
    } else if (Utils::isEqual(option, "Resend")) {
        sendAcceptInviteInfo(RESEND);
    }
    return true;
}

std::string InboxScene::answerBody(AcceptInviteType type, const std::string& authID, const std::string& hash,
                                   const std::string& eventID, const std::string& email, const std::string& message) {
    std::string body = "auth=" + authID + "&InvHash=" + hash;
    switch (type) {
    case ACCEPT:
    case WITHDRAW:
        break;
    case DECLINE:
        body += "&declineFlag=true";
        break;
    case RESEND:
        body += "&EvtID=" + eventID + "&email=" + Utils::UriEncode(email) + "&InvMessage=" +
                Utils::UriEncode(message) + "&fca=true&rtype=evt&InvType=1";
        break;
    }
    return body;
}

std::string InboxScene::recordEmailBody(const std::string& authID, const std::string& eventID,
                                        const std::string& email) {
    return "auth=" + authID + "&EvtID=" + (eventID.empty() ? std::string("0") : eventID) +
           "&EEImageID=0&EEInvType=3&EERecipEmail=" + Utils::UriEncode(email);
}

void InboxScene::sendAcceptInviteInfo(AcceptInviteType type) {
    std::string body = answerBody(type, Globals::getAuthID(), hash, eventID, email, message);
    switch (type) {
    case ACCEPT:
        URLConnection::sendRequest(
            this, kAcceptPath, body, [this](ResponsePackage r) { acceptedResponse(r); }, "Accepting Invite...", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
        break;
    case DECLINE:
        URLConnection::sendRequest(
            this, kAcceptPath, body, [this](ResponsePackage r) { declineResponse(r); }, "Declining Invite...", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
        break;
    case WITHDRAW:
        URLConnection::sendRequest(
            this, kWithdrawPath, body, [this](ResponsePackage r) { withdrawResponse(r); }, "Withdrawing Invite...",
            URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
        break;
    case RESEND:
        URLConnection::sendRequest(
            this, kSendInvitePath, body, [this](ResponsePackage r) { resendResponse(r); }, "Resending Invite...",
            URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
        break;
    }
}

void InboxScene::answerReply(const ResponsePackage& reply, const char* toast, const char* verb) {
    if (!alive) return;
    if (isOK(reply)) {
        removeCurrentEvent();
        Toast::MakeToast(toast, kToastSeconds);
        return;
    }
    UIMessageBox::createMessageBox(nullptr, "Error",
                                   std::string("We're sorry but we were unable to ") + verb +
                                       " the invite. Please try again later.",
                                   1, "Okay");
}

void InboxScene::acceptedResponse(const ResponsePackage& reply) {
    answerReply(reply, "Event Invitation Accepted", "accept");
}
void InboxScene::declineResponse(const ResponsePackage& reply) {
    answerReply(reply, "Event Invitation Declined", "decline");
}
void InboxScene::withdrawResponse(const ResponsePackage& reply) {
    answerReply(reply, "Event Invitation Withdrawn", "withdraw");
}

void InboxScene::removeCurrentEvent() {
    InboxLists::removeInvitesToEvent(invites, selectedPerson, eventID);
    drawInvites();
}

void InboxScene::resendResponse(const ResponsePackage& reply) {
    if (!alive) return;
    if (!InboxLists::hasContent(reply) || !AccountJson::member(reply.value, "invlst")) {
        UIMessageBox::createMessageBox(nullptr, "Error",
                                       "We're sorry but we were unable to resend the invite. Please try again later.",
                                       1, "Okay");
        return;
    }
    URLConnection::sendRequest(
        this, kRecordEmailPath, recordEmailBody(Globals::getAuthID(), eventID, email),
        [this](ResponsePackage r) { gotCanShareToEmail(r); }, "", URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

void InboxScene::gotCanShareToEmail(const ResponsePackage& reply) {
    if (!alive) return;
    if (!reply.value.isObject() || reply.value.empty() || !AccountJson::member(reply.value, "stat")) {
        displayNetworkErrorMsg("");
        return;
    }
    if (reply.error != REQUEST_ERROR_NONE) {
        UIMessageBox::createMessageBox(
            nullptr, "Unable To Send",
            "We're sorry, but we cannot send to this recipient because they are in our email opt-out list.", 1,
            "Okay");
        return;
    }
    if (!URLConnection::checkNetworkConnection(false)) {
        displayNetworkRequiredMsg();
        return;
    }
    sendEmailInvite();
}

void InboxScene::sendEmailInvite() {
    if (loadingMessage) loadingMessage->remove();
    loadingMessage = LoadingMessage::showWithMessage(nullptr, "Resending Invite...");
    std::string text = InviteEmail::readTemplate(InviteEmail::kEventTextTemplate);
    std::string html = InviteEmail::readTemplate(InviteEmail::kEventHtmlTemplate);
    InviteEmail::Values values = {{"__UNAME__", Globals::getInstance()->userName},
                                  {"__ACCEPT_LINK__", InviteEmail::acceptLinkBase() + hash},
                                  {"__EVENT_NAME__", eventName},
                                  {"__RECIPIENT_EMAIL__", email}};
    PlatformBridge::sendEmail(this, email, InviteEmail::kEventSubject, InviteEmail::fill(text, values, false),
                              InviteEmail::fill(html, values, true), "");
}

void InboxScene::didSendEmail(bool success, std::string, std::string error) {
    if (loadingMessage) {
        loadingMessage->remove();
        loadingMessage = nullptr;
    }
    if (success) {
        Toast::MakeToast("Event Invitation Resent", kToastSeconds);
        return;
    }
    std::string text = "Your invite failed to send! Please double check the recipient then try again.";
    if (!error.empty()) text += "\n\nError: " + error;
    UIMessageBox::createMessageBox(nullptr, "Failed to Send!", text, 1, "Okay");
}
