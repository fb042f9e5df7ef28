// The more-games scene: grid by layout, scales from the background, installed apps, the
// buttons and the single way back to the menu.
#include "SceneFixture.h"

#include "engine/Texture.h"
#include "startup/MoreScene.h"

namespace {

// Drives the more-games scene in a test world and checks what it shows, which Java calls it makes
// and when it returns to the menu. A test normally readies a catalogue through the fixture, opens
// the scene, finds nodes by user data or by screen point, then taps them. Results are read from
// node geometry, the recorded Java calls and menuParents. The catalogue has to be ready before
// open(), since a scene opened without one leaves at once.
class MoreSceneTest : public SceneTest {
 protected:
    MoreScene* open() {
        world.run(MoreScene::scene());
        return layer<MoreScene>();
    }
    // Matches on the address of the icon record kept as user data, so the lookup does not depend
    // on child order or position. Returns null when no menu item carries that record.
    engine::SpriteMenuItem* iconItem(MoreScene* s, int k) {
        for (engine::Node* n : world.findAll([](engine::Node* n) { return dynamic_cast<engine::SpriteMenuItem*>(n); }))
            if (n->getUserData() == &s->m_icons[k]) return static_cast<engine::SpriteMenuItem*>(n);
        return nullptr;
    }
    engine::Node* buttonAt(float x, float y) {
        for (engine::Node* n : world.hitNodes(engine::Vec2(x, y)))
            if (dynamic_cast<engine::SpriteMenuItem*>(n)) return n;
        return nullptr;
    }
};

TEST_F(MoreSceneTest, GridByLayoutFillsRowsFromTheBottomLeft) {
    // Origins and steps are fractions of the 720 by 1280 view, not pixels.
    struct {
        TOVE_SCREEN screen;
        int rows, cols;
        float x0, y0, dx, dy;
    } layouts[] = {{TOVE_SCREEN_ROW, 2, 6, 0.03f, 0.25f, 0.159f, 0.285f},
                   {TOVE_SCREEN_COL, 4, 3, 0.047f, 0.164f, 0.328f, 0.179f}};
    for (auto& l : layouts) {
        SCOPED_TRACE(l.rows);
        MoreManager::closeInstance();
        readyCatalogue(l.screen);
        MoreScene* s = open();
        ASSERT_NE(s, nullptr);
        const float scale = 720.f / 1080.f;
        for (int k = 0; k < 12; ++k) {
            engine::SpriteMenuItem* item = iconItem(s, k);
            ASSERT_NE(item, nullptr) << k;
            engine::Node* frame = item->getParent()->getParent();
            // Row 0 has the lowest y. With six columns, k = 7 gives r = 1, c = 1, so x = 21.6 +
            // 114.48 + 20 = 156.08 and y = 320 + 364.8 + 20 = 704.8.
            const int r = k / l.cols, c = k % l.cols;
            EXPECT_NEAR(frame->getPositionX(), l.x0 * 720 + c * l.dx * 720 + scale * 30, 0.01) << k;
            EXPECT_NEAR(frame->getPositionY(), l.y0 * 1280 + r * l.dy * 1280 + scale * 30, 0.01) << k;
            EXPECT_NEAR(frame->getScaleX(), scale, 1e-4);
        }
    }
}

TEST_F(MoreSceneTest, BackgroundStretchesAndTheRestTakesTheSmallerScale) {
    // Each axis is view size over picture size: 720x1500 gives 720/720 = 1 and 1280/1500 = 0.8533,
    // and the buttons take the smaller so they keep their proportions.
    struct {
        const char* bg;
        float sx, sy, s;
    } cases[] = {{"bg1080x1920.png", 0.6667f, 0.6667f, 0.6667f}, {"bg720x1500.png", 1.f, 0.8533f, 0.8533f}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.bg);
        MoreManager::closeInstance();
        engine::TextureCache::getInstance()->removeAllTextures();  // same file name, new picture
        readyCatalogue(TOVE_SCREEN_COL, 100, c.bg);
        MoreScene* s = open();
        engine::Node* bg = s->getChildren().at(0);
        EXPECT_NEAR(bg->getScaleX(), c.sx, 1e-3);
        EXPECT_NEAR(bg->getScaleY(), c.sy, 1e-3);
        // One unit inside the top right corner of the view, where the close button has to be hit.
        engine::Node* close = buttonAt(719, 1279);
        ASSERT_NE(close, nullptr);
        EXPECT_NEAR(close->getScaleX(), c.s, 1e-3);
    }
}

TEST_F(MoreSceneTest, InstalledAppIsDimmedWithABadgeAndStillOpensItsPage) {
    readyCatalogue(TOVE_SCREEN_COL, 100, "bg1080x1920.png", {"com.app4"});
    MoreScene* s = open();
    // The slot is searched by id, so no icon order is assumed; -1 survives if the app is absent
    // and the assertion stops the test before it is used as an index.
    int installed = -1;
    for (int k = 0; k < 12; ++k)
        if (s->m_icons[k].id == "com.app4") installed = k;
    ASSERT_GE(installed, 0);
    engine::SpriteMenuItem* item = iconItem(s, installed);
    EXPECT_EQ(item->getNormalImage()->getOpacity(), 75);
    ASSERT_EQ(item->getChildren().size(), 3u) << "normal, pressed and the badge";
    engine::Node* badge = item->getChildren().at(2);
    EXPECT_FLOAT_EQ(badge->getAnchorPoint().y, 0.f);
    EXPECT_FLOAT_EQ(badge->getPositionY(), 0.f);

    ASSERT_TRUE(world.tapNode(item));
    auto calls = java().callsTo("cross_goMarketApp");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args.at(0), javabridge::JValue(int32_t(4)));
    EXPECT_EQ(calls[0].args.at(1), jstr("com.app4"));
    EXPECT_TRUE(menuParents.empty()) << "the scene stays";
}

TEST_F(MoreSceneTest, OneWayBackWhicheverComesFirst) {
    readyCatalogue(TOVE_SCREEN_ROW);
    MoreScene* s = open();
    EXPECT_EQ(java().callsTo("hideAd").size(), 1u);
    EXPECT_EQ(java().callsTo("hideMidAd").size(), 1u);
    EXPECT_EQ(java().callsTo("sendScreenname").at(0).args.at(0), jstr("MORE"));

    engine::Node* close = buttonAt(719, 1279);
    ASSERT_NE(close, nullptr);
    world.tapNode(close);
    world.tapNode(close);
    world.back();
    // Comparing the whole list proves that two taps and a back key produced exactly one return,
    // with this scene as the parent.
    EXPECT_EQ(menuParents, std::vector<TnLayer*>{s});

    world.tapNode(iconItem(s, 0));
    EXPECT_TRUE(java().callsTo("cross_goMarketApp").empty()) << "buttons are off once leaving";
}

TEST_F(MoreSceneTest, BackKeyAndMoreButton) {
    readyCatalogue(TOVE_SCREEN_COL);
    MoreScene* s = open();
    // Five units in from the button's lower left corner: 33.84 + 5 and 25.6 + 5.
    engine::Node* more = buttonAt(0.047f * 720 + 5, 0.02f * 1280 + 5);
    ASSERT_NE(more, nullptr);
    world.tapNode(more);
    EXPECT_EQ(java().callsTo("goGoogleTovelan").size(), 1u);
    EXPECT_TRUE(menuParents.empty());
    world.back();
    EXPECT_EQ(menuParents, std::vector<TnLayer*>{s});
}

TEST_F(MoreSceneTest, WithoutAReadyCatalogueGoesStraightBack) {
    MoreScene* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->m_bGoBack);
    EXPECT_EQ(menuParents, std::vector<TnLayer*>{s});
}

TEST_F(MoreSceneTest, ArtThatDoesNotLoadGoesStraightBack) {
    readyCatalogue(TOVE_SCREEN_COL);
    // The picture is spoiled only after the catalogue is ready, so the scene gets past that check
    // and fails on loading. The cache is emptied next, as a texture already held there could hide
    // the broken file.
    putWritable("bg.png", "broken");
    engine::TextureCache::getInstance()->removeAllTextures();
    MoreScene* s = open();
    EXPECT_TRUE(s->m_bGoBack);
    EXPECT_EQ(menuParents.size(), 1u);
}

}  // namespace
