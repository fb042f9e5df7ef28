// The HUD: labels, versus markers, item bar and gold labels on demand; the gauges, stars and
// hot-time marks every tick; the item unlock marks and the star markers.
#include <cstdio>
#include <string>

#include "board/StageSolver_mh.h"
#include "core/AppManager.h"
#include "core/SaveData_mh.h"
#include "engine/engine.h"
#include "scenes/PlayScreen.h"
#include "scenes/mahjong/HudMath_mh.h"
#include "scenes/mahjong/PlayScene_mh.h"

namespace {

// Item bar order: shuffle, hint, undo, bomb: their stocks and unlock marks in the save.
const int kStockSub[4] = {3, 4, 5, 7};
// Runs parallel to kStockSub, so one index must mean the same item in both: bomb is index 3, with
// its stock at (0, 7) and its unlock mark at (2, 5).
const int kUnlockSub[4] = {1, 2, 3, 5};

SaveData_mh* progress() {
    AppManager* app = AppManager::peekAppManager();
    return app ? app->m_saveData_mh : nullptr;
}

// Narrows the part of the texture that is drawn instead of scaling the sprite, so a gauge is cut
// off at its end and not squeezed.
void setWidth(engine::Sprite* sprite, float width) {
    if (sprite == nullptr) return;
    engine::Rect rect = sprite->getTextureRect();
    rect.size.width = width;
    sprite->setTextureRect(rect);
}

void setNumber(engine::Label* label, long long value) {
    if (label) label->setString(std::to_string(value));
}

}  // namespace

// Redraws from the solver and the save and keeps no copy, so it must be called after a change to
// either. Modes 0 and 2 differ only in their labels; any other mode takes the versus branch.
void PlayScene_mh::refreshUi() {
    SaveData_mh* save = progress();
    if (m_solver == nullptr || save == nullptr) return;
    if (m_gamemode == 0) {
        setNumber(m_remainLabel, m_solver->remaining);
        setNumber(m_stageLabel, m_stageIdx + 1);
    } else if (m_gamemode == 2) {
        setNumber(m_remainLabel, m_solver->remaining);
        setNumber(m_scoreLabel, m_solver->score);
    } else {
        const float mine = hud_mh::clearedPercent(m_solver->multiTileTotal, m_solver->myRemaining);
        const float opp = hud_mh::clearedPercent(m_solver->multiTileTotal, m_solver->oppRemaining);
        // Once the opponent is close to done its board blinks red until the next set-up.
        if (!m_solver->m_bOppBoardTinted && m_oppMiniBoard) {
            // The flag makes the blink start once. Without it each refresh above 80 would add
            // another endless action to the board. Exactly 80 does not start it, and up to then
            // each refresh stops old actions and restores white.
            if (opp > 80.f) {
                m_solver->m_bOppBoardTinted = true;
                m_oppMiniBoard->runAction(engine::RepeatForever::create(engine::Sequence::create(
                    engine::TintTo::create(0.25f, 255, 0, 0), engine::TintTo::create(0.25f, 255, 255, 255))));
            } else {
                m_oppMiniBoard->stopAllActions();
                m_oppMiniBoard->setColor(engine::Color3B(255, 255, 255));
            }
        }
        if (m_myFlag) m_myFlag->setPosition(hud_mh::myFlagX(mine), 12);
        if (m_oppFlag) m_oppFlag->setPosition(hud_mh::oppFlagX(opp), 12);
        // In versus an empty stock makes its item unusable for this game.
        for (int i = 0; i < 4; ++i) {
            // An item not yet unlocked is skipped here, so its lock stays as refreshItemOpen set
            // it.
            if (save->getAppData(2, kUnlockSub[i]) == 0) continue;
            const bool stocked = static_cast<int>(save->getAppData(0, kStockSub[i])) >= 1;
            if (m_itemPic[i]) m_itemPic[i]->setVisible(stocked);
            if (m_itemBtn[i]) m_itemBtn[i]->setEnabled(stocked);
            if (m_itemLock[i]) m_itemLock[i]->setVisible(!stocked);
        }
    }
    for (int i = 0; i < 4; ++i)
        if (save->getAppData(2, kUnlockSub[i]) != 0)
            setNumber(m_itemCount[i], static_cast<int>(save->getAppData(0, kStockSub[i])));
    playscreen::showGold({m_continueGoldLabel, m_resultGoldLabel, m_itemBuyGoldLabel});
}

void PlayScene_mh::refreshUiTick(float dt) {
    m_hotTimeClock += dt;
    if (m_hotTimeClock >= 1.0f) {
        // Takes off one second instead of clearing the clock, so the remainder counts on: 1.02
        // becomes 0.02 and the checks do not drift.
        m_hotTimeClock -= 1.0f;
        AppManager* app = AppManager::peekAppManager();
        const bool hot = app && app->isHotTime();
        for (engine::Node* mark : {m_resultVideoHot, m_resultHotBanner, m_continueVideoHot, m_continueHotBanner})
            if (mark) mark->setVisible(hot);
    }
    if (m_solver == nullptr) return;
    const float r = hud_mh::remainingFraction(m_solver->elapsed, m_solver->timeLimit);
    if (m_gamemode == 2) {
        if (m_gaugeFill) m_gaugeFill->setVisible(false);
        // All the fills are hidden first, because the index moves with the time left and the fill
        // of the last tick would otherwise stay visible beside the new one.
        for (engine::Sprite* fill : m_arcadeFills)
            if (fill) fill->setVisible(false);
        engine::Sprite* fill = m_arcadeFills[hud_mh::arcadeFillIndex(r)];
        if (fill) {
            fill->setVisible(true);
            setWidth(fill, r * hud_mh::kGaugeWidth);
        }
    } else if (m_gamemode == 0) {
        setWidth(m_gaugeFill, r * hud_mh::kGaugeWidth);
        const int stars = hud_mh::starsAfterTick(m_solver->stars, r);
        if (stars != m_solver->stars) {
            // The new count is also the index of the star just lost: going from 3 to 2 hides
            // m_stars[2]. Storing the count afterwards makes the sound play once per change and
            // not on every tick.
            if (m_stars[stars]) m_stars[stars]->setVisible(false);
            m_solver->stars = stars;
            if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_SND_GAME_STARLOST");
        }
    }
}

// Looks at the unlock marks alone, not at the stock. In versus a refreshUi has to follow, or an
// unlocked item with an empty stock would appear usable.
void PlayScene_mh::refreshItemOpen() {
    SaveData_mh* save = progress();
    if (save == nullptr) return;
    for (int i = 0; i < 4; ++i) {
        const bool open = save->getAppData(2, kUnlockSub[i]) != 0;
        if (m_itemPic[i]) m_itemPic[i]->setVisible(open);
        if (m_itemCountPanel[i]) m_itemCountPanel[i]->setVisible(open);
        if (m_itemLock[i]) m_itemLock[i]->setVisible(!open);
        // Only switches buttons on; the button of a locked item keeps the state it had.
        if (open && m_itemBtn[i]) m_itemBtn[i]->setEnabled(true);
    }
}

void PlayScene_mh::resetStarPos_Stage() {
    if (m_solver == nullptr) return;
    const float limit = m_solver->timeLimit;
    for (int i = 0; i < 3; ++i)
        if (m_starMarks[i])
            m_starMarks[i]->setPosition(limit > 0.f ? m_solver->starTimes[i] / limit * hud_mh::kGaugeWidth : 0.f, 13);
}
