// Gold besides the gifts: the rewarded video (doubled when pressed in hot time), the shop of
// the game shown as a modal layer over the paused menu, the menu's store poll, and the
// consent-withdrawal notice that nothing opens.
#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/GoldPacks.h"
#include "core/SaveData_mh.h"
#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "foundation/PopLayer.h"
#include "scenes/menu/MenuScene.h"
#include "scenes/shop/ShopScene.h"
#include "scenes/shop/ShopScene_mh.h"
#include "startup/GdprManager.h"
#include "startup/GdprPopLayer.h"

namespace {
// May return null, so each caller in this file tests the result before using it.
AppManager* app() { return AppManager::peekAppManager(); }
}  // namespace

// The whole part of the gold plus the amount.
void MenuScene::addGold(int amount) {
    // Without a manager or its mahjong save the amount is dropped silently, and the caller is not
    // told.
    AppManager* manager = app();
    if (manager == nullptr || manager->m_saveData_mh == nullptr) return;
    const int gold = static_cast<int>(manager->m_saveData_mh->getAppData(0, 1));
    // The fraction is cut off before the addition: a stored 1250.7 plus 300 becomes 1550. Saving
    // is left to the caller, as onReward does right after.
    manager->m_saveData_mh->setAppData(0, 1, static_cast<float>(gold) + static_cast<float>(amount));
}

// ---------------------------------------------------------------- rewarded video

bool MenuScene::onClick_RewardPop(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    // This button does not wait for the option panel to stop sliding.
    if (!guardPasses(inside, kMsgPop | kGplusOpen | kGplusMoving | kOptionOpen)) return false;
    // Press and drag are accepted without any effect. The work waits for the ended event, and any
    // other event is refused.
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    AppManager* manager = app();
    if (manager) manager->playSoundEffect("MH_BTN_CLICK");
    // Hot time counts at the press, not when the video ends.
    m_bRewardDoubled = manager && manager->isHotTime() ? 1 : 0;
    // m_bRewardDoubled has to be set before this request, because onReward reads it later to
    // choose the amount.
    showRewardVideo();
    // Disables the button so that one press asks for one video. It stays off until onChangeState
    // is called with true.
    onChangeState(false);
    return true;
}

// The reward button may not exist, in which case the change is ignored.
void MenuScene::onChangeState(bool available) {
    if (m_rewardBtn) m_rewardBtn->setEnabled(available);
}

// Pays for a watched video. The argument is ignored: the sum is 300, or 600 when m_bRewardDoubled
// is 1. The gold goes into the save data first, so that the save, the sync and the refreshed
// display all work with the new balance.
void MenuScene::onReward(int) {
    AppManager* manager = app();
    if (manager == nullptr || manager->m_saveData_mh == nullptr) return;
    addGold(m_bRewardDoubled == 1 ? 600 : 300);
    manager->saveSaveData();
    manager->syncSavedGameData();
    refresh_ui();
}

// Asks before playing a video. Yes calls back into the menu through onClickReward, while No is
// aimed at the popup itself, which closes without telling the menu.
void MenuScene::showRewardPop() {
    PopLayer* pop = PopLayer::create();
    if (pop == nullptr) return;
    pop->setName("rewardPop");
    pop->setMessage("Watch ad and get reward!");
    pop->setMessageColor(255, 255, 255);
    pop->setMessagePositionY(0.75f);
    pop->hide_Back_Btn();
    // The picture is optional: if its frame is not found, the popup still opens with its text and
    // buttons.
    if (engine::Sprite* picture = engine::Sprite::createFromFrameName("menu/mh/reward.webp")) {
        picture->setPosition(engine::Vec2(258, 185));
        pop->m_panel->addChild(picture, 12);
    }
    // The buttons sit at three quarters and one quarter of the popup's width, so a width of 640
    // puts Yes at 480 and No at 160.
    const float w = pop->m_popSize.width;
    if (TouchSprite* ok = pop->addOkBtnFrame("common/mh/yes.webp", 0.75f * w, 82, this,
                                             poplayer_selector(MenuScene::onClickReward)))
        ok->setName("rewardOkBtn");
    pop->addNoBtnFrame("common/mh/no.webp", 0.25f * w, 82, pop, poplayer_selector(PopLayer::OnClick_Hide_End));
    // With the anchor in the middle, the position below names the panel's centre and not its
    // corner.
    pop->m_panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    pop->m_panel->setPosition(engine::Vec2(360, 640));
    addLayer(pop, true, 0);
}

void MenuScene::onClickReward() {
    showRewardVideo();
    onChangeState(false);
}

// ---------------------------------------------------------------- the shop

bool MenuScene::onClick_rubyback(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!guardPasses(inside, kAllFive)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    AppManager* manager = app();
    if (manager) manager->playSoundEffect("MH_SND_MENU_STAGE_SHOP_OPEN");
    // Both shops are built on the first press, not with the menu. The retain keeps each alive
    // while it has no parent, so later presses reuse the same objects; each retain needs a
    // matching release. The flag is set whatever create returned, so this block runs once.
    if (!m_bShopsBuilt) {
        m_shop_mh = ShopScene_mh::create();
        m_shop = ShopScene::create();
        if (m_shop_mh) m_shop_mh->retain();
        if (m_shop) m_shop->retain();
        m_bShopsBuilt = true;
    }
    // Kind 0, or no manager, opens the mahjong shop; any other kind opens the second one. The cast
    // gives both arms of the conditional the common type ShopBase.
    ShopBase* shop = manager && manager->getMenuShowKInd() != 0 ? static_cast<ShopBase*>(m_shop) : m_shop_mh;
    // A shop that already has a parent is on screen. Adding it again would give one node two
    // parents, so the press is taken and nothing else happens.
    if (shop == nullptr || shop->getParent() != nullptr) return true;
    // Pausing comes before the shop is attached, so that the shop is not paused along with the
    // menu's children.
    childAllPauseActionScheduler(this);
    shop->m_ownerKind = 0;
    addLayer(shop, true, 0);
    // The back key reaches the menu, which hands it to the shop.
    if (m_keyListener) m_keyListener->setEnabled(true);
    if (manager) manager->setPurchasedListener(this);
    // Polls once a second for finished purchases, starting when the shop opens.
    schedule(ENGINE_TIMER(MenuScene::purchaseBuyTimer), 1.0f);
    return true;
}

// The gold button shares the ruby button's handler, so both open the same shop under the same
// guard.
bool MenuScene::onClick_goldback(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                 bool inside) {
    return onClick_rubyback(sender, touch, event, tag, inside);
}

// Refuses every event, so a press here has no effect.
bool MenuScene::onClick_starback(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool) { return false; }

void MenuScene::closeShop() { refresh_ui(); }

void MenuScene::purchaseBuyTimer(float) {
    const goldpacks::PollOwner owner{"MENU", goldpacks::GoldCounts::Mahjong};
    // The shared poll gets this timer's own selector along with the node, and the callback redraws
    // the menu. The owner names the mahjong gold counts, the same table purchaseSuccess credits
    // from.
    goldpacks::purchaseBuyTimer(this, ENGINE_TIMER(MenuScene::purchaseBuyTimer), owner, [this] { refresh_ui(); });
}

void MenuScene::onPurchasedEnd(std::string) { refresh_ui(); }

// Credits a bought pack. The index is checked against 0 to kCount - 1 before it reaches the pack
// table, so an unknown pack is neither reported nor credited, though the display is still
// refreshed.
void MenuScene::purchaseSuccess(int pack) {
    AppManager* manager = app();
    if (manager && manager->m_saveData_mh && pack >= 0 && pack < goldpacks::kCount) {
        sendTrackerInfo("MENU", "GOLD", "BUY", goldpacks::kPacks[pack].productId, 1);
        goldpacks::creditGold(manager, manager->m_saveData_mh->getAppData(0, 1),
                              goldpacks::goldCount(goldpacks::GoldCounts::Mahjong, pack));
    }
    refresh_ui();
}

// A failed purchase changes neither the gold nor the display.
void MenuScene::purchaseFail(int) {}

// ---------------------------------------------------------------- consent withdrawal notice

void MenuScene::onClick_Agree() { setMapsScrollable(true); }
// Gives back the map scrolling that onClick_DisAgree switched off.
void MenuScene::onClick_Gdpr_Notice_No() { setMapsScrollable(true); }

void MenuScene::onClick_DisAgree() {
    hideOptionEnd();
    // The maps are frozen while the notice is up; answering No unfreezes them.
    setMapsScrollable(false);
    GdprPopLayer* pop = GdprPopLayer::create();
    if (pop == nullptr) return;
    pop->setName("gdprNotice");
    struct Picture {
        const char* file;
        float x, y;
    };
    for (const Picture& p : {Picture{"gdpr/title_notice.webp", 338, 612}, Picture{"gdpr/content_notice.webp", 338, 435}})
        if (engine::Sprite* s = engine::Sprite::createFromFile(p.file)) {
            // The picture goes on the popup's board when there is one, otherwise on the popup
            // itself.
            s->setPosition(engine::Vec2(p.x, p.y));
            (pop->m_board ? static_cast<engine::Node*>(pop->m_board) : pop)->addChild(s);
        }
    pop->addExtraBtn("gdpr/learnmore.webp", this, poplayer_selector(MenuScene::onClick_DetailView), 575, 280);
    if (TouchSprite* yes = pop->addYesBtn("gdpr/bt_yes.webp", this, poplayer_selector(MenuScene::onClick_Gdpr_Notice_Yes),
                                          180, 130))
        yes->setName("gdprNoticeYes");
    if (TouchSprite* no = pop->addNoBtn("gdpr/bt_no.webp", this, poplayer_selector(MenuScene::onClick_Gdpr_Notice_No),
                                        500, 130))
        no->setName("gdprNoticeNo");
    // With the X hidden, the notice is left through Yes or No, whose handlers decide what happens
    // next.
    pop->hide_CloseX_Btn();
    addLayer(pop, true, 0);
}

// Records the withdrawal at once, then closes the app in two steps: after 0.02 s the input is shut
// off, and 0.3 s later the director ends.
void MenuScene::onClick_Gdpr_Notice_Yes() {
    GdprManager::getInstance()->setDisAgree();
    runAction(engine::Sequence::create(engine::DelayTime::create(0.02f), engine::Call::create([this] { onDisAgreeStart(); }),
                                       engine::DelayTime::create(0.3f), engine::Call::create([this] { onDisAgreeEnd(); })));
}

// Shuts off touches and the back key so that nothing new can be started in the 0.3 s before the
// app ends.
void MenuScene::onDisAgreeStart() {
    setTouchInput(false);
    if (m_keyListener) m_keyListener->setEnabled(false);
    if (AppManager* manager = app()) manager->m_bMenuActive = false;
}

void MenuScene::onDisAgreeEnd() { engine::Director::getInstance()->end(); }

void MenuScene::onClick_DetailView() { GdprManager::getInstance()->goDetailView(); }
