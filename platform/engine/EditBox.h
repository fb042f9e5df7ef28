// A single-line text field and its delegate. Headless: there is no keyboard; text arrives
// through setText or typeText (the test kit's typing).
#pragma once

#include <string>

#include "engine/ScrollView.h"

namespace engine {

class NineSliceSprite;

namespace ui {

class EditBox;

class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox*) {}
    virtual void editBoxEditingDidEnd(EditBox*) {}
    virtual void editBoxTextChanged(EditBox*, const std::string&) {}
    virtual void editBoxReturn(EditBox* box) = 0;
};

class EditBox : public Widget {
public:
    enum class InputMode { ANY, EMAIL_ADDRESS, NUMERIC, PHONE_NUMBER, URL, DECIMAL, SINGLE_LINE };
    enum class InputFlag { PASSWORD, SENSITIVE, INITIAL_CAPS_WORD, INITIAL_CAPS_SENTENCE, INITIAL_CAPS_ALL_CHARACTERS };
    enum class ReturnType { DEFAULT, DONE, SEND, SEARCH, GO, NEXT };

    // The background may be null. Null for a negative size.
    static EditBox* create(const Size& size, NineSliceSprite* normal);

    void setText(const std::string& text);
    const std::string& getText() const { return _text; }
    void setPlaceHolder(const std::string& text) { _placeHolder = text; }
    const std::string& getPlaceHolder() const { return _placeHolder; }
    // In characters (UTF-8 code points); 0 or less: no limit.
    void setMaxLength(int n) { _maxLength = n; }
    int getMaxLength() const { return _maxLength; }
    void setInputMode(InputMode m) { _inputMode = m; }
    InputMode getInputMode() const { return _inputMode; }
    void setInputFlag(InputFlag f) { _inputFlag = f; }
    InputFlag getInputFlag() const { return _inputFlag; }
    void setReturnType(ReturnType r) { _returnType = r; }
    ReturnType getReturnType() const { return _returnType; }
    void setFontColor(const Color3B& c) { _fontColour = c; }
    const Color3B& getFontColor() const { return _fontColour; }

    // Not owned.
    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return _delegate; }

    // Recorded: there is no keyboard to show. A tap ending inside the box opens it too.
    void openKeyboard() { ++_keyboardOpens; }
    int getKeyboardOpenCount() const { return _keyboardOpens; }

    // One editing session as a keyboard would give it: began, changed once per character
    // typed (characters beyond the maximum length are dropped), ended, return.
    void typeText(const std::string& text);

    NineSliceSprite* getBackground() const { return _background; }

    void onTouchEnded(Touch* touch, Event* event) override;

    std::string typeNameForTests() const override { return "EditBox"; }
    std::string describeForTests() const override { return _text; }

private:
    bool initWithSize(const Size& size, NineSliceSprite* normal);

    std::string _text;
    std::string _placeHolder;
    int _maxLength = 0;
    InputMode _inputMode = InputMode::SINGLE_LINE;
    InputFlag _inputFlag = InputFlag::INITIAL_CAPS_ALL_CHARACTERS;
    ReturnType _returnType = ReturnType::DEFAULT;
    Color3B _fontColour = Color3B::WHITE;
    EditBoxDelegate* _delegate = nullptr;
    NineSliceSprite* _background = nullptr;  // a child
    int _keyboardOpens = 0;
};

}  // namespace ui
}  // namespace engine
