/*
 * Builds a message box around one text field and turns the user's answer into one of two
 * callbacks. The field starts from the current title, and text() reads it live, so no title is
 * passed to the callbacks: whoever handles "Done" has to ask text() for it.
 */
#include "scenes/photobook/PhotobookTitleEditor.h"

#include "scenes/photobook/PhotobookKeys.h"
#include "utils/AssetManager.h"
#include "utils/Utils.h"
#include "widgets/Button.h"
#include "widgets/ScreenTheme.h"
#include "widgets/TextField.h"
#include "widgets/UIMessageBox.h"

using namespace ScreenTheme;

using engine::Size;
using engine::Vec2;

PhotobookTitleEditor::PhotobookTitleEditor(UIMessageBoxDelegate* delegate, Size screen,
                                           const std::string& currentTitle, std::function<void()> done,
                                           std::function<void()> cancelled) {
    const float W = screen.width, H = screen.height;
    Size fieldSize(0.7f * W, 0.06f * H);
    auto content = engine::Node::create();
    content->setContentSize(Size(0.72f * W, 0.1f * H));
    auto field = TextField::create(content.get(), Vec2(0.36f * W, 0.05f * H),
                                   AssetManager::getTexture("dm_dialogBox.png"), PhotobookKeys::kEnterTitle,
                                   fieldSize, kWhite, static_cast<int>(0.025f * H), Vec2(0.5f, 0.5f), kFont);
    // A current title equal to the prompt counts as no title, so the prompt is never entered as if
    // the user had typed it.
    if (currentTitle != PhotobookKeys::kEnterTitle) field->setText(currentTitle);
    titleField = field.get();
    messageBox =
        UIMessageBox::createMessageBox(delegate, "Book Cover Title", content.get(), 2, "Cancel", "Done");
    // The handler owns both callbacks and captures nothing of the editor itself. Any answer but
    // "Done" cancels.
    messageBox->setAnswerHandler(
        [done = std::move(done), cancelled = std::move(cancelled)](UIMessageBox*, const std::string& option) {
            if (Utils::isEqual(option, "Done"))
                done();
            else
                cancelled();
            return true;
        });
}

std::string PhotobookTitleEditor::text() const {
    return titleField ? titleField->getText() : "";
}
