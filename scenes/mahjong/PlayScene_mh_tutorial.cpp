// The tutorial stages: pages of a looping animation and a text before the deal; the last page's
// button sends the engine on to the ready state.
#include <string>

#include "board/StageSolver_mh.h"
#include "core/AppManager.h"
#include "core/VarList_mh.h"
#include "engine/engine.h"
#include "scenes/mahjong/PlayScene_mh.h"

namespace {

// Content by stage number; stage 1 has a page each, the others one page.
struct TutorialRow {
    // Counted from one, while m_stageIdx counts from zero; the callers add 1 before they look up a
    // row.
    int stageNumber;
    void (PlayScene_mh::*builder)();
    const char* animations[3];
    const char* keys[3];
};

// A stage without a row has no tutorial content. Entries of the three-slot lists that a row leaves
// out are null pointers, so only stage 1 may be indexed by page.
const TutorialRow kTutorials[] = {
    {1, &PlayScene_mh::makeTutorialStage1, {"tutorial1_1", "tutorial1_2", "tutorial1_3"},
     {"mh_tutor_paly_1", "mh_tutor_play_2", "mh_tutor_paly_3"}},
    {2, &PlayScene_mh::makeTutorialStage2, {"tutorial_shuffle"}, {"tutor_item_1"}},
    {5, &PlayScene_mh::makeTutorialStage3, {"tutorial_hint"}, {"tutor_item_2"}},
    {8, &PlayScene_mh::makeTutorialStage4, {"tutorial_undo"}, {"tutor_item_3"}},
    {9, &PlayScene_mh::makeTutorialStage5, {"tutorial_eye"}, {"tutor_item_4"}},
    {10, &PlayScene_mh::makeTutorialStage6, {"tutorial_bomb"}, {"tutor_item_5"}},
};

const TutorialRow* rowOf(int stageNumber) {
    for (const TutorialRow& row : kTutorials)
        if (row.stageNumber == stageNumber) return &row;
    // Callers must test for null: makeTutorialContents then shows an empty text, and
    // runTutorialBuilder returns.
    return nullptr;
}

// The animation and text key of a page: stage 1 by page, past its third page nothing.
const char* pageEntry(const TutorialRow& row, int page, bool key) {
    const char* const* list = key ? row.keys : row.animations;
    // Pages 0 to 2 map straight to the list; page 3 gives null, which means no animation and no
    // text.
    if (row.stageNumber == 1) return page >= 0 && page <= 2 ? list[page] : nullptr;
    return list[0];
}

int endPage() { return VarList_mh::getInstance()->getTutor_EndPage(PlayScene_mh::m_stageIdx + 1); }

}  // namespace

void PlayScene_mh::makeTutorialContents(int stageNumber) {
    const int page = m_tutorialPage;
    // Pages count from zero and the end page is one past the last: with an end page of 3, page 2
    // is the last.
    const bool last = page + 1 == endPage();
    if (m_tutorialNextBtn2) m_tutorialNextBtn2->setVisible(!last);
    if (m_tutorialNextBtn) m_tutorialNextBtn->setVisible(last);
    std::string text;
    if (const TutorialRow* row = rowOf(stageNumber)) {
        (this->*(row->builder))();
        AppManager* app = AppManager::peekAppManager();
        if (const char* key = pageEntry(*row, page, true))
            if (app) text = app->getstringDataStr(key);
    }
    if (m_tutorialText) m_tutorialText->setString(text);
}

// The argument is the stage number of the table row, not the number in the method's name:
// makeTutorialStage3 runs stage 5.
void PlayScene_mh::makeTutorialStage1() { runTutorialBuilder(1); }
void PlayScene_mh::makeTutorialStage2() { runTutorialBuilder(2); }
void PlayScene_mh::makeTutorialStage3() { runTutorialBuilder(5); }
void PlayScene_mh::makeTutorialStage4() { runTutorialBuilder(8); }
void PlayScene_mh::makeTutorialStage5() { runTutorialBuilder(9); }
void PlayScene_mh::makeTutorialStage6() { runTutorialBuilder(10); }

// One run of a page's animation; it schedules the next run for as long as the layer shows.
void PlayScene_mh::runTutorialBuilder(int stageNumber) {
    const TutorialRow* row = rowOf(stageNumber);
    if (row == nullptr || m_tutorialContent == nullptr) return;
    // Cancels the run already pending on the content node, so turning a page early does not leave
    // two loops going. It comes before the visibility test, so a hidden layer is cleared too.
    initTutorialStage();
    if (m_tutorialLayer == nullptr || !m_tutorialLayer->isVisible()) return;
    float wait = 0.15f;
    if (const char* animation = pageEntry(*row, m_tutorialPage, false)) {
        float length = 0.f;
        if (m_tutorialAni)
            if (engine::skel::TrackEntry* entry = m_tutorialAni->addAnimation(0, animation, false, 0.5f))
                length = entry->getEndTime();
        // The 0.5 is the start delay given to addAnimation. A 2 s animation waits 2.65 s, and with
        // the fade the next run starts after 3.2 s.
        wait = length + 0.5f + 0.15f;
    }
    void (PlayScene_mh::*builder)() = row->builder;
    // The sequence must run on m_tutorialContent, because that is the node whose actions
    // initTutorialStage stops. The next run reads m_tutorialPage again.
    m_tutorialContent->runAction(engine::Sequence::create(engine::DelayTime::create(wait),
                                                          engine::FadeTo::create(0.55f, 255),
                                                          engine::Call::create([this, builder] { (this->*builder)(); })));
}

void PlayScene_mh::initTutorialStage() {
    if (m_tutorialContent) m_tutorialContent->stopAllActions();
    if (m_tutorialAni) {
        m_tutorialAni->clearTracks();
        m_tutorialAni->setToSetupPose();
    }
}

bool PlayScene_mh::OnClick_tutor_end(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!isTouchSwitchOn() || m_solver == nullptr || m_solver->isGameEndPorcess() || !inside) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect("MH_BTN_CLICK");
    m_tutorialPage += 1;
    // The page is already advanced here: with an end page of 3, the press on page 2 makes it 3 and
    // starts the game instead of building another page.
    if (m_tutorialPage == endPage())
        m_solver->changeState(StageSolver_mh::kReady);
    else
        makeTutorialContents(m_stageIdx + 1);
    return true;
}
