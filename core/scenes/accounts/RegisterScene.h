#pragma once

#include "frame/RotatableScene.h"
#include "frame/_UIScene.h"
#include "service/ResponsePackage.h"

#include "engine/math/Geometry.h"

#include <string>

class IButton;
class TextField;

// Creates an account on the service and, when that works, logs the new user straight in
// and opens the home screen.
class RegisterScene : public _UIScene, public RotatableScene {
public:
    static constexpr const char* kCreatePath = "acct/createAccount.php?";
    // Bytes of UTF-8, the longest user name the service takes.
    static constexpr int kMaxUserNameLength = 64;

    RegisterScene();

    void CreatePressed(IButton* button);
    void CreateAccount(const ResponsePackage& package);

    // The request body; the user name and the e-mail are URI-encoded.
    static std::string requestBody(const std::string& userName, const std::string& email,
                                   const std::string& password);

    void didEnter() override {}
    void didExit() override {}
    void didUpdate(float) override {}
    void screenDidRotate(int, int) override {}

    TextField* userNameField = nullptr;
    TextField* passwordField = nullptr;
    TextField* reenterPasswordField = nullptr;
    TextField* emailField = nullptr;
    TextField* phoneField = nullptr;
    TextField* zipField = nullptr;
    std::string email;
    std::string password;

private:
    TextField* addField(const std::string& label, const std::string& placeholder, float y);
    engine::Size labelBox() const;
    float labelFontSize = 0;
};
