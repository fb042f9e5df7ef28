// The edit box: the delegate's calls in order, the length limit in characters, and a tap
// opening the (recorded) keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "testkit/World.h"

using namespace engine;
using engine::ui::EditBox;
using engine::ui::EditBoxDelegate;
using testkit::World;

namespace {

// Flattens each delegate call into one string, so a whole typing session can be compared as a
// single list, in call order.
class Recorder : public EditBoxDelegate {
public:
    void editBoxEditingDidBegin(EditBox*) override { calls.push_back("begin"); }
    // The end call carries no text, so the recorder reads what the box itself holds at that
    // moment.
    void editBoxEditingDidEnd(EditBox* b) override { calls.push_back("end:" + b->getText()); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { calls.push_back("changed:" + text); }
    void editBoxReturn(EditBox*) override { calls.push_back("return"); }
    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST(UiEditBox, TypingCallsTheDelegateInOrderWithinTheLengthLimit) {
    World w;
    EditBox* box = EditBox::create(Size(300, 60), nullptr);
    ASSERT_NE(box, nullptr);
    Recorder r;
    box->setDelegate(&r);
    box->setPlaceHolder("name");
    box->setInputMode(EditBox::InputMode::SINGLE_LINE);
    box->setReturnType(EditBox::ReturnType::DONE);

    // One typeText() call is a whole session: begin, one change per character with the full text
    // so far, then end and return.
    box->typeText("abc");
    EXPECT_EQ(r.calls, (Calls{"begin", "changed:a", "changed:ab", "changed:abc", "end:abc", "return"}));

    // The limit counts characters, not bytes; extra characters are dropped without a change call.
    r.calls.clear();
    // The expected list below starts with "begin", so setting the text from code must not report a
    // change to the delegate.
    box->setText("");
    box->setMaxLength(3);
    // Four characters in six bytes: the limit of 3 keeps é, t, é, which is five bytes, and drops
    // the s.
    box->typeText("\xC3\xA9t\xC3\xA9s");  // "étés"
    EXPECT_EQ(r.calls, (Calls{"begin", "changed:\xC3\xA9", "changed:\xC3\xA9t", "changed:\xC3\xA9t\xC3\xA9",
                              "end:\xC3\xA9t\xC3\xA9", "return"}));
    // The limit also cuts text set from code, not just typed text.
    box->setText("abcdef");
    EXPECT_EQ(box->getText(), "abc");
    EXPECT_EQ(box->getPlaceHolder(), "name");
    EXPECT_EQ(box->getReturnType(), EditBox::ReturnType::DONE);
}

TEST(UiEditBox, ATapInsideOpensTheKeyboard) {
    World w;
    Scene* scene = Scene::create();
    w.run(scene);
    EditBox* box = EditBox::create(Size(300, 60), nullptr);
    box->setPosition(360, 640);  // centred: 210..510 x 610..670
    scene->addChild(box);
    w.tap(Vec2(360, 640));
    EXPECT_EQ(box->getKeyboardOpenCount(), 1);
    // A tap at (100, 100) is outside the box on both axes, so the count stays at 1.
    w.tap(Vec2(100, 100));
    EXPECT_EQ(box->getKeyboardOpenCount(), 1);
    box->openKeyboard();
    EXPECT_EQ(box->getKeyboardOpenCount(), 2);
    // A negative width makes create() return null instead of a box.
    EXPECT_EQ(EditBox::create(Size(-1, 10), nullptr), nullptr);
}
