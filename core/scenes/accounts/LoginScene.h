#pragma once

#include "frame/_UIScene.h"
#include "service/ResponsePackage.h"

#include <string>

class Button;
class IButton;
class TextField;

// The first screen: logs in with e-mail and password (only a salted hash leaves the
// device), logs in by itself a second after it is shown when credentials are stored,
// and leads to registration and the password reset.
class LoginScene : public _UIScene {
public:
    static constexpr const char* kLoginPath = "acct/userLogin.php?";
    static constexpr const char* kResetPath = "acct/resetPassword.php?";
    static constexpr const char* kAutoLoginKey = "LoginScene_autoLogin";

    LoginScene();

    void LoginPressed(IButton* button);
    void RegisterPressed(IButton* button);
    void ForgotPasswordPressed(IButton* button);
    void resetPassword(IButton* button);
    void resetCancel(IButton* button);
    void UserLogin(const ResponsePackage& package);
    void passwordResetResponse(const ResponsePackage& package);
    // The service refused the reset because too many were asked for (not an unknown address).
    static bool isResetLimit(const ResponsePackage& package);

    void didEnter() override;
    void didExit() override;
    void didUpdate(float) override {}

    // What the service gets in place of the e-mail: every space removed, then URI-encoded.
    static std::string emailForRequest(const std::string& typed);

    TextField* emailField = nullptr;
    TextField* passwordField = nullptr;
    TextField* resetEmailField = nullptr;
    Button* forgotPasswordButton = nullptr;
    std::string email;
    std::string passwordHash;
    std::string resetEmail;
    engine::Node* resetPopup = nullptr;

private:
    void autoLogin();
    void removeResetPopup();
};
