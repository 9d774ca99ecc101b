#pragma once

#include "engine/event/TouchDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <string>

namespace engine {

class EditBox;
class DrawNode;

// What an edit box tells its owner. Every operation does nothing by default.
class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox*) {}
    virtual void editBoxEditingDidEnd(EditBox*) {}
    virtual void editBoxTextChanged(EditBox*, const std::string&) {}
    virtual void editBoxReturn(EditBox*) {}
};

// A single text field that takes keyboard text while it is being edited (the engine's
// stand-in for a phone's native edit box). The director routes typed text and keys to
// the box being edited. Editing happens at a caret that the arrow keys, Home and End move
// (with Shift they extend a selection, drawn behind the text); typing or pasting replaces the
// selection. Its text is drawn only inside the box: a single line that is wider than the box
// scrolls so that the caret stays in view while editing and shows its start otherwise; a
// multi-line box wraps at its width.
class EditBox : public Node {
public:
    enum class InputMode { Any, EmailAddress, Numeric, PhoneNumber, Url, Decimal, SingleLine };
    enum class InputFlag { Password, Sensitive, InitialCapsWord, InitialCapsSentence, InitialCapsAllCharacters,
                           LowercaseAllCharacters };
    enum class ReturnType { Default, Done, Send, Search, Go, Next };

    static RefPtr<EditBox> create(Size size);

    void setText(const std::string& text);
    const std::string& getText() const { return m_text; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return m_placeholder; }
    void setFont(const std::string& font, float size);
    void setFontColor(Color4B color);
    void setPlaceholderFont(const std::string& font, float size);
    void setPlaceholderFontColor(Color4B color);
    // 0 or less = no limit; counted in characters.
    void setMaxLength(int length) { m_maxLength = length; }
    int getMaxLength() const { return m_maxLength; }
    void setInputMode(InputMode mode) { m_inputMode = mode; }
    InputMode getInputMode() const { return m_inputMode; }
    void setInputFlag(InputFlag flag);
    InputFlag getInputFlag() const { return m_inputFlag; }
    void setReturnType(ReturnType type) { m_returnType = type; }
    ReturnType getReturnType() const { return m_returnType; }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setDelegate(EditBoxDelegate* delegate) { m_delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return m_delegate; }
    // With touch off, only openKeyboard() starts editing (owners with their own touch handling).
    void setTouchEnabled(bool enabled);

    void openKeyboard();
    void closeKeyboard();
    bool isEditing() const { return m_editing; }

    // Keyboard input while editing.
    void insertText(const std::string& utf8);
    // The selection, or else the character before (after) the caret.
    void deleteBackward();
    void deleteForward();
    void returnPressed();
    enum class CaretMove { Left, Right, Home, End };
    // With `extend`, the selection grows or shrinks from where it started; without it a
    // selection collapses to its side first.
    void moveCaret(CaretMove move, bool extend);
    void selectAll();
    // Through the clipboard (Clipboard). A password is never copied out.
    void copySelection();
    void cutSelection();
    void paste();
    // Byte offsets into the text: the caret, and the selection's start and end (equal: none).
    size_t getCaret() const { return m_caret; }
    size_t getSelectionStart() const { return std::min(m_anchor, m_caret); }
    size_t getSelectionEnd() const { return std::max(m_anchor, m_caret); }
    bool hasSelection() const { return m_anchor != m_caret; }
    std::string getSelectedText() const { return m_text.substr(getSelectionStart(), getSelectionEnd() - getSelectionStart()); }
    // Whether Tab may move the keyboard here (shown, and enabled where the owner has a say).
    virtual bool acceptsFocus() const { return isVisibleInHierarchy(); }

    // What is shown: the text (masked for passwords) or the placeholder.
    std::string getDisplayedText() const;
    // Where the shown text lies in the box's own coordinates (it may reach past the box,
    // which draws only its inner part, between the side margins).
    Rect getTextRect() const;
    Rect getTextClipRect() const;
    void setContentSize(Size size) override;
    const char* kindName() const override { return "EditBox"; }

protected:
    EditBox() = default;
    ~EditBox() override;
    // One line that scrolls, or lines that wrap at the box's width.
    virtual bool isMultiLine() const { return false; }
    // What create() does, for subclasses that make themselves.
    void initWithSize(Size size);
    void onExit() override;

private:
    void refresh();
    // Replaces the selection by `text` and tells the delegate.
    void replaceSelection(const std::string& text);
    void changed();
    // Where the caret is drawn for a byte offset, in the label's coordinates.
    float offsetOf(size_t byte) const;
    std::string m_text;
    size_t m_caret = 0, m_anchor = 0;
    // Caret and anchor before the change the delegate hears about: a delegate that puts the
    // previous text back (a refused character) gets them back too; any other text set then
    // (a field that formats what is typed) puts the caret at its end.
    size_t m_caretBefore = 0, m_anchorBefore = 0;
    std::string m_textBefore;
    bool m_changing = false;
    float m_scroll = 0; // how far a long line is moved left to keep the caret in view
    std::string m_placeholder;
    std::string m_font = "DejaVu Sans";
    float m_fontSize = 20;
    std::string m_placeholderFontName = "DejaVu Sans";
    float m_placeholderFontSize = 20;
    Color4B m_fontColor{0, 0, 0, 255};
    Color4B m_placeholderColor{160, 160, 160, 255};
    int m_maxLength = 0;
    InputMode m_inputMode = InputMode::SingleLine;
    InputFlag m_inputFlag = InputFlag::InitialCapsSentence;
    ReturnType m_returnType = ReturnType::Default;
    TextHAlignment m_alignment = TextHAlignment::Left;
    EditBoxDelegate* m_delegate = nullptr;
    bool m_editing = false;
    RefPtr<Label> m_label; // draws only within the clip rectangle
    Rect m_clipRect;
    RefPtr<DrawNode> m_caretNode;
    RefPtr<DrawNode> m_selectionNode;
    TouchDispatcher::ListenerId m_listenerId = 0;
};

} // namespace engine
