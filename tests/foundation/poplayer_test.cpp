/*
 * Opens a popup over a running screen and drives it with taps and the back key. A button click
 * runs the caller's slot, plays a sound and marks the popup as closing; its owner layer removes it
 * shortly afterwards through the delayed removal queue, which also gives the screen its input
 * back. The fixture registers frames of known size, so layout and touch points can be worked out
 * by hand, and replaces the link to record sounds.
 */
#include <string>
#include <vector>

#include "foundation/AppLink.h"
#include "foundation/PopLayer.h"
#include "node_fixture.h"

namespace {

// Each slot appends its own word and a space, so the one string shows which slots ran, how often
// and in what order.
class Caller : public engine::Ref {
public:
    void yes() { calls += "yes "; }
    void no() { calls += "no "; }
    void ok() { calls += "ok "; }
    void hide() { calls += "hide "; }
    std::string calls;
};

class SoundLink : public TnAppLink {
public:
    float screenScaleX() override { return 1.0f; }
    float screenScaleY() override { return 1.0f; }
    // Records the key instead of playing anything, so an empty list proves silence.
    unsigned int playSoundEffect(const char* key) override {
        sounds.push_back(key);
        return 1;
    }
    std::vector<std::string> sounds;
};

class PopLayerTest : public NodeTest {
protected:
    void SetUp() override {
        NodeTest::SetUp();
        // The frames have to be in the cache before the popup is created, since it builds its
        // panel and close button during create.
        addFrame("nopolygon/mh/popup_panel1.webp", 640, 481);
        addFrame("common/mh/btn_close.webp", 60, 60);
        addFrame("test/btn_yes.webp", 200, 80);
        addFrame("test/btn_no.webp", 200, 80);
        tnapp::setLink(&link);
        pop = PopLayer::create();
        ASSERT_NE(pop, nullptr);
    }
    // The link is a member of the fixture, so it is unregistered before the fixture is destroyed.
    void TearDown() override { tnapp::setLink(nullptr); }

    // Panel (640 x 481, anchor centre) at (360, 640): panel point (x, y) is world (40 + x, 399.5 + y).
    static engine::Vec2 onPanel(float x, float y) { return {40 + x, 399.5f + y}; }

    void open() {
        screen->addLayer(pop, true, 0);
        world.step();
    }
    bool isOpen() const { return pop->getParent() != nullptr; }

    SoundLink link;
    Caller caller;
    PopLayer* pop = nullptr;
};

TEST_F(PopLayerTest, DefaultLayout) {
    EXPECT_EQ(pop->m_popSize.width, 640);
    EXPECT_EQ(pop->m_popSize.height, 481);
    EXPECT_EQ(pop->m_panel->getPosition().x, 360);
    EXPECT_EQ(pop->m_panel->getPosition().y, 640);
    ASSERT_NE(pop->m_closeButton, nullptr);
    // The close button sits 54 in from the right and top edges: 640 - 54 = 586 and 481 - 54 = 427.
    // At width 500 it moves to 446.
    EXPECT_EQ(pop->m_closeButton->getPosition().x, 586);
    EXPECT_EQ(pop->m_closeButton->getPosition().y, 427);
    engine::Label* label = pop->getMessageLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->getPosition().x, 320);
    // The default height is 40 above the middle: 481 / 2 + 40 = 280.5. The width of 580 is the
    // panel's 640 less 60.
    EXPECT_FLOAT_EQ(label->getPosition().y, 280.5f);
    EXPECT_FLOAT_EQ(label->getDimensions().width, 580);

    // The argument is a fraction of the panel size less 20, counted from an offset of 24: 24 + 0.5
    // * 461 = 254.5. Values outside 0 to 1 are clamped, so -3 gives 24 and 7 gives 485. Across it
    // is 24 + 0.5 * 620.
    pop->setMessagePositionY(0.5f);
    EXPECT_FLOAT_EQ(label->getPosition().y, 254.5f);
    pop->setMessagePositionY(-3);
    EXPECT_FLOAT_EQ(label->getPosition().y, 24);
    pop->setMessagePositionY(7);
    EXPECT_FLOAT_EQ(label->getPosition().y, 24 + 461);
    pop->setMessagePositionX(0.5f);
    EXPECT_FLOAT_EQ(label->getPosition().x, 24 + 310);

    // Resizing puts the message back at its default place and drops the fractions set above: 300 /
    // 2 + 40 = 190.
    pop->setPopSize(500, 300);
    EXPECT_EQ(pop->m_closeButton->getPosition().x, 446);
    EXPECT_FLOAT_EQ(label->getPosition().y, 190);
    pop->setMessage("a\nb");
    EXPECT_EQ(label->getString(), "a\nb");
}

TEST_F(PopLayerTest, ClickRunsTheSlotAndClosesOnceLater) {
    TouchSprite* yes = pop->addYesBtnFrame("test/btn_yes.webp", 160, 100, &caller, poplayer_selector(Caller::yes));
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->getLocalZOrder(), 20);
    ASSERT_NE(yes->getSelectedImage(), nullptr);  // pressed copy made here
    EXPECT_EQ(yes->getSelectedImage()->getOpacity(), 200);
    // The pressed picture is shrunk by one unit of width: 199 of 200.
    EXPECT_FLOAT_EQ(yes->getSelectedImage()->getScaleX(), 199.0f / 200.0f);
    open();
    EXPECT_FALSE(inputOn(screen));

    world.tap(onPanel(160, 100));
    EXPECT_EQ(caller.calls, "yes ");
    EXPECT_EQ(link.sounds, std::vector<std::string>{"MH_BTN_CLICK"});
    EXPECT_TRUE(pop->m_bClosing);
    EXPECT_TRUE(isOpen());  // removed 0.01 s later, after the handler returned
    // Removal takes away the parent's reference, so the test holds its own to look at the popup
    // afterwards.
    pop->retain();
    world.advance(0.02f);
    EXPECT_FALSE(isOpen());
    EXPECT_TRUE(inputOn(screen));
    pop->release();
}

TEST_F(PopLayerTest, TwoClicksBeforeTheRemovalRunBothAndRemoveOnce) {
    pop->addOkBtnFrame("test/btn_yes.webp", 160, 100, &caller, poplayer_selector(Caller::ok));
    pop->addNoBtnFrame("test/btn_no.webp", 480, 100, &caller, poplayer_selector(Caller::no));
    open();
    world.tap(onPanel(160, 100));
    // The closing mark does not block further clicks, so the second slot runs as well. The removal
    // queue still holds the popup only once.
    world.tap(onPanel(480, 100));
    EXPECT_EQ(caller.calls, "ok no ");
    EXPECT_EQ(screen->m_removeLaterLayers.size(), 1u);
    world.advance(0.02f);
    EXPECT_TRUE(screen->m_upperLayers.empty());
}

TEST_F(PopLayerTest, ReleaseOutsideOrSwitchedOffPopupDoesNothing) {
    pop->addYesBtnFrame("test/btn_yes.webp", 160, 100, &caller, poplayer_selector(Caller::yes));
    open();
    world.touchDown(1, onPanel(160, 100));
    // The press lands on the button but the release is far from it, on the bare panel. No slot
    // runs, and the popup does not start to close.
    world.touchUp(1, onPanel(400, 300));
    EXPECT_EQ(caller.calls, "");
    EXPECT_FALSE(pop->m_bClosing);

    // A further modal popup above switches this one off: its buttons do not act.
    TnLayer* above = TnLayer::create();
    screen->addLayer(above, true, 0);
    world.tap(onPanel(160, 100));
    EXPECT_EQ(caller.calls, "");
    EXPECT_TRUE(link.sounds.empty());
}

// Without a visible close button the key runs the no slot if there is one, otherwise the ok slot.
// With the close button shown and a hide slot set, the hide slot runs even though an ok slot
// exists. The yes slot is set in every case and must never run from the back key.
TEST_F(PopLayerTest, BackKeyRunsExactlyOneSlot) {
    struct Case {
        bool no, ok, hideSlot, closeVisible;
        const char* expected;
    } cases[] = {
        {true, false, false, false, "no "},    // yes / no question
        {false, true, false, false, "ok "},    // ok-only notice
        {true, true, false, false, "no "},     // no and ok buttons
        {false, true, true, true, "hide "},    // close button shown: the hide slot
        {false, false, false, true, ""},       // nothing set: only closes
    };
    for (const Case& c : cases) {
        PopLayer* p = PopLayer::create();
        // Lives for one pass of the loop, so the popup that points at it is closed and removed
        // before the pass ends.
        Caller who;
        p->addYesBtnFrame("test/btn_yes.webp", 160, 100, &who, poplayer_selector(Caller::yes));
        if (c.no) p->addNoBtnFrame("test/btn_no.webp", 480, 100, &who, poplayer_selector(Caller::no));
        if (c.ok) p->addOkBtnFrame("test/btn_no.webp", 320, 100, &who, poplayer_selector(Caller::ok));
        if (c.hideSlot) p->setHideClickFunc(&who, poplayer_selector(Caller::hide));
        if (!c.closeVisible) p->hide_Back_Btn();
        screen->addLayer(p, true, 0);
        world.step();
        world.back();
        EXPECT_EQ(who.calls, c.expected);
        EXPECT_TRUE(p->m_bClosing);
        world.advance(0.02f);
        EXPECT_TRUE(screen->m_upperLayers.empty());
    }
}

TEST_F(PopLayerTest, BackKeyIgnoredOnceLeavingStarted) {
    pop->addNoBtnFrame("test/btn_no.webp", 480, 100, &caller, poplayer_selector(Caller::no));
    open();
    // Starts the exit by hand while the popup is still on the stack, so the key has to be refused
    // because of the leaving state and not for lack of a popup.
    pop->onExitTransitionStart();
    world.back();
    EXPECT_EQ(caller.calls, "");
    EXPECT_FALSE(pop->m_bClosing);
}

TEST_F(PopLayerTest, HideEndClosesWithoutSoundOrSlot) {
    // The popup is its own target here, and OnClick_Hide_End serves as the slot. It closes without
    // the click sound that the other buttons play.
    pop->addNoBtnFrame("test/btn_no.webp", 480, 100, pop, poplayer_selector(PopLayer::OnClick_Hide_End));
    open();
    world.back();
    EXPECT_TRUE(pop->m_bClosing);
    EXPECT_TRUE(link.sounds.empty());
    world.advance(0.02f);
    EXPECT_TRUE(screen->m_upperLayers.empty());
}

TEST_F(PopLayerTest, PopupWithoutOwnerOnlyMarksClosing) {
    pop->retain();
    // The popup was never added to a layer, so there is no owner to ask for removal and only the
    // mark changes.
    pop->OnClick_Hide_End();
    EXPECT_TRUE(pop->m_bClosing);
    pop->release();
}

TEST_F(PopLayerTest, BackdropCoversTheDesignArea) {
    engine::Sprite* backdrop = nullptr;
    for (engine::Node* c : pop->getChildren())
        if (c->getLocalZOrder() == 0) backdrop = dynamic_cast<engine::Sprite*>(c);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->getOpacity(), 196);
    EXPECT_EQ(backdrop->getColor().r, 0);
    EXPECT_EQ(backdrop->getContentSize().width, 720);
    EXPECT_EQ(backdrop->getContentSize().height, 1280);
    // The same node is the one a caller reaches to change the dimming.
    EXPECT_EQ(pop->getBackdrop(), backdrop);
    pop->setBackdropOpacity(204);
    EXPECT_EQ(backdrop->getOpacity(), 204);
}

}  // namespace
