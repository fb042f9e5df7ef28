/*
 * Implements a text box whose length limit counts UTF-8 code points, not bytes. setText replaces
 * the text silently, while typeText appends one character at a time and reports each step to the
 * delegate. Both cut at _maxLength with the same sequence-length helper, so they agree on what one
 * character is.
 */
#include "engine/EditBox.h"

#include <algorithm>

#include "engine/Events.h"
#include "engine/Sprite.h"

namespace engine {
namespace ui {

namespace {

// Byte length of the UTF-8 sequence starting with c (1 for a stray byte).
size_t sequenceLength(unsigned char c) {
    if (c >= 0xF0 && c < 0xF8) return 4;
    // 0xE2 gives 3; 0xF8 and above also reach this line and give 1, so a scan moves on.
    if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0) return 2;
    return 1;
}

size_t countCodePoints(const std::string& s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); i += sequenceLength(static_cast<unsigned char>(s[i]))) ++n;
    return n;
}

// The first n code points.
std::string firstCodePoints(const std::string& s, size_t n) {
    size_t i = 0;
    for (size_t k = 0; k < n && i < s.size(); ++k) i += sequenceLength(static_cast<unsigned char>(s[i]));
    // A sequence cut off at the end can push i past the size, hence the min.
    return s.substr(0, std::min(i, s.size()));
}

}  // namespace

EditBox* EditBox::create(const Size& size, NineSliceSprite* normal) {
    auto* b = new EditBox();
    if (!b->initWithSize(size, normal)) {
        delete b;
        return nullptr;
    }
    b->autorelease();
    return b;
}

bool EditBox::initWithSize(const Size& size, NineSliceSprite* normal) {
    if (size.width < 0.f || size.height < 0.f || !Node::init()) return false;
    setContentSize(size);
    // A sprite that already has a parent is left there, and the box then has no background.
    if (normal && !normal->getParent()) {
        _background = normal;
        normal->setPreferredSize(size);
        normal->setAnchorPoint(Vec2(0.f, 0.f));
        normal->setPosition(0.f, 0.f);
        Node::addChild(normal, -1);
    }
    setTouchEnabled(true);
    return true;
}

void EditBox::setText(const std::string& text) {
    _text = _maxLength > 0 ? firstCodePoints(text, size_t(_maxLength)) : text;
}

void EditBox::typeText(const std::string& text) {
    // The delegate may drop the box while it runs.
    retain();
    if (_delegate) _delegate->editBoxEditingDidBegin(this);
    for (size_t i = 0; i < text.size();) {
        // A truncated last sequence is taken as the bytes that remain.
        const size_t len = std::min(sequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        const std::string ch = text.substr(i, len);
        i += len;
        // With a limit of 3 and "ab" present, typing "cde" adds only "c" and reports one change.
        if (_maxLength > 0 && countCodePoints(_text) >= size_t(_maxLength)) continue;
        _text += ch;
        if (_delegate) _delegate->editBoxTextChanged(this, _text);
    }
    if (_delegate) _delegate->editBoxEditingDidEnd(this);
    if (_delegate) _delegate->editBoxReturn(this);
    // Balances the retain above, but later, so the box outlives this call even if the delegate
    // dropped it.
    autorelease();
}

void EditBox::onTouchEnded(Touch* touch, Event* event) {
    Widget::onTouchEnded(touch, event);
    if (m_touchHit && touch && _enabled && hitTest(touch->getLocation())) openKeyboard();
}

}  // namespace ui
}  // namespace engine
