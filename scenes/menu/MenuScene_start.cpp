// Starting a game from the menu: the stage buttons of both maps with their tap-or-scroll rule,
// the arcade button and the quest-stage start. Each start writes the play scene's selection,
// asks the loading layer for the scene and counts the play.
#include <json/json.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/LoadingLayer.h"
#include "core/PlayCount.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "foundation/TNZoomScrollView.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/menu/MenuAnalytics.h"
#include "scenes/menu/MenuScene.h"
#include "scenes/menu/StageBtnData.h"
#include "scenes/menu/StageMapLayout.h"
#include "scenes/shisen/PlayScene.h"

namespace {

AppManager* app() { return AppManager::peekAppManager(); }

using menuanalytics::paramsText;

// Stage indices count from 0 and the reported names from 1, so index 0 is sent as stage_1. Both
// events carry the same name.
void sendStageEnter(int stage) {
    char name[32];
    std::snprintf(name, sizeof name, "stage_%d", stage + 1);
    sendAnalytics("select_content", paramsText({{"content_type", "stagestart"}, {"item_id", name}}));
    sendAnalytics("StageEnter", paramsText({{"StageNo", name}}));
}

// Callers write the play scene's static selection before this call, so the new scene finds it
// ready. Without a manager or a loading layer the request is dropped silently.
void loadPlay(TnLayer* menu, int target) {
    AppManager* manager = app();
    if (manager && manager->m_loadingLayer) manager->m_loadingLayer->loadScene(menu, target);
}

// Mode 0 is a stage from the map and mode 2 the arcade; the level is 0 for both. m_bMultiAiPlayer
// is not touched here, so a caller that needs it sets it itself.
void selectMahjong(int mode, int stage) {
    PlayScene_mh::m_gamemode = mode;
    PlayScene_mh::m_levelIdx = 0;
    PlayScene_mh::m_stageIdx = stage;
}

}  // namespace

// The last moved position lies further from where the touch began than half the button.
bool MenuScene::movedTooFar(TouchSprite* button) const {
    // Either axis alone is enough. For a button of 100 by 80, a shift of 50 across is still a tap
    // and 51 is not; the vertical limit is 40.
    const engine::Size& size = button->getContentSize();
    return std::abs(m_touchMove.x - m_touchBegin.x) > size.width / 2 ||
           std::abs(m_touchMove.y - m_touchBegin.y) > size.height / 2;
}

// The tap-or-scroll rule of a stage button: true in *clicked for an ended touch that stayed a
// tap. The answer is the touch's.
bool MenuScene::clickRule(TouchSprite* button, engine::Touch* touch, tagCLICK_EVENT_ID event, bool* clicked) {
    *clicked = false;
    // Measured in the menu's space and not the button's, because the button travels with the map
    // while it scrolls and would hide the movement.
    const engine::Vec2 p = convertTouchToNodeSpace(touch);
    if (event == CLICK_EVENT_BEGAN) {
        // Both points are set, so a touch that ends without any move event has distance zero and
        // counts as a tap.
        m_touchBegin = m_touchMove = p;
        return true;
    }
    if (event == CLICK_EVENT_MOVED) {
        m_touchMove = p;
        // Once the finger is too far away the highlight is removed and the touch refused, since
        // the player is scrolling the map and not pressing a stage.
        if (movedTooFar(button)) {
            button->unselected();
            return false;
        }
        return true;
    }
    if (event != CLICK_EVENT_ENDED) return false;
    *clicked = !movedTooFar(button);
    // An ended touch is taken even when it was a scroll; callers must look at *clicked to know
    // whether to act.
    return true;
}

// Common path of both maps: game 0 is mahjong, any other value the second game. The touch must
// pass the guard, the view rectangle and the tap rule, and the stage must be open, before the
// selection is written and the loading layer asked for the scene.
bool MenuScene::startStage(int game, engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, bool inside) {
    auto* button = dynamic_cast<TouchSprite*>(sender);
    if (button == nullptr || !guardPasses(inside, kAllFive)) return false;
    // Only the part of the button inside the map's view takes touches.
    TNZoomScrollView* view = game == 0 ? m_stageScroll_mh : m_stageScroll;
    if (view == nullptr) return false;
    // A button scrolled partly behind the view's edge keeps its full touch area, so the point is
    // tested against the 720 by 520 view in the view's own coordinates.
    const engine::Vec2 inView = view->convertTouchToNodeSpace(touch);
    if (!engine::Rect(0, 0, stagemap::kViewWidth, stagemap::kViewHeight).containsPoint(inView)) return false;

    // Plays for each touch that ends inside the view, before the tap rule and the lock are looked
    // at, so a locked stage clicks too.
    if (event == CLICK_EVENT_ENDED && app()) app()->playSoundEffect(game == 0 ? "MH_SND_MENU_STAGE_SHOP_OPEN" : "BTN_CLICK");
    bool clicked = false;
    const bool taken = clickRule(button, touch, event, &clicked);
    if (!clicked) return taken;

    // The stage number comes from the data the menu attached to the button. Without it the tap is
    // taken and no stage starts.
    auto* data = static_cast<StageBtnData*>(button->getUserData());
    AppManager* manager = app();
    if (data == nullptr || manager == nullptr) return true;
    const int i = data->m_stageIdx;
    if (game == 0) {
        // A saved value of 1 means open. A tap on any other locked stage ends here, but stage 0
        // must be playable from the start, so it is opened in the save and the start goes on.
        if (manager->m_saveData_mh->getSingleStageLocked(0, 0, i) != 1) {
            if (i != 0) return true;
            manager->m_saveData_mh->setSingleStageLocked(0, 0, 0, 1);
        }
        // Touches are switched off before loading, so a second tap cannot start another stage
        // meanwhile.
        setTouchInput(false);
        selectMahjong(0, i);
        PlayScene_mh::m_bMultiAiPlayer = false;
        loadPlay(this, LOADING_PLAY_MH);
        countPlay(app());
        sendStageEnter(i);
    } else {
        // Here stage 0 starts whatever its saved value, and the save is left as it is.
        if (manager->m_saveData->getSingleStageLocked(0, 0, i) != 1 && i != 0) return true;
        setTouchInput(false);
        PlayScene::m_gamemode = 0;
        PlayScene::m_bMultiAiPlayer = false;
        PlayScene::m_levelIdx = 0;
        // The selection must be complete before loadPlay, since the play scene takes its stage
        // from these statics.
        PlayScene::m_stageIdx = i;
        loadPlay(this, LOADING_PLAY);
        countPlay(app());
    }
    return true;
}

bool MenuScene::OnClick_stageBack(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int,
                                  bool inside) {
    return startStage(0, sender, touch, event, inside);
}

bool MenuScene::OnClick_stageBack_secondApp(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int,
                                            bool inside) {
    return startStage(1, sender, touch, event, inside);
}

bool MenuScene::onClick_Arcade(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!guardPasses(inside, kGplusMoving | kOptionMoving | kOptionOpen)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    // The arcade uses mode 2 and begins at stage index 0.
    selectMahjong(2, 0);
    loadPlay(this, LOADING_PLAY_MH);
    countPlay(app());
    char name[40];
    // The number is read back from the play scene's selection and shifted to count from 1, so
    // index 0 is reported as arcade_stage_1.
    std::snprintf(name, sizeof name, "arcade_stage_%d", PlayScene_mh::m_stageIdx + 1);
    sendAnalytics("select_content", paramsText({{"content_type", "stagestart"}, {"item_id", name}}));
    sendAnalytics("ArcadeEnter", paramsText({{"Arcade", name}}));
    return true;
}

// Starts the current quest stage of the mahjong map. It follows the same tap rule as a stage
// button, but the stage comes from the save's quest index, so the button needs no StageBtnData.
bool MenuScene::OnClick_stageCursor(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int,
                                    bool inside) {
    auto* button = dynamic_cast<TouchSprite*>(sender);
    if (button == nullptr || !guardPasses(inside, kAllFive)) return false;
    if (event == CLICK_EVENT_ENDED && app()) app()->playSoundEffect("MH_SND_MENU_STAGE_SHOP_OPEN");
    bool clicked = false;
    const bool taken = clickRule(button, touch, event, &clicked);
    // A scroll or an unfinished touch returns the tap rule's answer; past this point the manager
    // is known to exist.
    if (!clicked || app() == nullptr) return taken;
    const int q = app()->m_saveData_mh->getQuestIndex(0, 0);
    selectMahjong(0, q);
    PlayScene_mh::m_bMultiAiPlayer = false;
    loadPlay(this, LOADING_PLAY_MH);
    countPlay(app());
    sendStageEnter(q);
    return true;
}

// The second game's counterpart of OnClick_stageCursor, with its own click sound, play scene and
// save.
bool MenuScene::OnClick_stageCursor_secondApp(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int,
                                              bool inside) {
    auto* button = dynamic_cast<TouchSprite*>(sender);
    if (button == nullptr || !guardPasses(inside, kAllFive)) return false;
    if (event == CLICK_EVENT_ENDED && app()) app()->playSoundEffect("BTN_CLICK");
    bool clicked = false;
    const bool taken = clickRule(button, touch, event, &clicked);
    if (!clicked || app() == nullptr) return taken;
    setTouchInput(false);
    PlayScene::m_gamemode = 0;
    PlayScene::m_bMultiAiPlayer = false;
    PlayScene::m_levelIdx = 0;
    // The quest index is read from the second game's save, not the mahjong one.
    PlayScene::m_stageIdx = app()->m_saveData->getQuestIndex(0, 0);
    loadPlay(this, LOADING_PLAY);
    SaveData* save = app()->m_saveData;
    // Adds one to the integer counter at (2, 14) of this game's save, where the other starts call
    // countPlay.
    save->setAppDataInt(2, 14, save->getAppDataInt(2, 14) + 1);
    return true;
}
