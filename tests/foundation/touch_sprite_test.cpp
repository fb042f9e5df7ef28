/*
 * Tests the TouchSprite button from touch input to callback, together with the node-tree helpers
 * declared beside it. The fixture places one button with three images on the screen; tests send
 * touches through the world, then read the callback's record and the set of visible images. A
 * press runs from began through moves to ended, and the target's answer to began decides whether
 * the button follows the touch at all. Later tests cover replaced and generated images, geometry,
 * and helpers that walk parents or children.
 */
#include <string>
#include <vector>

#include "foundation/TouchSprite.h"
#include "node_fixture.h"

namespace {

struct Report {
    int event;
    int tag;
    bool inside;
};

// Target of the button callbacks: records every report and answers as told.
class Recorder : public engine::Ref {
public:
    bool onButton(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int tag, bool inside) {
        reports.push_back({event, tag, inside});
        // Only the answer to began can be switched; other events are accepted.
        if (event == CLICK_EVENT_BEGAN) return takeBegan;
        return true;
    }
    // Writes each report as the event number and i or o for inside or outside, followed by a
    // space. A click reads "0i 2i ", with began as 0 and ended as 2; moves appear as 1.
    std::string events() const {
        std::string s;
        for (const Report& r : reports) s += std::to_string(r.event) + (r.inside ? "i" : "o") + " ";
        return s;
    }
    std::vector<Report> reports;
    bool takeBegan = true;
};

// Sets up one button with normal, pressed and disabled images of equal size, so its bounds do not
// depend on the image shown.
class TouchSpriteTest : public NodeTest {
protected:
    void SetUp() override {
        NodeTest::SetUp();
        normal = solid(100, 50);
        pressed = solid(100, 50);
        disabled = solid(100, 50);
        // Kept alive so that tests may look at images the button has let go.
        normal->retain();
        pressed->retain();
        disabled->retain();
        button = new TouchSprite();
        button->init();
        button->initWithNormalSprite(normal, pressed, disabled, &target, click_selector(Recorder::onButton));
        button->autorelease();
        button->setPosition(300, 300);  // anchor (0.5, 0.5): covers 250..350 x 275..325
        button->setTag(7);
        screen->addChild(button);
    }
    void TearDown() override {
        // Pairs with the three retains in SetUp.
        normal->release();
        pressed->release();
        disabled->release();
    }
    // Lists the visible images, so an expected "P" also proves that the other two are hidden; two
    // at once would read "NP".
    std::string look() {
        return std::string(normal->isVisible() ? "N" : "") + (pressed->isVisible() ? "P" : "") +
               (disabled->isVisible() ? "D" : "");
    }

    Recorder target;
    engine::Sprite* normal = nullptr;
    engine::Sprite* pressed = nullptr;
    engine::Sprite* disabled = nullptr;
    TouchSprite* button = nullptr;
};

TEST_F(TouchSpriteTest, InitialisationPlacesTheImages) {
    EXPECT_TRUE(button->getTouchEnable());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->isSelected());
    EXPECT_EQ(look(), "N");
    EXPECT_EQ(button->getContentSize().width, 100);
    // The negative orders put the images behind children added with the default order 0. The tags
    // 10, 20 and 30 mark normal, pressed and disabled.
    EXPECT_EQ(normal->getLocalZOrder(), -30);
    EXPECT_EQ(normal->getTag(), 10);
    EXPECT_EQ(pressed->getLocalZOrder(), -20);
    EXPECT_EQ(pressed->getTag(), 20);
    EXPECT_EQ(disabled->getLocalZOrder(), -10);
    EXPECT_EQ(disabled->getTag(), 30);
    EXPECT_EQ(normal->getAnchorPoint().x, 0);

    // A button without images or target is still created, but has no size and starts with touch
    // off.
    TouchSprite* plain = TouchSprite::create(nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->getTouchEnable());  // no target
    EXPECT_EQ(plain->getContentSize().width, 0);
}

TEST_F(TouchSpriteTest, ClickReportsBeganThenEndedInside) {
    world.touchDown(1, {300, 300});
    EXPECT_EQ(look(), "P");
    EXPECT_TRUE(button->isSelected());
    world.touchUp(1, {300, 300});
    EXPECT_EQ(target.events(), "0i 2i ");
    // The tag set in SetUp is what the callback receives, so one target can tell several buttons
    // apart.
    EXPECT_EQ(target.reports[1].tag, 7);
    EXPECT_EQ(look(), "N");
}

TEST_F(TouchSpriteTest, RefusedBeganGetsNoLaterReports) {
    // Began is still reported once, since the target has to be asked. After its refusal the button
    // neither shows the pressed image nor follows the finger.
    target.takeBegan = false;
    world.touchDown(1, {300, 300});
    EXPECT_EQ(look(), "N");
    world.touchMove(1, {310, 300});
    world.touchUp(1, {310, 300});
    EXPECT_EQ(target.events(), "0i ");
}

TEST_F(TouchSpriteTest, SlidingOutAndBackAndReleasingOutside) {
    world.touchDown(1, {300, 300});
    // x = 500 lies outside 250..350, so the pressed look goes, but the touch is still followed:
    // coming back restores it, and a release outside still reports ended, marked as outside.
    world.touchMove(1, {500, 300});
    EXPECT_EQ(look(), "N");
    world.touchMove(1, {310, 310});
    EXPECT_EQ(look(), "P");
    world.touchUp(1, {600, 300});
    EXPECT_EQ(target.events(), "0i 1o 1i 2o ");
    EXPECT_EQ(look(), "N");
}

TEST_F(TouchSpriteTest, EdgesCountAsInside) {
    // Opposite corners of the area 250..350 x 275..325 both count, while 249 is one unit too far
    // left and adds no report.
    world.tap({250, 275});
    world.tap({350, 325});
    world.tap({249, 300});
    EXPECT_EQ(target.events(), "0i 2i 0i 2i ");
}

TEST_F(TouchSpriteTest, DisabledOrHiddenButtonsReportNothing) {
    button->setEnabled(false);
    EXPECT_EQ(look(), "D");
    world.tap({300, 300});
    EXPECT_TRUE(target.reports.empty());

    button->setDisabledImage(nullptr);
    EXPECT_EQ(button->getDisabledImage(), nullptr);
    EXPECT_TRUE(normal->isVisible());  // no disabled image: the normal one stays
    world.tap({300, 300});
    EXPECT_TRUE(target.reports.empty());

    button->setEnabled(true);
    // The button itself is visible and enabled here, so the hidden parent alone must stop the tap.
    screen->setVisible(false);  // a hidden ancestor
    world.tap({300, 300});
    EXPECT_TRUE(target.reports.empty());
    screen->setVisible(true);

    button->m_bTouchEnable = false;  // screens switch buttons off this way
    world.tap({300, 300});
    EXPECT_TRUE(target.reports.empty());
    button->setTouchEnable(true);
    world.tap({300, 300});
    EXPECT_EQ(target.events(), "0i 2i ");
}

TEST_F(TouchSpriteTest, ButtonDisabledWhilePressedKeepsItsPressedLook) {
    world.touchDown(1, {300, 300});
    // The flag is also consulted for a touch already begun. The release is therefore dropped, and
    // nothing clears the tracking and selected states.
    button->m_bTouchEnable = false;
    world.touchUp(1, {300, 300});
    EXPECT_EQ(target.events(), "0i ");
    EXPECT_TRUE(button->m_bTracking);
    EXPECT_TRUE(button->isSelected());
}

TEST_F(TouchSpriteTest, TakenTouchStopsTheEventBelow) {
    Recorder below;
    TouchSprite* under = TouchSprite::create(nullptr, nullptr, nullptr, &below, click_selector(Recorder::onButton));
    // Without images the button has no size of its own, so the area must be set by hand. It covers
    // 100..500 each way and surrounds the upper button.
    under->setContentSize(engine::Size(400, 400));
    under->setPosition(300, 300);
    screen->addChild(under, -1);  // drawn first, asked last
    world.tap({300, 300});
    EXPECT_EQ(target.events(), "0i 2i ");
    EXPECT_TRUE(below.reports.empty());

    // A refused began passes on to the button below, which then gets the whole click.
    target.takeBegan = false;
    world.tap({300, 300});
    EXPECT_EQ(below.events(), "0i 2i ");
}

TEST_F(TouchSpriteTest, SwitchedOffListenerIgnoresEverything) {
    world.touchDown(1, {300, 300});
    // Switching the listener off in the middle of a press loses the ended report as well.
    button->m_multiTouchListener->setEnabled(false);
    world.touchUp(1, {300, 300});
    EXPECT_EQ(target.events(), "0i ");
}

TEST_F(TouchSpriteTest, VisibilityToggleDropsThePressedLook) {
    // Called directly, without a touch, so only the look changes and no report is made.
    button->selected();
    EXPECT_EQ(look(), "P");
    button->setVisible(false);
    button->setVisible(true);
    EXPECT_EQ(look(), "N");

    // Opacity and colour also reach images that are hidden at the moment, so a later change of
    // state shows no stale values.
    button->setOpacity(100);
    EXPECT_EQ(normal->getOpacity(), 100);
    EXPECT_EQ(disabled->getOpacity(), 100);
    button->setColor(engine::Color3B(1, 2, 3));
    EXPECT_EQ(pressed->getColor().g, 2);

    button->setEnabled(false);
    button->selected();
    button->unselected();
    EXPECT_EQ(look(), "D");  // a disabled button keeps its disabled image
}

TEST_F(TouchSpriteTest, AutoCreatedPressedImage) {
    addFrame("test/btn.webp", 100, 50);
    TouchSprite* b = TouchSprite::createWithSpriteFrameName("test/btn.webp", nullptr, nullptr, &target,
                                                            click_selector(Recorder::onButton));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->getNormalImage(), nullptr);
    b->setSelectedImageAutoCreate();
    engine::Node* p = b->getSelectedImage();
    ASSERT_NE(p, nullptr);
    // The pressed copy is one unit smaller each way: 99 / 100 = 0.99 across and 49 / 50 = 0.98 up.
    EXPECT_FLOAT_EQ(p->getScaleX(), 0.99f);
    EXPECT_FLOAT_EQ(p->getScaleY(), 0.98f);
    EXPECT_EQ(p->getOpacity(), 230);
    EXPECT_EQ(p->getColor().r, 196);
    EXPECT_EQ(p->getColor().b, 196);
    EXPECT_EQ(p->getTag(), 20);

    b->setDisabledImageAutoCreate();
    EXPECT_NE(b->getDisabledImage(), nullptr);

    // An unknown frame name still gives a button, but there is no normal image to copy, so no
    // pressed image is made.
    TouchSprite* missing = TouchSprite::createWithSpriteFrameName("test/none.webp", nullptr, nullptr, &target,
                                                                  click_selector(Recorder::onButton));
    ASSERT_NE(missing, nullptr);
    missing->setSelectedImageAutoCreate();
    EXPECT_EQ(missing->getSelectedImage(), nullptr);
}

TEST_F(TouchSpriteTest, ImageReplacement) {
    engine::Sprite* other = solid(80, 40);
    button->setNormalImage(other);
    // The button takes its size from the new normal image. The old one is detached, and can be
    // inspected here thanks to the fixture's retain.
    EXPECT_EQ(button->getContentSize().width, 80);
    EXPECT_EQ(normal->getParent(), nullptr);
    EXPECT_EQ(other->getTag(), 10);
    button->setSelectedImage(other);  // the normal image cannot also be the pressed one
    EXPECT_EQ(button->getSelectedImage(), pressed);
    button->setSelectedImage(nullptr);
    EXPECT_EQ(pressed->getParent(), nullptr);
    EXPECT_EQ(button->getSelectedImage(), nullptr);
}

TEST_F(TouchSpriteTest, RectAndContainment) {
    engine::Rect r = button->rect();
    // The rectangle leaves out the button's position (300, 300): the origin is minus half of 100 x
    // 50.
    EXPECT_EQ(r.origin.x, -50);
    EXPECT_EQ(r.origin.y, -25);
    // At double scale the button covers 200..400 across, so 390 hits, though it would miss the
    // unscaled edge at 350.
    button->setScale(2.0f);  // ancestors' and own transforms count
    world.tap({390, 300});
    EXPECT_EQ(target.events(), "0i 2i ");
}

TEST_F(TouchSpriteTest, NodeTreeFunctions) {
    engine::Node* root = engine::Node::create();
    engine::Node* child = engine::Node::create();
    engine::Node* grandchild = engine::Node::create();
    root->addChild(child);
    child->addChild(grandchild);
    screen->addChild(root);

    childAllPauseActionScheduler(grandchild);  // a leaf: nothing
    EXPECT_FALSE(grandchild->isPaused());
    // Pausing reaches the descendants at both levels but leaves the node passed in alone; resuming
    // mirrors this.
    childAllPauseActionScheduler(root);
    EXPECT_FALSE(root->isPaused());
    EXPECT_TRUE(child->isPaused());
    EXPECT_TRUE(grandchild->isPaused());
    childAllResumeActionScheduler(root);
    EXPECT_FALSE(child->isPaused());
    EXPECT_FALSE(grandchild->isPaused());
    childAllPauseActionScheduler(nullptr);

    root->setPosition(10, 20);
    child->setPosition(1, 2);
    // Adds up the positions of the ancestors: 10 + 1 = 11, plus that of the screen. A node without
    // a parent gives 0.
    engine::Vec2 p = getParentPos(grandchild);
    EXPECT_EQ(p.x, 11 + screen->getPositionX());
    EXPECT_EQ(getParentPos(engine::Node::create()).x, 0);

    EXPECT_FALSE(getIsParentVisible(nullptr));
    EXPECT_TRUE(getIsParentVisible(grandchild));
    // The grandchild's own flag is still on; its hidden parent decides. The free function and the
    // static member must agree.
    child->setVisible(false);
    EXPECT_FALSE(getIsParentVisible(grandchild));
    EXPECT_FALSE(TouchSprite::getIsParentVisible(grandchild));
    child->setVisible(true);

    engine::Sprite* s = solid(100, 50);
    // The scale that makes the sprite larger by the given amount: (100 + 10) / 100 = 1.1, and (50
    // + 5) / 50 = 1.1.
    EXPECT_FLOAT_EQ(getScaleXAdd(s, 10), 1.1f);
    EXPECT_FLOAT_EQ(getScaleYAdd(s, 5), 1.1f);
}

// childContainTouch asks the nodes whose user data marks them as touchable.
class ContainProbe : public engine::Ref {
public:
    bool onButton(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int, bool) {
        // Asks during the callback, while the touch is at hand, and at began only, so each tap
        // gives one answer.
        if (event == CLICK_EVENT_BEGAN) answers.push_back(childContainTouch(tree, touch));
        (void)sender;
        return true;
    }
    engine::Node* tree = nullptr;
    std::vector<bool> answers;
};

TEST_F(TouchSpriteTest, ChildContainTouchUsesTheUserDataMark) {
    ContainProbe probe;
    TouchSprite* catcher = TouchSprite::create(nullptr, nullptr, nullptr, &probe, click_selector(ContainProbe::onButton));
    // Centred at (360, 640), this covers 0..720 x 0..1280, and the order 100 puts it in front, so
    // the taps below reach the probe first.
    catcher->setContentSize(engine::Size(720, 1280));
    catcher->setPosition(360, 640);
    screen->addChild(catcher, 100);

    // User data is a bare pointer, so the byte it points to is static and outlives the node.
    static unsigned char on = 1;
    engine::Node* tree = engine::Node::create();
    engine::Sprite* leaf = solid(100, 100);
    leaf->setPosition(600, 600);
    tree->addChild(leaf);
    screen->addChild(tree);
    probe.tree = tree;

    world.tap({600, 600});
    leaf->setUserData(&on);
    world.tap({600, 600});
    world.tap({100, 100});
    leaf->setVisible(false);
    world.tap({600, 600});
    // In order: no mark yet, marked and hit, marked but missed, marked but hidden. A yes needs the
    // mark, the hit and visibility together.
    EXPECT_EQ(probe.answers, (std::vector<bool>{false, true, false, false}));
}

}  // namespace
