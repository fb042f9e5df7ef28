// The screen's calls with no part of their own: the dimmer and empty-board taps, and the
// leaderboard and achievement reports this game does not make.
#include <string>

#include "engine/engine.h"
#include "scenes/shisen/PlayScene.h"

// The full-screen dimmer takes every touch while the screen takes touches, so nothing below
// an open overlay is reached.
bool PlayScene::onClick_BlackBack(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool) {
    if (!isTouchSwitchOn()) return false;
    return event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED || event == CLICK_EVENT_ENDED;
}
// Taps on the empty board fall through to the board view.
bool PlayScene::OnClick_stage_back(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool) { return false; }

// The Shisen-sho game reports nothing to the leaderboards or achievements.
void PlayScene::sendLeaderBoardScore_SingleClear() {}
void PlayScene::sendLeaderBoardScore_SingleStar() {}
void PlayScene::sendLeaderBoardScore_MultiWin() {}
void PlayScene::sendLeaderBoardScore_ArcadeScore() {}
void PlayScene::sendMultiAchievement() {}
void PlayScene::sendSingleAchievement() {}
void PlayScene::sendSingleAchievement2() {}
void PlayScene::sendProgressAchievement() {}
void PlayScene::sendMultiWinProgressAchievement() {}
