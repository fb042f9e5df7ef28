// The result screens of a stage, an arcade and a versus game: what they show, the gold they
// credit (hot time doubles it), the stars, and the retry, next, menu and share buttons with
// the full-screen-ad rule.
#include <json/json.h>

#include <cstdio>
#include <string>

#include "board/StageSolver_mh.h"
#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/PlayCount.h"
#include "core/SaveData_mh.h"
#include "core/VarList_mh.h"
#include "engine/engine.h"
#include "foundation/tnutils.h"
#include "scenes/PlayScreen.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/mahjong/SceneTap_mh.h"

using scenetap_mh::Tap;

namespace {

// Null is accepted here and in the helpers below, so a result can be shown even when the screen
// was built without some of its nodes.
void show(engine::Node* n, bool on) {
    if (n) n->setVisible(on);
}

void setText(engine::Label* label, const std::string& text) {
    if (label) label->setString(text);
}

std::string plus(int amount) { return "+" + std::to_string(amount); }

// One swing lasts 0.35 + 0.01 + 0.35 = 0.71 s and repeats until the node's actions are stopped. It
// can be stopped in mid-swing, so whoever stops it must also set the scale back to 1, as
// showResultLayer does before it starts a new pulse.
void pulse(engine::Node* node) {
    if (node == nullptr) return;
    node->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::ScaleTo::create(0.35f, 1.05f), engine::DelayTime::create(0.01f), engine::ScaleTo::create(0.35f, 1.f))));
}

// The button becomes visible in both cases; `on` only decides whether it can be pressed. This
// brings back buttons that showResultLayer has just hidden, and a next button that leads nowhere
// stays in view, disabled.
void enable(TouchSprite* button, bool on) {
    if (button) {
        button->setVisible(true);
        button->setEnabled(on);
    }
}

// Arcade reward tier by score; the third threshold is never consulted.
int arcadeTier(long long score) {
    // A score equal to a threshold still belongs to the lower tier. With thresholds of 100 and
    // 200, a score of 100 gives tier 0, 101 and 200 give tier 1, and 201 gives tier 2.
    VarList_mh* v = VarList_mh::getInstance();
    if (score <= v->getReward_ArcadeStarRemoveCnt(0)) return 0;
    if (score <= v->getReward_ArcadeStarRemoveCnt(1)) return 1;
    return 2;
}

}  // namespace

int PlayScene_mh::gold() const { return playscreen::gold(); }

// Adds to the value in the save data and does not call saveSaveData; callers that want the gold in
// the file at once do that themselves. Without a manager or save data the amount is dropped
// silently.
void PlayScene_mh::addGold(int amount) {
    AppManager* app = AppManager::peekAppManager();
    if (app == nullptr || app->m_saveData_mh == nullptr) return;
    app->m_saveData_mh->setAppData(0, 1, app->m_saveData_mh->getAppData(0, 1) + static_cast<float>(amount));
}

// Types 4 (won) and 6 (lost) of a stage or an arcade game.
// A bare scene (the engine's seam, without a screen) has no result screen and credits nothing.
void PlayScene_mh::showResultLayer(int type) {
    if (!m_bConstructed) return;
    AppManager* app = AppManager::peekAppManager();
    ::getRewardVideoState();
    // Every panel and button is hidden first and each mode then reveals its own, so nothing from
    // an earlier result stays up. The casts give the list one element type, since buttons and
    // plain nodes are mixed in it.
    show(m_resultLayer, true);
    show(m_resultGoldLayer, true);
    for (engine::Node* n : {static_cast<engine::Node*>(m_resultVideoBtn), m_stageResultLayer, m_treasureLayer,
                            m_stageClearLayer, m_stageFailLayer, m_multiResultLayer, m_arcadeResultLayer,
                            static_cast<engine::Node*>(m_resultMenuBtn), static_cast<engine::Node*>(m_resultRetryBtn),
                            static_cast<engine::Node*>(m_resultNextBtn), static_cast<engine::Node*>(m_resultShareBtn)})
        show(n, false);
    for (TouchSprite* b : {m_resultRetryBtn, m_resultNextBtn})
        if (b) {
            b->stopAllActions();  // a pulse left from an earlier result
            b->setScale(1.f);
        }
    if (app == nullptr || m_solver == nullptr) return;
    // Read once, so that the hot mark on the video button and the doubling of the reward agree
    // within one result.
    const bool hot = app->isHotTime();

    if (m_gamemode == 2) {
        show(m_resultVideoBtn, true);
        show(m_resultVideoHot, hot);
        show(m_arcadeResultLayer, true);
        enable(m_arcadeMenuBtn, true);
        enable(m_arcadeRetryBtn, true);
        char digits[32];
        setText(m_arcadeScoreLabel, tnutils::clarify_number(m_solver->score, digits));
        show(m_arcadeNewMark, m_solver->newBest);
        // The doubling comes before both the credit and the label, so the two carry the same
        // amount: a reward of 50 in hot time is credited as 100 and shown as "+100".
        int reward = VarList_mh::getInstance()->getReward_ArcadeStarGold(arcadeTier(m_solver->score));
        if (hot) reward *= 2;
        addGold(reward);
        setText(m_arcadeGainLabel, plus(reward));
        // Set after addGold, so the total on screen already includes this reward.
        setText(m_resultGoldLabel, std::to_string(gold()));
        // A won arcade game's gold reaches the file with the next save (at the latest on leaving).
        if (type == 6) app->saveSaveData();
        return;
    }
    // Versus stops here: its panels and its reward belong to showMultiResultLayer.
    if (m_gamemode != 0) return;

    show(m_resultVideoBtn, true);
    show(m_resultVideoHot, hot);
    show(m_stageResultLayer, true);
    enable(m_resultMenuBtn, true);
    enable(m_resultRetryBtn, true);
    // In a stage, any type other than 4 takes the lost branch.
    if (type == 4) {
        show(m_stageClearLayer, true);
        enable(m_resultNextBtn, true);
        show(m_resultShareBtn, true);
        pulse(m_resultNextBtn);
        // The star skeletons are reused from one result to the next. Old tracks and poses are
        // cleared, and all stars start hidden, so a two-star win after a three-star one shows only
        // two.
        for (engine::skel::SkeletonNode* star : m_resultStar) {
            if (star == nullptr) continue;
            star->setVisible(false);
            star->clearTracks();
            star->setToSetupPose();
        }
        const int stars = m_solver->stars;
        // The reward table is indexed from zero, so one star reads entry 0 and three stars read
        // entry 2. Without stars nothing is credited or saved here, and the gain and total labels
        // keep their old text.
        if (stars > 0) {
            int reward = VarList_mh::getInstance()->getReward_StageStarGold(stars - 1);
            if (hot) reward *= 2;
            addGold(reward);
            app->saveSaveData();
            setText(m_stageGainLabel, plus(reward));
            setText(m_resultGoldLabel, std::to_string(gold()));
            static const float kDelay[3] = {0.0f, 0.4f, 0.8f};
            for (int i = 0; i < stars && i < 3; ++i) {
                engine::skel::SkeletonNode* star = m_resultStar[i];
                if (star == nullptr) continue;
                star->setVisible(true);
                // The blank animation goes on the track first, so the star has something to play
                // until its own animation, queued behind it with the star's delay, begins.
                star->setAnimation(0, "blank", false);
                engine::skel::TrackEntry* entry = star->addAnimation(0, "result_star", false, kDelay[i]);
                const float length = entry ? entry->getEndTime() : 0.f;
                const bool last = i == stars - 1;
                // The sound is timed 0.2 s before the computed end of the star's animation. For
                // the second star, with an animation of 1 s, the wait is 1 + 0.4 - 0.2 = 1.2 s.
                // The last star earned gets the closing sound, the earlier ones the normal one.
                star->runAction(engine::Sequence::create(
                    engine::DelayTime::create(length + kDelay[i] - 0.2f),
                    engine::CallWithTarget::create([this, last](engine::Node* n) {
                        if (last)
                            showStarAniEnd(n);
                        else
                            showStarAniNormal(n);
                    })));
            }
        }
        // m_stageIdx counts from zero while the clear item lookup is given the stage number, hence
        // the + 1. The gift popup needs a first clear and an item for that stage.
        if (m_bFirstClear && app->getKIndofClearItemStage(0, m_stageIdx + 1) > 0) showStageClearGiftPop();
    } else {
        show(m_stageFailLayer, true);
        // Despite the getter's name, a result of 1 means the stage can be played;
        // OnClick_playerresult_next tests it the same way. Here m_stageIdx + 1 is the zero-based
        // index of the following stage. Without save data the next button is disabled.
        const bool nextOpen =
            app->m_saveData_mh && app->m_saveData_mh->getSingleStageLocked(m_gamemode, m_levelIdx, m_stageIdx + 1) == 1;
        enable(m_resultNextBtn, nextOpen);
        // The pulse marks the suggested button: retry after a loss, next after a win.
        pulse(m_resultRetryBtn);
    }
}

// Swaps whichever result panel was up for the treasure panel and then hands over to show_treasure.
// The argument is not used, and no gold is credited here.
void PlayScene_mh::showTreasureLayer(int) {
    if (!m_bConstructed) return;
    show(m_resultLayer, true);
    show(m_resultGoldLayer, true);
    show(m_treasureLayer, true);
    for (engine::Node* n : {static_cast<engine::Node*>(m_resultVideoBtn), m_stageResultLayer, m_multiResultLayer,
                            m_arcadeResultLayer, m_stageClearLayer, m_stageFailLayer})
        show(n, false);
    show_treasure();
}

// Type 7: kind 0 won, 2 lost, 1 neither caption.
void PlayScene_mh::showMultiResultLayer(int kind) {
    if (!m_bConstructed) return;
    show(m_resultLayer, true);
    show(m_multiResultLayer, true);
    for (engine::Node* n : {static_cast<engine::Node*>(m_resultVideoBtn), m_resultGoldLayer, m_treasureLayer,
                            m_stageResultLayer, m_arcadeResultLayer, m_multiEmptyLayer, m_multiWinLayer,
                            m_multiLoseLayer})
        show(n, false);
    // A rematch needs both players, so the button is disabled once either has left.
    if (m_gamemode == 1) enable(m_multiRetryBtn, !m_bMyLeft && !m_bOppLeft);
    AppManager* app = AppManager::peekAppManager();
    if (kind == 2) {
        show(m_multiLoseLayer, true);
    } else if (kind == 0) {
        show(m_multiWinLayer, true);
        // Only the winner is paid. The common gold layer is hidden in versus, so the gain appears
        // in the panel's own label and no total is written.
        int reward = VarList_mh::getInstance()->getReward_MultiStarGold(0);
        if (app && app->isHotTime()) reward *= 2;
        setText(m_multiGainLabel, plus(reward));
        addGold(reward);
        if (app) app->saveSaveData();
    }
}

void PlayScene_mh::showStarAniNormal(engine::Node*) {
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_SND_GAME_RESULT_STAR");
}

void PlayScene_mh::showStarAniEnd(engine::Node*) {
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_SND_GAME_RESULT_STAR_END");
}

// ---- the buttons ----

void PlayScene_mh::restartAfterResult(bool next) {
    // `next` only picks which timer follows the ad; both timers do the same stop and reset. Moving
    // on to another stage therefore depends on the caller having raised m_stageIdx before this
    // call.
    AppManager* app = AppManager::peekAppManager();
    const bool reviewed = app && app->m_saveData_mh && app->m_saveData_mh->getReviewClicked();
    // The ad needs the review mark and at least 2 points. Otherwise the game restarts at once and
    // the points stay as they are.
    if (reviewed && app->getFullAdPoint() > 1) {
        // Setting the points back to zero makes the player collect them again before another ad.
        // The restart then follows half a second later, so this function returns with the old game
        // still in place.
        app->setFullAdPoint(0);
        showFullAd();
        if (next)
            scheduleOnce(ENGINE_TIMER(PlayScene_mh::OnClick_playerresult_next_fullad_timer), 0.5f);
        else
            scheduleOnce(ENGINE_TIMER(PlayScene_mh::OnClick_playerresult_retry_fullad_timer), 0.5f);
        return;
    }
    // The running game is stopped before it is reset, here and in both timers.
    stopGame();
    resetGame();
}

void PlayScene_mh::OnClick_playerresult_retry_fullad_timer(float) {
    unschedule(ENGINE_TIMER(PlayScene_mh::OnClick_playerresult_retry_fullad_timer));
    stopGame();
    resetGame();
}

void PlayScene_mh::OnClick_playerresult_next_fullad_timer(float) {
    unschedule(ENGINE_TIMER(PlayScene_mh::OnClick_playerresult_next_fullad_timer));
    stopGame();
    resetGame();
}

namespace {

// A stage play counted (with its milestones) and reported under the event with the stage number.
void reportStagePlay(const char* event, int stageNumber) {
    countPlay(AppManager::peekAppManager());
    char stage[32];
    std::snprintf(stage, sizeof stage, "stage_%d", stageNumber);
    // The event carries a list with one key and value pair; for stage 12 it is
    // {"params":[{"key":"StageNo","value":"stage_12"}]}.
    Json::Value param(Json::objectValue);
    param["key"] = "StageNo";
    param["value"] = stage;
    Json::Value root(Json::objectValue);
    root["params"].append(param);
    sendAnalytics(event, Json::StyledWriter().write(root));
}

}  // namespace

bool PlayScene_mh::OnClick_playerresult_menu(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    const Tap tap = scenetap_mh::tapOf(isTouchSwitchOn(), event, inside);
    // The pattern of all the result buttons: Act runs the button, Take claims the touch without
    // acting, and anything else leaves the touch alone.
    if (tap != Tap::Act) return tap == Tap::Take;
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_BTN_CLICK");
    // The pending effect timer is cancelled before the overlays are hidden, so that it cannot fire
    // later into a restarted game or during the exit. Retry and next do the same.
    unschedule(ENGINE_TIMER(PlayScene_mh::hideEffectLayer));
    hideAllOverlays();
    OnClick_Stage_End();
    return true;
}

bool PlayScene_mh::OnClick_arcaderesult_menu(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                             bool inside) {
    return OnClick_playerresult_menu(sender, touch, event, tag, inside);
}

bool PlayScene_mh::OnClick_arcaderesult_retry(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    const Tap tap = scenetap_mh::tapOf(isTouchSwitchOn(), event, inside);
    if (tap != Tap::Act) return tap == Tap::Take;
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_BTN_CLICK");
    // In versus the touch is claimed and the click is heard, but nothing restarts.
    if (m_gamemode == 1) return true;
    unschedule(ENGINE_TIMER(PlayScene_mh::hideEffectLayer));
    hideAllOverlays();
    restartAfterResult(false);
    return true;
}

bool PlayScene_mh::OnClick_playerresult_retry(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                              bool inside) {
    // Redirected before the touch is examined, so an arcade tap is judged once and clicks once.
    // Arcade retries also skip the stage report below.
    if (m_gamemode == 2) return OnClick_arcaderesult_retry(sender, touch, event, tag, inside);
    const Tap tap = scenetap_mh::tapOf(isTouchSwitchOn(), event, inside);
    if (tap != Tap::Act) return tap == Tap::Take;
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_BTN_CLICK");
    if (m_gamemode != 0) return true;
    unschedule(ENGINE_TIMER(PlayScene_mh::hideEffectLayer));
    hideAllOverlays();
    restartAfterResult(false);
    reportStagePlay("StageRetry", m_stageIdx + 1);
    return true;
}

bool PlayScene_mh::OnClick_playerresult_next(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    const Tap tap = scenetap_mh::tapOf(isTouchSwitchOn(), event, inside);
    if (tap != Tap::Act) return tap == Tap::Take;
    AppManager* app = AppManager::peekAppManager();
    if (app) app->playSoundEffect("MH_BTN_CLICK");
    if (m_gamemode != 0 || app == nullptr) return true;
    // The count is compared with the stage number: with 30 stages, index 29 is the last one. This
    // test comes first, so the final stage gets its own message instead of the one for a stage not
    // yet open.
    if (app->m_stageCount_mh == m_stageIdx + 1) {
        toast("ALL Last Stage !!!");
        return true;
    }
    if (app->m_saveData_mh == nullptr ||
        app->m_saveData_mh->getSingleStageLocked(m_gamemode, m_levelIdx, m_stageIdx + 1) != 1) {
        toast("Last Stage ...");
        return true;
    }
    // Raised only after both checks have passed and before the restart, since the reset may run
    // inside restartAfterResult.
    m_stageIdx += 1;
    unschedule(ENGINE_TIMER(PlayScene_mh::hideEffectLayer));
    hideAllOverlays();
    restartAfterResult(true);
    // The index has already moved, so + 1 gives the number of the new stage: going on from index 4
    // makes it 5 and reports "stage_6". With an ad, the report goes out before the delayed
    // restart.
    reportStagePlay("StageNext", m_stageIdx + 1);
    return true;
}

// Unlike the other buttons, this one hides no overlay and leaves the effect timer alone, because
// the player stays on the result.
bool PlayScene_mh::onClick_GoShare(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    const Tap tap = scenetap_mh::tapOf(isTouchSwitchOn(), event, inside);
    if (tap != Tap::Act) return tap == Tap::Take;
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_BTN_CLICK");
    goshare(4);
    return true;
}
