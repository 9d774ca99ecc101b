#pragma once

#include "model/Address.h"
#include "bridge/GootenCheckoutDelegate.h"
#include "frame/_UIScene.h"
#include "scenes/checkout/CheckoutFormRules.h"
#include "widgets/UIMessageBoxDelegate.h"

#include <array>
#include <string>

class Button;
class IButton;
class ScrollList;
class TextField;

// What the shipping and billing forms share: the address entries, the state picker, the checks
// with red marking, the suggested-address question, and the hold each form keeps on itself
// while the order is in progress (it stays alive behind the screens that follow).
class CheckoutForm : public _UIScene, public UIMessageBoxDelegate, public GootenCheckoutDelegate {
public:
    void didEnter() override {}
    void didExit() override {}
    void didUpdate(float) override {}

    virtual void continuePressed(IButton* button) = 0;
    void statePressed(IButton* button);
    void stateSelected(ScrollList* list, IButton* button);
    bool hasRequiredFields();
    Address addressFromFields() const;
    void checkEmptyField(TextField* field, bool& missing);
    void markField(TextField* field, engine::Color4B colour);
    void fieldEditCallback(TextField* field, const char* text);
    static void addErrorMsg(std::string& message, const std::string& text);
    void displaySuggestedAddress(const Address& address);
    // "Use Suggested": the suggestion goes into the fields.
    void useSuggestedAddress();
    // The address boxes answer through their own handlers; any other box just closes.
    bool messageBoxOptionClicked(UIMessageBox* box, const std::string& option) override;
    void setStateLabel(const std::string& text, engine::Color4B colour);
    std::string getStateLabel() const;
    TextField* field(CheckoutFormRules::Field which) const { return fields[which]; }

    // Gives up the form's hold on itself (Back, or the order was submitted).
    void releaseHold();

    std::array<TextField*, CheckoutFormRules::FieldCount> fields{};
    Button* stateButton = nullptr;
    Address suggestedAddress;

protected:
    CheckoutForm(const std::string& title, bool shippingForm);
    ~CheckoutForm() override;
    // The body text of the address boxes: "Unrecognized Shipping Address" or "... Billing ...".
    virtual std::string unrecognizedTitle() const = 0;

    bool shippingForm;
    float formBottom = 0; // lowest point of the entries
    float buttonsBottom = 0; // lowest point of the buttons below the entries; the toast goes under it

private:
    bool holding = false;
};
