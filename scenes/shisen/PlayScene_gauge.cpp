// The reward gauge of the results with its gold bonuses, the arcade best-score count-up, and
// the per-frame HUD step (hot-time marks, the time gauge, the loss of HUD stars).
#include <algorithm>
#include <functional>
#include <string>

#include "board/StageSolver.h"
#include "core/AppManager.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "engine/Skeleton.h"
#include "engine/engine.h"
#include "foundation/ProgressTimerProc.h"
#include "foundation/tnutils.h"
#include "scenes/PlayScreen.h"
#include "scenes/shisen/PlayScene.h"
#include "scenes/shisen/PlayScreenParts.h"
#include "scenes/shisen/RewardGauge.h"

namespace {

// Animates the reward gauge and arcade best score on the results, and steps the time display
// during play. checkRewardPoints credits the gold for a pass first and then starts a timer;
// changeResultScoreProc follows the count, and changeStageResultScoreEnd either stops or starts
// another pass from zero with the points left over. The passes share the target points, the two
// bonus flags, the settled flag and a shown gold amount that trails the saved one.
// buildRewardGauge has to run before a pass, as it creates the bar and the marks. refreshUiTick
// works apart from this, on the solver's clock and stars.
AppManager* app() { return AppManager::peekAppManager(); }
SaveData* save() { return app() ? app()->m_saveData : nullptr; }
using playscreen::gold;
void sound(const char* key) {
    if (app()) app()->playSoundEffect(key);
}
void persist() {
    if (app()) app()->saveSaveData();
}

// Crops a bar to a width, keeping its texture rectangle's origin and height.
void cropTo(engine::Node* node, float width) {
    // The cast gives null both for a null node and for one that is not a sprite, so callers may
    // pass either and nothing happens.
    engine::Sprite* s = dynamic_cast<engine::Sprite*>(node);
    if (!s) return;
    engine::Rect r = s->getTextureRect();
    r.size.width = std::max(0.0f, width);
    s->setTextureRect(r);
}

// Credits the bonuses of a pass to `target` up front, so the gold is in the model before the
// count-up shows it; written at once so that a process ended mid-count keeps it.
void creditBonuses(int target, ssgauge::BonusFlags flags) {
    // The flags tell which bonuses were already passed before this pass, so that only the new ones
    // are paid.
    const int bonus = ssgauge::bonusGold(target, flags);
    if (bonus <= 0 || !app() || !app()->m_saveData_mh) return;
    SaveData_mh* mh = app()->m_saveData_mh;
    mh->setAppData(0, 1, mh->getAppData(0, 1) + static_cast<float>(bonus));
    persist();
}

// One skeleton of the bonus effect on a mark: "reward" with its sound, then `then`.
engine::skel::SkeletonNode* rewardAnimation(engine::Node* mark, std::function<void()> then) {
    // The skeleton comes back with both listeners set but no animation running; the caller starts
    // "reward", so its start event reaches the sound listener. The mark must not be null.
    engine::skel::SkeletonNode* ani = app() ? app()->createWithFile("spine/ui.json", "spine/ui.atlas", 1.0f) : nullptr;
    if (!ani) return nullptr;
    ani->setName("rewardEffect");
    const engine::Size size = mark->getContentSize();
    ani->setPosition(size.width / 2, size.height / 2);
    mark->addChild(ani);
    ani->setStartListener([](engine::skel::TrackEntry* e) {
        if (e && e->getAnimation() && e->getAnimation()->getName() == "reward") sound("SND_GAME_REWARD");
    });
    ani->setCompleteListener([ani, then](engine::skel::TrackEntry* e) {
        if (!e || !e->getAnimation() || e->getAnimation()->getName() != "reward") return;
        // Removal goes through a short action, so the skeleton is not destroyed inside its own
        // completion callback.
        ani->runAction(engine::Sequence::create(engine::DelayTime::create(0.01f), engine::RemoveSelf::create(true)));
        if (then) then();
    });
    return ani;
}

// The effect of one bonus: "reward" twice in a row, leaving nothing behind.
void playBonusEffect(engine::Node* mark) {
    if (!mark) return;
    // The second run gets a fresh skeleton from the first one's completion callback. It passes no
    // follow-up, which ends the chain after two.
    engine::skel::SkeletonNode* first = rewardAnimation(mark, [mark] {
        engine::skel::SkeletonNode* second = rewardAnimation(mark, nullptr);
        if (second) second->addAnimation(0, "reward", false, 0.0f);
    });
    if (first) first->setAnimation(0, "reward", false);
}

}  // namespace

void PlayScene::buildRewardGauge() {
    engine::Sprite* frame = ssparts::image("nopolygon/result_gage1.webp", "rewardGaugeFrame");
    m_rewardGaugeLayer->addChild(frame);
    engine::Sprite* caption = ssparts::image("game/result_stage_reward.webp", "rewardCaption");
    caption->setPosition(58, 43);
    frame->addChild(caption);
    m_reward100Mark = ssparts::image("game/reward_100.webp", "reward100Mark");
    // Anchored at the right edge, so the x below is where the mark ends on the frame, whatever the
    // picture's width.
    m_reward100Mark->setAnchorPoint(engine::Vec2(1, 0.5f));
    m_reward100Mark->setPosition(259.8f, 48);
    frame->addChild(m_reward100Mark);
    m_reward200Mark = ssparts::image("game/reward_200.webp", "reward200Mark");
    m_reward200Mark->setAnchorPoint(engine::Vec2(1, 0.5f));
    m_reward200Mark->setPosition(433, 48);
    frame->addChild(m_reward200Mark);
    m_rewardGaugeFill = ssparts::image("nopolygon/result_gage2.webp", "rewardGaugeFill");
    // Anchored at the left edge, so that cropping to a greater width makes the bar grow to the
    // right from x 3.
    m_rewardGaugeFill->setAnchorPoint(engine::Vec2(0, 0.5f));
    m_rewardGaugeFill->setPosition(3, frame->getContentSize().height / 2);
    frame->addChild(m_rewardGaugeFill);
    cropTo(m_rewardGaugeFill, 0);
}

// Expects m_gaugeStartPoints to hold the points from before this result, while the save slot (2,
// 13) already holds the new total. The bar runs from the one to the other.
void PlayScene::checkRewardPoints() {
    SaveData* sd = save();
    cropTo(m_rewardGaugeFill, ssgauge::fillWidth(m_gaugeStartPoints));
    m_gaugeTargetPoints = sd ? sd->getAppDataInt(2, 13) : 0;
    if (m_gaugeTargetPoints >= ssgauge::kGaugeFull) {
        // A full gauge is taken off the saved points before the animation. With kGaugeFull + 30
        // saved, the slot keeps 30, this pass runs up to kGaugeFull, and the cleared settled flag
        // lets the end callback run a second pass from 0 to 30.
        if (sd) sd->setAppDataInt(2, 13, m_gaugeTargetPoints - ssgauge::kGaugeFull);
        m_gaugeTargetPoints = ssgauge::kGaugeFull;
        m_bGaugeSettled = false;
        persist();
    }
    if (m_gaugeStartPoints == m_gaugeTargetPoints) return;
    const ssgauge::BonusFlags flags = ssgauge::bonusesBefore(m_gaugeStartPoints);
    m_bBonus100Given = flags.given100;
    m_bBonus200Given = flags.given200;
    // Read before creditBonuses raises the saved gold; read afterwards, the label would count each
    // bonus twice.
    m_gaugeShownGold = gold();
    creditBonuses(m_gaugeTargetPoints, flags);
    if (m_progressTimer)
        m_progressTimer->addProgressTimer(1.0f, m_gaugeStartPoints, m_gaugeTargetPoints, m_rewardGaugeFill, this,
                                          progress_selector(PlayScene::changeStageResultScoreEnd), this,
                                          progress_selector(PlayScene::changeResultScoreProc));
}

// Called by the timer with a pointer to the current count. It only updates what is seen: the gold
// itself was credited when the pass began.
void PlayScene::changeResultScoreProc(engine::Node*, void* value) {
    const long long v = value ? *static_cast<long long*>(value) : 0;
    cropTo(m_rewardGaugeFill, ssgauge::fillWidth(v));
    struct Bonus {
        int at;
        bool PlayScene::*given;
        int gold;
        engine::Node* mark;
    };
    const Bonus bonuses[2] = {{ssgauge::kBonus100At, &PlayScene::m_bBonus100Given, ssgauge::kBonus100, m_reward100Mark},
                              {ssgauge::kGaugeFull, &PlayScene::m_bBonus200Given, ssgauge::kBonus200, m_reward200Mark}};
    for (const Bonus& b : bonuses) {
        // Comparing with "at least" catches a mark even when the count jumps over it between two
        // calls, and the flag keeps the bonus from showing again on later calls of the same pass.
        if (v < b.at || this->*b.given) continue;
        this->*b.given = true;
        m_gaugeShownGold += b.gold;
        if (m_resultGoldLabel) m_resultGoldLabel->setString(std::to_string(m_gaugeShownGold));
        persist();
        playBonusEffect(b.mark);
    }
}

void PlayScene::changeStageResultScoreEnd(engine::Node* node, void* value) {
    // Applies the final value first, so a mark reached only at the very end still gets its bonus
    // shown before the next pass resets the flags.
    changeResultScoreProc(node, value);
    if (m_bGaugeSettled) return;
    SaveData* sd = save();
    m_gaugeTargetPoints = sd ? sd->getAppDataInt(2, 13) : 0;
    // Assumes the coming pass is the last; it is cleared again below if the leftover points fill
    // the gauge once more. A settled pass returns above, which ends the chain.
    m_bGaugeSettled = true;
    if (m_gaugeTargetPoints >= ssgauge::kGaugeFull) {
        if (sd) sd->setAppDataInt(2, 13, m_gaugeTargetPoints - ssgauge::kGaugeFull);
        m_gaugeTargetPoints = ssgauge::kGaugeFull;
        persist();
        m_bGaugeSettled = false;
    }
    if (m_gaugeTargetPoints < 1) return;
    // The new pass starts at zero, so both marks can be reached again and neither counts as paid.
    m_bBonus100Given = m_bBonus200Given = false;
    m_gaugeShownGold = gold();
    creditBonuses(m_gaugeTargetPoints, {false, false});
    if (m_progressTimer)
        m_progressTimer->addProgressTimer(1.0f, 0, m_gaugeTargetPoints, m_rewardGaugeFill, this,
                                          progress_selector(PlayScene::changeStageResultScoreEnd), this,
                                          progress_selector(PlayScene::changeResultScoreProc));
}

// Counts the label from the solver's best score to its current score, so bestScore must still hold
// the old record when this is called.
void PlayScene::startArcadeHighScore() {
    if (!m_solver || !m_progressTimer) return;
    m_progressTimer->addProgressTimer(1.2f, m_solver->bestScore, m_solver->score, m_arcadeBestLabel, this,
                                      progress_selector(PlayScene::changeResultArcadeScoreEnd), this,
                                      progress_selector(PlayScene::changeResultArcadeScoreProc));
}

void PlayScene::changeResultArcadeScoreProc(engine::Node*, void* value) {
    const long long v = value ? *static_cast<long long*>(value) : 0;
    char buf[32];
    if (m_arcadeBestLabel) m_arcadeBestLabel->setString(tnutils::clarify_number(v, buf));
    sound("SND_GAME_ARCADE_NOUP");
}

void PlayScene::changeResultArcadeScoreEnd(engine::Node* node, void* value) {
    changeResultArcadeScoreProc(node, value);
    showObject(m_arcadeBestAni);
}

void PlayScene::changeRewardItem(int, int) {}

void PlayScene::refreshUiTick(float dt) {
    m_hotTickAcc += dt;
    if (m_hotTickAcc >= 1.0f) {
        // Subtracting instead of zeroing keeps the remainder: 1.03 leaves 0.03, so the hot-time
        // check stays close to once a second. After a long frame of 2.5 the next two ticks check
        // as well.
        m_hotTickAcc -= 1.0f;
        const bool hot = app() && app()->isHotTime();
        for (engine::Node* n : {m_resultVideoHot, m_videoGoldContinueHot, m_resultHotBanner, m_continueHotBanner})
            if (n) n->setVisible(hot);
    }
    if (!m_solver) return;
    const float r = ssgauge::remainingFraction(m_solver->elapsed, m_solver->timeLimit);
    if (m_gamemode == 2) {
        showObject(m_timeGauge);
        cropTo(m_timeGauge, r * ssgauge::kTimeGaugeWidth);
    } else if (m_gamemode == 1) {
        if (m_multiTimeLabel)
            m_multiTimeLabel->setString(std::to_string(static_cast<int>(m_solver->timeLimit - m_solver->elapsed)));
    } else {
        cropTo(m_timeGauge, r * ssgauge::kTimeGaugeWidth);
        const float limit = m_solver->timeLimit;
        // The star thresholds are divided by the limit, so without a positive limit no star can be
        // lost.
        if (!(limit > 0.0f)) return;
        int lost = -1;
        // With a limit of 100 and starTimes[2] at 60, the third star goes once r is below 0.6. At
        // most one star is lost per tick; a second threshold passed in the same frame is handled
        // on the next one. The last star is not taken here.
        if (m_solver->stars == 3 && r < m_solver->starTimes[2] / limit) {
            lost = 2;
        } else if (m_solver->stars == 2 && r < m_solver->starTimes[1] / limit) {
            lost = 1;
        }
        if (lost < 0) return;
        // The value serves as both icon index and new star count: going from 3 stars to 2 hides
        // icon 2.
        hideObject(m_starIcon[lost]);
        m_solver->stars = lost;
        sound("SND_GAME_STARLOST");
        if (m_starLostAni) {
            if (m_starMark[lost]) m_starLostAni->setPosition(m_starMark[lost]->getPosition());
            m_starLostAni->setVisible(true);
            // Old tracks and pose are cleared so that the effect plays from its beginning for a
            // second lost star too.
            m_starLostAni->clearTracks();
            m_starLostAni->setToSetupPose();
            m_starLostAni->setAnimation(0, "stage_star", false);
        }
    }
}

void PlayScene::resetStarPos_Stage() {
    if (!m_solver) return;
    const float limit = m_solver->timeLimit;
    for (int i = 0; i < 3; ++i) {
        if (!m_starMark[i]) continue;
        // Uses the same scale as the time gauge's crop, so a mark sits at the bar length at which
        // its star is lost: 30 of 120 seconds lies at a quarter of the width.
        const float x = limit > 0.0f ? m_solver->starTimes[i] / limit * ssgauge::kTimeGaugeWidth : 0.0f;
        m_starMark[i]->setPosition(x, 27);
    }
}
