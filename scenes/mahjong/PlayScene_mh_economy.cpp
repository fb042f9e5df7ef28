// The no-moves continue offer (a shuffle from the stock, gold at a rising price, or a video),
// the rewarded videos for a continue or for gold, and the in-play shop with its purchase poll.
#include <algorithm>
#include <cstdio>
#include <string>

#include "board/BlockData_mh.h"
#include "board/StageSolver_mh.h"
#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/GoldPacks.h"
#include "core/SaveData_mh.h"
#include "core/VarList_mh.h"
#include "engine/engine.h"
#include "foundation/PopLayer.h"
#include "foundation/ProgressTimerProc.h"
#include "foundation/tnutils.h"
#include "scenes/PlayScreen.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/mahjong/SceneTap_mh.h"
#include "scenes/shop/ShopScene_mh.h"

using scenetap_mh::Tap;

namespace {

// Null when there is no app manager or it holds no save. Callers must test the result before use,
// as each one here does.
SaveData_mh* progress() {
    AppManager* app = AppManager::peekAppManager();
    return app ? app->m_saveData_mh : nullptr;
}

// Reads save slot (0, 3), the slot the stock continue below writes back less one. Values go into
// the save as floats, so the cast brings the count back to a whole number. Without a save the
// stock counts as 0, which leads the offer to the gold and video buttons.
int shuffleStock() {
    SaveData_mh* save = progress();
    return save ? static_cast<int>(save->getAppData(0, 3)) : 0;
}

// Lets callers pass a button or mark the layout may not have; a null node is skipped.
void show(engine::Node* n, bool on) {
    if (n) n->setVisible(on);
}

void playClick() {
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_BTN_CLICK");
}

// The sheet of tile set 0..7.
std::string tileSheetOf(int set) {
    char name[40];
    // Sets count from 0 but the folders count from 1: set 0 gives mh/card/card1/card.plist and set
    // 7 gives mh/card/card8/card.plist. Those names are 24 characters long, so they fit the
    // buffer.
    std::snprintf(name, sizeof name, "mh/card/card%d/card.plist", set + 1);
    return name;
}

}  // namespace

// The price of the next gold continue: it rises with each continue paid in this game, up to
// the tenth price.
static int continuePrice(const StageSolver_mh* solver) {
    // The count of continues is the price index, held to 0..9: none paid gives index 0, three give
    // 3, twelve give 9. A null solver is priced as a first continue.
    const int i = std::min(solver ? solver->continueCount : 0, 9);
    return VarList_mh::getInstance()->getBuy_ContinuePrice(std::max(i, 0));
}

// The stock decides which buttons appear. With at least one shuffle only the item button shows, so
// gold and videos are offered only when the stock is empty. Both branches set all four buttons,
// because the layer is reused and would otherwise keep the choice of the last offer.
void PlayScene_mh::showContinueOffer() {
    show(m_continueLayer, true);
    AppManager* app = AppManager::peekAppManager();
    const int s = shuffleStock();
    if (m_continueText && app) m_continueText->setString(app->getstringDataStr("popup_useshuffle_text"));
    if (m_messageText && app) m_messageText->setString(app->getstringDataStr("popup_useshuffle_text"));
    if (m_continueStockLabel) m_continueStockLabel->setString(std::to_string(s));
    if (s < 1) {
        show(m_continueItemBtn, false);
        show(m_continueGoldBtn, true);
        // A video can buy a continue only while no continue has been counted in this game. After
        // that the video button for gold takes its place. A continue from the stock does not raise
        // the count, so it does not use up this first offer.
        const bool first = m_solver == nullptr || m_solver->continueCount == 0;
        show(m_continueVideoBtn, first);
        show(m_continueGoldVideoBtn, !first);
        if (!first) show(m_continueVideoHot, app && app->isHotTime());
        if (m_continueGoldLabel) m_continueGoldLabel->setString(std::to_string(gold()));
        // Uses the same function as the payment, so the label and the amount taken agree as long
        // as the count has not changed.
        if (m_continuePriceLabel) m_continuePriceLabel->setString(std::to_string(continuePrice(m_solver)));
    } else {
        show(m_continueItemBtn, true);
        show(m_continueGoldBtn, false);
        show(m_continueVideoBtn, false);
        show(m_continueGoldVideoBtn, false);
    }
}

// Pays the continue price when the gold holds it; otherwise the shop opens when `orShop`.
void PlayScene_mh::continueWithGold(bool orShop) {
    AppManager* app = AppManager::peekAppManager();
    // Everything is checked before the first change, so a missing object can't leave gold taken
    // without a shuffle.
    if (app == nullptr || m_solver == nullptr || app->m_saveData_mh == nullptr) return;
    const int g = gold();
    // The price is read before the count goes up. With 1000 gold and a first price of 300, 700 is
    // stored, the count goes from 0 to 1, and the next continue is priced at index 1.
    const int p = continuePrice(m_solver);
    if (g < p) {
        if (orShop) noGoldEnd();
        return;
    }
    // The overlays are closed by hand on the next line, so the pending timer is cancelled first;
    // otherwise it could still fire once play has resumed.
    unschedule(ENGINE_TIMER(PlayScene_mh::hideEffectLayer));
    hideAllOverlays();
    m_solver->continueCount += 1;
    sendTrackerInfo("PLAYSCENE", "GOLD", "USE", "CONTINUE", 1);
    // Slot (0, 1) receives the new total, not a difference, so g must be the balance read above
    // with no gold added in between.
    app->m_saveData_mh->setAppData(0, 1, static_cast<float>(g - p));
    m_solver->shuffle(false);
    refreshUi();
    app->saveSaveData();
}

bool PlayScene_mh::OnClick_gameendnomove_continuebyitem(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int,
                                                        bool inside) {
    const Tap tap = scenetap_mh::tapOf(isTouchSwitchOn(), event, inside);
    // Only Act goes on to the work below. Take claims the touch without acting, and any other
    // result returns false so that the touch is left to others.
    if (tap != Tap::Act) return tap == Tap::Take;
    playClick();
    if (m_solver == nullptr) return true;
    // The stock is read again here instead of relying on what the offer showed, since it decides
    // between spending a shuffle and asking for gold.
    const int s = shuffleStock();
    if (s >= 1) {
        unschedule(ENGINE_TIMER(PlayScene_mh::hideEffectLayer));
        hideAllOverlays();
        if (SaveData_mh* save = progress()) save->setAppData(0, 3, static_cast<float>(s - 1));
        // The selection and the hint are dropped before the shuffle; otherwise a highlight or a
        // remembered tile from the old layout would carry over into the new one.
        if (m_solver->hasSelection && m_solver->selectedTile) m_solver->selectedTile->setState(BlockData_mh::kNormal);
        m_solver->hasSelection = false;
        m_solver->selectedTile = nullptr;
        m_solver->hintOn = false;
        m_solver->shuffle(false);
    } else {
        continueWithGold(true);  // the stock went while the offer was open
    }
    return true;
}

bool PlayScene_mh::OnClick_gameendnomove_continuebygold(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int,
                                                        bool inside) {
    const Tap tap = scenetap_mh::tapOf(isTouchSwitchOn(), event, inside);
    if (tap != Tap::Act) return tap == Tap::Take;
    playClick();
    // The price is checked before the mode, so a player with enough gold continues the same way in
    // every mode. The false argument is enough because the shop case is handled just below.
    if (gold() >= continuePrice(m_solver)) {
        continueWithGold(false);
        return true;
    }
    if (m_gamemode != 1) {
        noGoldEnd();
        return true;
    }
    // Versus has no shop during the game: the game ends lost after the notice.
    AppManager* app = AppManager::peekAppManager();
    PopLayer* pop = PopLayer::create();
    if (pop == nullptr || app == nullptr) return true;
    pop->setName("noGoldPop");
    pop->hide_Back_Btn();
    std::string text = app->getstringDataStr("nogold");
    // The text marks its line breaks with a bar, which the popup needs as real newlines.
    tnutils::ReplaceString(text, "|", "\n");
    pop->setMessage(text.c_str());
    const float w = pop->m_panel ? pop->m_panel->getContentSize().width : 0.f;
    // The game is not ended here but in the OK callback, so the notice stays up until the player
    // confirms it. Half the panel width centres the button.
    pop->addOkBtnFrame("common/mh/btn_ok.webp", w * 0.5f, 82, this,
                       static_cast<SEL_PopLayerFunc>(&PlayScene_mh::multiContinueByNoGoldGameOver));
    if (pop->m_panel) {
        pop->m_panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        pop->m_panel->setPosition(360, 640);
    }
    addLayer(pop, true, 0);
    return true;
}

bool PlayScene_mh::OnClick_gameendnomove_exit(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    const Tap tap = scenetap_mh::tapOf(isTouchSwitchOn(), event, inside);
    if (tap != Tap::Act) return tap == Tap::Take;
    playClick();
    multiContinueByNoGoldGameOver();
    return true;
}

// Serves both the exit button and the OK button of the no-gold notice. The timer and overlays are
// cleared first, so that nothing of the offer remains when the solver ends the game. A mode
// outside 0..2 only closes the overlays.
void PlayScene_mh::multiContinueByNoGoldGameOver() {
    unschedule(ENGINE_TIMER(PlayScene_mh::hideEffectLayer));
    hideAllOverlays();
    if (m_solver && m_gamemode >= 0 && m_gamemode <= 2) m_solver->endGame(false, false);
}

// ---- rewarded videos ----

bool PlayScene_mh::onClick_ContinueRewardContinuePop(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int,
                                                     bool inside) {
    const Tap tap = scenetap_mh::tapOf(isTouchSwitchOn(), event, inside);
    if (tap != Tap::Act) return tap == Tap::Take;
    playClick();
    // The purpose is stored before the video starts because onReward is not told which button was
    // pressed: 1 means a continue, 0 means gold.
    m_videoPurpose = 1;
    onClickReward();
    return true;
}

bool PlayScene_mh::onClick_ContinueRewardPop(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    const Tap tap = scenetap_mh::tapOf(isTouchSwitchOn(), event, inside);
    if (tap != Tap::Act) return tap == Tap::Take;
    playClick();
    AppManager* app = AppManager::peekAppManager();
    m_videoPurpose = 0;
    // Hot time is recorded at the tap, so the reward follows what held when the player chose the
    // video, even if hot time starts or ends while it plays.
    m_videoHotSnapshot = app && app->isHotTime() ? 1 : 0;
    onClickReward();
    return true;
}

bool PlayScene_mh::onClick_RewardPop(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                     bool inside) {
    return onClick_ContinueRewardPop(sender, touch, event, tag, inside);
}

// The video starts; its buttons wait until the Java side reports the next video ready.
void PlayScene_mh::onClickReward() {
    // onChangeState ignores calls while the cooldown is above zero, so it is cleared first;
    // otherwise the call that disables the buttons could be dropped.
    m_rewardCooldown = 0.f;
    showRewardVideo();
    onChangeState(false);
    m_rewardCooldown = 0.f;
}

void PlayScene_mh::showRewardPop() {
    AppManager* app = AppManager::peekAppManager();
    PopLayer* pop = PopLayer::create();
    if (pop == nullptr || app == nullptr) return;
    pop->setName("rewardPop");
    pop->hide_Back_Btn();
    std::string text = app->getstringDataStr("movie_ads");
    tnutils::ReplaceString(text, "|", "\n");
    pop->setMessage(text.c_str());
    pop->setMessageColor(255, 255, 255);
    pop->setMessagePositionY(0.75f);
    const float w = pop->m_panel ? pop->m_panel->getContentSize().width : 0.f;
    // The buttons sit at three quarters and one quarter of the panel width: on a panel 400 wide,
    // yes is at 300 and no at 100. Yes calls back into this scene, while no targets the popup
    // itself, which closes without starting a video.
    pop->addYesBtnFrame("common/mh/yes.webp", w * 0.75f, 82, this,
                        static_cast<SEL_PopLayerFunc>(&PlayScene_mh::onClickReward));
    pop->addNoBtnFrame("common/mh/no.webp", w * 0.25f, 82, pop, static_cast<SEL_PopLayerFunc>(&PopLayer::OnClick_Hide_End));
    if (pop->m_panel) {
        if (engine::Sprite* picture = engine::Sprite::createFromFrameName("menu/mh/reward.webp")) {
            picture->setPosition(258, 185);
            pop->m_panel->addChild(picture);
        }
    }
    addLayer(pop, true, 0);
}

// Switches the result and continue video buttons together. While the cooldown runs the call is
// dropped, not queued, so the caller has to report the state again later.
void PlayScene_mh::onChangeState(bool available) {
    if (m_rewardCooldown > 0.f) return;
    if (m_resultVideoBtn) m_resultVideoBtn->setEnabled(available);
    show(m_resultVideoAni, available);
    if (m_continueVideoBtn) m_continueVideoBtn->setEnabled(available);
    if (m_continueGoldVideoBtn) m_continueGoldVideoBtn->setEnabled(available);
}

void PlayScene_mh::onReward(int) {
    AppManager* app = AppManager::peekAppManager();
    if (app == nullptr) return;
    if (m_videoPurpose == 1) {
        // A continue counts only while the game still waits on the offer; a late reward
        // after the offer was left changes nothing but the HUD.
        if (m_solver && m_solver->state == StageSolver_mh::kNoMoves) {
            unschedule(ENGINE_TIMER(PlayScene_mh::hideEffectLayer));
            hideAllOverlays();
            // A continue by video counts like one paid with gold: it raises the next gold price
            // and ends the offer of a video continue for this game.
            m_solver->continueCount += 1;
            m_solver->shuffle(false);
            refreshUi();
            app->saveSaveData();
        } else {
            refreshUi();
        }
    } else if (m_videoPurpose == 0) {
        m_rewardCooldown = 0.f;
        // Pays 600 if the tap came in hot time, otherwise 300. The gold is added before the save
        // and the sync, so both include it.
        addGold(m_videoHotSnapshot == 1 ? 600 : 300);
        app->saveSaveData();
        app->syncSavedGameData();
        refreshUi();
    }
}

// ---- the shop in play ----

void PlayScene_mh::noGoldEnd() {
    hideAd();
    if (!m_bShopBuilt) {
        // Set before the result is known, so the shop is built at most once, even when create
        // fails. The retain keeps the shop alive for this scene after its layer is removed, ready
        // to be shown again.
        m_bShopBuilt = true;
        m_shop = ShopScene_mh::create();
        if (m_shop) m_shop->retain();
    }
    if (m_shop == nullptr) return;  // a shop that failed to build is never added
    // Actions, solver and count animator are stopped before the shop is added, so the game clock
    // does not run while the player shops. closeShop resumes the solver and the animator.
    childAllPauseActionScheduler(this);
    if (m_solver) m_solver->pauseGame();
    if (m_countAnimator) m_countAnimator->m_bPaused = true;
    m_bShopShown = true;
    m_shop->m_ownerKind = 1;
    addLayer(m_shop, true, 0);
    setKeySwitch(true);
    if (AppManager* app = AppManager::peekAppManager()) app->setPurchasedListener(this);
    schedule(ENGINE_TIMER(PlayScene_mh::purchaseBuyTimer), 1.0f);
}

void PlayScene_mh::purchaseBuyTimer(float) {
    goldpacks::purchaseBuyTimer(this, ENGINE_TIMER(PlayScene_mh::purchaseBuyTimer),
                                {"PLAYSCENE", goldpacks::GoldCounts::Mahjong},
                                [this] { playscreen::showGold({m_continueGoldLabel, m_itemBuyGoldLabel, m_resultGoldLabel}); });
}

void PlayScene_mh::onPurchasedEnd(std::string) {
    playscreen::showGold({m_continueGoldLabel, m_resultGoldLabel, m_itemBuyGoldLabel});
}

void PlayScene_mh::closeShop() {
    // Makes a second call harmless: without the flag set by noGoldEnd nothing is resumed or
    // reloaded.
    if (!m_bShopShown) return;
    showAd(0);
    m_bShopShown = false;
    if (m_countAnimator) m_countAnimator->m_bPaused = false;
    if (m_solver) m_solver->resumeGame();
    playscreen::showGold({m_continueGoldLabel, m_resultGoldLabel, m_itemBuyGoldLabel});
    AppManager* app = AppManager::peekAppManager();
    SaveData_mh* save = progress();
    if (save && m_solver) {
        // The tile set may have been changed in the shop. A stored value outside 0..7 falls back
        // to 0, so a sheet name is built only for a set in that range.
        int set = static_cast<int>(save->getAppData(0, 2));
        if (set < 0 || set > 7) set = 0;
        if (set != m_solver->tileSet) {
            engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
            cache->removeSheet(tileSheetOf(m_solver->tileSet >= 0 && m_solver->tileSet <= 7 ? m_solver->tileSet : 0));
            // The new sheet has to be loaded and tileSet updated before the tiles reload their
            // sprites; in the other order they would be drawn while the old set was still current.
            cache->addSheet(tileSheetOf(set));
            m_solver->tileSet = set;
            for (BlockData_mh* tile : m_solver->tileList)
                if (tile) tile->reloadBlockSprite();
        }
    }
    if (app) app->saveSaveData();
    refreshUi();
}

void PlayScene_mh::purchaseSuccess(int pack) {
    AppManager* app = AppManager::peekAppManager();
    // The range check protects the lookup in kPacks. A pack outside it grants nothing and saves
    // nothing, though the labels are still redrawn.
    if (app && pack >= 0 && pack < goldpacks::kCount) {
        // A negative count from the table is raised to 0, so a purchase can't take gold away.
        addGold(std::max(VarList_mh::getInstance()->getShop_ItemCnt(pack), 0));
        sendTrackerInfo("PLAYSCENE", "GOLD", "BUY", goldpacks::kPacks[pack].productId, 1);
        app->saveSaveData();
        app->syncSavedGameData();
    }
    playscreen::showGold({m_continueGoldLabel, m_resultGoldLabel, m_itemBuyGoldLabel});
}

// A failed purchase changes neither gold nor labels.
void PlayScene_mh::purchaseFail(int) {}
