#pragma once

#include "widgets/MySprite.h"
#include "widgets/UIMessageBoxDelegate.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class Button;
class IButton;
class TextLabel;

// A modal dialog on the active scene: a title, a message or a content node, a close button
// and up to five options (four with a content node). The delegate decides whether it closes.
class UIMessageBox : public MySprite {
public:
    static constexpr const char* kCloseOption = "UIMessageBox_Close_X";
    static constexpr const char* kOptionKey = "optionString";

    // The option texts follow as optionCount C strings.
    static engine::RefPtr<UIMessageBox> createMessageBox(UIMessageBoxDelegate* delegate, const std::string& title,
                                                         const std::string& message, int optionCount, ...);
    static engine::RefPtr<UIMessageBox> createMessageBox(UIMessageBoxDelegate* delegate, const std::string& title,
                                                         engine::Node* content, int optionCount, ...);
    static engine::RefPtr<UIMessageBox> createMessageBox(UIMessageBoxDelegate* delegate, const std::string& title,
                                                         const std::string& message,
                                                         const std::vector<std::string>& options);
    static engine::RefPtr<UIMessageBox> createMessageBox(UIMessageBoxDelegate* delegate, const std::string& title,
                                                         engine::Node* content, const std::vector<std::string>& options);

    // Hears this box's answers in place of its delegate; answering true closes the box. A screen
    // that shows several boxes gives each its own handler instead of telling them apart by title.
    using AnswerHandler = std::function<bool(UIMessageBox* box, const std::string& option)>;
    void setAnswerHandler(AnswerHandler handler) { answerHandler = std::move(handler); }
    bool hasAnswerHandler() const { return static_cast<bool>(answerHandler); }

    // Released callback of every option and of the close button.
    void optionClicked(IButton* button);
    // Escape on the desktop: the box answers its cancel option, the one named here or else the
    // first of "Cancel", "No" and "Close" it shows, or its close button when it shows none.
    void setCancelAnswer(const std::string& option) { cancelAnswer = option; }
    std::string getCancelAnswer() const;
    void answerCancel();
    // The box drawn on top of `scene` (one closing counts until it is gone), or null.
    static UIMessageBox* topmostOn(engine::Node* scene);
    bool isRemoving() const { return removing; }
    // Hides the box at once; it is taken off the scene on the next frame.
    void removeMessageBox();
    void finishMessageBoxRemoval();

    const std::string& getTitle() const { return title; }
    TextLabel* getMessageLabel() const { return messageLabel; }
    UIMessageBoxDelegate* getDelegate() const { return delegate; }
    const std::map<std::string, Button*>& getOptionButtons() const { return optionButtons; }
    Button* getCloseButton() const { return closeButton; }
    Button* getBackgroundDimmer() const { return backgroundDimmer.get(); }
    const char* kindName() const override { return "UIMessageBox"; }

protected:
    UIMessageBox() = default;

private:
    static engine::RefPtr<UIMessageBox> makeBox(UIMessageBoxDelegate* delegate, const std::string& title,
                                                engine::Size boxSize);
    void addCloseButton();
    Button* addOption(engine::Node* area, const std::string& text, engine::Vec2 position, engine::Size buttonSize,
                      engine::Vec2 anchor, float fontSize);
    void layoutMessageOptions(engine::Node* area, engine::Size areaSize, const std::vector<std::string>& options);
    void layoutContentOptions(engine::Node* area, engine::Size areaSize, const std::vector<std::string>& options);

    std::string title;
    TextLabel* messageLabel = nullptr;
    UIMessageBoxDelegate* delegate = nullptr;
    AnswerHandler answerHandler;
    std::map<std::string, Button*> optionButtons;
    engine::WeakPtr<Button> backgroundDimmer; // the parent
    Button* closeButton = nullptr;
    std::string cancelAnswer;
    bool removing = false;
};
