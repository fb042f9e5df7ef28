// The back key (closing what lies on top, in a fixed order, otherwise asking to quit), the
// quit popup with its more-games button, the menu's scene-wide touches and two node helpers.
#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "engine/Director.h"
#include "engine/Transition.h"
#include "foundation/PopLayer.h"
#include "foundation/TNZoomScrollView.h"
#include "foundation/tnutils.h"
#include "scenes/menu/MenuScene.h"
#include "scenes/shop/ShopScene.h"
#include "scenes/shop/ShopScene_mh.h"
#include "startup/MoreManager.h"
#include "startup/MoreScene.h"

namespace {
// The result can be null, so each use in the functions below tests it before calling through it.
AppManager* app() { return AppManager::peekAppManager(); }
bool shown(engine::Node* node) { return node != nullptr && node->isVisible(); }
}  // namespace

// The back key's rules, first that holds wins.
const MenuScene::BackRule* MenuScene::backRules(int* count) {
    // The order is the priority. "quit popup" holds when m_popBack is null or hidden, so the rules
    // after it run only with a visible backdrop and may use m_popBack untested. A rule moved above
    // it would need its own null test.
    static const BackRule rules[] = {
        {"close game services", [](MenuScene& m) { return m.m_bGplusOpen; }, [](MenuScene& m) { m.hideGplus(); }},
        {"close options", [](MenuScene& m) { return m.m_bOptionOpen; }, [](MenuScene& m) { m.hideOption(); }},
        {"quit popup", [](MenuScene& m) { return !shown(m.m_popBack); }, [](MenuScene& m) { m.openQuitPopup(true); }},
        // The gift is not given and the popup chain does not go on.
        {"close daily gift", [](MenuScene& m) { return shown(m.m_dayGiftPop); },
         [](MenuScene& m) { m.m_popBack->setVisible(false); }},
        {"close treasure", [](MenuScene& m) { return shown(m.m_treasurePop); },
         [](MenuScene& m) {
             m.m_popBack->setVisible(false);
             m.checkPopUpProcess();
         }},
        // Before the realtime service has answered, the lobby cannot be left.
        {"leave lobby", [](MenuScene& m) { return shown(m.m_multiPop); },
         [](MenuScene& m) {
             // Returning here still uses up the key press: only one rule runs, so "close backdrop"
             // is not tried and the lobby stays as it is.
             if (!m.m_bMatchConnected) return;
             m.leaveMatch();
             m.m_popBack->setVisible(false);
             // The lobby turns touch input off once the opponent's record has arrived, so leaving
             // has to turn it on again.
             m.setTouchInput(true);
             // Both start timers and the wait for the computer opponent are stopped, because one
             // left pending would still start a game after the lobby was closed.
             m.unschedule(ENGINE_TIMER(MenuScene::doMultiAi));
             m.unschedule(ENGINE_TIMER(MenuScene::goMultiGameAi));
             m.unschedule(ENGINE_TIMER(MenuScene::goMultiGame));
         }},
        {"close backdrop", [](MenuScene&) { return true; }, [](MenuScene& m) { m.m_popBack->setVisible(false); }},
    };
    *count = static_cast<int>(sizeof rules / sizeof rules[0]);
    return rules;
}

// Only evaluates the conditions and changes nothing. With the backdrop visible, no panel open, the
// gift hidden and the treasure popup shown, the result is 4. The last rule's condition is always
// true, so the loop finds a rule at the latest there.
int MenuScene::backKeyRule() {
    int count = 0;
    const BackRule* rules = backRules(&count);
    for (int i = 0; i < count; ++i)
        if (rules[i].when(*this)) return i;
    return -1;
}

// An index outside the table, such as -1, gives an empty text.
const char* MenuScene::backKeyRuleName(int rule) {
    int count = 0;
    const BackRule* rules = backRules(&count);
    return rule >= 0 && rule < count ? rules[rule].name : "";
}

void MenuScene::onKeyPressed(engine::KeyCode key, engine::Event* event) { TnLayer::onKeyPressed(key, event); }

void MenuScene::onKeyReleased(engine::KeyCode key, engine::Event* event) {
    // While a panel moves or the quit popup is open the key is dropped entirely: the base class
    // does not get it either.
    if (!m_keyListener->isEnabled() || !m_bEntered || m_bGplusMoving || m_bOptionMoving || m_bQuitPopOpen) return;
    if (key == engine::KeyCode::BACK) {
        // An open shop takes the key itself.
        TnLayer* shop = nullptr;
        // The shop pointers are looked at only once the shops are built, and the _mh shop is asked
        // first.
        if (m_bShopsBuilt) {
            if (m_shop_mh && m_shop_mh->m_bEntered)
                shop = m_shop_mh;
            else if (m_shop && m_shop->m_bEntered)
                shop = m_shop;
        }
        if (shop) {
            shop->onKeyReleased(key, event);
        } else {
            int count = 0;
            const BackRule* rules = backRules(&count);
            // The rule is chosen once, before its action changes the flags that the conditions
            // read, so one press closes one thing.
            const int rule = backKeyRule();
            if (rule >= 0) rules[rule].then(*this);
        }
    }
    TnLayer::onKeyReleased(key, event);
}

bool MenuScene::onClick_Back(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!guardPasses(inside, kAllFive)) return false;
    // Began and moved are only claimed; the popup opens when the touch ends.
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    if (app()) app()->playSoundEffect("MH_BTN_CLICK");
    openQuitPopup(false);
    return true;
}

void MenuScene::setMapsScrollable(bool on) {
    if (m_stageScroll_mh) m_stageScroll_mh->setZoomScrollTouchEnabled(on);
    if (m_stageScroll) m_stageScroll->setZoomScrollTouchEnabled(on);
}

// Opening sets three things that both answers must undo: m_bQuitPopOpen, the locked map scrolling
// and the middle ad. Any new way of closing the popup has to do the same, or the back key stays
// dead and the maps stay fixed.
void MenuScene::openQuitPopup(bool fromBackKey) {
    PopLayer* pop = PopLayer::create();
    // Nothing has been changed yet, so a failed creation leaves the menu usable.
    if (pop == nullptr) return;
    pop->setName("quitPop");
    pop->hide_Back_Btn();
    showMidAd(0);
    if (fromBackKey) hideAd();
    m_bQuitPopOpen = true;
    setMapsScrollable(false);

    std::string message = app() ? app()->getstringDataStr("quitMessage") : std::string();
    // A "|" in the text marks a line break: "a|b" shows as two lines.
    tnutils::ReplaceString(message, "|", "\n");
    pop->setMessage(message.c_str());

    pop->setPopSize(640, 481);
    // Read after setPopSize, since the button places derive from it. With a width of 640, yes
    // stands at 525, no at 115 and the more-games button at 320, each side button 205 from the
    // middle.
    const float w = pop->m_popSize.width;
    const float h = pop->m_popSize.height;
    if (TouchSprite* yes = pop->addYesBtnFrame("common/mh/btn_yes.webp", 0.75f * w + 45, 82, this,
                                               poplayer_selector(MenuScene::OnClick_Quit_End)))
        yes->setName("quitYesBtn");
    if (TouchSprite* no = pop->addNoBtnFrame("common/mh/btn_no.webp", 0.25f * w - 45, 82, this,
                                             poplayer_selector(MenuScene::OnClick_Quit_Cancel)))
        no->setName("quitNoBtn");
    pop->setMessagePositionY(0.55f);
    pop->setMessageColor(0, 0, 0);
    if (pop->m_panel) {
        pop->m_panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        pop->m_panel->setPosition(engine::Vec2(360, 0.5f * h + 10));
        TouchSprite* more = TouchSprite::createWithSpriteFrameName("common/mh/btn_moregame.webp", nullptr, nullptr, this,
                                                                   click_selector(MenuScene::onClick_MoreQuit));
        more->setName("moreQuitBtn");
        more->setSelectedImageAutoCreate();
        more->setPosition(engine::Vec2(0.5f * w, 82));
        pop->m_panel->addChild(more);
    }
    addLayer(pop, true, 0);
    if (app()) app()->playSoundEffect("MH_POP_WARN");
    // Runs at each opening of the popup, even if the player then cancels.
    igaworksendsession();
}

void MenuScene::OnClick_Quit_End() {
    m_bQuitPopOpen = false;
    setMapsScrollable(true);
    hideMidAd();
    engine::Director::getInstance()->end();
}

void MenuScene::OnClick_Quit_Cancel() {
    m_bQuitPopOpen = false;
    setMapsScrollable(true);
    hideMidAd();
}

bool MenuScene::onClick_MoreQuit(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!guardPasses(inside, kAllFive, false)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    if (app()) app()->playSoundEffect("MH_BTN_CLICK");
    // Sent first, because openMoreGames may replace this scene.
    sendTrackerInfo("MENU", "MAINMENU", "SELECT", "END_CALLSHOP", 1);
    openMoreGames();
    return true;
}

void MenuScene::openMoreGames() {
    if (MoreManager::getInstance()->isMoreViewOk())
        engine::Director::getInstance()->replaceScene(engine::FadeTransition::create(0.5f, MoreScene::scene()));
    else
        goGoogleTovelan();
}

// ---- scene-wide touches: where the current touch began and last moved ----

void MenuScene::onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event*) {
    if (!touchInputOn() || touches.empty()) return;
    // Both points start equal, so the distance moved begins at zero. A touch beginning at x 100
    // and moving to 130 leaves m_touchBegin at 100. Only the first touch counts.
    m_touchBegin = m_touchMove = convertTouchToNodeSpace(touches[0]);
}

void MenuScene::onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event*) {
    if (!touchInputOn() || touches.empty()) return;
    m_touchMove = convertTouchToNodeSpace(touches[0]);
}

void MenuScene::onTouchesEnded(const std::vector<engine::Touch*>&, engine::Event*) {}
void MenuScene::onTouchesCancelled(const std::vector<engine::Touch*>&, engine::Event*) {}

// The node keeps its parent and can be shown again; its actions are stopped so that none goes on
// changing it while hidden.
void MenuScene::hideObject(engine::Node* node) {
    if (node == nullptr) return;
    node->stopAllActions();
    node->setVisible(false);
}

void MenuScene::removeObject(engine::Node* node) {
    if (node == nullptr) return;
    node->stopAllActions();
    // The parent may hold the last reference, so the actions are stopped before this and the node
    // is not touched after it. The caller's own pointer is not cleared.
    node->removeFromParentAndCleanup(true);
}
