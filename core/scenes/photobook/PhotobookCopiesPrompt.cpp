/*
 * Asks for a number of copies in a message box whose button opens a pick list. The number lives
 * nowhere but in that button's label: the constructor writes the starting value, a choice from the
 * list overwrites it, and the answer handler reads it back. Scene and button are held weakly, so
 * each is checked before use.
 */
#include "scenes/photobook/PhotobookCopiesPrompt.h"

#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/ScrollList.h"
#include "widgets/TextLabel.h"
#include "widgets/UIMessageBox.h"

#include <string>
#include <vector>

using namespace ScreenTheme;

using engine::Color4B;
using engine::Size;
using engine::Vec2;

PhotobookCopiesPrompt::PhotobookCopiesPrompt(engine::Node* scene, UIMessageBoxDelegate* delegate, Size screen,
                                             int copies, std::function<void(int)> okay,
                                             std::function<void()> cancelled)
    : scene(scene), screen(screen) {
    const float W = screen.width, H = screen.height;
    auto content = engine::Node::create();
    Size area(0.72f * W, 0.14f * H);
    content->setContentSize(area);
    TextLabel::create(content.get(), Vec2(area.width / 2, area.height),
                      "How many photobook copies would you like to order?", Size(area.width, 0.07f * H),
                      kWhite, 0.024f * H, Vec2(0.5f, 1), kFont, false);
    auto shown = Button::create(content.get(), Vec2(area.width / 2, 0.035f * H), Size(0.25f * W, 0.055f * H),
                                Color4B(80, 80, 80, 255), Color4B(120, 120, 120, 255), 2, kWhite);
    shown->setLabel(std::to_string(copies), 0.03f * H, kWhite, kBoldFont);
    shown->setReleasedCallback([this](IButton* b) { numberOfCopiesPressed(b); });
    button = shown.get();
    auto box =
        UIMessageBox::createMessageBox(delegate, "How Many Copies?", content.get(), 2, "Cancel", "Okay");
    // The handler captures this, as does the button's callback, so the prompt must stay alive for
    // as long as the box can be answered.
    box->setAnswerHandler([this, okay = std::move(okay),
                           cancelled = std::move(cancelled)](UIMessageBox*, const std::string& option) {
        // The number is read at the moment of the answer, so the last choice counts. The explicit
        // this-> is needed because the constructor's parameter of the same name, the starting
        // value, hides the method.
        if (Utils::isEqual(option, "Okay"))
            okay(this->copies());
        else
            cancelled();
        return true;
    });
}

// Hangs the list on the scene rather than in the box, and does nothing once the scene is gone. On
// a screen 1000 high an item is 60 and the list 540: nine item heights for eight choices and a
// title.
void PhotobookCopiesPrompt::numberOfCopiesPressed(IButton*) {
    engine::Node* parent = scene.get();
    if (!parent) return;
    const float W = screen.width, H = screen.height;
    const float itemHeight = 0.06f * H;
    std::vector<std::string> choices;
    for (int i = 1; i <= 8; ++i)
        choices.push_back(std::to_string(i));
    auto list = ScrollList::create(parent, Vec2(W / 2, H / 2), Size(0.5f * W, itemHeight * 9),
                                   Vec2(0.5f, 0.5f), true);
    // A high order draws the list over siblings with a lower one.
    list->setLocalZOrder(2000);
    list->setDefaultItemSize(Size(0.5f * W, itemHeight));
    int fontSize = static_cast<int>(0.5f * itemHeight);
    list->setListTitle("Number of Copies", fontSize, kWhite, kPanel);
    list->addButtonsFromList(choices, fontSize, Color4B(0, 0, 0, 255));
    // The list may outlive the prompt: it only reaches the button, and only while that is there.
    engine::WeakPtr<Button> target = button;
    list->setScrollListButtonCallback(
        [target](ScrollList*, IButton* item) { copiesSelected(target.get(), item); });
}

// Static, so that a list still open after the prompt is gone touches none of its members; a null
// button or an item without a label changes nothing.
void PhotobookCopiesPrompt::copiesSelected(Button* copiesButton, IButton* item) {
    if (copiesButton && item && item->getLabel()) copiesButton->setLabelText(item->getLabel()->getString());
}

// Parses the label's text, as no separate counter is kept.
int PhotobookCopiesPrompt::copies() const {
    Button* shown = button.get();
    return shown && shown->getLabel() ? Utils::intFromString(shown->getLabel()->getString()) : 1;
}
