// The screen of the Mahjong play scene, built once: the thirteen layers on the scene in their
// drawing order, every node group under them, every overlay hidden.
#include <map>
#include <string>

#include "board/StageSolver_mh.h"
#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/PlayerDataInfo.h"
#include "core/SaveData_mh.h"
#include "engine/engine.h"
#include "foundation/CountryFlag.h"
#include "foundation/TNZoomScrollView.h"
#include "foundation/TiledSprite.h"
#include "scenes/PlayScreen.h"
#include "scenes/mahjong/PauseLayer_mh.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/mahjong/ScreenRows_mh.h"

namespace {

using screenrows::kCentre;
using screenrows::Kind;
using screenrows::Row;
using S = PlayScene_mh;

// Builds the member-function pointer for a row's click handler, so that a row names just the
// method, as in CLICK(OnClick_Pause). It is undefined again right after the table, so the short
// name is not usable further down. Handlers must be members of PlayScene_mh with the click
// signature that click_selector accepts.
#define CLICK(m) click_selector(PlayScene_mh::m)

// The layers on the scene, in drawing order, each followed by its own nodes. The board scroll
// view and the versus flags are made in code (their content depends on the board and the
// players); everything else is here.
const Row kRows[] = {
    // 1. background and board
    {"rootLayer", nullptr, Kind::Layer, nullptr},
    {"background", "rootLayer", Kind::Cover, "bg/mh/bg.webp", 360, 640},
    {"boardArea", "rootLayer", Kind::Layer, nullptr},
    // 2. HUD: the three panels (one per mode), the pause button and the item bar
    {"hudLayer", nullptr, Kind::Layer, nullptr},
    {"stageHud", "hudLayer", Kind::Layer, nullptr},
    {"stageTitle", "stageHud", Kind::Frame, "game/mh/stage_txt.webp", 332, 1129},
    {"stageLabel", "stageHud", Kind::Font, "fonts/m_num2.fnt", 374, 1132},
    {"stageGoalPanel", "stageHud", Kind::Frame, "game/mh/goal_panel.webp", 76, 1100},
    {"stageGoalTile", "stageGoalPanel", Kind::Frame, "game/mh/result_arcade_tile.webp", 36, 39},
    {"stageRemainLabel", "stageGoalPanel", Kind::Font, "fonts/m_num1.fnt", 92, 39},
    {"stageGauge", "stageHud", Kind::Frame, "game/mh/gauge0.webp", 360, 1100},
    {"stageGaugeFill", "stageGauge", Kind::Frame, "nopolygon/mh/gauge1.webp", 0, 13, true, nullptr, 0, 0, 0.f, 0.5f},
    {"starMark1", "stageGauge", Kind::Frame, "game/mh/gauge_star1.webp", 0, 13},
    {"starMark2", "stageGauge", Kind::Frame, "game/mh/gauge_star1.webp", 0, 13},
    {"starMark3", "stageGauge", Kind::Frame, "game/mh/gauge_star1.webp", 0, 13},
    {"star1", "starMark1", Kind::Frame, "game/mh/gauge_star0.webp", 11, 11},
    {"star2", "starMark2", Kind::Frame, "game/mh/gauge_star0.webp", 11, 11},
    {"star3", "starMark3", Kind::Frame, "game/mh/gauge_star0.webp", 11, 11},
    {"arcadeHud", "hudLayer", Kind::Layer, nullptr},
    {"scoreLabel", "arcadeHud", Kind::Font, "fonts/m_num1.fnt", 360, 1132},
    {"arcadeGoalPanel", "arcadeHud", Kind::Frame, "game/mh/goal_panel.webp", 76, 1100},
    {"arcadeGoalTile", "arcadeGoalPanel", Kind::Frame, "game/mh/result_arcade_tile.webp", 36, 39},
    {"arcadeRemainLabel", "arcadeGoalPanel", Kind::Font, "fonts/m_num1.fnt", 92, 39},
    {"arcadeGauge", "arcadeHud", Kind::Frame, "game/mh/gauge0.webp", 360, 1100},
    {"arcadeGaugeFill", "arcadeGauge", Kind::Frame, "nopolygon/mh/gauge1.webp", 0, 13, true, nullptr, 0, 0, 0.f, 0.5f},
    {"arcadeFill5", "arcadeGauge", Kind::Frame, "nopolygon/mh/gauge5.webp", 0, 13, false, nullptr, 0, 0, 0.f, 0.5f},
    {"arcadeFill4", "arcadeGauge", Kind::Frame, "nopolygon/mh/gauge4.webp", 0, 13, false, nullptr, 0, 0, 0.f, 0.5f},
    {"arcadeFill3", "arcadeGauge", Kind::Frame, "nopolygon/mh/gauge3.webp", 0, 13, false, nullptr, 0, 0, 0.f, 0.5f},
    {"arcadeFill2", "arcadeGauge", Kind::Frame, "nopolygon/mh/gauge2.webp", 0, 13, false, nullptr, 0, 0, 0.f, 0.5f},
    {"versusHud", "hudLayer", Kind::Layer, nullptr},
    {"versusRail", "versusHud", Kind::Frame, "game/mh/multi_rail.webp", 360, 1100},
    {"versusGoal", "versusRail", Kind::Frame, "game/mh/multi_goal.webp", 315, 12},
    {"pauseButton", "hudLayer", Kind::Button, "game/mh/btn_pause.webp", 684, 1106, true, CLICK(OnClick_Pause)},
    {"itemShuffle", "hudLayer", Kind::Button, "game/mh/btn_item.webp", 120, 54, true, CLICK(OnClick_Shuffle)},
    {"itemHint", "hudLayer", Kind::Button, "game/mh/btn_item.webp", 280, 54, true, CLICK(OnClick_Hint)},
    {"itemUndo", "hudLayer", Kind::Button, "game/mh/btn_item.webp", 440, 54, true, CLICK(OnClick_Undo)},
    {"itemBomb", "hudLayer", Kind::Button, "game/mh/btn_item.webp", 600, 54, true, CLICK(OnClick_Bomb)},
    {"itemShufflePic", "itemShuffle", Kind::Frame, "common/mh/item_shuffle.webp", kCentre, 0},
    {"itemHintPic", "itemHint", Kind::Frame, "common/mh/item_hint.webp", kCentre, 0},
    {"itemUndoPic", "itemUndo", Kind::Frame, "common/mh/item_undo.webp", kCentre, 0},
    {"itemBombPic", "itemBomb", Kind::Frame, "common/mh/item_bomb.webp", kCentre, 0},
    {"itemShufflePanel", "itemShuffle", Kind::Frame, "game/mh/item_num_panel.webp", 82, 85},
    {"itemHintPanel", "itemHint", Kind::Frame, "game/mh/item_num_panel.webp", 82, 85},
    {"itemUndoPanel", "itemUndo", Kind::Frame, "game/mh/item_num_panel.webp", 82, 85},
    {"itemBombPanel", "itemBomb", Kind::Frame, "game/mh/item_num_panel.webp", 82, 85},
    {"itemShuffleCount", "itemShufflePanel", Kind::Font, "fonts/m_num2.fnt", kCentre, 0},
    {"itemHintCount", "itemHintPanel", Kind::Font, "fonts/m_num2.fnt", kCentre, 0},
    {"itemUndoCount", "itemUndoPanel", Kind::Font, "fonts/m_num2.fnt", kCentre, 0},
    {"itemBombCount", "itemBombPanel", Kind::Font, "fonts/m_num2.fnt", kCentre, 0},
    {"itemShuffleLock", "itemShuffle", Kind::Frame, "game/mh/item_lock.webp", kCentre, 0},
    {"itemHintLock", "itemHint", Kind::Frame, "game/mh/item_lock.webp", kCentre, 0},
    {"itemUndoLock", "itemUndo", Kind::Frame, "game/mh/item_lock.webp", kCentre, 0},
    {"itemBombLock", "itemBomb", Kind::Frame, "game/mh/item_lock.webp", kCentre, 0},
    // 3. an empty layer
    {"emptyLayer", nullptr, Kind::Layer, nullptr},
    // 4. the engine's flying-tile effects, placed over the tiles
    {"effectFollowLayer", nullptr, Kind::Layer, nullptr, 0, 0, true, nullptr, 0, 0, 0.f, 0.f},
    // 5. item purchase (the picture strip is made in code)
    {"itemBuyLayer", nullptr, Kind::Layer, nullptr, 0, 0, false},
    {"itemBuyDimmer", "itemBuyLayer", Kind::Dimmer, nullptr, 360, 640},
    {"itemBuyPanel", "itemBuyLayer", Kind::Frame, "nopolygon/mh/popup_panel.webp", 360, 640},
    {"itemBuyClose", "itemBuyPanel", Kind::Button, "common/mh/btn_close.webp", 544, 524, true, CLICK(OnClick_Item_BuyClose)},
    {"itemBuyCount", "itemBuyPanel", Kind::Font, "fonts/m_num2.fnt", 300, 320},
    {"itemBuyText", "itemBuyPanel", Kind::Text, "tutor_item_1", 300, 235, true, nullptr, 28, 520},
    {"itemBuyPriceBtn", "itemBuyPanel", Kind::Button, "common/mh/popup_price_btn.webp", 300, 86, true, CLICK(OnClick_Item_Buy)},
    {"itemBuyPriceCoin", "itemBuyPriceBtn", Kind::Frame, "common/mh/coin.webp", 46, 55},
    {"itemBuyPrice", "itemBuyPriceBtn", Kind::Font, "fonts/m_num2.fnt", 220, 55, true, nullptr, 0, 0, 1.f, 0.5f},
    {"itemBuyGoldPanel", "itemBuyPanel", Kind::Frame, "common/mh/coin_panel.webp", 136, 525},
    {"itemBuyGoldLabel", "itemBuyGoldPanel", Kind::Font, "fonts/m_num2.fnt", 175, 21, true, nullptr, 0, 0, 1.f, 0.5f},
    // 6. messages
    {"messageLayer", nullptr, Kind::Layer, nullptr, 0, 0, false},
    {"messageDimmer", "messageLayer", Kind::Dimmer, nullptr, 360, 640},
    {"messagePanel", "messageLayer", Kind::Frame, "common/mh/txt_panel.webp", 360, 524},
    {"messageText", "messagePanel", Kind::Text, "message_clear", 360, 67, true, nullptr, 28, 0},
    // 7. no-moves continue offer
    {"continueLayer", nullptr, Kind::Layer, nullptr, 0, 0, false},
    {"continueDimmer", "continueLayer", Kind::Dimmer, nullptr, 360, 640},
    {"continuePanel", "continueLayer", Kind::Frame, "nopolygon/mh/popup_continue.webp", 360, 640},
    {"continuePic", "continuePanel", Kind::Frame, "game/mh/popup_img_shuffle1.webp", 300, 510},
    {"continueCountPanel", "continuePic", Kind::Frame, "game/mh/item_num_panel.webp", 120, 10},
    {"continueCount", "continueCountPanel", Kind::Font, "fonts/m_num2.fnt", 19, 19},
    {"continueText", "continuePanel", Kind::Text, "mh_message_failed", 300, 380, true, nullptr, 28, 500},
    {"continueByItem", "continuePanel", Kind::Button, "common/mh/btn_ok.webp", 300, 200, true,
     CLICK(OnClick_gameendnomove_continuebyitem)},
    {"continueByGold", "continuePanel", Kind::Button, "common/mh/button_ad_ok.webp", 300, 200, true,
     CLICK(OnClick_gameendnomove_continuebygold)},
    {"continueByGoldCoin", "continueByGold", Kind::Frame, "common/mh/coin.webp", 46, 55},
    {"continuePrice", "continueByGold", Kind::Font, "fonts/m_num2.fnt", 270, 55},
    {"continueGiveUp", "continuePanel", Kind::Button, "common/mh/btn_close.webp", 544, 634, true,
     CLICK(OnClick_gameendnomove_exit)},
    {"continueGoldPanel", "continuePanel", Kind::Frame, "common/mh/coin_panel.webp", 136, 635},
    {"continueGoldLabel", "continueGoldPanel", Kind::Font, "fonts/m_num2.fnt", 175, 21, true, nullptr, 0, 0, 1.f, 0.5f},
    {"continueVideoBtn", "continuePanel", Kind::FileButton, "ext/mh/button_ad_continue.webp", 300, 78, true,
     CLICK(onClick_ContinueRewardContinuePop)},
    {"continueGoldVideoBtn", "continuePanel", Kind::FileButton, "ext/mh/ad_reward_result.webp", 300, 78, true,
     CLICK(onClick_ContinueRewardPop)},
    {"continueVideoHot", "continueGoldVideoBtn", Kind::Frame, "menu/mh/ingame_img_hottime_x2.webp", 360, 95, true,
     nullptr, 0, 0, 0.f, 0.5f},
    {"continueHotBanner", "continueLayer", Kind::Frame, "common/mh/main_img_hottime.webp", 360, 1080},
    // 8. results: treasure, the three result panels, the gold panel and the reward video
    {"resultLayer", nullptr, Kind::Layer, nullptr, 0, 0, false},
    {"resultDimmer", "resultLayer", Kind::Dimmer, nullptr, 360, 640},
    {"treasureLayer", "resultLayer", Kind::Layer, nullptr, 0, 0, false},
    {"treasurePanel", "treasureLayer", Kind::Frame, "nopolygon/mh/popup_panel.webp", 360, 640},
    {"treasureText", "treasurePanel", Kind::Text, "treasurefind_get", 300, 430, true, nullptr, 28, 500},
    {"treasureIdleAni", "treasurePanel", Kind::Skeleton, "spine/mahjong", 300, 323},
    {"treasureOpenAni", "treasurePanel", Kind::Skeleton, "spine/mahjong", 300, 323, false},
    {"treasureGoldIcon", "treasurePanel", Kind::Frame, "common/mh/coin.webp", 300, 310, false},
    {"treasureHintIcon", "treasurePanel", Kind::Frame, "common/mh/item_hint.webp", 300, 310, false},
    {"treasureShuffleIcon", "treasurePanel", Kind::Frame, "common/mh/item_shuffle.webp", 300, 310, false},
    {"treasureBombIcon", "treasurePanel", Kind::Frame, "common/mh/item_bomb.webp", 300, 310, false},
    {"treasureGoldLabel", "treasureGoldIcon", Kind::Font, "fonts/m_num1.fnt", kCentre, -20},
    {"treasureHintLabel", "treasureHintIcon", Kind::Font, "fonts/m_num1.fnt", kCentre, -20},
    {"treasureShuffleLabel", "treasureShuffleIcon", Kind::Font, "fonts/m_num1.fnt", kCentre, -20},
    {"treasureBombLabel", "treasureBombIcon", Kind::Font, "fonts/m_num1.fnt", kCentre, -20},
    {"treasureOpenBtn", "treasurePanel", Kind::Button, "common/mh/btn_yes.webp", 300, 90, true, CLICK(OnClick_treasure_open)},
    {"treasureGetBtn", "treasurePanel", Kind::ButtonAll, "common/mh/btn_ok.webp", 300, 90, false, CLICK(OnClick_treasure_get)},
    {"treasureTitle", "treasurePanel", Kind::Frame, "common/mh/popup_txt_treasurebox.webp", 320, 525},
    {"resultGoldLayer", "resultLayer", Kind::Frame, "menu/mh/menu_coin_star_panel.webp", 540, 875},
    {"resultGoldCoin", "resultGoldLayer", Kind::Frame, "common/mh/coin.webp", 28, 31},
    {"resultGoldLabel", "resultGoldLayer", Kind::Font, "fonts/m_num2.fnt", 164, 31, true, nullptr, 0, 0, 1.f, 0.5f},
    {"stageResultLayer", "resultLayer", Kind::Frame, "nopolygon/mh/popup_panel.webp", 360, 554, false},
    {"stageResultCaption", "stageResultLayer", Kind::Frame, "game/mh/result_text.webp", 98, 525},
    {"stageResultClose", "stageResultLayer", Kind::Button, "common/mh/btn_close.webp", 544, 524, true,
     CLICK(OnClick_playerresult_menu)},
    {"resultMenuBtn", "stageResultLayer", Kind::ButtonAll, "common/mh/result_btn_menu.webp", 110, 78, false,
     CLICK(OnClick_playerresult_menu)},
    {"resultRetryBtn", "stageResultLayer", Kind::ButtonAll, "common/mh/result_btn_retry.webp", 300, 78, false,
     CLICK(OnClick_playerresult_retry)},
    {"resultNextBtn", "stageResultLayer", Kind::ButtonAll, "common/mh/result_btn_next.webp", 490, 78, false,
     CLICK(OnClick_playerresult_next)},
    {"resultShareBtn", "stageResultLayer", Kind::Button, "game/mh/btn_share.webp", 80, 612, false, CLICK(onClick_GoShare)},
    {"stageClearLayer", "stageResultLayer", Kind::Layer, nullptr, 0, 0, false},
    {"stageGainLine", "stageClearLayer", Kind::Frame, "game/mh/result_coin_line.webp", 300, 234},
    {"stageGainCoin", "stageGainLine", Kind::Frame, "common/mh/coin.webp", 250, 32},
    {"stageGainLabel", "stageGainLine", Kind::Font, "fonts/m_num2.fnt", 300, 32, true, nullptr, 0, 0, 0.f, 0.5f},
    {"stageClearStar1", "stageClearLayer", Kind::Frame, "game/mh/result_star1.webp", 138, 350},
    {"stageClearStar2", "stageClearLayer", Kind::Frame, "game/mh/result_star1.webp", 300, 350},
    {"stageClearStar3", "stageClearLayer", Kind::Frame, "game/mh/result_star1.webp", 462, 350},
    {"resultStar1", "stageClearLayer", Kind::Skeleton, "spine/mahjong", 138, 350},
    {"resultStar2", "stageClearLayer", Kind::Skeleton, "spine/mahjong", 300, 350},
    {"resultStar3", "stageClearLayer", Kind::Skeleton, "spine/mahjong", 462, 350},
    {"stageFailLayer", "stageResultLayer", Kind::Layer, nullptr, 0, 0, false},
    {"stageFailStar1", "stageFailLayer", Kind::Frame, "game/mh/result_star1.webp", 138, 350},
    {"stageFailStar2", "stageFailLayer", Kind::Frame, "game/mh/result_star1.webp", 300, 350},
    {"stageFailStar3", "stageFailLayer", Kind::Frame, "game/mh/result_star1.webp", 462, 350},
    {"arcadeResultLayer", "resultLayer", Kind::Frame, "nopolygon/mh/popup_panel.webp", 360, 554, false},
    {"arcadeResultCaption", "arcadeResultLayer", Kind::Frame, "game/mh/result_text.webp", 98, 525},
    {"arcadeNewMark", "arcadeResultLayer", Kind::Frame, "game/mh/result_arcade_new.webp", 300, 414, false},
    {"arcadeScoreLabel", "arcadeResultLayer", Kind::Font, "fonts/m_num1.fnt", 300, 364},
    {"arcadeGainLine", "arcadeResultLayer", Kind::Frame, "game/mh/result_coin_line.webp", 300, 234},
    {"arcadeGainCoin", "arcadeGainLine", Kind::Frame, "common/mh/coin.webp", 250, 32},
    {"arcadeGainLabel", "arcadeGainLine", Kind::Font, "fonts/m_num2.fnt", 300, 32, true, nullptr, 0, 0, 0.f, 0.5f},
    {"arcadeResultClose", "arcadeResultLayer", Kind::Button, "common/mh/btn_close.webp", 544, 524, true,
     CLICK(OnClick_arcaderesult_menu)},
    {"arcadeMenuBtn", "arcadeResultLayer", Kind::ButtonAll, "common/mh/result_btn_menu.webp", 188, 78, true,
     CLICK(OnClick_arcaderesult_menu)},
    {"arcadeRetryBtn", "arcadeResultLayer", Kind::ButtonAll, "common/mh/result_btn_retry.webp", 418, 78, true,
     CLICK(OnClick_arcaderesult_retry)},
    {"arcadeShareBtn", "arcadeResultLayer", Kind::Button, "game/mh/btn_share.webp", 80, 612, true, CLICK(onClick_GoShare)},
    {"multiResultLayer", "resultLayer", Kind::Frame, "nopolygon/mh/popup_panel.webp", 360, 578, false},
    {"multiResultCaption", "multiResultLayer", Kind::Frame, "game/mh/result_text.webp", 98, 525},
    {"multiResultClose", "multiResultLayer", Kind::Button, "common/mh/btn_close.webp", 544, 524, true,
     CLICK(OnClick_playerresult_menu)},
    {"multiMenuBtn", "multiResultLayer", Kind::ButtonAll, "common/mh/result_btn_menu.webp", 110, 78, true,
     CLICK(OnClick_multiresult_menu)},
    {"multiRetryBtn", "multiResultLayer", Kind::ButtonAll, "common/mh/result_btn_retry.webp", 490, 78, true,
     CLICK(OnClick_multiresult_retry)},
    {"multiEmptyLayer", "multiResultLayer", Kind::Layer, nullptr, 0, 0, false},
    {"multiWinLayer", "multiResultLayer", Kind::Layer, nullptr, 0, 0, false},
    {"multiWinCaption", "multiWinLayer", Kind::Frame, "gameui/mh/result_multi_txt_win.webp", 300, 360},
    {"multiGainLine", "multiWinLayer", Kind::Frame, "game/mh/result_coin_line.webp", 300, 234},
    {"multiGainCoin", "multiGainLine", Kind::Frame, "common/mh/coin.webp", 250, 32},
    {"multiGainLabel", "multiGainLine", Kind::Font, "fonts/m_num2.fnt", 300, 32, true, nullptr, 0, 0, 0.f, 0.5f},
    {"multiLoseLayer", "multiResultLayer", Kind::Layer, nullptr, 0, 0, false},
    {"multiLoseCaption", "multiLoseLayer", Kind::Frame, "gameui/mh/result_multi_txt_lose.webp", 300, 360},
    {"resultVideoBtn", "resultLayer", Kind::FileButton, "ext/mh/ad_reward_result.webp", 360, 98, false,
     CLICK(onClick_RewardPop)},
    {"resultVideoHot", "resultVideoBtn", Kind::Frame, "menu/mh/ingame_img_hottime_x2.webp", 360, 95, true, nullptr, 0, 0,
     0.f, 0.5f},
    {"resultVideoAni", "resultVideoBtn", Kind::Skeleton, "spine/reward", 264, 79, false},
    {"resultHotBanner", "resultLayer", Kind::Frame, "common/mh/main_img_hottime.webp", 360, 1080},
    // 9. the stage-clear gift popup is made by its own builder, between the results and the effects
    // 10. count-down and free-shuffle notice
    {"effectLayer", nullptr, Kind::Layer, nullptr, 0, 0, false},
    {"effectDimmer", "effectLayer", Kind::Dimmer, nullptr, 360, 640},
    {"countdownLayer", "effectLayer", Kind::Layer, nullptr, 0, 0, false},
    {"countdownAnim", "countdownLayer", Kind::Skeleton, "spine/mahjong", 360, 640},
    {"freeShuffleLayer", "effectLayer", Kind::Layer, nullptr, 0, 0, false},
    {"freeShuffleText", "freeShuffleLayer", Kind::Frame, "common/mh/ingame_txt_freeshuffle.webp", 360, 640},
    // 11. tutorial
    {"tutorialLayer", nullptr, Kind::Layer, nullptr, 0, 0, false},
    {"tutorialDimmer", "tutorialLayer", Kind::Dimmer, nullptr, 360, 640},
    {"tutorialPanel", "tutorialLayer", Kind::Frame, "game/mh/tutorial_panel.webp", 360, 524},
    {"tutorialContent", "tutorialPanel", Kind::Layer, nullptr},
    {"tutorialAni", "tutorialContent", Kind::Skeleton, "spine/tutorial", 300, 410},
    {"tutorialText", "tutorialPanel", Kind::Text, "mh_tutor_paly_1", 300, 245, true, nullptr, 26, 462},
    {"tutorialNextBtn", "tutorialPanel", Kind::Button, "common/mh/result_btn_next.webp", 320, 102, false,
     CLICK(OnClick_tutor_end)},
    {"tutorialNextBtn2", "tutorialPanel", Kind::Button, "common/mh/result_btn_next.webp", 320, 102, true,
     CLICK(OnClick_tutor_end)},
    // 12. waiting for the opponent
    {"oppWaitLayer", nullptr, Kind::Layer, nullptr, 0, 0, false},
    {"oppWaitDimmer", "oppWaitLayer", Kind::Dimmer, nullptr, 360, 640},
    {"oppWaitSpinner", "oppWaitLayer", Kind::Frame, "common/mh/loading.webp", 360, 790},
    // 13. dealing
    {"spinnerLayer", nullptr, Kind::Layer, nullptr, 0, 0, false},
    {"spinnerDimmer", "spinnerLayer", Kind::Dimmer, nullptr, 360, 640},
    {"spinner", "spinnerLayer", Kind::Frame, "common/mh/loading.webp", 360, 790},
};

#undef CLICK

// Looks a built node up by its row name and casts it to the type the caller asks for. An unknown
// name and a node of another type both give nullptr, so a renamed row or a changed Kind shows up
// as a null member rather than as an error here. A row name and the string passed to pick
// therefore have to be changed together.
template <class T>
T* pick(const std::map<std::string, engine::Node*>& nodes, const char* name) {
    auto it = nodes.find(name);
    // dynamic_cast also gives nullptr when the stored pointer is null, so a name that is present
    // but has no node ends the same way as a name that is absent.
    return it == nodes.end() ? nullptr : dynamic_cast<T*>(it->second);
}

// Turning -360 degrees a second forever, at half opacity.
void spin(engine::Node* node) {
    // The result of pick is passed in directly, so a missing spinner has to be accepted here.
    if (node == nullptr) return;
    node->setOpacity(128);
    // RotateBy is relative, and each one-second run ends a full turn on, at the angle where it
    // began, so the repeat shows no jump.
    node->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.f, -360.f)));
}

void pulse(engine::Node* node) {
    if (node == nullptr) return;
    node->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::ScaleTo::create(0.35f, 1.05f), engine::DelayTime::create(0.01f), engine::ScaleTo::create(0.35f, 1.f))));
}

// The faster variant for the win and lose captions: 0.15 + 0.15 = 0.3 seconds a round, with no
// rest between growing and shrinking. Like pulse, it drives the scale to absolute values and
// leaves 1 as the resting scale.
void captionPulse(engine::Node* node) {
    if (node == nullptr) return;
    node->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::ScaleTo::create(0.15f, 1.05f), engine::ScaleTo::create(0.15f, 1.f))));
}

}  // namespace

// Brings the scene from an empty layer to a started game. The order matters: the nodes are built
// and bound first, then the start state of marks, buttons and overlays is set on the bound
// members, then the game is started, and refreshUi comes last so that it works on the started
// game. It returns false only when the base layer fails to initialise; a missing node is skipped
// by the null tests instead.
bool PlayScene_mh::buildScreen() {
    // The base layer comes first because everything below adds children to it or sets switches and
    // timers on it. On failure nothing of this screen has been created yet, so there is nothing to
    // undo.
    if (!TnLayer::init(true)) return false;
    setTouchSwitch(true);
    setKeySwitch(true);
    m_linkRating = 4;
    // The connection and shop state is put to its start values before any node exists and before
    // initGame runs, so code called from either finds defined values.
    m_missedPings = 0;
    m_bPingAnswered = true;
    m_bMyLeft = m_bOppLeft = m_bShopBuilt = m_bShopShown = false;
    m_videoHotSnapshot = 0;

    // Everything from here on reads members that this call fills. Moved further down, the tests
    // for null below would quietly skip their work, because the members would not be bound yet.
    buildNodes();

    AppManager* app = AppManager::peekAppManager();
    // The hot-time state is read once and applied to all four marks, so the result screen and the
    // continue offer agree even if the state changes while the screen is being built. This loop
    // does not follow later changes.
    const bool hot = app->isHotTime();
    for (engine::Node* mark : {m_resultVideoHot, m_resultHotBanner, m_continueVideoHot, m_continueHotBanner})
        if (mark) mark->setVisible(hot);
    // The reward video button starts disabled and its animation hidden. bindNodes has already set
    // that animation looping, so showing it later is a matter of visibility alone.
    if (m_resultVideoBtn) m_resultVideoBtn->setEnabled(false);
    if (m_resultVideoAni) m_resultVideoAni->setVisible(false);

    // All four item buttons are switched off before refreshItemOpen is called, so whatever that
    // call sets on them stands. In the opposite order this loop would wipe out its result.
    for (TouchSprite* b : m_itemBtn)
        if (b) b->setEnabled(false);
    refreshItemOpen();

    // The pause layer is created here but is not added to the scene as a child, so no parent keeps
    // it alive. The nothrow form gives nullptr when memory runs out, and the tests below then
    // leave the scene without a pause layer instead of throwing.
    m_pauseLayer = new (std::nothrow) PauseLayer_mh();
    // A layer whose init fails has not been handed to the autorelease pool yet, so a plain delete
    // is the right way to drop it. Clearing the pointer makes the next block skip it.
    if (m_pauseLayer && !m_pauseLayer->init()) {
        delete m_pauseLayer;
        m_pauseLayer = nullptr;
    }
    if (m_pauseLayer) {
        // Reference counting: new leaves the count at 1, autorelease promises one release later,
        // and retain raises the count to 2. When the pool drains, 1 remains, and that reference
        // belongs to the scene, which has to release it when it is done. Without the retain,
        // m_pauseLayer would dangle after the pool drains.
        m_pauseLayer->autorelease();
        m_pauseLayer->retain();
        // The layer gets a pointer back to its scene. The scene holds the counted reference to the
        // layer, so this link must not be used once the scene is gone.
        m_pauseLayer->m_owner = this;
    }

    if (m_stageClearGiftPop) m_stageClearGiftPop->setVisible(false);
    // The two hide timers, this one and hideOppWaitEffect below, are cancelled while the overlays
    // are put away. A timer left pending could otherwise fire later and hide an overlay that has
    // been shown again in the meantime.
    unschedule(ENGINE_TIMER(PlayScene_mh::hideEffectLayer));
    hideAllOverlays();
    unschedule(ENGINE_TIMER(PlayScene_mh::hideOppWaitEffect));
    if (m_oppWaitLayer) m_oppWaitLayer->setVisible(false);
    if (m_itemBuyLayer) m_itemBuyLayer->setVisible(false);

    scheduleUpdate();
    // The solver is handed this scene and exists before initGame runs, so the game start can rely
    // on m_solver being set.
    m_solver = new StageSolver_mh(this);
    // Takes the win counts of both players before initGame, so they are the values from before
    // this game. Only mode 1 has an opponent to compare with; a player whose info is null counts
    // as 0, and in the other modes both are 0. With 7 wins for the player and no opponent info,
    // the result is 7 and 0.
    if (m_gamemode == 1) {
        m_myWinsAtStart = app->m_myInfo ? app->m_myInfo->m_win : 0;
        m_oppWinsAtStart = app->m_oppInfo ? app->m_oppInfo->m_win : 0;
    } else {
        m_myWinsAtStart = m_oppWinsAtStart = 0;
    }
    initGame();
    // Mode 1 reports as multi and mode 2 as arcade; any other value, including 0, reports as
    // stage. The same name goes to both reporting calls. A new mode needs its own branch here, or
    // it will be counted as stage play.
    const char* screen = m_gamemode == 1 ? "PLAY_MULTI" : m_gamemode == 2 ? "PLAY_ARCADE" : "PLAY_STAGE";
    sendTrackerScreenInfo(screen);
    sendScreenname(screen);
    refreshUi();
    return true;
}

// Turns the row table into nodes and then into members. The rows are built into a map from name to
// node, the gift popup is slipped in between two parts of the table, the board is assembled by
// hand, and the bind methods copy what they need out of the map. The map is local, so a node that
// is not bound to a member can later be reached only through the node tree.
void PlayScene_mh::buildNodes() {
    AppManager* app = AppManager::peekAppManager();
    screenrows::Context context;
    context.target = this;
    // The Dimmer rows name no click handler of their own; this one is supplied for them through
    // the context, so a change to onClick_BlackBack concerns all the overlays that have a dimmer.
    context.dimmerClick = click_selector(PlayScene_mh::onClick_BlackBack);
    // Text rows hold a string key such as "message_clear" where picture rows hold a file path, and
    // this function turns the key into the text to show. It captures the manager pointer by value,
    // so it doesn't depend on this local variable.
    context.text = [app](const char* key) { return app->getstringDataStr(key); };
    // Skeleton rows give a path without an extension, because one skeleton needs two files:
    // "spine/mahjong" becomes "spine/mahjong.json" and "spine/mahjong.atlas". Both files must
    // therefore share one base name.
    context.skeleton = [app](const char* file) -> engine::Node* {
        return app->createWithFile(std::string(file) + ".json", std::string(file) + ".atlas", 1.f);
    };
    // A screen scale of zero or less is replaced by 1, so an unset value can't shrink what is
    // built to nothing or mirror it.
    context.scaleX = app->m_screenScaleX > 0 ? app->m_screenScaleX : 1.f;
    context.scaleY = app->m_screenScaleY > 0 ? app->m_screenScaleY : 1.f;

    // The rows up to the results, then the gift popup in its place, then the rest.
    size_t split = 0;
    // The row count comes from the array itself, so rows can be added without touching this code.
    // The loop stops at the row named "effectLayer", compared by content through std::string since
    // the names are plain char pointers. If that row were renamed, split would reach count: the
    // first build would take all the rows and the second none, and the gift popup would end up
    // above every layer.
    const size_t count = sizeof kRows / sizeof kRows[0];
    while (split < count && std::string(kRows[split].name) != "effectLayer") ++split;
    std::map<std::string, engine::Node*> nodes;
    screenrows::build(this, kRows, split, context, nodes);
    m_stageClearGiftPop = createStageClearGiftPop();
    // Siblings with the same z-order are drawn in the order they were added, so the place of this
    // call between the two builds is what puts the popup over the results and under the
    // count-down. A null popup is skipped and the rest of the screen is built as usual.
    if (m_stageClearGiftPop) addChild(m_stageClearGiftPop, 0);
    // The remaining rows go into the same map, so the bind methods can look up names from both
    // parts without knowing about the split. No row in this part names a parent from the first
    // part.
    screenrows::build(this, kRows + split, count - split, context, nodes);

    // The board: a zooming scroll view over the board content.
    m_boardArea = pick<engine::Node>(nodes, "boardArea");
    // The view and its inner container are both 721 by 928, so at zoom 1 the board fills the view
    // exactly. The same size is repeated for the origin size and for the board's back button
    // below; all of them have to change together.
    m_boardScroll = TNZoomScrollView::create();
    m_boardScroll->setName("boardScroll");
    m_boardScroll->setContentSize(engine::Size(721, 928));
    m_boardScroll->setInnerContainerSize(engine::Size(721, 928));
    m_boardScroll->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // With the anchor in the middle, the view reaches from 580 - 464 = 116 up to 580 + 464 = 1044
    // in the board area. That leaves room for the item buttons centred at y 54 below and the
    // gauges centred at y 1100 above.
    m_boardScroll->setPosition(360, 580);
    m_boardScroll->setDirection(engine::ui::ScrollView::Direction::BOTH);
    // With bounce and inertia off, the board neither springs back past its edge nor glides on
    // after the finger lifts.
    m_boardScroll->setBounceEnabled(false);
    m_boardScroll->setInertiaScrollEnabled(false);
    m_boardScroll->setScrollBarEnabled(false);
    m_boardScroll->setScrollBarWidth(10);
    m_boardScroll->setScrollBarPositionFromCorner(engine::Vec2(5, 5));
    m_boardScroll->setScrollBarColor(engine::Color3B(255, 255, 255));
    m_boardScroll->setScrollBarAutoHideEnabled(false);
    // The view doesn't swallow touches, so a touch that starts a scroll is also offered to the
    // sprites on the board. If it swallowed them, the controls inside could lose their clicks.
    m_boardScroll->setSwallowTouches(false);
    m_boardScroll->setZoomOn(true);
    m_boardScroll->setZoomSensitivity(0.005f);
    // These limits also bound the flying-tile effects, because followBoard copies the zoom to
    // their layer as its scale: between 1 and 2.
    m_boardScroll->setMinZoom(1.0f);
    m_boardScroll->setMaxZoom(2.0f);
    m_boardScroll->setOriginSize(engine::Size(721, 928));
    // Capturing the scene's pointer ties the listener to the scene's lifetime, so the scroll view
    // must not outlive the scene and still send events. The event type is passed on as a plain int
    // because scrollEvent takes a number.
    m_boardScroll->addEventListener(
        [this](engine::Ref* sender, engine::ui::ScrollView::EventType type) { scrollEvent(sender, static_cast<int>(type)); });
    if (m_boardArea) m_boardArea->addChild(m_boardScroll);
    // The board content has two layers, and the order of adding them is their drawing order: the
    // back layer with the board-wide button first, then the tiles over it. Both sit inside the
    // scroll view's content, so they scroll and zoom together.
    m_boardContent = engine::Layer::create();
    m_boardContent->setName("boardContent");
    m_boardScroll->addChild(m_boardContent);
    // The container is put back to its origin after the content has been added, so followBoard at
    // the end of this method measures from a known start position.
    m_boardScroll->setInnerContainerPosition(engine::Vec2(0, 0));
    m_boardBackLayer = engine::Layer::create();
    m_boardBackLayer->setName("boardBackLayer");
    m_boardContent->addChild(m_boardBackLayer);
    // A board-sized touch area without a picture: the three image arguments are null, the texture
    // rectangle below gives it its size, and opacity 0 keeps it unseen. It is made transparent
    // rather than invisible, because it has to stay in place behind the tiles to receive touches.
    m_boardBackButton =
        TouchSprite::create(nullptr, nullptr, nullptr, this, click_selector(PlayScene_mh::OnClick_stage_back));
    m_boardBackButton->setName("boardBackButton");
    m_boardBackButton->setTextureRect(engine::Rect(0, 0, 721, 928));
    m_boardBackButton->setColor(engine::Color3B(255, 255, 255));
    m_boardBackButton->setOpacity(0);
    // Half of 928 is 464 and half of 721 is about 360, so the button covers the content from its
    // lower left corner to its upper right.
    m_boardBackButton->setPosition(360, 464);
    m_boardBackLayer->addChild(m_boardBackButton);
    m_tileLayer = engine::Layer::create();
    m_tileLayer->setName("tileLayer");
    m_boardContent->addChild(m_tileLayer);

    // These four calls depend on each other. bindEconomyNodes disables the two continue video
    // buttons that bindNodes binds, buildVersusHud hangs its flags on the rail bound there, and
    // followBoard needs the effect layer from there as well as the tile layer made above. Swapped,
    // they would find null members and skip their work without any sign of it.
    bindNodes(nodes);
    bindEconomyNodes(nodes);
    buildVersusHud();
    followBoard();  // the flying effects start over the tiles
}

// Copies the nodes of the board surroundings, HUD, overlays and item bar from the map into
// members, and starts the endless animations on the way. It also decides by m_gamemode which HUD
// panel shows. A name that isn't found leaves its member null, so users of these members have to
// test them.
void PlayScene_mh::bindNodes(const std::map<std::string, engine::Node*>& nodes) {
    m_rootLayer = pick<engine::Node>(nodes, "rootLayer");
    m_background = pick<engine::Node>(nodes, "background");
    m_hudLayer = pick<engine::Node>(nodes, "hudLayer");
    m_effectFollowLayer = pick<engine::Node>(nodes, "effectFollowLayer");
    m_itemBuyLayer = pick<engine::Node>(nodes, "itemBuyLayer");
    m_messageLayer = pick<engine::Node>(nodes, "messageLayer");
    m_messageText = pick<engine::Label>(nodes, "messageText");
    m_continueLayer = pick<engine::Node>(nodes, "continueLayer");
    m_resultLayer = pick<engine::Node>(nodes, "resultLayer");
    m_treasureLayer = pick<engine::Node>(nodes, "treasureLayer");
    m_effectLayer = pick<engine::Node>(nodes, "effectLayer");
    m_countdownLayer = pick<engine::Node>(nodes, "countdownLayer");
    m_countdownAnim = pick<engine::skel::SkeletonNode>(nodes, "countdownAnim");
    m_freeShuffleLayer = pick<engine::Node>(nodes, "freeShuffleLayer");
    m_tutorialLayer = pick<engine::Node>(nodes, "tutorialLayer");
    m_tutorialContent = pick<engine::Node>(nodes, "tutorialContent");
    m_tutorialAni = pick<engine::skel::SkeletonNode>(nodes, "tutorialAni");
    m_tutorialText = pick<engine::Label>(nodes, "tutorialText");
    m_tutorialNextBtn = pick<TouchSprite>(nodes, "tutorialNextBtn");
    m_tutorialNextBtn2 = pick<TouchSprite>(nodes, "tutorialNextBtn2");
    // Both tutorial buttons lie at the same spot, (320, 102) in the panel, and the table starts
    // the first hidden and the second shown. Both pulse from the start, so switching between them
    // needs no new action.
    pulse(m_tutorialNextBtn);
    pulse(m_tutorialNextBtn2);
    m_oppWaitLayer = pick<engine::Node>(nodes, "oppWaitLayer");
    m_spinnerLayer = pick<engine::Node>(nodes, "spinnerLayer");
    // The spinners and captions are animated once here and not kept as members; they are shown and
    // hidden through the layers above them.
    spin(pick<engine::Node>(nodes, "oppWaitSpinner"));
    spin(pick<engine::Node>(nodes, "spinner"));
    captionPulse(pick<engine::Node>(nodes, "multiWinCaption"));
    captionPulse(pick<engine::Node>(nodes, "multiLoseCaption"));

    // The HUD panel of the mode shows; its goal and gauge are the ones the HUD writes.
    m_stageHud = pick<engine::Node>(nodes, "stageHud");
    m_arcadeHud = pick<engine::Node>(nodes, "arcadeHud");
    m_versusHud = pick<engine::Node>(nodes, "versusHud");
    m_versusRail = pick<engine::Node>(nodes, "versusRail");
    // For the modes 0, 1 and 2 exactly one of the three panels is visible. For any other value all
    // three stay hidden, although buildScreen would still report the screen as stage play.
    if (m_stageHud) m_stageHud->setVisible(m_gamemode == 0);
    if (m_arcadeHud) m_arcadeHud->setVisible(m_gamemode == 2);
    if (m_versusHud) m_versusHud->setVisible(m_gamemode == 1);
    // One set of members serves the goal and the gauge, and the mode decides which nodes stand
    // behind it. Mode 1 takes the stage nodes too; they lie under the hidden stage HUD, so writing
    // to them there shows nothing. Code that updates the gauge thus needs no branch for the panel.
    const bool arcade = m_gamemode == 2;
    m_stageLabel = pick<engine::Label>(nodes, "stageLabel");
    m_scoreLabel = pick<engine::Label>(nodes, "scoreLabel");
    m_remainLabel = pick<engine::Label>(nodes, arcade ? "arcadeRemainLabel" : "stageRemainLabel");
    m_gaugeFrame = pick<engine::Node>(nodes, arcade ? "arcadeGauge" : "stageGauge");
    m_gaugeFill = pick<engine::Sprite>(nodes, arcade ? "arcadeGaugeFill" : "stageGaugeFill");
    // The array runs against the numbers in the names: index 0 is "arcadeFill5" and index 3 is
    // "arcadeFill2", so index i stands for number 5 - i. This is also the order of the rows, so a
    // higher index is drawn over a lower one.
    const char* fills[4] = {"arcadeFill5", "arcadeFill4", "arcadeFill3", "arcadeFill2"};
    for (int i = 0; i < 4; ++i) m_arcadeFills[i] = pick<engine::Sprite>(nodes, fills[i]);
    // Row names count from 1 and the arrays from 0: i = 0 looks up "starMark1" and "star1". Each
    // star is a child of its mark, so moving a mark along the gauge takes its star with it.
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        m_starMarks[i] = pick<engine::Node>(nodes, ("starMark" + n).c_str());
        m_stars[i] = pick<engine::Node>(nodes, ("star" + n).c_str());
    }
    m_pauseButton = pick<TouchSprite>(nodes, "pauseButton");
    // The pause button is offered only outside mode 1, the mode with an opponent.
    if (m_pauseButton) m_pauseButton->setVisible(m_gamemode != 1);
    // This order defines the item index for all five arrays: 0 shuffle, 1 hint, 2 undo, 3 bomb.
    // The parts are found by adding a suffix to the button's name, so i = 1 gives "itemHint",
    // "itemHintPic", "itemHintPanel", "itemHintCount" and "itemHintLock". A new item needs rows
    // that follow this naming.
    const char* items[4] = {"itemShuffle", "itemHint", "itemUndo", "itemBomb"};
    for (int i = 0; i < 4; ++i) {
        const std::string n = items[i];
        m_itemBtn[i] = pick<TouchSprite>(nodes, n.c_str());
        m_itemPic[i] = pick<engine::Node>(nodes, (n + "Pic").c_str());
        m_itemCountPanel[i] = pick<engine::Node>(nodes, (n + "Panel").c_str());
        m_itemCount[i] = pick<engine::Label>(nodes, (n + "Count").c_str());
        m_itemLock[i] = pick<engine::Node>(nodes, (n + "Lock").c_str());
    }
    m_continueGoldLabel = pick<engine::Label>(nodes, "continueGoldLabel");
    m_resultGoldLabel = pick<engine::Label>(nodes, "resultGoldLabel");
    m_itemBuyGoldLabel = pick<engine::Label>(nodes, "itemBuyGoldLabel");
    m_resultVideoHot = pick<engine::Node>(nodes, "resultVideoHot");
    m_resultHotBanner = pick<engine::Node>(nodes, "resultHotBanner");
    m_continueVideoHot = pick<engine::Node>(nodes, "continueVideoHot");
    m_continueHotBanner = pick<engine::Node>(nodes, "continueHotBanner");
    m_resultVideoBtn = pick<TouchSprite>(nodes, "resultVideoBtn");
    m_resultVideoAni = pick<engine::skel::SkeletonNode>(nodes, "resultVideoAni");
    // The reward animation is set looping on track 0 as soon as it is bound, while its button is
    // still hidden by the table.
    if (m_resultVideoAni) m_resultVideoAni->setAnimation(0, "animation", true);
    // These two are bound here and not with the other nodes of the continue offer, and
    // bindEconomyNodes relies on finding them already set.
    m_continueVideoBtn = pick<TouchSprite>(nodes, "continueVideoBtn");
    m_continueGoldVideoBtn = pick<TouchSprite>(nodes, "continueGoldVideoBtn");
}

// The two flags on the rail, each carrying its mini board and a name panel; a flag whose
// country has no picture shows "country/none.webp".
void PlayScene_mh::buildVersusHud() {
    // This method runs in every mode, since the table contains the rail regardless of the mode;
    // outside mode 1 the flags simply stay inside the hidden versus HUD. Without a rail there is
    // nothing to hang them on and the members are left as they were.
    if (m_versusRail == nullptr) return;
    AppManager* app = AppManager::peekAppManager();
    // Describes one end of the rail, so that a single loop can build both. The last two fields
    // hold the addresses of scene members, and writing through them stores each new flag and mini
    // board in the right member. The flags start at x 33 and 597 on the rail.
    struct Side {
        const char* name;
        PlayerDataInfo* player;
        float x;
        engine::Node** flag;
        engine::Node** board;
    } sides[2] = {{"myFlag", app->m_myInfo, 33, &m_myFlag, &m_myMiniBoard},
                  {"oppFlag", app->m_oppInfo, 597, &m_oppFlag, &m_oppMiniBoard}};
    for (Side& side : sides) {
        // A player without info gives an empty country, and the loop goes on, so the versus HUD
        // has both flags even before the opponent is known.
        const std::string country = side.player ? side.player->m_country : std::string();
        const std::string file = countryflag::flagPath(country);  // "com" has no picture: none
        engine::Sprite* flag = engine::Sprite::createFromFile(file);
        // The choices run from the country's picture to the general one and finally to a sprite
        // without a picture. The last step matters because the mini board and the name panel are
        // children of the flag; giving up here would lose them as well.
        if (flag == nullptr) flag = engine::Sprite::createFromFile("country/none.webp");
        if (flag == nullptr) flag = engine::Sprite::create();
        flag->setName(side.name);
        flag->setPosition(side.x, 12);
        m_versusRail->addChild(flag);
        *side.flag = flag;
        // The mini board stands on the flag: its bottom middle is placed at the flag's top middle,
        // worked out from the flag's real size. A flag 66 wide and 44 high would put it at (33,
        // 44). If the board's frame is missing, null is stored in the member, so readers must test
        // it.
        const engine::Size fs = flag->getContentSize();
        engine::Sprite* board = engine::Sprite::createFromFrameName("game/mh/multi_minimap.webp");
        if (board) {
            board->setName(std::string(side.name) + "MiniBoard");
            board->setAnchorPoint(engine::Vec2(0.5f, 0.f));
            board->setPosition(fs.width / 2, fs.height);
            flag->addChild(board);
        }
        *side.board = board;
        engine::Sprite* panel = engine::Sprite::createFromFrameName("common/mh/multi_name_panel.webp");
        // Without the panel there is no name label either, and the loop moves on to the next side.
        // For the opponent this means that m_oppNameLabel is not set here.
        if (panel == nullptr) continue;
        panel->setName(std::string(side.name) + "NamePanel");
        // Anchored at its top middle and placed at y 0, the panel hangs below the flag. Its x is a
        // fixed 33, unlike the mini board's, so it is centred only under a flag 66 wide.
        panel->setAnchorPoint(engine::Vec2(0.5f, 1.f));
        panel->setPosition(33, 0);
        flag->addChild(panel);
        // The two sides are told apart by the address of the member they fill. The player's own
        // side shows the text stored under "playerme" and not the account name; the opponent's
        // side shows a shortened name, or nothing while there is no info.
        const std::string text = side.flag == &m_myFlag
                                     ? app->getstringDataStr("playerme")
                                     : (side.player ? side.player->getShortName(12) : std::string());
        // A system font is used here, unlike the bitmap fonts of the counters, so the label is not
        // limited to the glyphs drawn into such a font. That matters for player names in other
        // scripts.
        engine::Label* label = engine::Label::createWithSystemFont(text, "", 16);
        label->setName(std::string(side.name) + "Name");
        label->setColor(engine::Color3B(255, 255, 255));
        label->setPosition(90, 22);
        panel->addChild(label);
        // Only the opponent's label is kept, so only that name can be changed through a member
        // later.
        if (side.flag == &m_oppFlag) m_oppNameLabel = label;
    }
}

// Receives the scroll view's event type as a number and realigns the effect layer on value 9
// alone. The number has to keep matching the engine's enumeration, because the cast in the
// listener removes any check by the compiler.
void PlayScene_mh::scrollEvent(engine::Ref*, int eventType) {
    if (eventType == 9) followBoard();
}

// Lays the effect layer exactly over the tiles. That layer hangs on the scene and not in the
// scroll view, so it doesn't move or zoom with the board by itself; its scale and position are
// copied over instead. An effect placed at a tile's coordinates then appears on that tile.
void PlayScene_mh::followBoard() {
    if (m_effectFollowLayer == nullptr || m_tileLayer == nullptr || m_boardScroll == nullptr) return;
    m_effectFollowLayer->setScale(m_boardScroll->getZoom());
    engine::Node* parent = m_tileLayer->getParent();
    if (parent == nullptr) return;
    // The tile layer's position is given in its parent's space, so the parent has to do the
    // conversion to world space; the scene then converts the point to its own space, where the
    // effect layer lives. At the start, with zoom 1 and the parents at their origins, the view's
    // corner gives (360 - 360.5, 580 - 464) = (-0.5, 116).
    const engine::Vec2 world = parent->convertToWorldSpace(m_tileLayer->getPosition());
    m_effectFollowLayer->setPosition(convertToNodeSpace(world));
}

// Answers false for every event and changes nothing in the game, so a touch on the empty board is
// not reported as handled.
bool PlayScene_mh::OnClick_stage_back(engine::Ref*, engine::Touch* touch, tagCLICK_EVENT_ID, int, bool) {
    if (touch && m_boardBackButton) m_boardBackButton->convertTouchToNodeSpace(touch);
    return false;
}

// Answers for the dark area behind an overlay. It returns true for a touch that begins, moves or
// ends inside it, and false for any other event, for touches outside, and while the scene's touch
// switch is off. It does nothing beyond that: tapping the dark area does not close the overlay.
bool PlayScene_mh::onClick_BlackBack(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!isTouchSwitchOn() || !inside) return false;
    return event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED || event == CLICK_EVENT_ENDED;
}

// The nodes of the results, the item-buy popup, the continue offer and the treasure.
void PlayScene_mh::bindEconomyNodes(const std::map<std::string, engine::Node*>& nodes) {
    // Runs after bindNodes and takes the rest from the same map. Besides binding, it creates the
    // item-buy picture, disables the continue video buttons and adjusts the treasure labels.
    m_resultGoldLayer = pick<engine::Node>(nodes, "resultGoldLayer");
    m_stageResultLayer = pick<engine::Node>(nodes, "stageResultLayer");
    m_stageClearLayer = pick<engine::Node>(nodes, "stageClearLayer");
    m_stageFailLayer = pick<engine::Node>(nodes, "stageFailLayer");
    m_stageGainLabel = pick<engine::Label>(nodes, "stageGainLabel");
    // These are the animated stars; the plain pictures "stageClearStar1" to "stageClearStar3" lie
    // at the same three places beneath them and are not bound.
    for (int i = 0; i < 3; ++i)
        m_resultStar[i] = pick<engine::skel::SkeletonNode>(nodes, ("resultStar" + std::to_string(i + 1)).c_str());
    m_resultMenuBtn = pick<TouchSprite>(nodes, "resultMenuBtn");
    m_resultRetryBtn = pick<TouchSprite>(nodes, "resultRetryBtn");
    m_resultNextBtn = pick<TouchSprite>(nodes, "resultNextBtn");
    m_resultShareBtn = pick<TouchSprite>(nodes, "resultShareBtn");
    m_arcadeResultLayer = pick<engine::Node>(nodes, "arcadeResultLayer");
    m_arcadeNewMark = pick<engine::Node>(nodes, "arcadeNewMark");
    m_arcadeScoreLabel = pick<engine::Label>(nodes, "arcadeScoreLabel");
    m_arcadeGainLabel = pick<engine::Label>(nodes, "arcadeGainLabel");
    m_arcadeMenuBtn = pick<TouchSprite>(nodes, "arcadeMenuBtn");
    m_arcadeRetryBtn = pick<TouchSprite>(nodes, "arcadeRetryBtn");
    m_multiResultLayer = pick<engine::Node>(nodes, "multiResultLayer");
    m_multiEmptyLayer = pick<engine::Node>(nodes, "multiEmptyLayer");
    m_multiWinLayer = pick<engine::Node>(nodes, "multiWinLayer");
    m_multiLoseLayer = pick<engine::Node>(nodes, "multiLoseLayer");
    m_multiGainLabel = pick<engine::Label>(nodes, "multiGainLabel");
    m_multiRetryBtn = pick<TouchSprite>(nodes, "multiRetryBtn");

    // The item-buy picture strip: frame 3 repeats the undo picture.
    if (engine::Node* panel = pick<engine::Node>(nodes, "itemBuyPanel")) {
        // The frames are 0 shuffle, 1 hint, 2 undo, 3 undo again and 4 bomb. This numbering
        // differs from the item arrays in bindNodes, where bomb is 3, so an item index can't be
        // used as a frame number without converting it. The null pointer at the end closes the
        // list of names.
        m_itemBuyPicture = TiledSprite::createWithSpriteFrameName(
            "game/mh/popup_img_shuffle0.webp", "game/mh/popup_img_hint.webp", "game/mh/popup_img_undo.webp",
            "game/mh/popup_img_undo.webp", "game/mh/popup_img_bomb.webp", nullptr);
        if (m_itemBuyPicture) {
            m_itemBuyPicture->setName("itemBuyPicture");
            m_itemBuyPicture->setPosition(300, 350);
            panel->addChild(m_itemBuyPicture);
        }
    }
    m_itemBuyCountLabel = pick<engine::Label>(nodes, "itemBuyCount");
    m_itemBuyText = pick<engine::Label>(nodes, "itemBuyText");
    m_itemBuyPriceLabel = pick<engine::Label>(nodes, "itemBuyPrice");

    m_continueStockLabel = pick<engine::Label>(nodes, "continueCount");
    m_continueText = pick<engine::Label>(nodes, "continueText");
    // The item button and the gold button share the place (300, 200), and the two video buttons
    // share (300, 78). Whoever opens the offer has to show one of each pair at most, or they
    // overlap.
    m_continueItemBtn = pick<TouchSprite>(nodes, "continueByItem");
    m_continueGoldBtn = pick<TouchSprite>(nodes, "continueByGold");
    m_continuePriceLabel = pick<engine::Label>(nodes, "continuePrice");
    for (TouchSprite* video : {m_continueVideoBtn, m_continueGoldVideoBtn})
        if (video) video->setEnabled(false);  // until a video is reported ready

    m_treasureText = pick<engine::Label>(nodes, "treasureText");
    // The idle and the opening skeleton lie at the same point, with the opening one hidden at
    // first, so opening the box means swapping which of the two is visible.
    m_treasureIdleAni = pick<engine::skel::SkeletonNode>(nodes, "treasureIdleAni");
    m_treasureOpenAni = pick<engine::skel::SkeletonNode>(nodes, "treasureOpenAni");
    // All four reward icons sit at (300, 310) and start hidden. Each carries its own amount label
    // as a child, so showing an icon brings its number along.
    m_treasureGoldIcon = pick<engine::Node>(nodes, "treasureGoldIcon");
    m_treasureHintIcon = pick<engine::Node>(nodes, "treasureHintIcon");
    m_treasureShuffleIcon = pick<engine::Node>(nodes, "treasureShuffleIcon");
    m_treasureBombIcon = pick<engine::Node>(nodes, "treasureBombIcon");
    m_treasureGoldLabel = pick<engine::Label>(nodes, "treasureGoldLabel");
    m_treasureHintLabel = pick<engine::Label>(nodes, "treasureHintLabel");
    m_treasureShuffleLabel = pick<engine::Label>(nodes, "treasureShuffleLabel");
    m_treasureBombLabel = pick<engine::Label>(nodes, "treasureBombLabel");
    // Places each amount label again, centred under its icon: an icon 80 wide gives (40, -16).
    // This replaces the -20 from the table, so changing the row offset of these labels has no
    // effect.
    for (engine::Label* label : {m_treasureGoldLabel, m_treasureHintLabel, m_treasureShuffleLabel, m_treasureBombLabel})
        if (label && label->getParent())  // under its picture
            label->setPosition(label->getParent()->getContentSize().width / 2, -16);
    // Opacity is not passed to children unless this is set; with it, fading an icon fades its
    // amount label too.
    for (engine::Node* icon : {m_treasureGoldIcon, m_treasureHintIcon, m_treasureShuffleIcon, m_treasureBombIcon})
        if (icon) icon->setCascadeOpacityEnabled(true);
    // Open and get share the place (300, 90) in the panel. The table starts with open shown and
    // get hidden, and the two have to be swapped when the box has been opened.
    m_treasureOpenBtn = pick<TouchSprite>(nodes, "treasureOpenBtn");
    m_treasureGetBtn = pick<TouchSprite>(nodes, "treasureGetBtn");
}
