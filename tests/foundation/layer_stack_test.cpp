/*
 * Stacks layers above an owner layer and checks which of them receive touch and key input.
 * addLayer puts a layer on top, and a modal one switches off what lies below; removeLayer takes
 * one away and runs a pass that hands input back; removeLayerLater queues the removal for a timer.
 * Later tests cover the forms of init, the entered mark and the effect of the switches on real
 * taps.
 */
#include <string>
#include <vector>

#include "foundation/AppLink.h"
#include "node_fixture.h"

namespace {

// Counts the stack's reports to its owner.
class CountingLayer : public TnLayer {
public:
    // The new layer is autoreleased, so it lives on only once a parent or the test holds it.
    static CountingLayer* create() {
        CountingLayer* l = new CountingLayer();
        l->init();
        l->autorelease();
        return l;
    }
    void onAddedLayer() override { ++added; }
    void onRemovedLayer() override { ++removed; }
    int added = 0;
    int removed = 0;
};

class LayerStack : public NodeTest {
protected:
    TnLayer* popup() { return TnLayer::create(); }
    // Gives one character per layer: '-' without a parent, '1' with input on, '0' with input off.
    // "01--" therefore means the screen is off, p1 is on, and p2 and p3 are not on the stack.
    // inputOn also fails the test if a layer's touch and key switches differ.
    std::string states(const std::vector<TnLayer*>& layers) {
        std::string s;
        for (TnLayer* l : layers) s += l->getParent() == nullptr ? '-' : (inputOn(l) ? '1' : '0');
        return s;
    }
};

TEST_F(LayerStack, ModalPopupsOpenAndCloseAsInTheWorkedExample) {
    TnLayer* p1 = popup();
    TnLayer* p2 = popup();
    TnLayer* p3 = popup();
    p1->retain();  // keep them inspectable after removal
    p2->retain();
    p3->retain();
    std::vector<TnLayer*> all{screen, p1, p2, p3};

    EXPECT_TRUE(screen->addLayer(p1, true, 0));
    EXPECT_EQ(states(all), "01--");
    screen->addLayer(p2, true, 0);
    EXPECT_EQ(states(all), "001-");
    screen->addLayer(p3, true, 0);
    EXPECT_EQ(states(all), "0001");
    EXPECT_EQ(p3->m_parentLayer, screen);
    EXPECT_TRUE(screen->isUpLayerExistAndModal());

    EXPECT_TRUE(screen->removeLayer(p3));
    EXPECT_EQ(states(all), "001-");
    // Taking p1 out of the middle puts modal p2 directly above the screen, so the screen stays off
    // and p2 stays on.
    EXPECT_TRUE(screen->removeLayer(p1));  // not the top one
    EXPECT_EQ(states(all), "0-1-");
    EXPECT_TRUE(screen->removeLayer(p2));
    EXPECT_EQ(states(all), "1---");
    EXPECT_FALSE(screen->isUpLayerExistAndModal());

    p1->release();
    p2->release();
    p3->release();
}

TEST_F(LayerStack, MixedModalAndNonModalEntries) {
    TnLayer* n = popup();
    TnLayer* p = popup();
    TnLayer* q = popup();
    q->retain();
    std::vector<TnLayer*> all{screen, n, p, q};

    screen->addLayer(n, false, 0);
    EXPECT_EQ(states(all), "11--");
    EXPECT_FALSE(screen->isUpLayerExistAndModal());
    screen->addLayer(p, true, 0);
    EXPECT_EQ(states(all), "001-");
    // Adding a non-modal layer changes nobody's switch: p keeps its input, and n and the screen
    // stay off because of p.
    screen->addLayer(q, false, 0);
    EXPECT_EQ(states(all), "0011");
    // The pass looks only at the entry directly above: the screen comes back on under N.
    screen->removeLayer(q);
    // Modal p is directly above n, so n is off. The entry directly above the screen is the
    // non-modal n, so the screen is on.
    EXPECT_EQ(states(all), "101-");
    // Still true although the screen has its input back, so this query cannot stand in for
    // checking the switches.
    EXPECT_TRUE(screen->isUpLayerExistAndModal());
    q->release();
}

TEST_F(LayerStack, RemovalEdgeCases) {
    // Empty stack: false and nothing switched on.
    screen->m_touchListener->setEnabled(false);
    screen->m_keyListener->setEnabled(false);
    TnLayer* stray = popup();
    EXPECT_FALSE(screen->removeLayer(stray));
    EXPECT_FALSE(inputOn(screen));

    // The only popup's removal switches the screen on, even though it was off before.
    TnLayer* p = popup();
    screen->addLayer(p, true, 0);
    screen->removeLayer(p);
    EXPECT_TRUE(inputOn(screen));
    EXPECT_EQ(p->getParent(), nullptr);

    // A layer that is not on the stack: true, and the enabling pass runs again.
    TnLayer* top = popup();
    screen->addLayer(top, true, 0);
    // The top layer is switched off by hand; finding it on again proves that the pass ran although
    // no entry was removed.
    top->m_touchListener->setEnabled(false);
    top->m_keyListener->setEnabled(false);
    EXPECT_TRUE(screen->removeLayer(stray));
    EXPECT_TRUE(inputOn(top));
    EXPECT_FALSE(inputOn(screen));
}

TEST_F(LayerStack, ReportsEveryAdditionAndRemovedEntry) {
    CountingLayer* owner = CountingLayer::create();
    screen->addLayer(owner, false, 0);
    TnLayer* p = popup();
    // The third argument ends up as the layer's local z order, here 3.
    owner->addLayer(p, true, 3);
    owner->addLayer(popup(), true, 0);
    EXPECT_EQ(owner->added, 2);
    EXPECT_EQ(p->getLocalZOrder(), 3);
    owner->removeLayer(p);
    EXPECT_EQ(owner->removed, 1);
    owner->removeLayer(p);  // nothing matches any more
    EXPECT_EQ(owner->removed, 1);
}

TEST_F(LayerStack, RemoveLaterServesAllRequestsInOneTimerRun) {
    CountingLayer* owner = CountingLayer::create();
    screen->addLayer(owner, false, 0);
    TnLayer* a = popup();
    TnLayer* b = popup();
    owner->addLayer(a, true, 0);
    owner->addLayer(b, true, 0);
    EXPECT_TRUE(owner->removeLayerLater(b));
    EXPECT_TRUE(owner->removeLayerLater(a));
    // The return value is not checked for a repeated request. What matters is that the layer is
    // still removed, and reported, once.
    owner->removeLayerLater(a);  // queued twice: the second call only re-runs the pass
    EXPECT_EQ(a->getParent(), owner);
    EXPECT_EQ(b->getParent(), owner);

    // Until the timer fires both popups keep their parent. One run then empties the queue, giving
    // two reports for three requests, and the timer unschedules itself.
    world.advance(0.01f);
    world.step();
    EXPECT_EQ(owner->removed, 2);
    EXPECT_TRUE(owner->m_upperLayers.empty());
    EXPECT_TRUE(owner->m_removeLaterLayers.empty());
    EXPECT_TRUE(inputOn(owner));
    EXPECT_FALSE(owner->isScheduled(ENGINE_TIMER(TnLayer::removeLayerLaterTimer)));
}

// Supplies different factors for the two axes, so that swapped or shared scales would be noticed.
class FixedScale : public TnAppLink {
public:
    float screenScaleX() override { return 1.0f; }
    float screenScaleY() override { return 0.8205f; }
    unsigned int playSoundEffect(const char*) override { return 0; }
};

TEST_F(LayerStack, InitialisationForms) {
    TnLayer* plain = new TnLayer();
    EXPECT_FALSE(plain->m_bEntered);
    EXPECT_EQ(plain->m_parentLayer, nullptr);
    // Switched off before init, so finding input on afterwards shows that init itself enables the
    // listeners, touch and key alike.
    plain->m_touchListener->setEnabled(false);
    ASSERT_TRUE(plain->init());
    EXPECT_TRUE(inputOn(plain));
    EXPECT_EQ(plain->getOpacity(), 0);  // transparent by default
    plain->release();

    // Without a registered manager the scale stays 1.
    TnLayer* unscaled = new TnLayer();
    ASSERT_TRUE(unscaled->init(true));
    EXPECT_FLOAT_EQ(unscaled->getScaleY(), 1.0f);
    unscaled->release();

    FixedScale link;
    // The link is a local object, so it is unregistered at the end of this block, before it goes
    // out of scope.
    tnapp::setLink(&link);
    TnLayer* scaled = new TnLayer();
    ASSERT_TRUE(scaled->init(true));
    EXPECT_FLOAT_EQ(scaled->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(scaled->getScaleY(), 0.8205f);
    scaled->release();
    tnapp::setLink(nullptr);

    TnLayer* coloured = new TnLayer();
    // The alpha of the colour becomes the opacity, 196 here, where the plain form leaves it at 0.
    ASSERT_TRUE(coloured->init(engine::Color4B(0, 0, 0, 196)));
    EXPECT_EQ(coloured->getOpacity(), 196);
    EXPECT_TRUE(inputOn(coloured));
    coloured->release();
}

TEST_F(LayerStack, EnteredMarkFollowsTheStage) {
    EXPECT_TRUE(screen->m_bEntered);
    TnLayer* p = popup();
    EXPECT_FALSE(p->m_bEntered);
    screen->addLayer(p, true, 0);
    EXPECT_TRUE(p->m_bEntered);
    // The mark falls as soon as the exit transition starts, while the popup is still on the stack.
    // The later removal leaves it false.
    p->onExitTransitionStart();
    EXPECT_FALSE(p->m_bEntered);
    p->retain();
    screen->removeLayer(p);
    EXPECT_FALSE(p->m_bEntered);
    p->release();
}

// A screen button follows the callers' convention: it acts only while its layer's touch
// switch is on, so a modal popup above keeps it from acting.
class ButtonScreen : public TnLayer {
public:
    static ButtonScreen* create() {
        ButtonScreen* l = new ButtonScreen();
        l->init();
        l->autorelease();
        return l;
    }
    // Counts without looking at the switch itself, so an unchanged count means that the disabled
    // listener delivered nothing.
    void onTouchesEnded(const std::vector<engine::Touch*>&, engine::Event*) override { ++touchesEnded; }
    int touchesEnded = 0;
};

TEST_F(LayerStack, ModalPopupSwitchesOffTheScreensOwnTouchHandlers) {
    ButtonScreen* s = ButtonScreen::create();
    screen->addLayer(s, false, 0);
    world.tap({100, 100});
    EXPECT_EQ(s->touchesEnded, 1);

    TnLayer* modal = popup();
    // The popup goes onto s and not onto the screen, because it is the owner of the stack, s,
    // whose input this test needs switched off.
    s->addLayer(modal, true, 0);
    world.tap({100, 100});
    EXPECT_EQ(s->touchesEnded, 1);  // its listener is off

    s->removeLayer(modal);
    world.tap({100, 100});
    EXPECT_EQ(s->touchesEnded, 2);
}

}  // namespace
