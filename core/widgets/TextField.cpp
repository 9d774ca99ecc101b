/*
 * Puts a picture, its own touch handling and input checks around the engine's edit box. A touch
 * dims the field, and lifting the finger inside it restores the colours and opens the keyboard.
 * The field is its own edit box delegate, so each text change comes back here to be accepted or
 * refused. previousText holds the last accepted text, which a refused edit restores.
 */
#include "widgets/TextField.h"

#include "widgets/MySprite.h"
#include "widgets/Toast.h"

#include "engine/action/Blink.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/NinePatchSprite.h"

#include <algorithm>

#include <cstring>

using namespace engine;

RefPtr<TextField> TextField::create(Node* parent, Vec2 position, Texture* background, const std::string& placeholder,
                                    Size size, Color4B fontColor, int fontSize, Vec2 anchor,
                                    const std::string& fontName) {
    RefPtr<TextField> field(new TextField());
    Size fieldSize = size;
    // One zero dimension is enough to take both from the picture: 200x0 with a 300x60 picture
    // gives 300x60.
    if ((size.width == 0 || size.height == 0) && background) fieldSize = background->getContentSize();
    field->initWithSize(fieldSize);
    if (background) {
        // A nine-patch behind the text: corners and borders keep their shape at any width. A
        // field lower than the picture draws its caps smaller by the same ratio.
        auto sprite = NinePatchSprite::create(background, fieldSize);
        Size textureSize = background->getContentSize();
        if (textureSize.height > 0) sprite->setCapScale(std::min(1.0f, fieldSize.height / textureSize.height));
        sprite->setAnchorPoint(Vec2(0, 0));
        field->addChild(sprite.get(), -1);
        field->backgroundSprite = sprite.get();
    }
    field->setPosition(position);
    field->setAnchorPoint(anchor);
    field->setPlaceHolder(placeholder);
    field->EditBox::setFontColor(Color4B(fontColor.r, fontColor.g, fontColor.b, 255));
    field->setInputMode(InputMode::SingleLine);
    field->setReturnType(ReturnType::Done);
    field->setInputFlag(InputFlag::InitialCapsSentence);
    field->setDelegate(field.get());
    // A font size of 0 is derived from the height: a field 50 high gets 40.
    if (fontSize == 0) fontSize = static_cast<int>(0.8f * field->getContentSize().height);
    field->setFont(fontName, static_cast<float>(fontSize));
    field->setPlaceholderFont(fontName, static_cast<float>(fontSize));
    if (parent) parent->addChild(field.get());
    field->inputChangedCallback = nullptr;
    field->inputCompleteCallback = nullptr;
    // The field handles its own touches.
    field->setTouchEnabled(false);
    field->enabled = true;
    field->claimsTouches = true;

    TextField* self = field.get();
    auto listener = std::make_shared<TouchListener>();
    listener->swallowTouches = true;
    listener->onTouchBegan = [self](const Touch& touch) {
        // A touchId of 0 or more means a finger is already tracked, so a second one is refused.
        if (self->touchId >= 0) return false;
        RefPtr<TextField> protector(self);
        bool claimed = self->onTouchBegan(touch.location);
        if (claimed) self->touchId = touch.id;
        return claimed;
    };
    listener->onTouchMoved = [self](const Touch& touch) {
        if (touch.id != self->touchId) return;
        RefPtr<TextField> protector(self);
        self->onTouchMoved(touch.location);
    };
    listener->onTouchEnded = [self](const Touch& touch) {
        if (touch.id != self->touchId) return;
        // Cleared before the handler runs, so the field can already take a new touch if the
        // handler leads to one.
        self->touchId = -1;
        RefPtr<TextField> protector(self);
        self->onTouchEnded(touch.location);
    };
    listener->onTouchCancelled = [self](const Touch& touch) {
        if (touch.id != self->touchId) return;
        self->touchId = -1;
        // A cancelled touch restores the colours but does not open the keyboard.
        if (self->pressed) {
            self->pressed = false;
            self->Brighten();
        }
    };
    self->touchListener = listener;
    self->listenerId = Director::getInstance().getTouchDispatcher().addListener(listener, self);
    return field;
}

// The listener's handlers hold a plain pointer to the field, so it must be removed before the
// field is gone.
TextField::~TextField() { Director::getInstance().getTouchDispatcher().removeListener(listenerId); }

// The requested scale is ignored; the call only logs a message.
void TextField::setScale(float) { Log::printf(LogLevel::Info, "TextField::setScale is depricated"); }
void TextField::setScale(float, float) { Log::printf(LogLevel::Info, "TextField::setScale is depricated"); }

// Text the owner puts in counts as accepted: a refused edit goes back to it, not to nothing.
void TextField::setText(const std::string& text) {
    EditBox::setText(text);
    previousText = text;
}

// The text is always drawn opaque, whatever alpha the caller passes.
void TextField::setFontColor(Color3B color) { EditBox::setFontColor(Color4B(color.r, color.g, color.b, 255)); }
void TextField::setFontColor(Color4B color) { EditBox::setFontColor(Color4B(color.r, color.g, color.b, 255)); }

Rect TextField::getBoundingBox() const { return accumulatedBoundingBox(this); }

void TextField::setInputChangedAndCompletedCallback(const Callback& callback) {
    // One callback then serves both events: it runs for each accepted change and again when
    // editing ends. Refused edits do not reach it.
    inputChangedCallback = callback;
    inputCompleteCallback = callback;
}

void TextField::Dim() {
    // Colours are captured only while none are stored, so a repeated Dim() starts from the
    // originals and does not darken further. The field's own colour comes first, then the children
    // in order.
    if (savedColors.empty()) {
        savedColors.push_back(getColor());
        for (auto& child : getChildren()) savedColors.push_back(child->getColor());
    }
    // The field itself goes to 60 percent, 200 to 120, and its children to half, 200 to 100.
    Color3B own = savedColors[0];
    setColor({static_cast<std::uint8_t>(own.r * 0.6f), static_cast<std::uint8_t>(own.g * 0.6f),
              static_cast<std::uint8_t>(own.b * 0.6f)});
    size_t i = 1;
    for (auto& child : getChildren()) {
        if (i >= savedColors.size()) break;
        Color3B c = savedColors[i++];
        child->setColor({static_cast<std::uint8_t>(c.r >> 1), static_cast<std::uint8_t>(c.g >> 1),
                         static_cast<std::uint8_t>(c.b >> 1)});
    }
}

void TextField::Brighten() {
    if (savedColors.empty()) return;
    setColor(savedColors[0]);
    size_t i = 1;
    for (auto& child : getChildren()) {
        // Children added after the colours were captured have no entry and are left as they are.
        if (i >= savedColors.size()) break;
        child->setColor(savedColors[i++]);
    }
}

void TextField::setEnabled(bool on) {
    // Only a real change of state touches the colours, so enabling an enabled field does nothing
    // to them.
    if (enabled && !on) Dim();
    else if (!enabled && on) Brighten();
    enabled = on;
}

bool TextField::onTouchBegan(Vec2 p) {
    // A hidden field (or one in a hidden panel) takes no touches.
    if (!enabled || !isVisibleInHierarchy() || !getBoundingBox().containsPoint(p)) return false;
    Dim();
    pressed = true;
    return claimsTouches;
}

void TextField::onTouchMoved(Vec2 p) {
    if (!enabled || !pressed) return;
    if (!getBoundingBox().containsPoint(p)) {
        // Sliding off cancels the press for good; coming back inside with the same finger does not
        // restore it.
        pressed = false;
        Brighten();
    }
}

void TextField::onTouchEnded(Vec2 p) {
    if (!enabled || !pressed) return;
    Brighten();
    pressed = false;
    // The keyboard opens only for a press that stayed inside through each move and also ends
    // inside.
    if (getBoundingBox().containsPoint(p)) openKeyboard();
}

void TextField::editBoxEditingDidBegin(EditBox*) {}

void TextField::editBoxEditingDidEnd(EditBox*) {
    if (inputCompleteCallback) inputCompleteCallback(this, getText().c_str());
}

void TextField::editBoxTextChanged(EditBox*, const std::string& text) {
    bool lineBreak = text.find_first_of("\n\r") != std::string::npos;
    if (lineBreak && !multiLineAllowed) {
        stopAllActions();
        Toast::MakeToast("Invalid Character", 2);
        // Restoring through the base class puts the last accepted text back on screen and leaves
        // previousText as it is.
        EditBox::setText(previousText);
        return;
    }
    // A limit of -1 means none. The size is in bytes, so a character stored in several bytes
    // counts more than once. With a limit of 10, 10 bytes pass and 11 are refused; empty text
    // always passes, so the field can be cleared.
    if (maximumLength == -1 || static_cast<long long>(text.size()) <= maximumLength || text.empty()) {
        // The callback may change the text; what was accepted is this one.
        std::string accepted = text;
        // The pointer is valid only during the call, so a callback that needs the text later must
        // copy it.
        if (inputChangedCallback) inputChangedCallback(this, accepted.c_str());
        previousText = accepted;
        return;
    }
    // An earlier blink may be stopped in its hidden phase, so the field is made visible before a
    // new one starts.
    setVisible(true);
    stopAllActions();
    runAction(Blink::create(0.25f, 2));
    Toast::MakeToast("Maximum characters hit", 3);
    EditBox::setText(previousText);
}

void TextField::editBoxReturn(EditBox*) {}
