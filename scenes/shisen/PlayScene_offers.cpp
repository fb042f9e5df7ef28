// Continue offers (gold or rewarded video), the gold video, the shop from the gold panels, the
// purchase poll while the shop is or was open, and the store-review prompt after a stage.
#include <algorithm>
#include <string>

#include "board/StageSolver.h"
#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/GoldPacks.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "core/VarList.h"
#include "engine/Skeleton.h"
#include "engine/engine.h"
#include "foundation/PopLayer.h"
#include "foundation/tnutils.h"
#include "scenes/PlayScreen.h"
#include "scenes/SceneText.h"
#include "scenes/shisen/PlayScene.h"
#include "scenes/shisen/PlayScreenParts.h"

namespace {

// Does nothing when there is no app manager, so callers need no test of their own.
void sound(const char* key) {
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect(key);
}

using playscreen::gold;
using playscreen::setGold;

bool hotTime() {
    AppManager* app = AppManager::peekAppManager();
    return app && app->isHotTime();
}

// The buttons of this file: touch switch on and inside; began and moved taken; ended acts.
template <class F>
bool offerClick(const PlayScene& scene, tagCLICK_EVENT_ID event, bool inside, bool click, F act) {
    // A touch that is refused here never reaches the action, even when it began on the button and
    // ended outside it.
    if (!scene.isTouchSwitchOn() || !inside) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    // Any other event, such as a cancelled touch, is not taken and does not act.
    if (event != CLICK_EVENT_ENDED) return false;
    // Played before the action; the shop button passes false because it has a sound of its own.
    if (click) sound("BTN_CLICK");
    act();
    return true;
}

std::string lines(const char* key) { return scenetext::keyLines(key); }

// Ten seconds back on the clock, never below zero; play goes on.
void timeBack(StageSolver* e) {
    // 95 seconds become 85, while 6 seconds become 0.
    e->elapsed = std::max(0.0f, e->elapsed - 10.0f);
    // The last match is moved to the same moment. Left alone it could lie ahead of the clock: a
    // match at 94 with the clock back at 85 would give a negative gap.
    e->lastMatchTime = e->elapsed;
    e->changeState(StageSolver::kPlay);
}

}  // namespace

// ---------------------------------------------------------------- the offers' buttons

void PlayScene::buildOfferButtons() {
    // One row per offer. Layers and price labels are given as pointers to members, so they are
    // read from the scene when the row is handled.
    struct OfferRow {
        engine::Node* PlayScene::*layer;
        const char* panel;
        const char* animation;
        SEL_ClickEvent cont;
        SEL_ClickEvent exit;
        float exitX, exitY;
        engine::Label* PlayScene::*price;
        const char* goldPanel;
    };
    const OfferRow rows[2] = {
        {&PlayScene::m_noMoveLayer, "noMovePanel", "result_shuffle",
         click_selector(PlayScene::OnClick_gameendnomove_continuebygold),
         click_selector(PlayScene::OnClick_gameendnomove_exit), 545, 638, &PlayScene::m_noMovePriceLabel, "noMoveGold"},
        {&PlayScene::m_noTimeLayer, "noTimePanel", "result_arcadecontinue",
         click_selector(PlayScene::OnClick_gameendnotime_continuebygold),
         click_selector(PlayScene::OnClick_gameendnotime_exit), 552, 708, &PlayScene::m_noTimePriceLabel, "noTimeGold"},
    };
    AppManager* app = AppManager::peekAppManager();
    for (const OfferRow& row : rows) {
        engine::Node* layer = this->*row.layer;
        // A missing layer or panel skips only its own offer; the other one is still built.
        if (!layer) continue;
        engine::Node* panel = layer->getChildByName(row.panel);
        if (!panel) continue;
        const float half = panel->getContentSize().width / 2;
        // The animation is optional: without an app manager or skeleton the panel still gets its
        // buttons.
        if (engine::skel::SkeletonNode* ani = app ? app->createWithFile("spine/ui.json", "spine/ui.atlas", 1.0f) : nullptr) {
            ani->setName("offerAni");
            ani->setPosition(half, 420);
            ani->setAnimation(0, row.animation, true);
            panel->addChild(ani);
        }
        if (row.layer == &PlayScene::m_noTimeLayer) {
            engine::Sprite* clock = ssparts::image("game/result_time2.webp", "offerTime");
            clock->setPosition(half, 290);
            panel->addChild(clock);
        }
        TouchSprite* cont = ssparts::button("game/bt_continue.webp", "continueBtn", this, row.cont);
        cont->setPosition(half, 210);
        panel->addChild(cont);
        // The price rides on the continue button.
        if (engine::Label* price = this->*row.price) {
            // The old parent may hold the last reference, so removing the label could destroy it.
            // The extra reference carries it over to the button and is given back only after the
            // button holds it. The label's position is unchanged but now counts from the button's
            // corner.
            price->retain();
            price->removeFromParent();
            cont->addChild(price);
            price->release();
        }
        TouchSprite* exit = ssparts::button("common/bt_exit.webp", "exitBtn", this, row.exit);
        exit->setPosition(row.exitX, row.exitY);
        panel->addChild(exit);
    }
    // The "+" of every gold panel opens the shop.
    for (engine::Node* parent : {m_noMoveLayer, m_noTimeLayer, m_resultGoldLayer}) {
        if (!parent) continue;
        // Every name is tried on each layer and the ones it doesn't have are skipped, so the loop
        // needs no table of which panel belongs where.
        for (const char* name : {"noMoveGold", "noTimeGold", "resultGold"}) {
            engine::Node* goldPanel = parent->getChildByName(name);
            if (!goldPanel) continue;
            TouchSprite* plus = ssparts::button("menu/mh/btn_plus.webp", "shopBtn", this,
                                                click_selector(PlayScene::onClick_rubyback));
            plus->setPosition(194, 31);
            goldPanel->addChild(plus);
        }
    }
    // The result's gold video.
    if (m_resultVideoBtn) m_resultVideoBtn->setCallBack(this, click_selector(PlayScene::onClick_RewardPop));
    buildVersusButtons();
    // The video buttons of both offers, one place; both disabled until a video is available.
    if (m_videoContinueLayer) {
        m_videoContinueBtn = ssparts::button("ext/button_ad_continue.webp", "videoContinueBtn", this,
                                             click_selector(PlayScene::onClick_ContinueRewardContinuePop));
        m_videoGoldContinueBtn = ssparts::button("ext/ad_reward_result_cont.webp", "videoGoldContinueBtn", this,
                                                 click_selector(PlayScene::onClick_ContinueRewardPop));
        for (TouchSprite* b : {m_videoContinueBtn, m_videoGoldContinueBtn}) {
            // The buttons lie on top of each other; fillContinueVideo makes exactly one of them
            // visible.
            b->setPosition(360, 350);
            // onChangeState enables them when a video is reported available.
            b->setEnabled(false);
            m_videoContinueLayer->addChild(b);
        }
        m_videoGoldContinueHot = ssparts::image("menu/mh/ingame_img_hottime_x2.webp", "videoGoldContinueHot");
        m_videoGoldContinueHot->setAnchorPoint(engine::Vec2(0, 0.5f));
        m_videoGoldContinueHot->setPosition(290, 85);
        m_videoGoldContinueBtn->addChild(m_videoGoldContinueHot);
        m_continueHotBanner = ssparts::image("common/mh/main_img_hottime.webp", "continueHotBanner");
        m_continueHotBanner->setPosition(360, 1080);
        m_videoContinueLayer->addChild(m_continueHotBanner);
    }
}

// The first offer of a game continues by video; later ones offer the gold video instead.
void PlayScene::fillContinueVideo() {
    // Gold continues raise the same counter, so a player who has paid for one is no longer offered
    // the continue by video. A missing engine counts as the first offer.
    const bool first = !m_solver || m_solver->m_continueCount == 0;
    if (m_videoContinueBtn) m_videoContinueBtn->setVisible(first);
    if (m_videoGoldContinueBtn) m_videoGoldContinueBtn->setVisible(!first);
    // The doubling mark belongs to the gold video alone, while the banner below shows in hot time
    // with either button.
    if (m_videoGoldContinueHot) m_videoGoldContinueHot->setVisible(!first && hotTime());
    if (m_continueHotBanner) m_continueHotBanner->setVisible(hotTime());
}

// ---------------------------------------------------------------- gold continue

namespace {

// Tells continueByGold what the player gets: a new shuffle or time back on the clock.
enum class Offer { NoMoves, TimeOver };

}  // namespace

// With enough gold it closes the offer, charges, resumes play, redraws and saves. Otherwise
// nothing is spent and the counter stays: stage and arcade go to the shop, versus gets a message.
static void continueByGold(PlayScene& scene, Offer offer) {
    StageSolver* e = scene.m_solver;
    if (!e) return;
    const int g = gold();
    const int n = e->m_continueCount;
    // The price goes by the continues already made, read before the counter is raised. The index
    // stops at 9: the first continue asks for 0, the tenth for 9, and the thirteenth still for 9.
    const int price = VarList::getInstance()->getBuy_ContinuePrice(std::min(n, 9));
    if (g >= price) {
        scene.hideEffectLayer(0);
        e->m_continueCount = n + 1;
        sendTrackerInfo("PLAYSCENE", "GOLD", "USE", "CONTINUE", 1);
        setGold(g - price);
        // Either way play resumes with the offer layer already hidden; timeBack also puts the
        // engine back into its play state.
        if (offer == Offer::NoMoves)
            e->shuffle();
        else
            timeBack(e);
        // Comes after the charge so that the gold labels show the new balance; the save follows so
        // that it is kept.
        scene.refreshUi();
        if (AppManager* app = AppManager::peekAppManager()) app->saveSaveData();
        return;
    }
    if (PlayScene::m_gamemode != 1) {
        scene.noGoldEnd();  // the offer stays under the shop
        return;
    }
    PopLayer* pop = PopLayer::create();
    if (!pop) return;
    // With the back button hidden, the OK button is the one added here, and it leads to
    // multiContinueByNoGoldGameOver.
    pop->hide_Back_Btn();
    pop->setMessage(lines("nogold").c_str());
    // 640 stands in for the width when the pop-up has no panel, which puts the button at x = 320.
    const float w = pop->m_panel ? pop->m_panel->getContentSize().width : 640;
    pop->addOkBtnFrame("common/bt_ok.webp", w * 0.5f, 82, &scene,
                       poplayer_selector(PlayScene::multiContinueByNoGoldGameOver));
    if (pop->m_panel) {
        pop->m_panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        pop->m_panel->setPosition(360, 640);
    }
    scene.addLayer(pop, true, 0);
}

bool PlayScene::OnClick_gameendnomove_continuebygold(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int,
                                                     bool inside) {
    return offerClick(*this, event, inside, true, [this] { continueByGold(*this, Offer::NoMoves); });
}
bool PlayScene::OnClick_gameendnotime_continuebygold(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int,
                                                     bool inside) {
    return offerClick(*this, event, inside, true, [this] { continueByGold(*this, Offer::TimeOver); });
}

// Giving up at an offer: the game ends lost.
static void declineOffer(PlayScene& scene) {
    // The offer is hidden before the engine is told, so whatever endGame brings up isn't covered
    // by it.
    scene.hideEffectLayer(0);
    if (scene.m_solver && PlayScene::m_gamemode >= 0 && PlayScene::m_gamemode <= 2) scene.m_solver->endGame(false, false);
}
bool PlayScene::OnClick_gameendnomove_exit(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return offerClick(*this, event, inside, true, [this] { declineOffer(*this); });
}
bool PlayScene::OnClick_gameendnotime_exit(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return offerClick(*this, event, inside, true, [this] { declineOffer(*this); });
}

// ---------------------------------------------------------------- rewarded videos

static void requestVideo(PlayScene& scene) {
    // onChangeState returns at once while the cooldown is above zero, so without this reset the
    // buttons would stay enabled during the video.
    scene.m_videoCooldown = 0;
    showRewardVideo();
    scene.onChangeState(false);  // every video button waits while the video runs
    scene.m_videoCooldown = 0;
}

bool PlayScene::onClick_ContinueRewardContinuePop(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int,
                                                  bool inside) {
    return offerClick(*this, event, inside, true, [this] {
        if (m_solver) m_solver->stateTime = 0;
        // Set before the request, because onReward has only this value to tell a continue (1) from
        // gold (0).
        m_videoPurpose = 1;
        requestVideo(*this);
    });
}

static void goldVideo(PlayScene& scene) {
    scene.m_videoPurpose = 0;
    // The hot-time state is taken at the tap, so the reward keeps the amount on offer then even if
    // hot time starts or ends during the video.
    scene.m_videoHotSnapshot = hotTime() ? 1 : 0;
    requestVideo(scene);
}

bool PlayScene::onClick_ContinueRewardPop(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return offerClick(*this, event, inside, true, [this] {
        if (m_solver) m_solver->stateTime = 0;
        goldVideo(*this);
    });
}

bool PlayScene::onClick_RewardPop(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    // The result's button shares goldVideo with the offer's gold button but leaves the engine's
    // state time alone.
    return offerClick(*this, event, inside, true, [this] { goldVideo(*this); });
}

void PlayScene::onChangeState(bool available) {
    // While the cooldown runs, news of a video is dropped in both directions and the buttons keep
    // their last state.
    if (m_videoCooldown > 0) return;
    if (m_resultVideoBtn) m_resultVideoBtn->setEnabled(available);
    if (m_resultVideoAni) m_resultVideoAni->setVisible(available);
    if (m_videoContinueBtn) m_videoContinueBtn->setEnabled(available);
    if (m_videoGoldContinueBtn) m_videoGoldContinueBtn->setEnabled(available);
}

// A continue reward acts only while the engine still waits on its offer; one that arrives
// after the offer was left must not revive a game already booked.
void PlayScene::onReward(int) {
    AppManager* app = AppManager::peekAppManager();
    if (m_videoPurpose == 1) {
        StageSolver* e = m_solver;
        if (e && (e->state == StageSolver::kNoMovesOffer || e->state == StageSolver::kArcadeTimeOver)) {
            hideEffectLayer(0);
            // A continue by video counts like a paid one: the next offer shows the gold video, and
            // the gold price moves one step on.
            e->m_continueCount += 1;
            if (m_gamemode == 2)
                timeBack(e);
            else if (m_gamemode == 0)
                e->shuffle();
        }
    } else if (m_videoPurpose == 0) {
        m_videoCooldown = 0;
        // A player with 1000 gold ends up with 1300, or 1600 if hot time was on when the video was
        // asked for.
        setGold(gold() + (m_videoHotSnapshot == 1 ? 600 : 300));
        if (app) {
            // Saved locally first, then synced, so the new gold is stored before the sync starts.
            app->saveSaveData();
            app->syncSavedGameData();
        }
    }
    refreshUi();
}

void PlayScene::showRewardPop() {
    PopLayer* pop = PopLayer::create();
    if (!pop) return;
    AppManager* app = AppManager::peekAppManager();
    // Cut to 255 bytes, not characters. Without an app manager the message is empty and the pop-up
    // still appears.
    const std::string text = (app ? app->getstringDataStr("movie_ads") : std::string()).substr(0, 255);
    pop->hide_Back_Btn();
    pop->setMessage(text.c_str());
    const float w = pop->m_panel ? pop->m_panel->getContentSize().width : 640;
    // On a panel 640 wide, Yes sits at x = 480 and No at 160. Yes calls the scene, whereas No
    // calls the pop-up itself, which closes without asking for a video.
    pop->addYesBtnFrame("common/yes.webp", w * 0.75f, 82, this, poplayer_selector(PlayScene::onClickReward));
    pop->addNoBtnFrame("common/no.webp", w * 0.25f, 82, pop, poplayer_selector(PopLayer::OnClick_Hide_End));
    if (pop->m_panel) {
        pop->m_panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        pop->m_panel->setPosition(360, 640);
        engine::Sprite* picture = ssparts::image("menu/reward.webp", "rewardPicture");
        picture->setPosition(258, 185);
        pop->m_panel->addChild(picture);
    }
    pop->setMessagePositionY(0.75f);
    pop->setMessageColor(255, 255, 255);
    addLayer(pop, true, 0);
}

// Leaves m_videoPurpose and the hot-time snapshot as they are, so both must already be set for the
// reward wanted when Yes is tapped.
void PlayScene::onClickReward() { requestVideo(*this); }

// ---------------------------------------------------------------- shop and purchases

bool PlayScene::onClick_rubyback(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return offerClick(*this, event, inside, false, [this] {
        sound("SND_MENU_STAGE_SHOP_OPEN");
        openShop(true);
    });
}

// openShop schedules this once a second. The polling is done in goldpacks; the scene passes its
// timer selector, its name for the reports and the redraw of its three gold labels.
void PlayScene::purchaseBuyTimer(float) {
    const goldpacks::PollOwner owner{"PLAYSCENE", goldpacks::GoldCounts::ShisenSho};
    goldpacks::purchaseBuyTimer(this, ENGINE_TIMER(PlayScene::purchaseBuyTimer), owner, [this] {
        playscreen::showGold({m_noMoveGoldLabel, m_noTimeGoldLabel, m_resultGoldLabel});
    });
}

// Only redraws the gold; the crediting is done in purchaseSuccess.
void PlayScene::onPurchasedEnd(std::string) {
    playscreen::showGold({m_noMoveGoldLabel, m_noTimeGoldLabel, m_resultGoldLabel});
}

void PlayScene::purchaseSuccess(int index) {
    AppManager* app = AppManager::peekAppManager();
    // The index picks a row of kPacks, so one outside the table is neither reported nor credited;
    // the labels are redrawn all the same.
    if (app && index >= 0 && index < goldpacks::kCount) {
        sendTrackerInfo("PLAYSCENE", "GOLD", "BUY", goldpacks::kPacks[index].productId, 1);
        goldpacks::creditGold(app, app->m_saveData_mh ? app->m_saveData_mh->getAppData(0, 1) : 0.0f,
                              VarList::getInstance()->getShop_ItemCnt(index));
    }
    playscreen::showGold({m_noMoveGoldLabel, m_noTimeGoldLabel, m_resultGoldLabel});
}

// A failed purchase has credited nothing here, so there is nothing to take back or redraw.
void PlayScene::purchaseFail(int) {}

// ---------------------------------------------------------------- review prompt

void PlayScene::checkReview() {
    if (m_gamemode != 0) return;
    AppManager* app = AppManager::peekAppManager();
    SaveData* sd = app ? app->m_saveData : nullptr;
    if (!sd) return;
    const int plays = app->getReviewPlayCnt();
    // Shared by both paths below, so the flag is never set without being saved and synced.
    auto markHandled = [&] {
        sd->setReviewClicked(true);
        app->saveSaveData();
        app->syncSavedGameData();
    };
    // Asks at exactly 10 and 20 plays. The clicked flag isn't tested, so a No at 10 still leads to
    // a second question at 20, while a player who agreed is not asked again.
    if (!app->getReviewOk() && (plays == 10 || plays == 20)) {
        // Marked before the pop-up is created, so the prompt counts as handled whatever the
        // answer.
        markHandled();
        PopLayer* pop = PopLayer::create();
        if (!pop) return;
        pop->hide_Back_Btn();
        pop->setMessage(lines("reviewpop").substr(0, 1023).c_str());
        const float w = pop->m_panel ? pop->m_panel->getContentSize().width : 640;
        pop->addYesBtnFrame("common/mh/btn_yes.webp", w * 0.75f, 82, this,
                            poplayer_selector(PlayScene::onClick_GameReviewEnd));
        pop->addNoBtnFrame("common/mh/btn_no.webp", w * 0.25f, 82, pop, poplayer_selector(PopLayer::OnClick_Hide_End));
        if (pop->m_panel) {
            pop->m_panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            pop->m_panel->setPosition(360, 640);
        }
        pop->setMessageDimension(400, 250);
        pop->setMessagePositionX(0.5f);
        pop->setMessagePositionY(0.5f);
        pop->setMessageColor(0, 0, 0);
        addLayer(pop, true, 0);
        sound("POP_WARN");
        return;
    }
    // Catches up the flag when no prompt was due: at 13 plays with the flag unset it is marked
    // now, at 5 plays without a review it waits. Once set, later calls don't save again.
    if (!sd->getReviewClicked() && (app->getReviewOk() || plays >= 10)) markHandled();
}

void PlayScene::onClick_GameReviewEnd() {
    // Set before leaving through gomyapp, so that checkReview finds the answer when the player
    // comes back.
    if (AppManager* app = AppManager::peekAppManager()) app->setReviewOk(true);
    gomyapp();
}
