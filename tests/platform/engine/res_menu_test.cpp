// Menus: an item is activated by a touch that ends on the item it selected.
#include <gtest/gtest.h>

#include "engine/Layer.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "testkit/World.h"

using engine::Menu;
using engine::Rect;
using engine::Sprite;
using engine::SpriteMenuItem;
using engine::Vec2;

namespace {

// A sprite without a texture takes the size of its rect, so items get a touch area without loading
// any image.
Sprite* quad(float w, float h) {
    Sprite* s = Sprite::create();
    s->setTextureRect(Rect(0, 0, w, h));
    return s;
}

// Sets up a menu with two enabled items and a disabled one, on a scene run by a test world, with a
// counting listener beneath it. Tests send touches through the world and then compare the names in
// activated. belowBegan shows which touches the menu did not claim.
class MenuTest : public ::testing::Test {
protected:
    // Builds the world before any node, then the items, the menu and the scene, and starts the
    // scene last, when all is in place.
    void SetUp() override {
        world = std::make_unique<testkit::World>();
        a = make("a", Vec2(100, 100));
        b = make("b", Vec2(300, 100));
        off = make("off", Vec2(500, 100));
        off->setEnabled(false);
        menu = Menu::create(a, b, off, nullptr);
        engine::Scene* scene = engine::Scene::create();

        // A listener below the menu, to see which touches the menu leaves alone.
        auto* below = engine::Layer::create();
        auto* l = engine::TouchListenerOneByOne::create();
        // Returning false leaves the touch unclaimed, so this listener only counts beginnings and
        // never follows a touch.
        l->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            ++belowBegan;
            return false;
        };
        engine::Director::getInstance()->getEventDispatcher()->addListenerForNode(l, below);
        // Order -1 puts the layer beneath the menu, so the menu is offered each touch first.
        scene->addChild(below, -1);
        scene->addChild(menu);
        world->run(scene);
    }
    void TearDown() override { world.reset(); }

    // Makes a 50 by 50 item centred on pos, so it reaches 25 to each side. The callback keeps its
    // own copy of the name and logs both the name and the sender.
    SpriteMenuItem* make(const std::string& name, Vec2 pos) {
        auto* item = SpriteMenuItem::create(quad(50, 50), quad(50, 50), quad(50, 50),
                                            [this, name](engine::Ref* sender) {
                                                activated.push_back(name);
                                                senders.push_back(sender);
                                            });
        item->setPosition(pos);
        return item;
    }

    std::unique_ptr<testkit::World> world;
    SpriteMenuItem* a = nullptr;
    SpriteMenuItem* b = nullptr;
    SpriteMenuItem* off = nullptr;
    Menu* menu = nullptr;
    // Names of activated items in order; tests with several steps clear it in between.
    std::vector<std::string> activated;
    // Kept only to compare identity with the item that was tapped.
    std::vector<engine::Ref*> senders;
    // Counts over the whole test and is not cleared between cases.
    int belowBegan = 0;
};

TEST_F(MenuTest, TapInsideActivatesOnceWithTheItemAsSender) {
    // Off the centre but inside the item, which spans 75 to 125 on both axes.
    world->tap(Vec2(110, 90));
    EXPECT_EQ(activated, std::vector<std::string>{"a"});
    EXPECT_EQ(senders, std::vector<engine::Ref*>{a});
    EXPECT_EQ(belowBegan, 0);  // claimed and swallowed
    EXPECT_FALSE(a->isSelected());
    // Edges count as inside (the item spans 75..125).
    world->tap(Vec2(125, 125));
    EXPECT_EQ(activated.size(), 2u);
}

TEST_F(MenuTest, OnlyAnEndInsideTheSelectedItemActivates) {
    // The phase is 'd' down, 'm' move, 'u' up or 'c' cancel; a cancel ignores the position.
    struct Step { char phase; Vec2 at; };
    struct Case { const char* what; std::vector<Step> steps; std::vector<std::string> expected; };
    const Case cases[] = {
        {"down, leave, up outside", {{'d', {100, 100}}, {'m', {200, 200}}, {'u', {200, 200}}}, {}},
        {"down, leave, come back, up", {{'d', {100, 100}}, {'m', {200, 200}}, {'m', {105, 95}}, {'u', {105, 95}}}, {"a"}},
        {"down on a, slide to b, up", {{'d', {100, 100}}, {'m', {300, 100}}, {'u', {300, 100}}}, {"b"}},
        {"down, cancelled", {{'d', {100, 100}}, {'c', {100, 100}}}, {}},
        {"down on a disabled item", {{'d', {500, 100}}, {'u', {500, 100}}}, {}},
        {"down outside every item", {{'d', {600, 600}}, {'m', {100, 100}}, {'u', {100, 100}}}, {}},
    };
    for (const Case& c : cases) {
        // All cases share one world and one menu, so a selection or touch left over from one case
        // would disturb the next. Only the log is cleared here.
        activated.clear();
        for (const Step& s : c.steps) {
            switch (s.phase) {
                case 'd': world->touchDown(1, s.at); break;
                case 'm': world->touchMove(1, s.at); break;
                case 'u': world->touchUp(1, s.at); break;
                case 'c': world->touchCancel(1); break;
            }
        }
        EXPECT_EQ(activated, c.expected) << c.what;
        EXPECT_FALSE(a->isSelected() || b->isSelected()) << c.what;
    }
    // Touches the menu did not claim went on to the listener below.
    EXPECT_EQ(belowBegan, 2);
}

TEST_F(MenuTest, SelectionFollowsTheTouchAndShowsTheMatchingImage) {
    EXPECT_EQ(a->getShownImage(), a->getNormalImage());
    world->touchDown(1, Vec2(100, 100));
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(a->getShownImage(), a->getSelectedImage());
    // The images are swapped by visibility, so the normal one must be hidden while the selected
    // one shows.
    EXPECT_FALSE(a->getNormalImage()->isVisible());
    world->touchMove(1, Vec2(300, 100));
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    world->touchMove(1, Vec2(400, 400));
    // Over empty space nothing is selected, but the touch still belongs to the menu; ending it
    // there activates nothing.
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    world->touchUp(1, Vec2(400, 400));
    EXPECT_TRUE(activated.empty());

    EXPECT_EQ(off->getShownImage(), off->getDisabledImage());
    // Enabling the item changes its image at once, without a touch or a frame in between.
    off->setEnabled(true);
    EXPECT_EQ(off->getShownImage(), off->getNormalImage());
    EXPECT_EQ(a->getContentSize(), engine::Size(50, 50));
}

TEST_F(MenuTest, HiddenDisabledAndOverlappedItems) {
    // The item drawn last wins where two overlap.
    SpriteMenuItem* top = make("top", Vec2(110, 110));
    // "top" spans 85 to 135 and "a" spans 75 to 125, so (120, 120) lies in both. Order 1 draws
    // "top" over "a".
    menu->addChild(top, 1);
    world->tap(Vec2(120, 120));
    EXPECT_EQ(activated, std::vector<std::string>{"top"});

    activated.clear();
    top->setVisible(false);
    world->tap(Vec2(120, 120));
    EXPECT_EQ(activated, std::vector<std::string>{"a"});  // an invisible item is passed over

    activated.clear();
    menu->setEnabled(false);
    world->tap(Vec2(100, 100));
    // Enabled again before hiding, so that the second tap tests visibility alone.
    menu->setEnabled(true);
    menu->setVisible(false);
    world->tap(Vec2(100, 100));
    EXPECT_TRUE(activated.empty());
    // Both taps went through to the listener below; the earlier ones, claimed by "top" and "a",
    // added nothing.
    EXPECT_EQ(belowBegan, 2);

    // A menu taken off the stage stops listening.
    menu->setVisible(true);
    // The menu is visible and enabled again, so its removal is the only thing that can stop this
    // tap.
    menu->removeFromParent();
    world->tap(Vec2(100, 100));
    EXPECT_TRUE(activated.empty());
}

TEST_F(MenuTest, AnItemMayRemoveItsMenuFromItsCallback) {
    // The callback takes the menu, and with it this item, off the stage while the touch is still
    // being handled. Both must stay usable until the callback has returned.
    auto* closer = SpriteMenuItem::create(quad(40, 40), nullptr, [this](engine::Ref*) {
        activated.push_back("close");
        menu->removeFromParent();
    });
    // Well clear of the other items, which all sit at height 100.
    closer->setPosition(Vec2(300, 500));
    menu->addChild(closer);
    world->tap(Vec2(300, 500));
    EXPECT_EQ(activated, std::vector<std::string>{"close"});
    // A full step passes before the second tap, which must find no item at this place any more.
    world->step();
    world->tap(Vec2(300, 500));
    EXPECT_EQ(activated.size(), 1u);
}

}  // namespace
