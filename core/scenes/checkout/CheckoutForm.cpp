#include "scenes/checkout/CheckoutForm.h"

#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/MyDrawNode.h"
#include "widgets/ScreenTheme.h"
#include "widgets/ScrollList.h"
#include "widgets/TextField.h"
#include "widgets/TextLabel.h"
#include "widgets/Toast.h"
#include "widgets/UIMessageBox.h"

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;
using Rules = CheckoutFormRules;

namespace {
} // namespace

CheckoutForm::CheckoutForm(const std::string& title, bool shipping)
    : _UIScene(PurchaseScene_Type, 1, 1, 1), shippingForm(shipping) {
    // The form keeps itself alive from here on, so a scene that is left for good must call
    // releaseHold or it is never destroyed.
    retain();
    holding = true;
    const float W = winWidth, H = winHeight;
    const float top = H - std::max(titleBarHeight, 0.08f * H);
    TextLabel::create(topLayer.get(), Vec2(W / 2, top - 0.035f * H), title, Size(0.9f * W, 0.06f * H), kWhite,
                      0.035f * H, Vec2(0.5f, 0.5f), kBoldFont, false);

    struct Row {
        const char* label;
        int field; // -1: the state button
    };
    std::vector<Row> rows = {{"First Name", Rules::FirstName}, {"Last Name", Rules::LastName},
                             {"Street 1", Rules::Street1},     {"Street 2", Rules::Street2},
                             {"City", Rules::City},            {"State", -1},
                             {"Zipcode", Rules::Zip}};
    // Only the shipping form has these two rows. On the billing form no text field is made for
    // them, which is why code that goes through the fields tests for null.
    if (shipping) {
        rows.push_back({"Email", Rules::Email});
        rows.push_back({"Phone", Rules::Phone});
    }
    const float rowHeight = 0.062f * H;
    const float labelWidth = 0.3f * W, fieldWidth = 0.6f * W;
    // Rows run downwards from here, and y is the centre of each. On a screen 1000 high with top at
    // 920 the first is at 820, and seven rows of 62 leave y at 386.
    float y = top - 0.1f * H;
    for (const Row& row : rows) {
        auto label = TextLabel::create(topLayer.get(), Vec2(0.05f * W, y), row.label, Size(labelWidth, 0.8f * rowHeight),
                                       kWhite, 0.024f * H, Vec2(0, 0.5f), kBoldFont, false);
        label->setAlignment(engine::TextHAlignment::Left, engine::TextVAlignment::Center);
        // The state is picked from a list rather than typed, so its row gets a button and no entry
        // in fields.
        if (row.field < 0) {
            auto button = Button::create(middleLayer.get(), Vec2(0.36f * W, y), Size(0.3f * W, 0.8f * rowHeight),
                                         Color4B(60, 60, 60, 255), Color4B(90, 90, 90, 255), 2, kWhite,
                                         Vec2(0, 0.5f));
            button->setLabel(Rules::kStatePlaceholder, 0.024f * H, kWhite, kFont);
            button->setReleasedCallback([this](IButton* b) { statePressed(b); });
            stateButton = button.get();
        } else {
            auto field = TextField::create(middleLayer.get(), Vec2(0.36f * W, y), AssetManager::getTexture("dm_dialogBox.png"),
                                           "", Size(fieldWidth, 0.8f * rowHeight), kWhite,
                                           static_cast<int>(0.022f * H), Vec2(0, 0.5f), kFont);
            field->setInputChangedCallback([this](TextField* f, const char* text) { fieldEditCallback(f, text); });
            fields[static_cast<size_t>(row.field)] = field.get();
        }
        y -= rowHeight;
    }
    // One row height below the centre of the last row; derived scenes place their buttons from
    // here.
    formBottom = y;
    if (TextField* zip = fields[Rules::Zip]) zip->setInputMode(engine::EditBox::InputMode::Numeric);
    if (TextField* email = fields[Rules::Email]) email->setInputMode(engine::EditBox::InputMode::EmailAddress);
    if (TextField* phone = fields[Rules::Phone]) phone->setInputMode(engine::EditBox::InputMode::PhoneNumber);
}

CheckoutForm::~CheckoutForm() = default;

// Gives back the form's own reference, once however often it is called. The release can destroy
// the form, so it comes last, and a caller that goes on using the form needs a reference of its
// own.
void CheckoutForm::releaseHold() {
    if (!holding) return;
    holding = false;
    release();
}

void CheckoutForm::statePressed(IButton*) {
    const float W = winWidth, H = winHeight;
    const float itemHeight = 0.06f * H;
    // The list is made anew on each press, and the choice comes back through stateSelected.
    auto list = ScrollList::create(this, Vec2(W / 2, H / 2), Size(0.8f * W, 0.8f * H), Vec2(0.5f, 0.5f), true);
    list->setDefaultItemSize(Size(0.8f * W, itemHeight));
    int fontSize = static_cast<int>(0.5f * itemHeight);
    list->setListTitle("Select State", fontSize, kWhite, Color4B(50, 50, 50, 255));
    list->addButtonsFromList(Rules::stateNames(), fontSize, Color4B(0, 0, 0, 255));
    list->setScrollListButtonCallback([this](ScrollList* l, IButton* item) { stateSelected(l, item); });
}

// The chosen name is converted before it goes on the button, and that converted text is what
// addressFromFields later reads as the state. White also removes a red mark from an earlier check.
void CheckoutForm::stateSelected(ScrollList*, IButton* item) {
    if (!item || !item->getLabel()) return;
    setStateLabel(Utils::convertStateString(item->getLabel()->getString(), true), kWhite);
}

// The button's label is the only place where the form keeps the state, so setting the text here
// sets the value as well.
void CheckoutForm::setStateLabel(const std::string& text, Color4B colour) {
    if (!stateButton) return;
    stateButton->setLabelText(text);
    if (engine::Label* label = stateButton->getLabel()) label->setTextColor(colour);
}

std::string CheckoutForm::getStateLabel() const {
    return stateButton && stateButton->getLabel() ? stateButton->getLabel()->getString() : "";
}

// Colours text and placeholder alike, so that a mark does not depend on whether the field has
// content.
void CheckoutForm::markField(TextField* f, Color4B colour) {
    if (!f) return;
    f->setFontColor(colour);
    f->setPlaceholderFontColor(colour);
}

// Any edit takes the red mark off at once; whether the new text is acceptable is decided at the
// next check.
void CheckoutForm::fieldEditCallback(TextField* f, const char*) { markField(f, kWhite); }

void CheckoutForm::checkEmptyField(TextField* f, bool& missing) {
    if (f && f->getText().empty()) {
        markField(f, kError);
        missing = true;
    }
}

// Puts a line break between messages but none before the first: "A" and then "B" give two lines.
void CheckoutForm::addErrorMsg(std::string& message, const std::string& text) {
    if (!message.empty()) message += "\n";
    message += text;
}

bool CheckoutForm::hasRequiredFields() {
    Rules::Entries entries;
    entries.shippingForm = shippingForm;
    for (int i = 0; i < Rules::FieldCount; ++i)
        if (fields[static_cast<size_t>(i)]) entries.text[i] = fields[static_cast<size_t>(i)]->getText();
    entries.stateLabel = getStateLabel();
    Rules::Result result = Rules::check(entries);
    for (int i = 0; i < Rules::FieldCount; ++i)
        if (result.red[i]) markField(fields[static_cast<size_t>(i)], kError);
    if (result.stateRed) setStateLabel(getStateLabel(), kError);
    if (!result.message.empty()) {
        // Under the buttons, where it hides none of the entries it names.
        auto toast = Toast::MakeToast(result.message, 4.0f);
        const float height = toast->getContentSize().height;
        const float top = (buttonsBottom > 0 ? buttonsBottom : formBottom) - 0.01f * winHeight;
        toast->setPosition(winWidth / 2, std::max(height / 2, top - height / 2));
    }
    return result.accepted;
}

// Reads the form as it stands, without checking it. Until a state is chosen the label still holds
// the placeholder, and that would be taken as the state, so hasRequiredFields should have accepted
// the form first.
Address CheckoutForm::addressFromFields() const {
    auto text = [this](Rules::Field f) { return fields[f] ? fields[f]->getText() : std::string(); };
    Address a;
    a.firstName = text(Rules::FirstName);
    a.lastName = text(Rules::LastName);
    a.street1 = text(Rules::Street1);
    a.street2 = text(Rules::Street2);
    a.city = text(Rules::City);
    a.state = getStateLabel();
    a.zip = text(Rules::Zip);
    // The form has no row for the country; it is fixed.
    a.country = "US";
    // On the billing form phone and email are left unset for the caller to fill in.
    if (shippingForm) {
        a.phone = text(Rules::Phone);
        a.email = text(Rules::Email);
        Utils::stripCharFromString(' ', a.email);
    }
    return a;
}

void CheckoutForm::displaySuggestedAddress(const Address& address) {
    // The platform fills in the country itself, so an answer with nothing else is no suggestion.
    if (address.empty() || !Rules::isUsableSuggestion(address)) {
        UIMessageBox::createMessageBox(this, unrecognizedTitle(), "Please check your address then try again.", 1,
                                       "Okay");
        return;
    }
    suggestedAddress = address;
    const float W = winWidth, H = winHeight;
    Size area(0.72f * W, 0.2f * H);
    auto content = engine::Node::create();
    content->setContentSize(area);
    TextLabel::create(content.get(), Vec2(area.width / 2, area.height),
                      "Would you like to use the suggested address below or edit your entered address?",
                      Size(0.95f * area.width, 0.08f * H), kWhite, 0.022f * H, Vec2(0.5f, 1), kFont, false);
    Size boxSize(area.width, 0.1f * H);
    auto box = MyDrawNode::create(boxSize, Color4B(35, 35, 35, 255), 0, Color4B(0, 0, 0, 0), Vec2(0, 0));
    box->setPosition(0, 0.01f * H);
    content->addChild(box.get());
    TextLabel::create(content.get(), Vec2(area.width / 2, 0.01f * H + boxSize.height / 2),
                      Rules::suggestedAddressText(address), Size(0.95f * area.width, 0.9f * boxSize.height), kWhite,
                      0.022f * H, Vec2(0.5f, 0.5f), kFont, false);
    auto question =
        UIMessageBox::createMessageBox(this, unrecognizedTitle(), content.get(), 2, "Edit Address", "Use Suggested");
    question->setAnswerHandler([this](UIMessageBox*, const std::string& option) {
        if (Utils::isEqual(option, "Use Suggested")) useSuggestedAddress();
        return true;
    });
}

bool CheckoutForm::messageBoxOptionClicked(UIMessageBox*, const std::string&) { return true; }

void CheckoutForm::useSuggestedAddress() {
    const Address merged = Rules::withSuggestion(addressFromFields(), suggestedAddress);
    auto put = [this](Rules::Field f, const std::string& v) {
        if (fields[f] && fields[f]->getText() != v) {
            fields[f]->setText(v);
            markField(fields[f], kWhite);
        }
    };
    put(Rules::Street1, merged.street1);
    put(Rules::Street2, merged.street2);
    put(Rules::City, merged.city);
    if (merged.state != getStateLabel()) setStateLabel(merged.state, kWhite);
    put(Rules::Zip, merged.zip);
    continuePressed(nullptr);
}
