// The result overlays of the Shisen-sho play scene: the stage, arcade and versus panels, their
// buttons, the full-screen ad before a restart, and the star animation of a cleared stage.
#include <algorithm>
#include <string>

#include "board/StageSolver.h"
#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "engine/Skeleton.h"
#include "engine/engine.h"
#include "foundation/tnutils.h"
#include "scenes/PlayScreen.h"
#include "scenes/shisen/PlayScene.h"
#include "scenes/shisen/PlaySceneButtons.h"
#include "scenes/shisen/PlayScreenParts.h"
#include "scenes/shisen/RewardGauge.h"

namespace {

// Builds the result panels once, hidden, under a shared overlay, and after a game shows the parts
// that fit its mode and outcome. buildResultPanels has to run first, as it fills the member
// pointers that showResultPanel and showVersusResult switch on and off. Showing a result is more
// than display: it can also add reward points to the save data and write it, so it should happen
// once per finished game. The retry and next buttons end in a common restart, which resets the
// game at once or from a timer half a second later when an ad is shown.
AppManager* app() { return AppManager::peekAppManager(); }
// Null when the app manager is missing, so callers check it before reading or booking anything.
SaveData* save() { return app() ? app()->m_saveData : nullptr; }
bool hotTime() { return app() && app()->isHotTime(); }
void sound(const char* key) {
    if (app()) app()->playSoundEffect(key);
}
using playscreen::gold;
std::string number(long long v) {
    char buf[32];
    // The result becomes a std::string before the local buffer goes out of scope, so callers may
    // keep it.
    return tnutils::clarify_number(v, buf);
}

engine::Node* container(const std::string& name) {
    engine::Node* n = engine::Node::create();
    n->setName(name);
    return n;
}

// The position is in the parent's coordinates. The parent holds the sprite from here on; the
// returned pointer is for later access.
engine::Sprite* picture(engine::Node* parent, const char* asset, const std::string& name, float x, float y) {
    engine::Sprite* s = ssparts::image(asset, name);
    s->setPosition(x, y);
    parent->addChild(s);
    return s;
}

TouchSprite* button(engine::Node* parent, const char* asset, const std::string& name, float x, float y,
                    PlayScene* scene, SEL_ClickEvent callback) {
    TouchSprite* b = ssparts::button(asset, name, scene, callback);
    b->setPosition(x, y);
    parent->addChild(b);
    return b;
}

engine::skel::SkeletonNode* skeleton(const char* json, const char* atlas, const std::string& name) {
    // Creation can yield null, so users of a skeleton test it before placing or playing it.
    engine::skel::SkeletonNode* s = app() ? app()->createWithFile(json, atlas, 1.0f) : nullptr;
    if (s) s->setName(name);
    return s;
}

// A disabled button stays visible, so the player sees that the choice exists but is closed.
void showEnabled(TouchSprite* b, bool enabled) {
    if (!b) return;
    b->setVisible(true);
    b->setEnabled(enabled);
}

// The pulse of an earlier result ends, at rest size.
void stopPulse(engine::Node* n) {
    if (!n) return;
    n->stopAllActions();
    n->setScale(1.0f);
}

}  // namespace

// m_resultLayer must exist already, because the panels are attached to it. Calling this twice
// would add a second set of nodes and leave the members pointing at the newer one.
void PlayScene::buildResultPanels() {
    // The result's video button and hot-time marks sit on the result overlay itself.
    m_resultVideoBtn = button(m_resultLayer, "ext/ad_reward_result.webp", "resultVideoBtn", 360, 98, this,
                              click_selector(PlayScene::onClick_BlackBack));
    m_resultVideoBtn->setEnabled(false);
    m_resultVideoHot = picture(m_resultVideoBtn, "menu/mh/ingame_img_hottime_x2.webp", "resultVideoHot", 360, 95);
    m_resultVideoHot->setAnchorPoint(engine::Vec2(0, 0.5f));
    m_resultVideoAni = skeleton("spine/reward.json", "spine/reward.atlas", "resultVideoAni");
    if (m_resultVideoAni) {
        m_resultVideoAni->setPosition(264, 76);
        m_resultVideoAni->setAnimation(0, "animation", true);
        m_resultVideoAni->setVisible(false);
        // A child of the button, like the hot-time mark, so hiding the button hides both.
        m_resultVideoBtn->addChild(m_resultVideoAni);
    }
    m_resultHotBanner = picture(m_resultLayer, "common/mh/main_img_hottime.webp", "resultHotBanner", 360, 1080);

    // Stage result.
    m_stageResultLayer = picture(m_resultLayer, "game/result_bg.webp", "stageResultLayer", 360, 610);
    picture(m_stageResultLayer, "game/result_stage_text.webp", "stageText", 250, 604);
    m_resultStageLabel = ssparts::label("fonts/num6.fnt", "resultStageLabel", 1, 0, 0.5f);
    m_resultStageLabel->setPosition(315, 604);
    m_stageResultLayer->addChild(m_resultStageLabel);
    picture(m_stageResultLayer, "game/result_stage_bg.webp", "stageBg", 276, 428);
    m_resultMenuBtn = button(m_stageResultLayer, "common/bt_nemu.webp", "resultMenuBtn", 115, 125, this,
                             click_selector(PlayScene::OnClick_playerresult_menu));
    m_resultRetryBtn = button(m_stageResultLayer, "common/bt_retry.webp", "resultRetryBtn", 276, 125, this,
                              click_selector(PlayScene::OnClick_playerresult_retry));
    m_resultNextBtn = button(m_stageResultLayer, "common/bt_next.webp", "resultNextBtn", 437, 125, this,
                             click_selector(PlayScene::OnClick_playerresult_next));
    // The disabled picture is set just when its frame is in the cache; otherwise the button goes
    // without one.
    if (engine::SpriteFrameCache::getInstance()->getFrame("common/bt_next_off.webp"))
        m_resultNextBtn->setDisabledImage(engine::Sprite::createFromFrameName("common/bt_next_off.webp"));
    m_resultShareBtn = button(m_stageResultLayer, "game/bt_share.webp", "resultShareBtn", 16, 718, this,
                              click_selector(PlayScene::onClick_GoShare));
    // The clear and fail parts are containers inside one stage panel, so both outcomes share the
    // same background, stage number and buttons.
    m_stageClearLayer = container("stageClearLayer");
    m_stageResultLayer->addChild(m_stageClearLayer);
    picture(m_stageClearLayer, "game/result_stage_clear.webp", "stageClear", 276, 351);
    const float starX[3] = {135, 275, 415};
    for (int i = 0; i < 3; ++i) {
        m_resultStar[i] = skeleton("spine/ui.json", "spine/ui.atlas", "resultStar" + std::to_string(i + 1));
        // A star that could not be created stays null in the array; the loops that play the stars
        // skip it.
        if (!m_resultStar[i]) continue;
        m_resultStar[i]->setPosition(starX[i], 460);
        m_resultStar[i]->setVisible(false);
        m_stageClearLayer->addChild(m_resultStar[i]);
    }
    m_stageFailLayer = container("stageFailLayer");
    m_stageResultLayer->addChild(m_stageFailLayer);
    picture(m_stageFailLayer, "game/result_stage_fail.webp", "stageFail", 276, 351);

    // Versus result: the three captions; its buttons are the versus work's.
    m_multiResultLayer = container("multiResultLayer");
    m_resultLayer->addChild(m_multiResultLayer);
    m_multiDrawLayer = container("multiDrawLayer");
    m_multiWinLayer = container("multiWinLayer");
    m_multiLoseLayer = container("multiLoseLayer");
    for (engine::Node* n : {m_multiDrawLayer, m_multiWinLayer, m_multiLoseLayer}) m_multiResultLayer->addChild(n);

    // Arcade result.
    m_arcadeResultLayer = picture(m_resultLayer, "game/result_bg.webp", "arcadeResultLayer", 360, 610);
    engine::Sprite* best = picture(m_arcadeResultLayer, "game/result_best.webp", "bestHeader", 276, 530);
    m_arcadeBestLabel = ssparts::label("fonts/num6.fnt", "arcadeBestLabel", 1, 0.5f, 0.5f);
    m_arcadeBestLabel->setPosition(276, 425);
    m_arcadeResultLayer->addChild(m_arcadeBestLabel);
    m_arcadeBestAni = skeleton("spine/ui.json", "spine/ui.atlas", "arcadeBestAni");
    if (m_arcadeBestAni) {
        m_arcadeBestAni->setPosition(108, 162);
        m_arcadeBestAni->setAnimation(0, "result_bestscore", true);
        m_arcadeBestAni->setVisible(false);
        best->addChild(m_arcadeBestAni);
    }
    engine::Sprite* bestBg = picture(m_arcadeResultLayer, "game/result_bestbg.webp", "bestBg", 276, 314);
    m_arcadeNewMark = picture(bestBg, "game/result_bestscore_new.webp", "arcadeNewMark", 82, 112);
    m_arcadeScoreLabel = ssparts::label("fonts/num7.fnt", "arcadeScoreLabel", 1, 0.5f, 0.5f);
    m_arcadeScoreLabel->setPosition(217, 68);
    bestBg->addChild(m_arcadeScoreLabel);
    m_arcadeMenuBtn = button(m_arcadeResultLayer, "common/bt_nemu.webp", "arcadeMenuBtn", 115, 125, this,
                             click_selector(PlayScene::OnClick_arcaderesult_menu));
    m_arcadeRetryBtn = button(m_arcadeResultLayer, "game/bt_retry2.webp", "arcadeRetryBtn", 365, 125, this,
                              click_selector(PlayScene::OnClick_arcaderesult_retry));
    m_arcadeShareBtn = button(m_arcadeResultLayer, "game/bt_share.webp", "arcadeShareBtn", 16, 718, this,
                              click_selector(PlayScene::onClick_GoShare));

    // Hidden from the start, so the overlay shows no panel until a result picks one.
    for (engine::Node* n : {m_stageResultLayer, m_stageClearLayer, m_stageFailLayer, m_multiResultLayer,
                            m_arcadeResultLayer})
        n->setVisible(false);
}

// A bare scene (no screen built: the engine's own drivers) has no result to show or book.
void PlayScene::showResultPanel(int type) {
    if (!m_resultLayer) return;
    getRewardVideoState();
    if (m_resultGoldLabel) m_resultGoldLabel->setString(std::to_string(gold()));
    if (m_resultVideoHot) m_resultVideoHot->setVisible(hotTime());
    showObject(m_resultLayer);
    showObject(m_resultVideoBtn);
    // Hidden for every mode first; the stage branch below shows the gauge again, while arcade
    // leaves it hidden.
    hideObject(m_rewardGaugeLayer);
    if (type == 4) showObject(m_resultGoldLayer);
    // The panels are reused from game to game, so everything is hidden before the fitting parts
    // are shown. Otherwise a clear after a failure would show both captions.
    for (engine::Node* n : {m_stageResultLayer, m_stageClearLayer, m_stageFailLayer, m_multiResultLayer,
                            m_arcadeResultLayer})
        hideObject(n);
    // An earlier result may have left a pulse running. Without this stop the runAction below would
    // add a second one to the same button.
    stopPulse(m_resultRetryBtn);
    stopPulse(m_resultNextBtn);
    for (TouchSprite* b : {m_resultMenuBtn, m_resultRetryBtn, m_resultNextBtn, m_resultShareBtn}) hideObject(b);

    // Arcade is finished inside this branch: it returns before the stage code, so no reward points
    // are booked here.
    if (m_gamemode == 2) {
        showObject(m_arcadeResultLayer);
        showEnabled(m_arcadeMenuBtn, true);
        showEnabled(m_arcadeRetryBtn, true);
        const long long oldBest = m_solver ? m_solver->bestScore : 0;
        const long long score = m_solver ? m_solver->score : 0;
        if (m_arcadeBestLabel) m_arcadeBestLabel->setString(number(oldBest));
        if (m_arcadeScoreLabel) m_arcadeScoreLabel->setString(number(score));
        // Hidden first because an earlier record may have left it visible; the new-best branch
        // then calls startArcadeHighScore.
        hideObject(m_arcadeBestAni);
        if (m_solver && m_solver->newBest) {
            showObject(m_arcadeNewMark);
            startArcadeHighScore();
        } else {
            hideObject(m_arcadeNewMark);
        }
        return;
    }
    // Mode 0 is stage play. Versus has its own method, so other modes stop here.
    if (m_gamemode != 0) return;

    // The index counts from 0, so index 0 is shown as stage 1.
    if (m_resultStageLabel) m_resultStageLabel->setString(std::to_string(m_stageIdx + 1));
    showObject(m_stageResultLayer);
    showObject(m_rewardGaugeLayer);
    SaveData* sd = save();
    // Type 5 is a failed stage; in this mode any other type is treated as cleared.
    if (type == 5) {
        checkRewardPoints();
        showObject(m_stageFailLayer);
        showEnabled(m_resultMenuBtn, true);
        showEnabled(m_resultRetryBtn, true);
        // Despite its name, getSingleStageLocked gives 1 for a stage that is open. After a
        // failure, next is enabled just when the following stage is open already; without save
        // data it stays disabled.
        const bool nextOpen = sd && sd->getSingleStageLocked(m_gamemode, m_levelIdx, m_stageIdx + 1) == 1;
        showEnabled(m_resultNextBtn, nextOpen);
        if (m_resultRetryBtn) m_resultRetryBtn->runAction(ssparts::pulse());
        return;
    }

    showObject(m_stageClearLayer);
    showEnabled(m_resultMenuBtn, true);
    showEnabled(m_resultRetryBtn, true);
    showEnabled(m_resultNextBtn, true);
    if (m_resultNextBtn) m_resultNextBtn->runAction(ssparts::pulse());
    showObject(m_resultShareBtn);
    for (engine::skel::SkeletonNode* star : m_resultStar) hideObject(star);
    // Capped at 3, the size of m_resultStar. With no solver or no stars, both the points and the
    // animation are skipped.
    const int stars = m_solver ? std::min(m_solver->stars, 3) : 0;
    if (stars > 0) {
        const int points = ssgauge::stagePoints(m_solver->stars, m_solver->bestStars, hotTime());
        // The points are added to the stored total: 40 stored and 5 earned give 45. A second call
        // for the same result would add them again.
        if (points > 0 && sd) sd->setAppDataInt(2, 13, sd->getAppDataInt(2, 13) + points);
        // Comes after the total is written, so a check of the stored points meets the new value.
        checkRewardPoints();
        // The stars still hold the final pose of an earlier result. Tracks and pose are reset so
        // that the animation starts from its beginning.
        for (engine::skel::SkeletonNode* star : m_resultStar) {
            if (!star) continue;
            star->clearTracks();
            star->setToSetupPose();
        }
        // Saved before the stars play, so leaving during the animation does not lose the points.
        if (app()) app()->saveSaveData();
        for (int i = 0; i < stars; ++i) {
            engine::skel::SkeletonNode* star = m_resultStar[i];
            if (!star) continue;
            star->setVisible(true);
            // Stars start one after another, at 0, 0.4 and 0.8 seconds.
            const float delay = 0.4f * i;
            engine::skel::TrackEntry* e = star->addAnimation(0, "result_star", false, delay);
            const float length = e ? e->getEndTime() : 0.0f;
            const bool last = i == stars - 1;
            // The sound comes half a second before the star's animation ends, but not before time
            // 0. With a length of 1.0 the sounds fall at 0.5, 0.9 and 1.3 seconds; with 0.3 the
            // first would be at -0.2 and is moved to 0.
            star->runAction(engine::Sequence::create(
                engine::DelayTime::create(std::max(0.0f, length + delay - 0.5f)),
                engine::CallFuncN::create([this, last](engine::Node* n) {
                    if (last)
                        showStarAniEnd(n);
                    else
                        showStarAniNormal(n);
                })));
        }
    }
    // The gift needs a first clear and a stage that has an item. The lookup takes the stage number
    // counted from 1, hence the + 1.
    if (m_bFirstClear && app() && app()->getKIndofClearItemStage(0, m_stageIdx + 1) >= 1) showStageClearGiftPop();
}

// Kind 0 is a win, 1 a draw and 2 a loss, each with its own caption container.
void PlayScene::showVersusResult(int kind) {
    if (!m_resultLayer) return;
    if (m_resultGoldLabel) m_resultGoldLabel->setString(std::to_string(gold()));
    showObject(m_resultLayer);
    hideObject(m_resultVideoBtn);
    showObject(m_rewardGaugeLayer);
    for (engine::Node* n : {m_stageResultLayer, m_arcadeResultLayer}) hideObject(n);
    showObject(m_multiResultLayer);
    for (engine::Node* n : {m_multiDrawLayer, m_multiWinLayer, m_multiLoseLayer}) hideObject(n);
    if (m_gamemode == 1 && m_multiRetryBtn) {
        m_multiRetryBtn->setVisible(true);
        // A rematch needs both players, so the button is disabled as soon as either has left.
        m_multiRetryBtn->setEnabled(!m_bMyLeft && !m_bOppLeft);
    }
    // Any other kind leaves the overlay without a caption and books no points.
    if (kind < 0 || kind > 2) return;
    showObject(kind == 0 ? m_multiWinLayer : kind == 1 ? m_multiDrawLayer : m_multiLoseLayer);
    const int points = ssgauge::versusPoints(kind, m_solver && m_solver->draw, hotTime());
    SaveData* sd = save();
    // Goes into the same stored total as the stage points, so both modes fill one gauge.
    if (sd) sd->setAppDataInt(2, 13, sd->getAppDataInt(2, 13) + points);
    checkRewardPoints();
    if (app()) app()->saveSaveData();
}

// The last star has its own callback although both play the same sound at present.
void PlayScene::showStarAniEnd(engine::Node*) { sound("SND_GAME_RESULT_STAR"); }
void PlayScene::showStarAniNormal(engine::Node*) { sound("SND_GAME_RESULT_STAR"); }

// ---------------------------------------------------------------- buttons

namespace {

// Restarts at once, or after a full-screen ad once the review prompt was handled and two ad
// points were collected; the ad's outcome is not awaited.
void restart(PlayScene& scene, void (PlayScene::*timer)(float)) {
    SaveData* sd = save();
    // Missing save data counts as a review prompt not yet handled.
    if (playscreen::spendFullAdBeforeRestart(sd && sd->getReviewClicked())) {
        // On the ad path the stop and reset are left to the given timer method. Returning here
        // keeps the game from being reset a second time.
        scene.scheduleOnce(static_cast<engine::TimerSelector>(timer), 0.5f);
        return;
    }
    // The running game is stopped before it is reset; both timer methods keep the same order.
    if (scene.m_solver) scene.m_solver->stopGame();
    scene.resetGame();
}

}  // namespace

bool PlayScene::OnClick_playerresult_menu(engine::Ref*, engine::Touch* touch, tagCLICK_EVENT_ID event, int,
                                          bool inside) {
    return guardedClick(touch, event, inside, [this] {
        sound("BTN_CLICK");
        hideEffectLayer(0);
        OnClick_Stage_End();
    });
}

bool PlayScene::OnClick_arcaderesult_menu(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                          bool inside) {
    // Forwarded, so the arcade button behaves like the stage one; the retry pair works the same
    // way.
    return OnClick_playerresult_menu(sender, touch, event, tag, inside);
}

bool PlayScene::OnClick_playerresult_retry(engine::Ref*, engine::Touch* touch, tagCLICK_EVENT_ID event, int,
                                           bool inside) {
    return guardedClick(touch, event, inside, [this] {
        sound("BTN_CLICK");
        // The handler serves stage and arcade; in any other mode the click makes its sound and
        // nothing more.
        if (m_gamemode != 0 && m_gamemode != 2) return;
        hideEffectLayer(0);
        restart(*this, &PlayScene::OnClick_playerresult_retry_fullad_timer);
    });
}

bool PlayScene::OnClick_arcaderesult_retry(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag,
                                           bool inside) {
    return OnClick_playerresult_retry(sender, touch, event, tag, inside);
}

bool PlayScene::OnClick_playerresult_next(engine::Ref*, engine::Touch* touch, tagCLICK_EVENT_ID event, int,
                                          bool inside) {
    return guardedClick(touch, event, inside, [this] {
        sound("BTN_CLICK");
        if (m_gamemode != 0) return;
        AppManager* a = app();
        SaveData* sd = save();
        // The index counts from 0: with 100 stages, index 99 gives 99 + 1 == 100, so there is no
        // next stage and the panel stays open.
        if (a && m_stageIdx + 1 == a->m_stageCount) {
            toast("ALL Last Stage !!!");
            return;
        }
        // The next stage must be open, which is the value 1. Without save data this cannot be
        // known, and the move is refused.
        if (!sd || sd->getSingleStageLocked(m_gamemode, m_levelIdx, m_stageIdx + 1) != 1) {
            toast("Last Stage ...");
            return;
        }
        // Advanced after both refusals, so a refused click leaves the stage unchanged, and before
        // restart, so that an immediate and a delayed reset both find the new index.
        m_stageIdx += 1;
        hideEffectLayer(0);
        restart(*this, &PlayScene::OnClick_playerresult_next_fullad_timer);
    });
}

bool PlayScene::onClick_GoShare(engine::Ref*, engine::Touch* touch, tagCLICK_EVENT_ID event, int, bool inside) {
    return guardedClick(touch, event, inside, [] {
        sound("BTN_CLICK");
        goshare(4);
    });
}

// The delayed half of restart after an ad: the same stop and reset as on the immediate path.
void PlayScene::OnClick_playerresult_retry_fullad_timer(float) {
    unschedule(ENGINE_TIMER(PlayScene::OnClick_playerresult_retry_fullad_timer));
    if (m_solver) m_solver->stopGame();
    resetGame();
}

// Does not touch the stage index, which the click handler has already advanced; adding to it here
// would skip a stage.
void PlayScene::OnClick_playerresult_next_fullad_timer(float) {
    unschedule(ENGINE_TIMER(PlayScene::OnClick_playerresult_next_fullad_timer));
    if (m_solver) m_solver->stopGame();
    resetGame();
}

void PlayScene::OnClick_treasure_close_fullad_timer(float) {
    unschedule(ENGINE_TIMER(PlayScene::OnClick_treasure_close_fullad_timer));
    // Unlike the two timers above, this one does not reset the game but moves the solver on to its
    // won state.
    if (m_solver) m_solver->changeState(StageSolver::kWon);
}
