#pragma once

#include "widgets/DataNode.h"

#include "engine/event/TouchDispatcher.h"
#include "engine/scene/EditBox.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A text input on the engine's edit box with the toolkit's own touch handling (dims while
// pressed, opens the keyboard on release), a line-break check, a maximum length in bytes
// and callbacks for every accepted change and for the end of editing.
class TextField : public engine::EditBox, public engine::EditBoxDelegate, public DataNode {
public:
    using Callback = std::function<void(TextField*, const char*)>;

    static engine::RefPtr<TextField> create(engine::Node* parent, engine::Vec2 position, engine::Texture* background,
                                            const std::string& placeholder, engine::Size size, engine::Color4B fontColor,
                                            int fontSize, engine::Vec2 anchor, const std::string& fontName);

    // Deprecated: fields keep their size; logs and does nothing.
    void setScale(float s);
    void setScale(float sx, float sy);

    void setText(const std::string& text);
    const std::string& getPreviousText() const { return previousText; }
    void setFontColor(engine::Color3B color);
    void setFontColor(engine::Color4B color);
    engine::Rect getBoundingBox() const;
    float getWidth() const { return getContentSize().width; }
    float getHeight() const { return getContentSize().height; }
    void Dim();
    void Brighten();
    void setEnabled(bool on);
    bool isEnabled() const { return enabled; }
    // Tab passes over a disabled field.
    bool acceptsFocus() const override { return enabled && EditBox::acceptsFocus(); }
    bool isPressed() const { return pressed; }
    void setInputChangedCallback(Callback callback) { inputChangedCallback = std::move(callback); }
    void setInputCompleteCallback(Callback callback) { inputCompleteCallback = std::move(callback); }
    void setInputChangedAndCompletedCallback(const Callback& callback);
    void setMaximumLength(int length) { maximumLength = length; }
    int getMaximumLength() const { return maximumLength; }
    engine::Node* getBackgroundSprite() const { return backgroundSprite; }

    virtual bool onTouchBegan(engine::Vec2 location);
    virtual void onTouchMoved(engine::Vec2 location);
    virtual void onTouchEnded(engine::Vec2 location);

    void editBoxEditingDidBegin(engine::EditBox* box) override;
    void editBoxEditingDidEnd(engine::EditBox* box) override;
    void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;
    void editBoxReturn(engine::EditBox* box) override;

    const char* kindName() const override { return "TextField"; }

    // The answer to a touch that begins inside the field.
    bool claimsTouches = true;
    // False: a line break in the text is refused.
    bool multiLineAllowed = false;

protected:
    TextField() = default;
    ~TextField() override;
    bool isMultiLine() const override { return multiLineAllowed; }

private:
    std::shared_ptr<engine::TouchListener> touchListener;
    engine::TouchDispatcher::ListenerId listenerId = 0;
    int touchId = -1;
    Callback inputChangedCallback;
    Callback inputCompleteCallback;
    std::vector<engine::Color3B> savedColors;
    bool pressed = false;
    bool enabled = true;
    int maximumLength = -1;
    std::string previousText;
    engine::Node* backgroundSprite = nullptr; // a child
};
