// One overlay at a time: `showEffectLayer` hides them all and shows the one asked for.
// Start, preparing, wait and message overlays are shown here; the result panels, the offers'
// video buttons and the tutorial contents are filled by the result, offer and tutorial work.
// Any type outside 0..6 only hides.
#include <algorithm>
#include <string>

#include "board/StageSolver.h"
#include "core/AppManager.h"
#include "core/SaveData_mh.h"
#include "core/VarList.h"
#include "engine/engine.h"
#include "scenes/shisen/PlayScene.h"

// Clears the play scene's overlays and then builds up the one chosen by a type and a kind.
// showEffectLayer starts by calling hideEffectLayer directly, which also cancels that method's own
// pending timer, so a late callback can't take down the overlay just shown. The opponent-wait
// overlay has a separate timer through hideOppWaitEffect, so it can vanish while the start layer
// beneath it stays. The continue offers also draw on the solver for the price and on the saved
// gold for the balance.
void PlayScene::hideEffectLayer(float) {
    unschedule(ENGINE_TIMER(PlayScene::hideEffectLayer));
    for (engine::Node* n :
         {m_startLayer, m_startAniLayer, m_tutorialLayer, m_oppWaitLayer, m_prepareLayer, m_resultLayer,
          m_rewardGaugeLayer, m_noMoveLayer, m_noTimeLayer, m_videoContinueLayer, m_messageLayer, m_helpLayer})
        hideObject(n);
}

void PlayScene::hideOppWaitEffect(float) {
    unschedule(ENGINE_TIMER(PlayScene::hideOppWaitEffect));
    hideObject(m_oppWaitLayer);
}

// The meaning of kind depends on type: for 0 it picks start animation or opponent wait, for 3 the
// message or offer, and for 2 and 6 it is handed on to the method that fills the overlay.
void PlayScene::showEffectLayer(int type, int kind) {
    hideEffectLayer(0);
    hideObject(m_itemUseLayer);
    hideObject(m_itemUseLayer2);
    if (m_solver) m_solver->setNotUseItemState();
    hideObject(m_helpLayer);
    m_helpPageIdx = 0;
    hideObject(m_multiNoGoldLayer);
    AppManager* app = AppManager::peekAppManager();
    switch (type) {
        case 0:
            showObject(m_startLayer);
            hideObject(m_startAniLayer);
            if (kind == 0) {
                // A wait timer left from an earlier kind 1 is cancelled here, since the wait is
                // over once the start animation shows.
                unschedule(ENGINE_TIMER(PlayScene::hideOppWaitEffect));
                hideObject(m_oppWaitLayer);
                showObject(m_startAniLayer);
            } else if (kind == 1) {
                showObject(m_oppWaitLayer);
                scheduleOnce(ENGINE_TIMER(PlayScene::hideOppWaitEffect), 5.0f);
            }
            break;
        case 1:
            showObject(m_prepareLayer);
            break;
        case 2:
            showObject(m_tutorialLayer);
            makeTutorialContents(kind);
            break;
        case 3: {
            for (engine::Node* n : {m_messageLayer, m_noMoveLayer, m_noTimeLayer, m_videoContinueLayer}) hideObject(n);
            std::string text;
            engine::Label* price = nullptr;
            if (kind == 2) {
                showObject(m_messageLayer);
                showObject(m_messageText);
                hideObject(m_gameOverImage);
                if (app) text = app->getstringDataStr("message_failed");
            } else if (kind == 3) {
                showObject(m_noMoveLayer);
                showObject(m_videoContinueLayer);
                price = m_noMovePriceLabel;
            } else if (kind == 4) {
                showObject(m_messageLayer);
                showObject(m_gameOverImage);
                hideObject(m_messageText);
            } else if (kind == 5) {
                showObject(m_noTimeLayer);
                showObject(m_videoContinueLayer);
                price = m_noTimePriceLabel;
            }
            // A price label is set only for kinds 3 and 5, so this test stands for "a continue is
            // on offer".
            if (price) {
                fillContinueVideo();
                // The price step stops rising at index 9: 4 continues ask for price 4, 12
                // continues ask for price 9, and without a solver it is price 0.
                const int continues = m_solver ? std::min(m_solver->m_continueCount, 9) : 0;
                price->setString(std::to_string(VarList::getInstance()->getBuy_ContinuePrice(continues)));
                const int gold = app && app->m_saveData_mh ? static_cast<int>(app->m_saveData_mh->getAppData(0, 1)) : 0;
                engine::Label* goldLabel = kind == 3 ? m_noMoveGoldLabel : m_noTimeGoldLabel;
                if (goldLabel) goldLabel->setString(std::to_string(gold));
            }
            if (m_messageText) m_messageText->setString(text);
            break;
        }
        case 4:
        case 5:
            // With a kind other than 0 these two types leave the overlays hidden.
            if (kind == 0) showResultPanel(type);
            break;
        case 6:
            showVersusResult(kind);
            break;
        default:
            break;
    }
}
