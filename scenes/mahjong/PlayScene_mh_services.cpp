// The end-of-game services: the store-review prompt, and the leaderboard and achievement
// commands through the game-services channel.
#include <json/json.h>

#include <string>

#include "bridge/JavaCalls.h"
#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/PlayerDataInfo.h"
#include "core/SaveData_mh.h"
#include "engine/engine.h"
#include "foundation/PopLayer.h"
#include "foundation/tnutils.h"
#include "scenes/mahjong/PlayScene_mh.h"

namespace {

// Builds small JSON commands with "cmd", "value" and sometimes "subvalue", and hands them to
// tnPlayGameMessage. Values come from the mahjong save through progress(), except the versus win
// achievements, which read m_myInfo, and nothing is sent when the source is null. checkReview
// works apart from this: it sets a review-clicked flag in the save that startPlay and
// close_treasure later test before counting ad points or showing an ad. The Yes button of its
// popup leads to onClick_GameReviewEnd, which records the acceptance that stops later prompts.
void sendLeaderBoard(const char* cmd, const Json::Value& value) {
    Json::Value command(Json::objectValue);
    command["cmd"] = cmd;
    command["value"] = value;
    tnPlayGameMessage(command);
}

// Same channel as sendLeaderBoard, but "value" carries the achievement id and the count goes into
// "subvalue".
void sendAchievement(const char* id, int subvalue) {
    Json::Value command(Json::objectValue);
    command["cmd"] = "unlockachivement";
    command["value"] = id;
    command["subvalue"] = subvalue;
    tnPlayGameMessage(command);
}

// Null when the app or its mahjong save does not exist yet, so callers test the one result instead
// of both pointers.
SaveData_mh* progress() {
    AppManager* app = AppManager::peekAppManager();
    return app ? app->m_saveData_mh : nullptr;
}

// The prompt shows at the 10th and 20th counted game and at every 40th.
bool reviewDue(int count) { return count >= 1 && (count == 10 || count == 20 || count % 40 == 0); }

}  // namespace

// Runs in game mode 0 alone. A due count with no acceptance opens the prompt; otherwise the flag
// is set quietly once the player has accepted or reached 10 games. At count 12 with the flag still
// off, for example, no popup opens but the flag is set and saved.
void PlayScene_mh::checkReview() {
    AppManager* app = AppManager::peekAppManager();
    SaveData_mh* save = progress();
    if (m_gamemode != 0 || app == nullptr || save == nullptr) return;
    const bool accepted = app->getReviewOk();
    const int count = app->getReviewPlayCnt();
    if (!accepted && reviewDue(count)) {
        // The flag is saved and synced before the popup is built, so it holds even if create()
        // returns null or the player answers No.
        save->setReviewClicked(true);
        app->saveSaveData();
        app->syncSavedGameData();
        std::string text = app->getstringDataStr("reviewpop");
        // The stored text marks its line breaks with "|".
        tnutils::ReplaceString(text, "|", "\n");
        PopLayer* pop = PopLayer::create();
        if (pop == nullptr) return;
        pop->setName("reviewPop");
        pop->hide_Back_Btn();
        pop->setMessage(text.c_str());
        const float w = pop->m_panel ? pop->m_panel->getContentSize().width : 0.f;
        // The buttons sit at three quarters and one quarter of the panel width: for a width of
        // 600, Yes is at 450 and No at 150. No calls the popup's own hide handler and records no
        // acceptance, so a refusal at game 10 still lets the prompt return at 20, 40 and 80.
        pop->addYesBtnFrame("common/mh/btn_yes.webp", w * 0.75f, 82, this,
                            static_cast<SEL_PopLayerFunc>(&PlayScene_mh::onClick_GameReviewEnd));
        pop->addNoBtnFrame("common/mh/btn_no.webp", w * 0.25f, 82, pop,
                           static_cast<SEL_PopLayerFunc>(&PopLayer::OnClick_Hide_End));
        if (pop->m_panel) {
            pop->m_panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            pop->m_panel->setPosition(360, 640);
        }
        pop->setMessageDimension(400, 250);
        pop->setMessageColor(0, 0, 0);
        addLayer(pop, true, 0);
        app->playSoundEffect("MH_POP_WARN");
        return;
    }
    // With the flag already set there is nothing left to save, which spares a save and a sync
    // after each later game.
    if (save->getReviewClicked()) return;
    if (accepted || count >= 10) {
        save->setReviewClicked(true);
        app->saveSaveData();
        app->syncSavedGameData();
    }
}

// Sets the acceptance first, which checkReview reads as accepted, and then calls gomyapp.
void PlayScene_mh::onClick_GameReviewEnd() {
    if (AppManager* app = AppManager::peekAppManager()) app->setReviewOk(true);
    gomyapp();
}

void PlayScene_mh::sendLeaderBoardScore_SingleClear() {
    if (SaveData_mh* save = progress()) sendLeaderBoard("changeleaderboard_1", save->getQuestIndex(0, 0));
}

void PlayScene_mh::sendLeaderBoardScore_SingleStar() {
    if (SaveData_mh* save = progress())
        sendLeaderBoard("changeleaderboard_2", save->getSingleStageStarAllTotalPoint(0));
}

// The command name is written only for the arcade board (index 0, always so in arcade).
void PlayScene_mh::sendLeaderBoardScore_ArcadeScore() {
    SaveData_mh* save = progress();
    if (save == nullptr) return;
    Json::Value command(Json::objectValue);
    if (m_stageIdx == 0) command["cmd"] = "changeleaderboard_3";
    // The cast gives Json::Value one definite integer type to construct from.
    command["value"] = static_cast<Json::Int64>(save->getSingleStageScore(2, 0, m_stageIdx));
    tnPlayGameMessage(command);
}

void PlayScene_mh::sendLeaderBoardScore_MultiWin() {
    if (SaveData_mh* save = progress()) sendLeaderBoard("changeleaderboard_4", save->getWin());
}

// Both counts are sent whenever they are above zero, not just when they first reach one, so a
// repeated call sends the same ids again with the current count.
void PlayScene_mh::sendSingleAchievement() {
    SaveData_mh* save = progress();
    if (save == nullptr) return;
    const int cleared = save->getQuestIndex(0, 0);
    const int wonStageGames = static_cast<int>(save->getAppData(3, 0));
    if (cleared > 0) sendAchievement("achievement_1_firstclear", cleared);
    if (wonStageGames > 0) sendAchievement("achievement_5_first3starstage", wonStageGames);
}

// Each target has its own range that includes the target itself: 50 clears are still sent, 51 are
// not. With 350 stars the 300 range is passed, so the 600 and 1200 achievements are sent, both
// with 350.
void PlayScene_mh::sendProgressAchievement() {
    SaveData_mh* save = progress();
    if (save == nullptr) return;
    const int cleared = save->getQuestIndex(0, 0);
    const int stars = save->getSingleStageStarAllTotalPoint(0);
    if (cleared >= 1 && cleared <= 50) sendAchievement("achievement_2_50thclear_p", cleared);
    if (stars >= 1 && stars <= 300) sendAchievement("achievement_6_300starcollect_p", stars);
    if (stars >= 1 && stars <= 600) sendAchievement("achievement_7_600starcollect_p", stars);
    if (stars >= 1 && stars <= 1200) sendAchievement("achievement_8_1200starcollect_p", stars);
}

void PlayScene_mh::sendMultiAchievement() {
    AppManager* app = AppManager::peekAppManager();
    if (app == nullptr || app->m_myInfo == nullptr) return;
    if (app->m_myInfo->m_win > 0) sendAchievement("achievement_3_firstwinmulti", app->m_myInfo->m_win);
}

// Wins 1 to 100 are reported as they stand; at 0 or from 101 on nothing is sent.
void PlayScene_mh::sendMultiWinProgressAchievement() {
    AppManager* app = AppManager::peekAppManager();
    if (app == nullptr || app->m_myInfo == nullptr) return;
    const int wins = app->m_myInfo->m_win;
    if (wins >= 1 && wins <= 100) sendAchievement("achievement_4_100winmulti_p", wins);
}
