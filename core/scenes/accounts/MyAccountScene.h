/*
 * Declares a form scene whose work is split between two service round trips and a set of widget
 * handlers. getAccountInfo and updateAccountInfo are matched by handlers that take a
 * ResponsePackage, while text fields, buttons and picker lists each report through their own
 * handler shape. The handlers share the public widget pointers, so the form's state sits in the
 * widgets and not in separate value members. The static functions work on plain strings and need
 * no scene.
 */
#pragma once

#include "frame/RotatableScene.h"
#include "frame/_UIScene.h"
#include "service/ResponsePackage.h"

#include <string>

// Declarations are enough here because the widgets appear only as pointers; a source file that
// calls into them has to include their headers.
class Button;
class IButton;
class ScrollList;
class TextField;

// The logged-in user's profile: name, phone, birth date and gender from the service, checked
// as the user edits them, and sent back together with an optional password change.
// The address blocks are for the user's own reference; the service does not keep them.
class MyAccountScene : public _UIScene, public RotatableScene {
public:
    static constexpr const char* kRetrievePath = "acct/retrieveAccountData.php?";
    static constexpr const char* kUpdatePath = "acct/updateAccount.php?";

    MyAccountScene();

    void getAccountInfo();
    void gotAccountInfo(const ResponsePackage& package);
    void updateAccountInfo(IButton* button);
    void updatedAccountInfo(const ResponsePackage& package);

    void firstNameFinished(TextField* field, const char* text);
    void lastNameFinished(TextField* field, const char* text);
    void phoneFinished(TextField* field, const char* text);
    // The birth date is the one field with a handler for changes as well as one for the finished
    // text.
    void birthdayChanged(TextField* field, const char* text);
    void birthdayFinished(TextField* field, const char* text);
    void currentPasswordFinished(TextField* field, const char* text);
    void newPasswordFinished(TextField* field, const char* text);
    void reenteredPasswordFinished(TextField* field, const char* text);

    void genderPressed(IButton* button);
    void genderSelected(ScrollList* list, IButton* item);
    void shippingStatePressed(IButton* button);
    void billingStatePressed(IButton* button);
    void shippingStateSelected(ScrollList* list, IButton* item);
    void billingStateSelected(ScrollList* list, IButton* item);

    static bool validateBirthday(const std::string& text);
    // Being static, it cannot reach the form's fields: the text and the direction both come in as
    // arguments.
    static std::string convertState(const std::string& name, bool toCode);
    // The update's body from the form's values (names trimmed, phone without spaces).
    static std::string updateBody(const std::string& authID, const std::string& firstName,
                                  const std::string& lastName, const std::string& phone,
                                  const std::string& genderLabel, const std::string& serviceBirthday,
                                  const std::string& currentPassword, const std::string& newPassword);

    void didEnter() override;
    void didExit() override {}
    void didUpdate(float) override {}
    // An empty override, so a rotation by itself moves nothing in this scene.
    void screenDidRotate(int, int) override {}

    // These pointers start null and own nothing, so code that may run before the form is built has
    // to test them.
    TextField* firstNameField = nullptr;
    TextField* lastNameField = nullptr;
    TextField* phoneField = nullptr;
    TextField* birthdayField = nullptr;
    Button* genderButton = nullptr;
    TextField* shippingStreetField = nullptr;
    TextField* shippingCityField = nullptr;
    Button* shippingStateButton = nullptr;
    TextField* shippingZipField = nullptr;
    TextField* billingStreetField = nullptr;
    TextField* billingCityField = nullptr;
    Button* billingStateButton = nullptr;
    TextField* billingZipField = nullptr;
    TextField* currentPasswordField = nullptr;
    TextField* newPasswordField = nullptr;
    TextField* reenterPasswordField = nullptr;

private:
    TextField* addField(const std::string& placeholder, float left, float width, float y);
    // The action is a pointer to a member of this class taking one IButton*, the shape
    // genderPressed and the two state handlers have.
    Button* addPickerButton(const std::string& label, float left, float width, float y,
                            void (MyAccountScene::*action)(IButton*));
    void addSectionLabel(TextureID id, float y);
    // The target button is passed in, so the shipping and billing states can share one picker.
    void showStatePicker(Button* target);
    ScrollList* showPicker(const std::string& title, const std::vector<std::string>& choices, float width,
                           float itemHeight, float maxHeight);
    void setPickerChoice(Button* target, const std::string& text);
};
