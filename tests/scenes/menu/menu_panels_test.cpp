// The side panels as a player uses them: opening and closing by button, dimmer, swipe and back
// key; sign-in with the request it carries; the switches kept through a restart; the links
// reaching the Java side.
#include "core/AppFlags.h"
#include "core/CoreConfig.h"
#include "core/VarList_mh.h"
#include "engine/AudioPlayer.h"
#include "menu_fixture.h"

namespace {

using menutest::MenuTest;

class PanelTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        g_bAppInitEnd = true;  // login results are dispatched only after start-up
        buildMenu();
        ASSERT_TRUE(menu->m_bEntered);
        javabridge::JavaSide::instance().clearCalls();
        commands.clear();
    }
    void TearDown() override {
        g_bAppInitEnd = false;
        MenuTest::TearDown();
    }

    bool mapsScroll() const {
        return menu->m_stageScroll_mh->m_multiTouchListener->isEnabled() &&
               menu->m_stageScroll->m_multiTouchListener->isEnabled();
    }
    void openGplus() {
        ASSERT_TRUE(world->tapNode(menu->m_gplusBtn));
        world->advance(0.4f);
        ASSERT_TRUE(menu->m_bGplusOpen);
    }
    void openOption() {
        ASSERT_TRUE(world->tapNode(menu->m_optionBtn));
        world->advance(0.4f);
        ASSERT_TRUE(menu->m_bOptionOpen);
    }
    void loginResult(const char* code) {
        AppManager::setGameMessage(std::string("{\"cmd\":\"googlelogin\",\"ret_code\":\"") + code + "\",\"rmsg\":\"\"}");
        world->advance(0.1f);
    }
    std::vector<std::string> sent() const {
        std::vector<std::string> out;
        for (const Json::Value& c : commands) out.push_back(c["cmd"].asString());
        return out;
    }
    engine::Node* optionButton(const char* name) const { return menu->m_optionPanel->getChildByName(name); }
};

TEST_F(PanelTest, PanelsSlideOpenAndEveryWayOfClosingThemWorks) {
    EXPECT_FALSE(world->isShown(menu->m_gplusPanel));
    EXPECT_FALSE(world->isShown(menu->m_sideDim));
    EXPECT_FLOAT_EQ(menu->m_optionPanel->getPositionX(), 720.f);

    ASSERT_TRUE(world->tapNode(menu->m_gplusBtn));
    EXPECT_TRUE(menu->m_bGplusMoving);
    EXPECT_FALSE(world->tapNode(menu->m_optionBtn) && menu->m_bOptionMoving);  // nothing acts while sliding
    world->advance(0.4f);
    EXPECT_TRUE(menu->m_bGplusOpen);
    EXPECT_FALSE(menu->m_bGplusMoving);
    EXPECT_FLOAT_EQ(menu->m_gplusPanel->getPositionX(), 0.f);
    EXPECT_TRUE(world->isShown(menu->m_sideDim));
    EXPECT_FALSE(mapsScroll());

    // The back key closes the open panel (and asks nothing).
    world->back();
    EXPECT_TRUE(menu->m_bGplusMoving);
    world->advance(0.4f);
    EXPECT_FALSE(menu->m_bGplusOpen);
    EXPECT_FALSE(world->isShown(menu->m_gplusPanel));
    EXPECT_FLOAT_EQ(menu->m_gplusPanel->getPositionX(), -489.f);
    EXPECT_FALSE(world->isShown(menu->m_sideDim));
    EXPECT_TRUE(mapsScroll());
    EXPECT_EQ(world->find("**/quitPop"), nullptr);

    // The option panel: the dimmer closes it, then its own close button, then the back key.
    openOption();
    EXPECT_FLOAT_EQ(menu->m_optionPanel->getPositionX(), 231.f);
    world->tap(engine::Vec2(100, 640));  // on the dimmer, left of the panel
    world->advance(0.4f);
    EXPECT_FALSE(menu->m_bOptionOpen);
    EXPECT_FLOAT_EQ(menu->m_optionPanel->getPositionX(), 720.f);
    openOption();
    ASSERT_TRUE(world->tapNode(optionButton("optionCloseBtn")));
    world->advance(0.4f);
    EXPECT_FALSE(menu->m_bOptionOpen);
    openOption();
    world->back();
    world->advance(0.4f);
    EXPECT_FALSE(menu->m_bOptionOpen);
    EXPECT_FALSE(world->isShown(menu->m_optionPanel));
    EXPECT_TRUE(mapsScroll());
}

TEST_F(PanelTest, AQuickLongSwipeClosesAPanelAndAnythingElseSpringsBack) {
    struct Case {
        const char* what;
        bool gplus;
        float dx;
        int moves, framesPerMove;
        bool closes;
    };
    const Case cases[] = {
        {"game services 100 left in 0.1 s", true, -100, 5, 1, true},
        {"game services 100 left in 0.6 s", true, -100, 6, 6, false},
        {"game services 60 left, quickly", true, -60, 5, 1, false},
        {"options 100 right, quickly", false, 100, 5, 1, true},
        {"options 50 right, quickly", false, 50, 5, 1, false},
    };
    for (const Case& c : cases) {
        if (c.gplus)
            openGplus();
        else
            openOption();
        engine::Node* panel = c.gplus ? menu->m_gplusPanel : menu->m_optionPanel;
        const float rest = c.gplus ? 0.f : 231.f;
        const engine::Vec2 from(c.gplus ? 300.f : 500.f, 485.f);  // between buttons
        // Halfway the panel follows only once the finger has gone past the dead zone.
        world->touchDown(1, from);
        world->step();
        for (int i = 1; i <= c.moves; ++i) {
            world->touchMove(1, engine::Vec2(from.x + c.dx * i / c.moves, from.y));
            world->step(c.framesPerMove);
        }
        const float followed = panel->getPositionX() - rest;
        EXPECT_FLOAT_EQ(followed, std::abs(c.dx) * 0.3f > 21.f ? c.dx * 0.3f : 0.f) << c.what;
        world->touchUp(1, engine::Vec2(from.x + c.dx, from.y));
        world->step();
        EXPECT_EQ(c.gplus ? menu->m_bGplusMoving : menu->m_bOptionMoving, c.closes) << c.what;
        world->advance(0.4f);
        EXPECT_EQ(c.gplus ? menu->m_bGplusOpen : menu->m_bOptionOpen, !c.closes) << c.what;
        if (!c.closes) {
            EXPECT_FLOAT_EQ(panel->getPositionX(), rest) << c.what;
            world->back();
            world->advance(0.4f);
        }
    }
}

TEST_F(PanelTest, SignInCarriesTheRequestThatStartedIt) {
    // Signed out, the panel's achievements are greyed and take no tap; the (hidden) top-bar
    // achievements start the sign-in first, touch off for 3 s.
    openGplus();
    EXPECT_FALSE(world->isShown(menu->m_signOutBtn));
    EXPECT_FALSE(menu->m_slideAchieveBtn->isEnabled());
    world->tapNode(menu->m_slideAchieveBtn);
    EXPECT_TRUE(commands.empty());
    ASSERT_TRUE(menu->onClick_GameAchiv(menu->m_achieveBtn, nullptr, CLICK_EVENT_ENDED, -1, true));
    EXPECT_EQ(sent(), std::vector<std::string>({"googlelogin"}));
    EXPECT_FALSE(touchOn());
    EXPECT_TRUE(menu->m_bLoginRequested);
    loginResult("0");
    EXPECT_EQ(sent(), std::vector<std::string>({"googlelogin", "googleachivement"}));
    EXPECT_TRUE(touchOn());  // the answer gave the screen back before the 3 s
    EXPECT_FALSE(menu->m_bLoginRequested);
    EXPECT_EQ(menu->m_afterLoginAction, -1);
    EXPECT_FALSE(world->isShown(menu->m_signInBtn));
    EXPECT_TRUE(world->isShown(menu->m_signOutBtn));
    EXPECT_TRUE(menu->m_slideLeaderBtn->isEnabled());

    // Signed in, the leaderboards open at once.
    commands.clear();
    ASSERT_TRUE(world->tapNode(menu->m_slideLeaderBtn));
    EXPECT_EQ(sent(), std::vector<std::string>({"googleleaderboard"}));

    // Signing out, then leaderboards with a failed sign-in: nothing more is sent.
    commands.clear();
    ASSERT_TRUE(world->tapNode(menu->m_signOutBtn));
    EXPECT_EQ(sent(), std::vector<std::string>({"googlelogout"}));
    AppManager::setGameMessage("{\"cmd\":\"googlelogout\",\"ret_code\":\"0\",\"rmsg\":\"\"}");
    world->advance(0.1f);
    EXPECT_TRUE(world->isShown(menu->m_signInBtn));
    commands.clear();
    ASSERT_TRUE(menu->onClick_GameLeader(menu->m_leaderBtn, nullptr, CLICK_EVENT_ENDED, -1, true));
    loginResult("50001");
    EXPECT_EQ(sent(), std::vector<std::string>({"googlelogin"}));
    EXPECT_FALSE(menu->m_bLoginRequested);
    EXPECT_TRUE(world->isShown(menu->m_signInBtn));

    // The panel's own sign-in followed by success runs no request.
    commands.clear();
    world->advance(3.f);
    ASSERT_TRUE(world->tapNode(menu->m_signInBtn));
    loginResult("0");
    EXPECT_EQ(sent(), std::vector<std::string>({"googlelogin"}));
    EXPECT_TRUE(manager->m_bLoggedIn);
}

TEST_F(PanelTest, TheSwitchesPlayAndPersistThroughARestart) {
    openOption();
    engine::AudioPlayer& audio = world->audio();
    world->advance(1.f);
    audio.clearCalls();
    ASSERT_TRUE(world->tapNode(menu->m_soundOnBtn));
    EXPECT_FALSE(manager->getSoundOn());
    EXPECT_TRUE(world->isShown(menu->m_soundOffBtn));
    EXPECT_FALSE(world->isShown(menu->m_soundOnBtn));
    EXPECT_TRUE(audio.effects().empty());  // turning effects off makes no click

    ASSERT_TRUE(world->tapNode(menu->m_musicOnBtn));
    EXPECT_FALSE(manager->getMusicOn());
    EXPECT_EQ(audio.musicState(), engine::MusicState::NONE);
    EXPECT_TRUE(world->isShown(menu->m_musicOffBtn));

    // The next launch of the application shows the switches as they were left.
    world->run(engine::Scene::create());
    world->step(2);
    AppManager::purgeSharedAppManager();
    AppManager::allowRecreateForTests();
    manager = AppManager::sharedAppManager();
    manager->loadResource(0);
    manager->loadResource(1);
    ASSERT_TRUE(world->stepUntil([this] { return manager->checkLoadResourceEnd(); }, 10));
    manager->m_bMenuChecked = true;
    buildMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(manager->getSoundOn());
    EXPECT_FALSE(manager->getMusicOn());
    EXPECT_TRUE(menu->m_soundOffBtn->isVisible());
    EXPECT_FALSE(menu->m_soundOnBtn->isVisible());
    EXPECT_TRUE(menu->m_musicOffBtn->isVisible());
    EXPECT_FALSE(menu->m_musicOnBtn->isVisible());
    EXPECT_NE(world->audio().musicState(), engine::MusicState::PLAYING);

    // Both back on: the click sounds, the menu's music plays.
    openOption();
    world->audio().clearCalls();
    ASSERT_TRUE(world->tapNode(menu->m_soundOffBtn));
    EXPECT_TRUE(manager->getSoundOn());
    EXPECT_EQ(world->audio().effects().size(), 1u);
    ASSERT_TRUE(world->tapNode(menu->m_musicOffBtn));
    EXPECT_TRUE(manager->getMusicOn());
    EXPECT_EQ(world->audio().musicState(), engine::MusicState::PLAYING);
    EXPECT_NE(world->audio().musicPath().find("mfx/mh/snd01.wav"), std::string::npos);
}

TEST_F(PanelTest, TheLinksReachTheJavaSide) {
    auto& java = javabridge::JavaSide::instance();
    coreConfig().makerPageUrl = "https://social.example/maker";
    coreConfig().helpCentreUrl = "https://help.example";

    ASSERT_TRUE(world->tapNode(menu->m_shareBtn));
    EXPECT_EQ(java.callsTo("goshare").size(), 1u);
    ASSERT_TRUE(world->tapNode(menu->m_moreBtn));
    EXPECT_EQ(java.callsTo("goGoogleTovelan").size(), 1u);  // the catalogue is not ready

    openOption();
    EXPECT_EQ(testkit::World::labelText(menu->m_optionPanel->getChildByName("versionLabel")), "Ver 1.3.9GG");
    EXPECT_EQ(testkit::World::labelText(menu->m_doorBtn->getChildByName("uuidLabel")), manager->getUUID());
    // One of the two social pages, alternating from one menu to the next.
    engine::Node* social = menu->m_optionFaceBtn->isVisible() ? static_cast<engine::Node*>(menu->m_optionFaceBtn)
                                                              : menu->m_optionYoutubeBtn;
    EXPECT_NE(menu->m_optionFaceBtn->isVisible(), menu->m_optionYoutubeBtn->isVisible());
    ASSERT_TRUE(world->tapNode(social));
    if (social == menu->m_optionFaceBtn)
        EXPECT_TRUE(called("openUrl", "https://social.example/maker"));
    else
        EXPECT_EQ(java.callsTo("goTovelanYouTube").size(), 1u);
    ASSERT_TRUE(world->tapNode(menu->m_reviewBtn));
    EXPECT_EQ(java.callsTo("goMarketApp").size(), 1u);
    ASSERT_TRUE(world->tapNode(menu->m_optionShareBtn));
    EXPECT_EQ(java.callsTo("goshare").size(), 2u);

    // The help centre by language: Korean in any case, anything else English.
    const std::pair<const char*, const char*> languages[] = {
        {"KO", "https://help.example/hc/ko"}, {"ko", "https://help.example/hc/ko"}, {"ja", "https://help.example/hc/en-us"}};
    for (const auto& l : languages) {
        java.clearCalls();
        VarList_mh::getInstance()->setSVR_VAR_Language(l.first);
        world->advance(0.2f);
        ASSERT_TRUE(world->tapNode(menu->m_helpBtn));
        EXPECT_EQ(firstArgs("openUrl"), std::vector<std::string>({l.second})) << l.first;
    }

    // Privacy options, shown only where the consent applies: the panel vanishes at once and
    // the maps stay still.
    EXPECT_FALSE(menu->m_gdprBtn->isVisible());  // not an EU device
    menu->m_gdprBtn->setVisible(true);
    ASSERT_TRUE(world->tapNode(menu->m_gdprBtn));
    EXPECT_FALSE(menu->m_bOptionOpen);
    EXPECT_FALSE(world->isShown(menu->m_optionPanel));
    EXPECT_FALSE(world->isShown(menu->m_sideDim));
    EXPECT_EQ(java.callsTo("showPrivacyOptions").size(), 1u);
    EXPECT_FALSE(mapsScroll());
}

TEST_F(PanelTest, TheOptionPanelAlternatesItsSocialPageFromOneMenuToTheNext) {
    const bool firstYoutube = menu->m_optionYoutubeBtn->isVisible();
    EXPECT_NE(menu->m_optionFaceBtn->isVisible(), firstYoutube);
    buildMenu();
    EXPECT_NE(menu->m_optionYoutubeBtn->isVisible(), firstYoutube);
    EXPECT_NE(menu->m_optionFaceBtn->isVisible(), menu->m_optionYoutubeBtn->isVisible());
    // The top bar shows share only.
    EXPECT_TRUE(menu->m_shareBtn->isVisible());
    EXPECT_FALSE(menu->m_faceBtn->isVisible());
    EXPECT_FALSE(menu->m_youtubeBtn->isVisible());
}

TEST_F(PanelTest, SideButtonsTakeNoTouchWhileTheirPanelIsClosed) {
    // Parked panels are hidden: their buttons cannot be reached, and the guards refuse as well.
    EXPECT_FALSE(menu->onClick_Sound(nullptr, nullptr, CLICK_EVENT_ENDED, 0, true));
    EXPECT_FALSE(menu->onClick_GplusClose(nullptr, nullptr, CLICK_EVENT_ENDED, 0, true));
    EXPECT_FALSE(menu->onClick_GooLogout(nullptr, nullptr, CLICK_EVENT_ENDED, 0, true));
    EXPECT_TRUE(manager->getSoundOn());
    EXPECT_TRUE(commands.empty());
}

}  // namespace
