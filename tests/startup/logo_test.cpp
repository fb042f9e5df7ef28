// The logo: its screen, the wait for time and the consent process, and the one hand-over.
#include "SceneFixture.h"

#include "engine/SpriteFrame.h"
#include "startup/Logo.h"
#include "startup/MoreScene.h"

namespace {

// Runs the logo scene on a simulated clock and checks when it hands over and to which scene. The
// logo counts its time in runs of 0.5 s, and from 3.5 s on a run also asks Java whether the
// consent process has ended; both conditions must hold. The next scene is the menu, recorded in
// menuParents, or the more-games scene, recorded in world.transitions, depending on invitation,
// launch count and catalogue. m_bHandedOver marks the switch, which must happen once.
constexpr const char* kGdpr = "com/tovelan/util/GdprManager";

class LogoTest : public SceneTest {
 protected:
    Logo* runLogo() {
        world.run(Logo::scene());
        return layer<Logo>();
    }
    // The time given just caps the wait. A false result means that the logo did not hand over
    // within it, so callers assert on it.
    bool runUntilHandedOver(Logo* logo, float seconds) {
        return world.stepUntil([logo] { return logo->m_bHandedOver; }, seconds);
    }
};

TEST_F(LogoTest, ScreenAndScreenName) {
    Logo* logo = runLogo();
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(engine::SpriteFrameCache::getInstance()->isSheetLoaded("logo.plist"));
    EXPECT_NE(world.find("**/{frame=logo/logo_m.webp}"), nullptr) << world.dumpTree();
    EXPECT_EQ(java().callsTo("sendTrackerScreenInfo").size(), 1u);
    auto names = java().callsTo("sendScreenname");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].args.at(0), jstr("LOGO"));
}

TEST_F(LogoTest, HandsOverOnTheSeventhRunWhenConsentHasEnded) {
    Logo* logo = runLogo();
    // Stops at the sixth run, 6 x 0.5 = 3.0 s. The next run reaches 3.5 s, which is why one more
    // second is enough below.
    ASSERT_TRUE(world.stepUntil([logo] { return logo->m_elapsedTime > 2.9f; }, 10));
    EXPECT_FALSE(logo->m_bHandedOver) << "3.0 s is not enough";
    EXPECT_TRUE(menuParents.empty());
    ASSERT_TRUE(runUntilHandedOver(logo, 1));
    EXPECT_NEAR(logo->m_elapsedTime, 3.5f, 1e-3);
    ASSERT_EQ(menuParents.size(), 1u) << "first launch: the menu through the loading layer";
    EXPECT_EQ(menuParents[0], logo);
    EXPECT_FALSE(logo->m_touchListener->isEnabled());
    // m_bFirstCheck is still true, so the launch count was tested before the catalogue and its one
    // automatic-show check was not used up.
    EXPECT_TRUE(MoreManager::getInstance()->m_bFirstCheck) << "the catalogue is not asked on a first launch";

    world.advance(5);
    EXPECT_EQ(menuParents.size(), 1u) << "once only";
}

TEST_F(LogoTest, WaitsForTheConsentProcess) {
    bool ended = false;
    int asked = 0;
    java().define(kGdpr, "getConsentProcessEnd", "()Z", [&](const javabridge::Args&) {
        ++asked;
        return javabridge::JValue(ended);
    });
    Logo* logo = runLogo();
    // The small tolerance accepts a sum rounded to just under 10. Without it the wait could run on
    // to 10.5 s and count one query too many.
    ASSERT_TRUE(world.stepUntil([logo] { return logo->m_elapsedTime >= 10.f - 1e-3f; }, 20));
    EXPECT_FALSE(logo->m_bHandedOver);
    // Runs at 3.5, 4.0 and so on up to 10.0 s give (10 - 3.5) / 0.5 + 1 = 14. Earlier runs do not
    // ask.
    EXPECT_EQ(asked, 14) << "asked on every run from 3.5 s to 10 s";
    // The stub holds this variable by reference, so the next run, at 10.5 s, gets the new answer.
    ended = true;
    ASSERT_TRUE(runUntilHandedOver(logo, 1));
    EXPECT_NEAR(logo->m_elapsedTime, 10.5f, 1e-3);
}

TEST_F(LogoTest, MissingConsentQueryKeepsTheLogoUp) {
    // An undefined method reads as "not ended". The logo has no fallback that would end the wait
    // within these 30 s.
    java().undefine(kGdpr, "getConsentProcessEnd", "()Z");
    Logo* logo = runLogo();
    world.advance(30);
    EXPECT_FALSE(logo->m_bHandedOver);
    EXPECT_EQ(layer<Logo>(), logo);
}

TEST_F(LogoTest, TapsAndBackChangeNothing) {
    // Holds back the normal hand-over, so a scene change or an exit could come only from the tap
    // or the back key.
    java().undefine(kGdpr, "getConsentProcessEnd", "()Z");
    Logo* logo = runLogo();
    world.advance(1);
    world.tap(engine::Vec2(360, 640));
    world.back();
    world.advance(3);
    EXPECT_EQ(layer<Logo>(), logo);
    EXPECT_FALSE(engine::Director::getInstance()->isEnded());
    EXPECT_TRUE(world.transitions().size() <= 1u);
}

TEST_F(LogoTest, NextSceneByInvitationLaunchCountAndCatalogue) {
    // The more-games scene needs all of these: no invitation, a launch after the first, and a
    // ready catalogue. The first two rows have a ready catalogue that must not even be asked, so
    // its first check stays unused.
    struct {
        const char* what;
        bool invited;
        int launches;
        bool ready;
        bool more;        // the more-games scene follows
        bool askedMore;   // the catalogue's first check was used
    } cases[] = {
        {"first launch", false, 1, true, false, false},
        {"invitation pending", true, 5, true, false, false},
        {"catalogue not ready", false, 2, false, false, true},
        {"all three hold", false, 2, true, true, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the previous row's catalogue along with its used first check; both belong to the
        // instance.
        MoreManager::closeInstance();
        menuParents.clear();
        if (c.ready) readyCatalogue(TOVE_SCREEN_COL);
        loginInvited = c.invited;
        playCount = c.launches;
        CrossManager::getInstance()->setCrossOn(true);
        Logo* logo = runLogo();
        // The record of transitions grows from row to row, so the count taken here is the index of
        // the one the hand-over adds.
        const size_t switches = world.transitions().size();
        ASSERT_TRUE(runUntilHandedOver(logo, 5));
        EXPECT_EQ(MoreManager::getInstance()->m_bFirstCheck, !c.askedMore);
        if (c.more) {
            EXPECT_TRUE(menuParents.empty());
            world.step(2);
            ASSERT_GT(world.transitions().size(), switches);
            EXPECT_EQ(world.transitions()[switches].kind, "fade");
            EXPECT_FLOAT_EQ(world.transitions()[switches].duration, 0.5f);
            EXPECT_FALSE(CrossManager::getInstance()->getCrossOn()) << "the cross-promotion popup is switched off";
            world.advance(1);
            EXPECT_NE(layer<MoreScene>(), nullptr);
        } else {
            EXPECT_EQ(menuParents.size(), 1u);
            EXPECT_TRUE(CrossManager::getInstance()->getCrossOn()) << "left as it was";
        }
    }
}

TEST_F(LogoTest, LeavingUnloadsTheLogoSheet) {
    runLogo();
    world.run(engine::Scene::create());
    // The sheet is checked after two frames because the frame loop carries out the scene change.
    world.step(2);
    EXPECT_FALSE(engine::SpriteFrameCache::getInstance()->isSheetLoaded("logo.plist"));
}

}  // namespace
