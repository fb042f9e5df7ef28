// The agreement screen and the consent screen with its popup frame.
#include "SceneFixture.h"

#include "startup/AgreeScene.h"
#include "startup/GdprPopLayer.h"
#include "startup/GdprScene.h"
#include "startup/Logo.h"

namespace {

// Drives the agreement screen and the consent screen through simulated taps and back keys, then
// checks stored values, recorded Java calls and the running scene. Each test prepares the
// language, country or address check before it runs the scene. Taps act on nodes found by tag or
// frame name, and simulated time is stepped by hand until the next screen appears.
class AgreeSceneTest : public SceneTest {
 protected:
    void SetUp() override {
        SceneTest::SetUp();
        java().defineConst("com/tovelan/util/AgreeManager", "agm_getLanguage", "()Ljava/lang/String;", jstr("ko"));
        // The launch decision also starts the policy request. Nothing in these tests answers it,
        // so pressing OK stores the fallback values 20220101 and 7.
        AgreeManager::getInstance()->is_AgreeSceneView();
        world.run(AgreeScene::scene());
        scene = layer<AgreeScene>();
        ASSERT_NE(scene, nullptr);
    }
    engine::MenuItem* item(int tag) {
        // The predicate keeps only menu items, which is what makes the static_cast below valid.
        // The first item with the tag wins, and null means that there is none.
        for (engine::Node* n : world.findAll([](engine::Node* n) { return dynamic_cast<engine::MenuItem*>(n); }))
            if (n->getTag() == tag) return static_cast<engine::MenuItem*>(n);
        return nullptr;
    }
    void tap(int tag) { ASSERT_TRUE(world.tapNode(item(tag))) << tag; }
    AgreeScene* scene = nullptr;
};

TEST_F(AgreeSceneTest, OkOnlyWhileBothBoxesAreTicked) {
    ASSERT_NE(item(AgreeScene::TAG_OK), nullptr);
    EXPECT_FALSE(item(AgreeScene::TAG_OK)->isEnabled());
    struct {
        int tap;
        bool service, privacy;
    } steps[] = {{0, true, false}, {1, true, true}, {0, false, true}, {0, true, true}};
    // The state carries over from row to row, as each tap flips one box: 0 the service box, 1 the
    // privacy box. OK therefore goes off, on, off, on; the third row unticks service while privacy
    // stays ticked.
    for (auto& s : steps) {
        tap(s.tap);
        EXPECT_EQ(scene->m_bServiceChecked, s.service);
        EXPECT_EQ(scene->m_bPrivacyChecked, s.privacy);
        EXPECT_EQ(scene->m_serviceCheck->isVisible(), s.service);
        EXPECT_EQ(scene->m_privacyCheck->isVisible(), s.privacy);
        EXPECT_EQ(item(AgreeScene::TAG_OK)->isEnabled(), s.service && s.privacy);
    }
}

TEST_F(AgreeSceneTest, LinksOpenThePolicyPages) {
    tap(AgreeScene::TAG_SERVICE_LINK);
    tap(AgreeScene::TAG_PRIVACY_LINK);
    auto calls = java().callsTo("agm_openUrl");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(std::get<std::optional<std::string>>(calls[0].args.at(0))->find("/terms?game="), std::string::npos);
    EXPECT_NE(std::get<std::optional<std::string>>(calls[1].args.at(0))->find("/personal?game="), std::string::npos);
}

TEST_F(AgreeSceneTest, OkStoresTheAgreementAndMovesToTheLogo) {
    tap(0);
    tap(1);
    // Taken before OK, so that index switches below is the first scene change that OK causes,
    // whatever came earlier.
    const size_t switches = world.transitions().size();
    tap(AgreeScene::TAG_OK);
    EXPECT_EQ(kvs()->getInt("POLICY_VER", 0), 20220101);
    EXPECT_EQ(kvs()->getInt("CDN_CHKDAY", 0), 7);
    EXPECT_EQ(java().callsTo("consentRequest").size(), 1u);
    EXPECT_TRUE(agreed);
    EXPECT_EQ(kvs()->getString("CDN_CROSS_NOTION_KOAPPNAME", ""), "text:appname");
    // The button goes dead after the first press, so the agreement is not given twice while the
    // screen change is under way.
    EXPECT_FALSE(item(AgreeScene::TAG_OK)->isEnabled());

    world.back();
    EXPECT_FALSE(engine::Director::getInstance()->isEnded()) << "after OK the back key no longer quits";
    world.step(2);
    ASSERT_GT(world.transitions().size(), switches);
    EXPECT_EQ(world.transitions()[switches].kind, "fade");
    EXPECT_FLOAT_EQ(world.transitions()[switches].duration, 1.0f);
    // 1.2 s outlasts the 1 s fade, so the logo is the running scene by then.
    world.advance(1.2f);
    EXPECT_NE(layer<Logo>(), nullptr);
}

TEST_F(AgreeSceneTest, BackBeforeOkQuitsWithoutStoring) {
    // One ticked box is not an agreement: leaving now must store no policy version and must not
    // call the agree hook.
    tap(0);
    world.back();
    world.step();
    EXPECT_TRUE(engine::Director::getInstance()->isEnded());
    EXPECT_FALSE(kvs()->hasKey("POLICY_VER"));
    EXPECT_FALSE(agreed);
}

class GdprSceneTest : public SceneTest {
 protected:
    void country(const std::string& c) {
        java().defineConst("com/tovelan/util/GdprManager", "gdpr_getCountry", "()Ljava/lang/String;", jstr(c));
    }
    GdprPopLayer* popup() {
        GdprScene* s = layer<GdprScene>();
        if (!s) return nullptr;
        // Only direct children of the scene are searched; null covers both a different running
        // scene and a scene without the popup.
        for (engine::Node* c : s->getChildren())
            if (auto* p = dynamic_cast<GdprPopLayer*>(c)) return p;
        return nullptr;
    }
    TouchSprite* buttonOn(GdprPopLayer* p, const std::string& file) {
        // Hidden buttons are skipped, because the board can hold a button that is present but not
        // shown. Part of the frame name is enough for a match.
        for (engine::Node* n : p->m_board->getChildren())
            if (auto* t = dynamic_cast<TouchSprite*>(n))
                if (t->isVisible() && testkit::World::frameName(t->getNormalImage()).find(file) != std::string::npos)
                    return t;
        return nullptr;
    }
};

TEST_F(GdprSceneTest, UsableCountryShowsThePopupAndOkAgrees) {
    country("DE");
    world.run(GdprScene::scene());
    GdprPopLayer* p = popup();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->m_closeButton->isVisible());
    TouchSprite* learn = buttonOn(p, "learnmore");
    ASSERT_NE(learn, nullptr) << world.dumpTree();
    world.tapNode(learn);
    EXPECT_EQ(java().callsTo("gdpr_openUrl").size(), 1u);
    EXPECT_FALSE(p->m_bClosed) << "the extra button does not close";

    world.tapNode(buttonOn(p, "bt_agree_a"));
    // Each default is the opposite of the expected value, so a key that was never written fails
    // the check.
    EXPECT_TRUE(kvs()->getBool("GDPR_AGREE", false));
    EXPECT_FALSE(kvs()->getBool("GDPR_CHECK_ON", true));
    world.advance(0.5f);
    EXPECT_NE(layer<Logo>(), nullptr);
}

TEST_F(GdprSceneTest, UnknownCountryWaitsForTheAddressCheck) {
    country("");
    GdprManager* g = GdprManager::getInstance();
    // The check has to be under way before the scene opens; it is request 0, answered with Y
    // further down.
    g->checkIp("http://127.0.0.1/ipcheck");
    world.run(GdprScene::scene());
    GdprScene* s = layer<GdprScene>();
    ASSERT_NE(s->m_grayLayer, nullptr);
    world.step(5);
    EXPECT_TRUE(s->m_grayLayer->isVisible());
    world.back();
    EXPECT_FALSE(engine::Director::getInstance()->isEnded()) << "no quitting while the check runs";

    fake->reply(0, 200, "Y");
    world.step(3);
    EXPECT_FALSE(s->m_grayLayer->isVisible());
    EXPECT_NE(popup(), nullptr);
}

TEST_F(GdprSceneTest, UnknownCountryOutsideTheEuGoesToTheLogo) {
    country("null");
    GdprManager::getInstance()->checkIp("http://127.0.0.1/ipcheck");
    world.run(GdprScene::scene());
    // The address check gets no reply in this test, so the screen must stop waiting by itself;
    // after 4 s of simulated time in all, the logo has to be running.
    world.advance(3.5f);
    world.advance(0.5f);
    EXPECT_NE(layer<Logo>(), nullptr);
}

TEST_F(GdprSceneTest, PopupBackKeyRunsTheNoSlotElseHideAndClosesOnce) {
    struct Target : engine::Ref {
        int no = 0, hide = 0;
        void onNo() { ++no; }
        void onHide() { ++hide; }
    };
    Target target;
    engine::Scene* sc = engine::Scene::create();
    TnLayer* base = TnLayer::create();
    sc->addChild(base);
    world.run(sc);
    // The first round sets both handlers and must run only onNo; the second sets only onHide,
    // which then runs. Back is pressed twice per round, so a popup that reacted to both presses
    // would leave a count of 2 instead of 1.
    for (bool withNo : {true, false}) {
        GdprPopLayer* p = GdprPopLayer::create();
        if (withNo) p->setNoClickFunc(&target, poplayer_selector(Target::onNo));
        p->setHideClickFunc(&target, poplayer_selector(Target::onHide));
        base->addLayer(p, true, 10);
        world.step();
        world.back();
        world.back();
        world.step(3);
        // The closed popup must have left its parent's list, so the next round starts from an
        // empty one.
        EXPECT_TRUE(base->m_upperLayers.empty());
    }
    EXPECT_EQ(target.no, 1);
    EXPECT_EQ(target.hide, 1);
}

}  // namespace
