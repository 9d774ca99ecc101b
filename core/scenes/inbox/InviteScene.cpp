/*
 * Runs the invitation screen from choosing addresses to reporting what was sent. A typed address
 * or the ticked rows of the contact window fill recipientEmails; after the confirmation each
 * address is checked with the service, refused ones drop out, the rest are recorded there, and one
 * mail per recorded invitation goes out through the platform with its own link. Callbacks chain
 * these steps: checkReplies and pendingEmails count the answers, while screening and sending mark
 * a phase under way. The contact window keeps raw pointers to nodes below popupNode, so they must
 * be cleared when the window or its rows go. Rows are keyed by their index in shownInvitees, and
 * at most 100 exist at a time.
 */
#include "scenes/inbox/InviteScene.h"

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
#include "widgets/ScreenTheme.h"
#include "widgets/TextField.h"
#include "widgets/TextLabel.h"
#include "widgets/ToggleButton.h"
#include "widgets/UIMessageBox.h"

#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

namespace {

// A name's position in AssetManager::textureNames serves as its TextureID, so the order of that
// list has to match the enum. A name that is not listed gives 0.
TextureID textureIDOf(const std::string& name) {
    const auto& names = AssetManager::textureNames;
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? 0 : static_cast<TextureID>(it - names.begin());
}

engine::RefPtr<engine::Sprite> spriteOf(const std::string& name) {
    engine::Texture* texture = AssetManager::getTexture(name);
    // Callers test for null, so a missing picture costs only a decoration and the rest of the
    // screen is still built.
    if (!texture) return nullptr;
    auto sprite = engine::Sprite::createWithTexture(texture);
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    return sprite;
}
} // namespace

// isManagerInvite can be true only for an event, whatever the caller passes. For a manager
// invitation both flags are therefore true, which is why the title asks for the manager first and
// the event second.
InviteScene::InviteScene(bool eventInvite, bool managerInvite)
    : _UIScene(Invite_Scene, 1, 1, 1), isEventInvite(eventInvite), isManagerInvite(eventInvite && managerInvite) {
    const float W = winWidth, H = winHeight;
    addSceneLabel(textureIDOf(isManagerInvite ? "dm_inviteManager.png"
                              : isEventInvite ? "dm_inviteEvent.png"
                                              : "dm_inviteApp.png"));
    addNavBarWithButtons(kNavMain);
    inviteMessage = InviteContacts::inviteMessage(isEventInvite);

    Size fieldSize(0.72f * W, 0.05f * H);
    auto field = TextField::create(topLayer.get(), Vec2(0.5f * W, 0.82f * H), AssetManager::getTexture("dm_dialogBox.png"),
                                   "Enter Email", fieldSize, kWhite, static_cast<int>(0.45f * fieldSize.height),
                                   Vec2(0.5f, 0.5f), kFont);
    field->setInputMode(engine::EditBox::InputMode::EmailAddress);
    emailField = field.get();

    // Heights and widths are given as fractions of the window, and the buttons made here share one
    // height of 0.05. The member function pointer lets one lambda wire each button to its own
    // handler.
    auto button = [&](float y, float width, const std::string& label, void (InviteScene::*action)(IButton*)) {
        Size size(width * W, 0.05f * H);
        auto b = newButton(topLayer.get(), Vec2(0.5f * W, y * H), size, [this, action](IButton* x) { (this->*action)(x); });
        b->setLabel(label, 0.45f * size.height, kWhite, kFont);
        return b.get();
    };
    sendInviteButton = button(0.73f, 0.36f, "Send Invite", &InviteScene::inviteSearchPressed);
    setMainButton(sendInviteButton);
    if (auto line = spriteOf("dm_lineHoriz1.png")) {
        line->setPosition(0.5f * W, 0.68f * H);
        line->setScale(0.75f * W / line->getContentSize().width, 1.0f);
        topLayer->addChild(line.get());
    }
    inviteByEmailButton = button(0.55f, 0.6f, "Invite by Email", &InviteScene::inviteByEmailPressed);
    inviteBySMSButton = button(0.43f, 0.6f, "Invite by SMS", &InviteScene::inviteBySMSPressed);
    inviteByFacebookButton = button(0.31f, 0.6f, "Facebook", &InviteScene::inviteByFacebookPressed);
    for (Button* off : {inviteBySMSButton, inviteByFacebookButton}) {
        off->setEnabled(false);
        // Dimming leaves text alone; a faded label shows these cannot be used.
        if (engine::Label* label = off->getLabel()) label->setTextColor(Color4B(255, 255, 255, 90));
    }
}

InviteScene::~InviteScene() {
    // The message may still be up if the screen closes while mails are out. didSendEmail nulls the
    // pointer after removing it, so a message is not removed twice.
    if (loadingMessage) loadingMessage->remove();
}

void InviteScene::didEnter() {
    // The contacts are asked for after kContactsDelay and arrive through didGetContacts. Until
    // then the list is empty, and "Invite by Email" reports that there are no contacts.
    scheduleOnce([this](float) { getContacts(); }, kContactsDelay, "InviteScene_getContacts");
}

void InviteScene::getContacts() { PlatformBridge::getContacts(this); }

void InviteScene::didGetContacts(std::vector<Contact> list) {
    // Each delivery replaces the whole list. A contact window already open is not affected,
    // because it works from emailByName, which was made when it was opened.
    contacts = std::move(list);
    for (const Contact& contact : contacts)
        engine::Log::printf(engine::LogLevel::Info, "[%s . %s . %s]", contact.name.c_str(), contact.email.c_str(),
                            contact.detail.c_str());
}

void InviteScene::inviteSearchPressed(IButton*) {
    // The stripped text is what gets checked and sent. A blank field is caught before the address
    // check so that it gets its own message.
    std::string email = Utils::stripString(emailField->getText(), true, true, true);
    if (email.empty()) {
        UIMessageBox::createMessageBox(nullptr, "Invalid recipient!",
                                       "Please enter the email of the person you wish to invite", 1, "Okay");
        return;
    }
    if (!Utils::verifyEmail(email)) {
        UIMessageBox::createMessageBox(nullptr, "Invalid recipient!",
                                       "The email you entered is invalid. Please double check the email then try again",
                                       1, "Okay");
        return;
    }
    // Results left over from an earlier attempt would otherwise turn up in the summary of this
    // one.
    lastSendError.clear();
    failedEmails.clear();
    recipientEmails = {email};
    displayConfirmationMessage();
}

void InviteScene::inviteByEmailPressed(IButton*) {
    if (contacts.empty()) {
        UIMessageBox::createMessageBox(nullptr, "No Contacts", "No contacts were found on your device.", 1, "Okay");
        return;
    }
    // The map is made afresh at each opening, because removeScroll empties it.
    emailByName = InviteContacts::emailByName(contacts);
    if (emailByName.empty()) {
        UIMessageBox::createMessageBox(nullptr, "No Contacts", "No contacts were found on your device with valid emails.",
                                       1, "Okay");
        return;
    }
    // The window has to exist first: refreshScrollList does nothing without popupNode and
    // scrollBox.
    buildScrollList();
    refreshScrollList("");
}

void InviteScene::setMethodButtonsVisible(bool visible) {
    for (Button* b : {inviteByEmailButton, inviteBySMSButton, inviteByFacebookButton})
        if (b) b->setVisible(visible);
}

void InviteScene::buildScrollList() {
    if (popupNode) removeScroll();
    const float W = winWidth, H = winHeight;
    const float w = 0.95f * W, h = 0.07f * H;
    // The three method buttons lie at 0.55, 0.43 and 0.31 of the height, inside the area the
    // window takes up, so they stay hidden until removeScroll shows them again.
    setMethodButtonsVisible(false);
    auto popup = engine::Node::create();
    topLayer->addChild(popup.get());
    popupNode = popup.get();

    // White rather than black: the title sits on the dark backdrop above the window.
    const float titleHeight = 0.9f * h, titleY = 0.63f * H;
    auto title = TextLabel::create(popupNode, Vec2(0.5f * W, titleY), "Invite by Email", 0.5f * titleHeight, kWhite,
                                   Vec2(0.5f, 0.5f), kBoldFont);
    (void)title;

    // The layout runs downwards from the title. In shares of the window height the header is
    // centred at 0.63 - 0.0315 - 0.042 = 0.5565, and the body begins half a header lower, at
    // 0.5215.
    float headerY = titleY - titleHeight / 2 - 0.6f * h;
    if (auto header = spriteOf("dm_windowInviteTop.png")) {
        header->setPosition(0.5f * W, headerY);
        header->setScale(w / header->getContentSize().width, h / header->getContentSize().height);
        popupNode->addChild(header.get());
    }
    Size searchSize(0.7f * w, 0.7f * h);
    auto search = TextField::create(popupNode, Vec2(0.5f * W, headerY), AssetManager::getTexture("dm_dialogBox.png"),
                                    "search", searchSize, kWhite, static_cast<int>(0.6f * searchSize.height),
                                    Vec2(0.5f, 0.5f), kFont);
    search->setInputChangedAndCompletedCallback([this](TextField* f, const char* t) { contactSearchInputChanged(f, t); });
    searchField = search.get();
    if (engine::Texture* close = AssetManager::getTexture("dm_close.png")) {
        auto b = Button::create(popupNode, Vec2(0.5f * W + 0.45f * w, headerY), close);
        b->setScale(0.45f * h / close->getContentSize().height);
        b->setReleasedCallback([this](IButton* x) { removeScroll(x); });
    }

    const float buttonHeight = 0.7f * h;
    // The strip of 1.4 button heights above the navigation bar is left for the send button, which
    // is centred in it, 0.7 button heights up.
    float bodyTop = headerY - h / 2, bodyBottom = navBarHeight + 1.4f * buttonHeight;
    // The minimum of 1 keeps the body height, and the scale made from it, positive if the bar
    // leaves no room.
    Size bodySize(w, std::max(1.0f, bodyTop - bodyBottom));
    if (auto body = spriteOf("dm_windowInvite.png")) {
        body->setAnchorPoint(Vec2(0.5f, 1));
        body->setPosition(0.5f * W, bodyTop);
        body->setScale(w / body->getContentSize().width, bodySize.height / body->getContentSize().height);
        popupNode->addChild(body.get());
    }
    // This first box only fixes place and size. refreshScrollList reads both from it and swaps it
    // for a box that has the scroll callback and the rows.
    auto box = ScrollBox::create(popupNode, Vec2(0.5f * W, bodyTop), bodySize, Vec2(0.5f, 1), true);
    box->setCanScrollHorizontally(false);
    scrollBox = box.get();

    float buttonY = bodyBottom - 0.7f * buttonHeight;
    auto send = Button::create(popupNode, Vec2(0.5f * W + w / 2, buttonY), Size(0.4f * w, buttonHeight), kClear,
                               kPressed, static_cast<int>(0.003f * H), kPressed, Vec2(1, 0.5f));
    send->setLabel("Send Invites", 0.45f * buttonHeight, kWhite, kFont);
    send->setReleasedCallback([this](IButton* x) { sendInvitesPressed(x); });
    sendInvitesButton = send.get();
    selectedCountLabel = TextLabel::create(popupNode, Vec2(0.5f * W - 0.475f * w, buttonY), InviteContacts::selectedText(0),
                                           0.4f * buttonHeight, kWhite, Vec2(0, 0.5f), kBoldFont)
                             .get();
}

void InviteScene::contactSearchInputChanged(TextField*, const char* text) {
    // Input reported while another scene is active must not rebuild the list here.
    if (SceneManager::getActiveScene() != this) return;
    refreshScrollList(text ? text : "");
}

void InviteScene::refreshScrollList(const std::string& filter) {
    if (!popupNode || !scrollBox) return;
    ScrollBox* old = scrollBox;
    Vec2 position = old->getPosition();
    Size size = old->getViewSize();
    auto box = ScrollBox::create(nullptr, position, size, Vec2(0, 0), true);
    box->setCanScrollHorizontally(false);
    box->setScrollCallback([this](ScrollBox* b, ScrollBox::ScrollEvent kind) { scrollEvent(b, kind); });
    // The new box joins before the old one leaves, because the parent and the drawing order are
    // read from the old box, which may be freed once it is removed.
    old->getParent()->addChild(box.get(), old->getLocalZOrder());
    old->removeFromParent();
    scrollBox = box.get();

    // Both maps point to rows inside the box just removed. They are emptied before any row is
    // built, since addContactButton skips an index it still finds in rowButtons.
    rowButtons.clear();
    rowChecks.clear();
    shownInvitees = InviteContacts::filter(emailByName, filter);
    // A longer list starts with entries 0 to 99, and scrollEvent pages in the rest.
    // selectedInvitees is left alone, so people ticked under one search stay chosen under the
    // next.
    int count = std::min(static_cast<int>(shownInvitees.size()), InviteContacts::kMaxRows);
    for (int i = 0; i < count; ++i) addContactButton(i, true);
    scrollBox->updateContent();
    lastScrollEvent = LastScroll::None;
}

// A std::map keeps its keys sorted, so the first and last key are the ends of the built range.
// With no rows both functions give 0, the same as for row 0, which is why addContactButton looks
// the index up instead of relying on it.
int InviteScene::getFrontLoadedIndex() const { return rowButtons.empty() ? 0 : rowButtons.begin()->first; }
int InviteScene::getBackLoadedIndex() const { return rowButtons.empty() ? 0 : rowButtons.rbegin()->first; }

void InviteScene::addContactButton(int index, bool below) {
    if (!scrollBox || index < 0 || index >= static_cast<int>(shownInvitees.size())) return;
    // A second row for the same index would replace the pointer in the map and leave the first row
    // in the box with nothing to remove it.
    if (rowButtons.count(index)) return;
    // Measured once and then reused; this holds for later boxes because refreshScrollList copies
    // the view size. With a seventh of the view per row, the seven rows kept by a page step fill
    // the view exactly.
    if (rowSize.width <= 0) {
        rowSize = Size(scrollBox->getViewSize().width, scrollBox->getViewSize().height / 7);
        dragThreshold = 0.03f * winHeight;
    }
    // y is the top edge of the row, since its anchor is (0.5, 1). In a view 700 high a row is 100
    // high: the first lies at 700, the next below it at 600, while one added above the first would
    // lie at 800. The neighbour is looked up before the new row enters rowButtons, or the row
    // could find itself.
    float y = scrollBox->getViewSize().height;
    if (below) {
        auto it = rowButtons.find(getBackLoadedIndex());
        if (it != rowButtons.end()) y = it->second->getPositionY() - rowSize.height;
    } else {
        auto it = rowButtons.find(getFrontLoadedIndex());
        if (it != rowButtons.end()) y = it->second->getPositionY() + rowSize.height;
    }
    const Invitee& invitee = shownInvitees[static_cast<std::size_t>(index)];
    auto row = ListRowButton::create(scrollBox, Vec2(rowSize.width / 2, y), rowSize, kClear, kPressed, scrollBox,
                                     Vec2(0.5f, 1));
    // Touches pass on to the scroll box, so a drag that begins on a row can still scroll the list.
    row->setSwallowTouches(false);
    // The callbacks find their entry in shownInvitees through this index, so the rows must be
    // rebuilt whenever that list changes.
    row->setValueForKey(std::to_string(index), "index");
    row->setReleasedCallback([this](IButton* b) { contactPressed(b); });
    row->setMovedCallback([this](IButton* b, Vec2 offset) { contactMoved(b, offset); });
    rowButtons[index] = row.get();

    // The name from the left, the address ending at the tick box, a clear gap between the two.
    float font = 0.35f * rowSize.height;
    auto name = TextLabel::create(row.get(), Vec2(0.04f * rowSize.width, rowSize.height / 2),
                                  truncateName(invitee.name), font, kWhite, Vec2(0, 0.5f), kFont);
    fitOneLine(name.get(), font, 0.38f * rowSize.width);
    auto email = TextLabel::create(row.get(), Vec2(0.89f * rowSize.width, rowSize.height / 2),
                                   truncateEmail(invitee.email), font, kWhite, Vec2(1, 0.5f), kFont);
    // With the widths given to fitOneLine the name ends by 0.04 + 0.38 = 0.42 of the row and the
    // address begins no earlier than 0.89 - 0.43 = 0.46.
    fitOneLine(email.get(), font, 0.43f * rowSize.width);

    auto check = ToggleButton::create(row.get(), Vec2(0.99f * rowSize.width, rowSize.height / 2),
                                      AssetManager::getTexture("dm_checkOff.png"),
                                      AssetManager::getTexture("dm_checkOn.png"), Vec2(1, 0.5f));
    // A picture without height would make this a division by zero.
    if (check->getContentSize().height > 0) check->setScale(0.55f * rowSize.height / check->getContentSize().height);
    check->setValueForKey(std::to_string(index), "index");
    check->setValueForKey(invitee.name, "name");
    check->setValueForKey(invitee.email, "info");
    check->setToggledCallback([this](ToggleButton* b, bool on) { contactCheckMarkToggled(b, on); });
    // The tick comes from selectedInvitees, not from an earlier row, so a choice outlives paging
    // and a new search.
    check->setToggledOn(InviteContacts::hasEmail(selectedInvitees, invitee.email));
    rowChecks[index] = check.get();

    if (auto line = spriteOf("dm_lineHoriz1.png")) {
        line->setAnchorPoint(Vec2(0.5f, 0));
        line->setPosition(rowSize.width / 2, 0);
        line->setScale(0.95f * rowSize.width / line->getContentSize().width, 1.0f);
        row->addChild(line.get());
    }
}

void InviteScene::removeContactButtonAtIndex(int index) {
    auto it = rowButtons.find(index);
    if (it != rowButtons.end()) {
        // The node is removed while the map still holds its pointer. The tick box is a child of
        // the row and leaves with it, so rowChecks only has to drop its entry.
        it->second->removeFromParent();
        rowButtons.erase(it);
    }
    rowChecks.erase(index);
}

void InviteScene::select(int index, bool on) {
    if (index < 0 || index >= static_cast<int>(shownInvitees.size())) return;
    const Invitee& invitee = shownInvitees[static_cast<std::size_t>(index)];
    if (on) {
        // An address enters the list once at most, so repeating a call with the same state changes
        // nothing, and removing the first match removes the only one.
        if (!InviteContacts::hasEmail(selectedInvitees, invitee.email)) selectedInvitees.push_back(invitee);
    } else {
        InviteContacts::removeFirstWithEmail(selectedInvitees, invitee.email);
    }
    updateSelectedCount();
}

void InviteScene::updateSelectedCount() {
    if (selectedCountLabel) selectedCountLabel->setText(InviteContacts::selectedText(getNumSelectedContacts()));
}

void InviteScene::contactPressed(IButton* row) {
    if (!row) return;
    int index = Utils::intFromString(row->getValueForKey("index"));
    auto check = rowChecks.find(index);
    // A press anywhere on the row flips its tick box and hands the new state to select. An index
    // with no entry or no built row is ignored.
    if (index < 0 || index >= static_cast<int>(shownInvitees.size()) || check == rowChecks.end()) return;
    bool on = !check->second->getToggledOn();
    check->second->setToggledOn(on);
    select(index, on);
}

void InviteScene::contactCheckMarkToggled(ToggleButton* box, bool on) {
    if (!box) return;
    select(Utils::intFromString(box->getValueForKey("index")), on);
}

void InviteScene::contactMoved(IButton* row, Vec2 offsetFromStart) {
    // Dragging to scroll never ticks a row.
    if (row && std::fabs(offsetFromStart.y) > dragThreshold) row->unpress();
}

void InviteScene::jumpTo(bool top) {
    if (!scrollBox) return;
    // Offset 0 shows the lower end of the content, and the minimum offset shows its upper end.
    scrollBox->setContentOffset(Vec2(0, top ? scrollBox->minContainerOffset().y : 0.0f));
}

void InviteScene::scrollEvent(ScrollBox* box, ScrollBox::ScrollEvent kind) {
    LastScroll now = kind == ScrollBox::ScrollEvent::ScrolledToTop      ? LastScroll::Top
                     : kind == ScrollBox::ScrollEvent::ScrolledToBottom ? LastScroll::Bottom
                                                                        : LastScroll::Scrolling;
    // The jumps of a page step report scrolling too; they are not the user's.
    if (paging || box != scrollBox || !scrollBox) return;
    // A repeated report of the same kind is dropped, so resting at an edge pages once, and a
    // scrolling report has to come in between before that edge pages again. A list of up to 100
    // entries is built completely and needs no paging. Reports during the pause are not
    // remembered.
    if (now == lastScrollEvent || shownInvitees.size() <= static_cast<std::size_t>(InviteContacts::kMaxRows) ||
        !canPageContacts)
        return;
    lastScrollEvent = now;
    if (now == LastScroll::Scrolling) return;
    int count = static_cast<int>(shownInvitees.size());
    bool down = now == LastScroll::Bottom;
    auto step = down ? InviteContacts::pageAtBottom(getFrontLoadedIndex(), getBackLoadedIndex(), count)
                     : InviteContacts::pageAtTop(getFrontLoadedIndex(), getBackLoadedIndex(), count);
    // Nothing to build means the list has already reached this end, so the present rows stay and
    // no pause begins.
    if (step.build.empty()) return;
    paging = true;
    // The old rows go first, so the new ones attach to the seven that are kept. After each new row
    // the view jumps back to those seven: they are at the top of the content after paging down and
    // at the bottom after paging up, so the visible names stay the same.
    for (int i = step.removeFirst; i <= step.removeLast; ++i) removeContactButtonAtIndex(i);
    for (int index : step.build) {
        addContactButton(index, down);
        scrollBox->updateContent();
        jumpTo(down);
    }
    paging = false;
    // The pause keeps one long scroll from setting off several steps in a row.
    canPageContacts = false;
    scheduleOnce([this](float) { setCanPageContacts(); }, kPagePause, "InviteScene_setCanPageContacts");
}

void InviteScene::setCanPageContacts() { canPageContacts = true; }

void InviteScene::removeScroll(IButton*) {
    setMethodButtonsVisible(true);
    // The pointers are nulled before the node goes, so a callback during the removal finds no box
    // to work on. This also runs with no window open, as after sending to a typed address.
    scrollBox = nullptr;
    searchField = nullptr;
    sendInvitesButton = nullptr;
    selectedCountLabel = nullptr;
    if (popupNode) popupNode->removeFromParent();
    popupNode = nullptr;
    rowChecks.clear();
    rowButtons.clear();
    // Closing the window forgets the ticks; the next opening starts from the contacts again with
    // nobody selected.
    selectedInvitees.clear();
    shownInvitees.clear();
    emailByName.clear();
}

void InviteScene::sendInvitesPressed(IButton*) {
    recipientEmails.clear();
    failedEmails.clear();
    lastSendError.clear();
    // Only the addresses are copied. The ticks stay until removeScroll, so after "Don't Send" or a
    // failed request the selection is still there.
    for (const Invitee& invitee : selectedInvitees) recipientEmails.push_back(invitee.email);
    if (recipientEmails.empty()) {
        UIMessageBox::createMessageBox(nullptr, "Unable to Send!",
                                       "Please select at least one contact before sending the invites", 1, "Okay");
        return;
    }
    displayConfirmationMessage();
}

void InviteScene::displayConfirmationMessage() {
    if (screening || sending) return; // one sending at a time
    auto message = InviteContacts::confirmation(recipientEmails.size(), isEventInvite, Globals::getInstance()->eventName);
    auto box = UIMessageBox::createMessageBox(nullptr, message.title, message.text, 2, "Don't Send",
                                              message.option.c_str());
    // The message is a local that is gone when the user answers, so the handler keeps its own copy
    // of the option text. Any other answer starts nothing.
    const std::string send = message.option;
    box->setAnswerHandler([this, send](UIMessageBox*, const std::string& option) {
        if (Utils::isEqual(option, send)) checkEmailRecipients();
        return true;
    });
}

// The confirmation carries its own answer handler; a box that names this screen as its delegate
// only closes.
bool InviteScene::messageBoxOptionClicked(UIMessageBox*, const std::string&) { return true; }

void InviteScene::checkEmailRecipients() {
    // A second confirmation while the first one's checks are out would mix their answers.
    if (screening) return;
    // With no recipients no answer would ever come to lower the flag again, so it is raised only
    // when there is something to check.
    screening = !recipientEmails.empty();
    checkReplies = 0;
    // Answers take refused addresses out of recipientEmails, while this copy keeps the full list.
    // Its size shows when the last answer is in, and the summary later compares it with the number
    // of recipients left.
    screenedEmails = recipientEmails;
    for (const std::string& email : screenedEmails) requestCanSendToRecipient(email);
}

void InviteScene::requestCanSendToRecipient(const std::string& email) {
    const std::string& eventID = Globals::getInstance()->eventID;
    // The event's id is sent as "0" when there is none.
    RequestParams body = {{"auth", Globals::getAuthID()},
                          {"EvtID", eventID.empty() ? std::string("0") : eventID},
                          {"EEImageID", "0"},
                          {"EEInvType", isEventInvite ? "1" : "2"},
                          {"EERecipEmail", Utils::UriEncode(email)}};
    URLConnection::sendRequest(
        this, kRecordEmailPath, RequestParams(), body, [this](ResponsePackage r) { gotCanSendToRecipient(r); }, "",
        URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

void InviteScene::gotCanSendToRecipient(const ResponsePackage& reply) {
    if (!alive) return;
    if (!reply.value.isObject() || reply.value.empty() || !AccountJson::member(reply.value, "stat")) {
        displayNetworkErrorMsg("");
    } else if (reply.error != REQUEST_ERROR_NONE) {
        // The service refuses an address on its opt-out list.
        std::string refused = Utils::UriDecode(reply.bodyParams.getValueForParam("EERecipEmail"));
        if (!refused.empty())
            recipientEmails.erase(std::remove_if(recipientEmails.begin(), recipientEmails.end(),
                                                 [&](const std::string& e) { return Utils::isEqual(e, refused); }),
                                  recipientEmails.end());
    }
    // Both kinds of failed answer get here as well, because one left uncounted would keep
    // screening true and block later confirmations. With three addresses the first two answers
    // stop here and the third goes on.
    if (++checkReplies != screenedEmails.size()) return;
    screening = false;
    if (recipientEmails.empty()) {
        auto message = InviteContacts::allOptedOut(screenedEmails.size());
        UIMessageBox::createMessageBox(nullptr, message.title, message.text, 1, "Okay");
        return;
    }
    sendEmailInvites();
}

void InviteScene::sendEmailInvites() {
    std::string joined;
    // The addresses are joined as they are. notifyServerOfInvites splits them at the bars again,
    // and sendInviteBody does the encoding.
    for (const std::string& email : recipientEmails) joined += (joined.empty() ? "" : "|") + email;
    notifyServerOfInvites(joined);
}

void InviteScene::notifyServerOfInvites(const std::string& emails) {
    std::vector<std::string> list = Utils::tokenizeString(emails, "|");
    std::string body = InviteContacts::sendInviteBody(Globals::getAuthID(), list, isEventInvite, isManagerInvite,
                                                      Globals::getInstance()->eventID, inviteMessage);
    URLConnection::sendRequest(
        this, kSendInvitePath, body, [this](ResponsePackage r) { didNotifyServerOfInvite(r); }, "Sending Invites...",
        URLConnection::kUseBaseAddress, URLConnection::kShowNoNetwork);
}

void InviteScene::didNotifyServerOfInvite(const ResponsePackage& reply) {
    if (!alive) return;
    auto pairs = InviteContacts::recordedInvites(reply);
    // One mail goes out per returned pair, so the number of pairs is the number of answers to wait
    // for. It is set before the first mail, so an early answer cannot end the wait too soon.
    pendingEmails = static_cast<int>(pairs.size());
    // With nothing recorded there is no link to mail. The typed address, the window and its ticks
    // stay as they were for another try.
    if (pairs.empty()) {
        UIMessageBox::createMessageBox(nullptr, "Failed to Send!", "Your invites failed to send! Please try again later.",
                                       1, "Okay");
        return;
    }
    if (loadingMessage) loadingMessage->remove();
    loadingMessage = LoadingMessage::showWithMessage(nullptr, "Sending Invites...");
    emailField->setText("");

    Globals* globals = Globals::getInstance();
    // The templates are read once and filled for each recipient, since only the link and the
    // address differ between mails.
    std::string text, html, subject;
    if (isEventInvite) {
        text = InviteEmail::readTemplate(InviteEmail::kEventTextTemplate);
        html = InviteEmail::readTemplate(InviteEmail::kEventHtmlTemplate);
        subject = InviteEmail::kEventSubject;
    } else {
        text = InviteEmail::readTemplate(InviteEmail::kAppTextTemplate);
        html = InviteEmail::readTemplate(InviteEmail::kAppHtmlTemplate);
        subject = InviteEmail::kAppSubject;
    }
    std::string linkBase = InviteEmail::acceptLinkBase();
    // This comes before the first sendEmail because didSendEmail drops answers while the flag is
    // false. A dropped answer would keep pendingEmails above zero and the loading message on the
    // screen.
    sending = true;
    for (const auto& [recipient, hash] : pairs) {
        InviteEmail::Values values = {{"__UNAME__", globals->userName},
                                      {"__ACCEPT_LINK__", linkBase + hash},
                                      {"__RECIPIENT_EMAIL__", recipient}};
        if (isEventInvite) values.emplace_back("__EVENT_NAME__", globals->eventName);
        PlatformBridge::sendEmail(this, recipient, subject, InviteEmail::fill(text, values, false),
                                  InviteEmail::fill(html, values, true), "");
    }
}

void InviteScene::didSendEmail(bool success, std::string recipient, std::string error) {
    if (!sending) return;
    pendingEmails -= 1;
    if (!success) failedEmails.push_back(recipient);
    // A later error replaces an earlier one. The text is kept even if the mail itself succeeded,
    // but the summary shows it only when at least one mail failed.
    if (!error.empty()) lastSendError = error;
    if (pendingEmails > 0) return;
    sending = false;
    if (loadingMessage) {
        loadingMessage->remove();
        loadingMessage = nullptr;
    }
    // The counts go into the text before the lists are emptied below. With three mails the first
    // two answers return earlier, leaving 2 and then 1 pending, and the third brings up this
    // single message.
    auto message = InviteContacts::summary(failedEmails.size(), recipientEmails.size(), screenedEmails.size(),
                                           lastSendError);
    UIMessageBox::createMessageBox(nullptr, message.title, message.text, 1, "Okay");
    engine::Log::printf(engine::LogLevel::Info, "%d invites failed", static_cast<int>(failedEmails.size()));
    failedEmails.clear();
    recipientEmails.clear();
    removeScroll();
}
