/*
 * Builds message boxes around either a text or a caller's node and reports which option was
 * chosen. Both variants call makeBox, which puts a dimmer over the whole window and the box inside
 * it, then add the title, the close button and the option buttons. Every button carries its answer
 * under kOptionKey and leads to optionClicked, which asks the handler or the delegate whether the
 * box may close. Removal is then split in two: the box is hidden at once and taken off the tree by
 * an action.
 */
#include "widgets/UIMessageBox.h"
#include "widgets/ScreenTheme.h"

#include "widgets/ActiveScene.h"
#include "widgets/Button.h"
#include "widgets/IButton.h"
#include "widgets/MyDrawNode.h"
#include "widgets/TextLabel.h"

#include "utils/AssetManager.h"

#include "engine/action/CallFunc.h"
#include "engine/action/Sequence.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

#include <cmath>
#include <cstdarg>

using namespace ScreenTheme;

using namespace engine;

namespace {
constexpr const char* kTooManyOptions = "ALERT! MessageBoxes are not designed to display more than 4 options.";

Size win() { return Director::getInstance().getWinSize(); }

// Variadic arguments carry no types or count, so the caller must pass exactly count C strings; a
// std::string would be undefined behaviour. A null pointer becomes an empty option.
std::vector<std::string> readOptions(int count, va_list args) {
    std::vector<std::string> options;
    for (int i = 0; i < count; ++i) {
        const char* text = va_arg(args, const char*);
        options.emplace_back(text ? text : "");
    }
    return options;
}
} // namespace

RefPtr<UIMessageBox> UIMessageBox::createMessageBox(UIMessageBoxDelegate* delegate, const std::string& title,
                                                    const std::string& message, int optionCount, ...) {
    va_list args;
    va_start(args, optionCount);
    auto options = readOptions(optionCount, args);
    va_end(args);
    return createMessageBox(delegate, title, message, options);
}

RefPtr<UIMessageBox> UIMessageBox::createMessageBox(UIMessageBoxDelegate* delegate, const std::string& title,
                                                    Node* content, int optionCount, ...) {
    va_list args;
    va_start(args, optionCount);
    auto options = readOptions(optionCount, args);
    va_end(args);
    return createMessageBox(delegate, title, content, options);
}

// The box is a child of the dimmer, not of the scene, so hiding or removing the dimmer takes the
// whole box with it. topmostOn relies on this nesting.
RefPtr<UIMessageBox> UIMessageBox::makeBox(UIMessageBoxDelegate* delegate, const std::string& title, Size boxSize) {
    Size w = win();
    Node* scene = overlayScene();
    if (!scene) Log::printf(LogLevel::Error, "Error: @UIMessageBox::createMessageBox() - no scene to show the box on");
    auto dimmer = Button::create(scene, Vec2(0, 0), w, Color4B(0, 0, 0, 90), Vec2(0, 0));
    dimmer->setDimOnPress(false);
    RefPtr<UIMessageBox> box(new UIMessageBox());
    box->setContentSize(boxSize);
    box->initSprite(dimmer.get(), Vec2(0.5f * w.width, 0.5f * w.height), nullptr, Vec2(0.5f, 0.5f));
    box->size = boxSize;
    box->backgroundDimmer = dimmer.get();
    box->delegate = delegate;
    box->title = title;
    return box;
}

void UIMessageBox::addCloseButton() {
    float h = win().height;
    // With the anchor at its top right corner, the button sits 0.009 of the window height inside
    // the box's corner: 9 units at a height of 1000, with a side of 45.
    Vec2 position(getContentSize().width - 0.009f * h, getContentSize().height - 0.009f * h);
    float side = 0.045f * h;
    RefPtr<Button> close;
    if (Texture* texture = AssetManager::getTexture("dm_close.png")) {
        close = Button::create(this, position, texture, Vec2(1, 1));
        // Scaled by width alone, so the picture keeps its proportions.
        close->setScale(side / texture->getContentSize().width);
    } else {
        // Without the picture the box must still be closable.
        close = Button::create(this, position, Size(side, side), kClear, Vec2(1, 1));
        close->setLabel("X", side * 0.8f, kWhite, kFont);
    }
    close->setValueForKey(kCloseOption, kOptionKey);
    // The button belongs to the box's own subtree, so a counted pointer to the box in this
    // callback would form a cycle.
    close->setReleasedCallback([this](IButton* b) { optionClicked(b); });
    closeButton = close.get();
}

Button* UIMessageBox::addOption(Node* area, const std::string& text, Vec2 position, Size buttonSize, Vec2 anchor,
                                float fontSize) {
    // The cast drops the fraction: at a window height of 400 the 0.8 becomes 0 and no border width
    // is left.
    int border = static_cast<int>(0.002f * win().height);
    auto button = Button::create(area, position, buttonSize, kClear, Color4B(255, 255, 255, 37), border,
                                 Color4B(230, 230, 230, 255), anchor);
    button->setLabel(text, fontSize, kWhite, kFont);
    button->setValueForKey(text, kOptionKey);
    button->setReleasedCallback([this](IButton* b) { optionClicked(b); });
    // Lets getCancelAnswer and answerCancel find a button by its text. With two options of the
    // same text the map keeps the later button, though both can be pressed and give the same
    // answer.
    optionButtons[text] = button.get();
    return button.get();
}

RefPtr<UIMessageBox> UIMessageBox::createMessageBox(UIMessageBoxDelegate* delegate, const std::string& title,
                                                    const std::string& message, const std::vector<std::string>& options) {
    Size w = win();
    int n = static_cast<int>(options.size());
    // The box and its option strip grow with the number of button rows. At a window height of
    // 1000, two options give a box of 400 with 120 for the options and 70 for the title, which
    // leaves 210 for the message.
    float boxHeight = (n == 1 || n == 2) ? 0.40f : (n == 3 || n == 4) ? 0.45f : n == 5 ? 0.50f : 0.35f;
    boxHeight *= w.height;
    float optionsFraction = (n == 1 || n == 2) ? 0.30f : (n == 3 || n == 4) ? 0.35f : n == 5 ? 0.45f : 0.0f;
    float optionsHeight = boxHeight * optionsFraction;
    float boxWidth = 0.8f * w.width;
    Size titleArea(0.9f * boxWidth, 0.07f * w.height);
    Size messageArea(0.9f * boxWidth, boxHeight - 0.07f * w.height - optionsHeight);
    float messageFontSize = 0.025f * w.height;
    // Counted in characters, not bytes: accented text is not shrunk earlier than plain text.
    int messageLength = utf8Length(message);
    // Up to 250 characters keep the full size; beyond that it falls in proportion, so 500
    // characters get half.
    if (messageLength > 250) messageFontSize *= 250.0f / static_cast<float>(messageLength);

    auto box = makeBox(delegate, title, Size(boxWidth, boxHeight));
    int border = static_cast<int>(0.002f * w.height);
    auto background = MyDrawNode::create(Size(boxWidth, boxHeight), kPanel, border, kWhite, Vec2(0, 0));
    box->addChild(background.get());
    TextLabel::create(box.get(), Vec2(boxWidth / 2, boxHeight), title, titleArea, 0.4f * titleArea.height, kClear,
                      kWhite, Vec2(0.5f, 1), 0, kClear, kFont, false);
    box->addCloseButton();
    // The last argument turns off TextLabel's own shrinking, because the font size was already
    // chosen from the message length.
    auto messageLabel = TextLabel::create(box.get(), Vec2(boxWidth / 2, boxHeight - 0.07f * w.height), message,
                                          messageArea, messageFontSize, kClear, kWhite, Vec2(0.5f, 1), 0, kClear, kFont,
                                          true);
    box->messageLabel = messageLabel.get();
    auto area = Button::create(box.get(), Vec2(0, 0), Size(boxWidth, optionsHeight), kClear, Vec2(0, 0));
    area->setDimOnPress(false);
    area->setSwallowTouches(false);
    box->layoutMessageOptions(area.get(), Size(boxWidth, optionsHeight), options);
    return box;
}

void UIMessageBox::layoutMessageOptions(Node* area, Size areaSize, const std::vector<std::string>& options) {
    float A = areaSize.width, B = areaSize.height, m = 0.02f * win().height;
    int n = static_cast<int>(options.size());
    // The anchor names the point of the button that lands on position, so a button can be set a
    // margin away from an edge without its size entering the sum.
    struct Place {
        Vec2 position;
        Vec2 anchor;
    };
    Size buttonSize;
    std::vector<Place> places;
    switch (n) {
    case 1:
        buttonSize = Size(0.6f * A, 0.5f * B);
        places = {{{A / 2, B / 2}, {0.5f, 0.5f}}};
        break;
    case 2:
        // Two buttons and three margins fill the width: with A at 800 and m at 20, each button is
        // 370 wide.
        buttonSize = Size((A - 3 * m) / 2, 0.5f * B);
        places = {{{m, B / 2}, {0, 0.5f}}, {{A - m, B / 2}, {1, 0.5f}}};
        break;
    case 3:
        buttonSize = Size((A - 3 * m) / 2, (B - 3 * m) / 2);
        places = {{{m, B - m}, {0, 1}}, {{A - m, B - m}, {1, 1}}, {{A / 2, m}, {0.5f, 0}}};
        break;
    case 4:
        buttonSize = Size((A - 3 * m) / 2, (B - 3 * m) / 2);
        places = {{{m, B - m}, {0, 1}}, {{A - m, B - m}, {1, 1}}, {{m, m}, {0, 0}}, {{A - m, m}, {1, 0}}};
        break;
    case 5:
        // Three rows and four margins fill the height. With B at 225 and m at 20 a row is about 48
        // high, and the middle one, centred on B / 2, keeps the same gap of 20 to both neighbours.
        buttonSize = Size((A - 3 * m) / 2, (B - 4 * m) / 3);
        places = {{{m, B - m}, {0, 1}},   {{A - m, B - m}, {1, 1}}, {{m, B / 2}, {0, 0.5f}},
                  {{A - m, B / 2}, {1, 0.5f}}, {{A / 2, m}, {0.5f, 0}}};
        break;
    // Returns before any button is made; the box stays usable through its close button.
    default: engine::Log::printf(LogLevel::Error, "%s", kTooManyOptions); return;
    }
    for (int i = 0; i < n; ++i)
        addOption(area, options[i], places[i].position, buttonSize, places[i].anchor, buttonSize.height / 2);
}

RefPtr<UIMessageBox> UIMessageBox::createMessageBox(UIMessageBoxDelegate* delegate, const std::string& title,
                                                    Node* content, const std::vector<std::string>& options) {
    Size w = win();
    int n = static_cast<int>(options.size());
    float T = 0.072f * w.height, b = 0.002f * w.height;
    Size contentSize = content ? content->getBoundingBox().size : Size();
    float boxWidth = contentSize.width;
    // The content sets the width, and the title bar and option strip are added to its height: at a
    // window height of 1000, content 300 high with options gives 72 + 300 + 150 = 522.
    float boxHeight = T + contentSize.height + (n >= 1 ? 0.15f * w.height : 0.0f);

    auto box = makeBox(delegate, title, Size(boxWidth, boxHeight));
    auto background = MyDrawNode::create(Size(boxWidth, boxHeight), kPanel, 0, kClear, Vec2(0, 0));
    box->addChild(background.get());
    // Font size 0 lets TextLabel derive it from the title's box and length.
    TextLabel::create(box.get(), Vec2(boxWidth / 2, boxHeight - b - T / 2), title, Size(0.75f * boxWidth, 0.55f * T), 0,
                      kClear, kWhite, Vec2(0.5f, 0.5f), 0, kClear, kFont, false);
    box->addCloseButton();
    if (content) {
        content->setPosition(boxWidth / 2, boxHeight - b - T);
        content->setAnchorPoint(Vec2(0.5f, 1));
        // A node can have only one parent, so it leaves the old one first. Passing false keeps its
        // running actions, since it is being moved and not discarded.
        if (content->getParent()) content->removeFromParentAndCleanup(false);
        box->addChild(content);
    }
    if (n >= 1) {
        auto area = Node::create(box.get(), Vec2(0, 0));
        // The strip gets what is left under the content, which is 148 in a box of 522 with content
        // 300 high at a window height of 1000.
        box->layoutContentOptions(area.get(), Size(boxWidth, (boxHeight - b - T) - contentSize.height), options);
    }
    // Added last, so the border is drawn over the edges of content that fills the box's width.
    auto frame = MyDrawNode::create(Size(boxWidth, boxHeight), kClear, static_cast<int>(b), kWhite, Vec2(0, 0));
    box->addChild(frame.get());
    return box;
}

void UIMessageBox::layoutContentOptions(Node* area, Size areaSize, const std::vector<std::string>& options) {
    float A = areaSize.width, B = areaSize.height, h = win().height;
    int n = static_cast<int>(options.size());
    float fontSize = n == 2 ? 0.0275f * h : 0.025f * h;
    Size s = n == 1 ? Size(0.6f * A, 0.5f * B) : n == 2 ? Size(0.4f * A, 0.5f * B) : Size(0.4f * A, 0.3f * B);
    // Half of one gap, as positions are counted outwards from the centre. With A at 600, two
    // buttons of 240 leave 120, or three gaps of 40; g is 20, so the buttons run from 40 to 280
    // and from 320 to 560.
    float g = ((A - 2 * s.width) / 3) / 2, v = ((B - 2 * s.height) / 3) / 2;
    float cx = A / 2, cy = B / 2;
    struct Place {
        Vec2 position;
        Vec2 anchor;
    };
    std::vector<Place> places;
    switch (n) {
    case 1: places = {{{cx, cy}, {0.5f, 0.5f}}}; break;
    case 2: places = {{{cx - g, cy}, {1, 0.5f}}, {{cx + g, cy}, {0, 0.5f}}}; break;
    case 3: places = {{{cx - g, cy + v}, {1, 0}}, {{cx + g, cy + v}, {0, 0}}, {{cx, cy - v}, {0.5f, 1}}}; break;
    case 4:
        places = {{{cx - g, cy + v}, {1, 0}}, {{cx + g, cy + v}, {0, 0}}, {{cx - g, cy - v}, {1, 1}},
                  {{cx + g, cy - v}, {0, 1}}};
        break;
    // This layout has places for one to four options; with five it logs and adds none.
    default: engine::Log::printf(LogLevel::Error, "%s", kTooManyOptions); return;
    }
    for (int i = 0; i < n; ++i) addOption(area, options[i], places[i].position, s, places[i].anchor, fontSize);
}

void UIMessageBox::optionClicked(IButton* button) {
    // The handler or delegate may drop the last outside reference to the box during the call.
    RefPtr<UIMessageBox> protector(this);
    std::string option = button ? button->getValueForKey(kOptionKey) : std::string();
    // The handler takes precedence, and the delegate is not asked while one is set. An answer of
    // false keeps the box open and leaves the receiver in place for the next press.
    if (answerHandler) {
        // A copy: the handler may replace itself or drop the box.
        AnswerHandler handler = answerHandler;
        if (!handler(this, option)) return;
        // Both are cleared so that another press before the box is gone reports nothing more.
        answerHandler = nullptr;
        delegate = nullptr;
    } else if (delegate) {
        if (!delegate->messageBoxOptionClicked(this, option)) return;
        delegate = nullptr;
    }
    removeMessageBox();
}

// A set cancel answer counts only if an option button bears that text. Next come the usual words
// in this order, so a box with both "No" and "Close" answers "No", and last the close button's
// value.
std::string UIMessageBox::getCancelAnswer() const {
    if (!cancelAnswer.empty() && optionButtons.count(cancelAnswer)) return cancelAnswer;
    for (const char* option : {"Cancel", "No", "Close"})
        if (optionButtons.count(option)) return option;
    return kCloseOption;
}

void UIMessageBox::answerCancel() {
    if (removing) return;
    std::string option = getCancelAnswer();
    auto found = optionButtons.find(option);
    // The close button is not in the map, so its value normally finds nothing there and falls
    // through to closeButton.
    Button* button = found != optionButtons.end() ? found->second : closeButton;
    if (button) button->click();
}

UIMessageBox* UIMessageBox::topmostOn(Node* scene) {
    if (!scene) return nullptr;
    // Boxes sit in their dimmer, a child of the scene; the last drawn is on top. A box hidden
    // by its answer is still there until the next frame, and still takes the keys meant for it.
    UIMessageBox* top = nullptr;
    // Puts the children in drawing order first; the loop keeps the last match, which is then the
    // topmost box.
    scene->sortAllChildren();
    for (const auto& child : scene->getChildren()) {
        for (const auto& inner : child->getChildren()) {
            auto* box = dynamic_cast<UIMessageBox*>(inner.get());
            if (box && (box->removing || (child->isVisible() && box->isVisible()))) top = box;
        }
    }
    return top;
}

void UIMessageBox::removeMessageBox() {
    // A second call would otherwise queue a second removal.
    if (removing) return;
    removing = true;
    if (Button* dimmer = backgroundDimmer.get()) {
        dimmer->setOpacity(0);
        // Content of other kinds (an edit box) does not take the opacity: hide it all.
        dimmer->setVisible(false);
    }
    // Removal waits for the action to run, because this is usually reached from a callback of a
    // button inside the box, which must not be destroyed while its own code is running.
    runAction(Sequence::create({CallFunc::create([this] { finishMessageBoxRemoval(); })}));
}

void UIMessageBox::finishMessageBoxRemoval() {
    RefPtr<UIMessageBox> protector(this);
    // The member is a weak pointer; the strong copy keeps the dimmer alive until both removals are
    // done.
    RefPtr<Button> dimmer = backgroundDimmer.lock();
    backgroundDimmer = nullptr;
    if (dimmer) dimmer->removeFromParent();
    removeFromParent();
}
