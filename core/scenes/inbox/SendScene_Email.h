#pragma once

#include "frame/RotatableScene.h"
#include "frame/_UIScene.h"
#include "service/ResponsePackage.h"

#include <string>

class Button;
class IButton;
class TextField;

// Addressing a card to another user: the typed address is looked up on the service and, when
// an account has it, the event camera opens with that user as the recipient.
class SendScene_Email : public _UIScene, public RotatableScene {
public:
    static constexpr const char* kLookupPath = "acct/checkUserNameExists.php?";

    SendScene_Email();

    void PicturePressed(IButton* button);
    void findUser(const std::string& email);
    void foundUser(ResponsePackage reply);
    // The field's text with every space taken out.
    std::string typedAddress() const;

    void didEnter() override {}
    void didExit() override {}
    void didUpdate(float) override {}
    void screenDidRotate(int, int) override {}

    TextField* emailField = nullptr;
    Button* makeQuilletButton = nullptr;
};
