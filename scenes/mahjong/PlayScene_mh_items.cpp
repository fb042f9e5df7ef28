// The four items of the item bar (shuffle, hint, undo, bomb) and the item-buy popup that sells
// a bundle of an item for gold when its stock is empty.
#include <string>

#include "board/BlockData_mh.h"
#include "board/StageSolver_mh.h"
#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/SaveData_mh.h"
#include "core/VarList_mh.h"
#include "engine/engine.h"
#include "foundation/TiledSprite.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/mahjong/SceneTap_mh.h"

using scenetap_mh::Tap;

namespace {

// Stock sub code (app data (0, n)) of an item kind; kind 3 is the show-no-touch stock.
int stockSub(int kind) { return kind == 4 ? 7 : 3 + kind; }

// Takes the item kinds 0..4, not bar positions: the bomb is the fourth item of the bar but kind 4.
// Any kind outside 0..3 gets the bomb's name.
const char* trackerItem(int kind) {
    switch (kind) {
        case 0: return "item_shuffle_mh";
        case 1: return "item_hint_mh";
        case 2: return "item_undo_mh";
        case 3: return "item_shownotouch_mh";
        default: return "iitem_bomb_mh";
    }
}

// Kinds match the array order, so kind 0 uses tutor_item_1 and kind 4 uses tutor_item_5. The range
// check keeps another kind from reading past the array.
const char* textKey(int kind) {
    static const char* const keys[5] = {"tutor_item_1", "tutor_item_2", "tutor_item_3", "tutor_item_4", "tutor_item_5"};
    return kind >= 0 && kind < 5 ? keys[kind] : "";
}

SaveData_mh* progress() {
    AppManager* app = AppManager::peekAppManager();
    return app ? app->m_saveData_mh : nullptr;
}

// Without a save this gives 0, so the item buttons open the popup instead of using an item.
int stock(int kind) {
    SaveData_mh* save = progress();
    return save ? static_cast<int>(save->getAppData(0, stockSub(kind))) : 0;
}

// Stores the total and not a change, so callers read the stock first and pass the result. It
// writes to the save object only; saveSaveData is a separate call.
void setStock(int kind, int n) {
    if (SaveData_mh* save = progress()) save->setAppData(0, stockSub(kind), static_cast<float>(n));
}

void playSound(const char* key) {
    if (AppManager* app = AppManager::peekAppManager()) app->playSoundEffect(key);
}

}  // namespace

// The item buttons act only while the game takes input; an empty stock opens the popup.
#define MH_ITEM_GUARD()                                                                              \
    if (!isTouchSwitchOn() || m_solver == nullptr || m_solver->isGameEndPorcess() ||                 \
        !m_solver->canUserInput() || !inside)                                                        \
        return false;                                                                                \
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;                       \
    if (event != CLICK_EVENT_ENDED) return false;

bool PlayScene_mh::OnClick_Shuffle(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    MH_ITEM_GUARD()
    const int n = stock(0);
    if (n < 1) {
        showItemBuyLayer(0);
        return true;
    }
    // Asked before the shuffle because the answer belongs to the board as it is now; it decides
    // whether the sound and the refresh follow.
    const bool changes = m_solver->canShuffle();
    setStock(0, n - 1);
    // The selected tile goes back to its normal look while the pointer is still held. Clearing the
    // pointer first would leave the tile highlighted with nothing to reset it.
    if (m_solver->hasSelection && m_solver->selectedTile) m_solver->selectedTile->setState(BlockData_mh::kNormal);
    m_solver->hasSelection = false;
    m_solver->selectedTile = nullptr;
    m_solver->hintOn = false;
    m_solver->shuffle(false);
    if (changes) {
        playSound("MH_SND_GAME_ITEM_SHUFFLE");
        refreshUi();
    }
    return true;
}

bool PlayScene_mh::OnClick_Hint(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    MH_ITEM_GUARD()
    const int n = stock(1);
    if (n < 1) {
        showItemBuyLayer(1);
        return true;
    }
    m_solver->getHint();
    // getHint leaves its result in the solver's fields. Without a complete pair the handler stops
    // here, before the stock is touched, so a hint that finds nothing costs nothing.
    if (!m_solver->hintOn || m_solver->hintTile1 == nullptr || m_solver->hintTile2 == nullptr) return true;
    // The selection is cleared before the pair is marked. If the selected tile is one of the two,
    // the order matters: resetting it later would wipe out its hint state.
    if (m_solver->hasSelection && m_solver->selectedTile) m_solver->selectedTile->setState(BlockData_mh::kNormal);
    m_solver->hasSelection = false;
    m_solver->selectedTile = nullptr;
    setStock(1, n - 1);
    m_solver->hintTile1->setState(3);
    m_solver->hintTile2->setState(3);
    m_solver->setHintOn(m_solver->hintTile1, m_solver->hintTile2);
    playSound("MH_SND_GAME_ITEM_HINT");
    refreshUi();
    return true;
}

bool PlayScene_mh::OnClick_Undo(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    MH_ITEM_GUARD()
    const int n = stock(2);
    if (n < 1) {
        showItemBuyLayer(2);
        return true;
    }
    // The undo is tried first and paid for only if it worked. With a stock of 2 and nothing to
    // undo, the stock stays 2.
    if (!m_solver->unDo()) return true;
    setStock(2, n - 1);
    m_solver->hasSelection = false;
    m_solver->selectedTile = nullptr;
    playSound("MH_SND_GAME_ITEM_UNDO");
    refreshUi();
    return true;
}

bool PlayScene_mh::OnClick_Bomb(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    MH_ITEM_GUARD()
    const int n = stock(4);
    if (n < 1) {
        showItemBuyLayer(4);
        return true;
    }
    // As with undo, a bomb that could not be set leaves the stock alone.
    if (!m_solver->setBomb()) return true;
    setStock(4, n - 1);
    playSound("MH_SND_GAME_ITEM_BOMB");
    refreshUi();
    return true;
}

void PlayScene_mh::showItemBuyLayer(int kind) {
    if (m_itemBuyLayer) {
        m_itemBuyLayer->setVisible(false);
        m_itemBuyLayer->setVisible(true);
    }
    // Remembered for OnClick_Item_Buy, which has no other way to know what is on sale; the kind
    // must therefore be set each time the popup opens.
    m_itemBuyKind = kind;
    VarList_mh* v = VarList_mh::getInstance();
    if (m_itemBuyGoldLabel) m_itemBuyGoldLabel->setString(std::to_string(gold()));
    if (m_itemBuyPriceLabel) m_itemBuyPriceLabel->setString(std::to_string(v->getBuy_ItemPrice(kind)));
    if (m_itemBuyCountLabel) m_itemBuyCountLabel->setString(std::to_string(v->getBuy_ItemCount(kind)));
    // The kind is also the tile index of the picture, so the tiles have to follow the order of the
    // kinds.
    if (m_itemBuyPicture) m_itemBuyPicture->setTileIndex(kind);
    AppManager* app = AppManager::peekAppManager();
    if (m_itemBuyText && app) m_itemBuyText->setString(app->getstringDataStr(textKey(kind)));
}

void PlayScene_mh::hideItemBuyLayer() {
    if (m_itemBuyLayer) m_itemBuyLayer->setVisible(false);
}

// The popup's buttons follow the item bar's guard.
bool PlayScene_mh::OnClick_Item_Buy(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    MH_ITEM_GUARD()
    AppManager* app = AppManager::peekAppManager();
    if (app == nullptr) return true;
    app->playSoundEffect("MH_BTN_CLICK");
    VarList_mh* v = VarList_mh::getInstance();
    // Price and count are read again for the stored kind, not taken from the labels, so the sale
    // rests on the table's values at the moment of the tap.
    const int kind = m_itemBuyKind;
    const int g = gold();
    const int price = v->getBuy_ItemPrice(kind);
    const int count = v->getBuy_ItemCount(kind);
    // Gold equal to the price is enough. When it falls short the shop opens and nothing has been
    // taken; since the kind is kept, the player can tap buy again afterwards.
    if (g < price) {
        noGoldEnd();  // the popup stays open under the shop
        return true;
    }
    if (app->m_saveData_mh) app->m_saveData_mh->setAppData(0, 1, static_cast<float>(g - price));
    hideItemBuyLayer();
    sendTrackerInfo("PLAYSCENE", "ITEM", "BUY", trackerItem(kind), count);
    // The bundle is added to whatever stock there is. With 500 gold, a price of 200, a count of 3
    // and a stock of 0, the save ends with 300 gold and 3 items.
    setStock(kind, stock(kind) + count);
    refreshUi();
    // Saving and syncing come after both the gold and the stock have been written, so a stored
    // game never holds one half of the purchase without the other.
    app->saveSaveData();
    app->syncSavedGameData();
    return true;
}

// Closes the popup without touching gold or stock. The guard applies here too, so the button does
// nothing while the solver refuses input.
bool PlayScene_mh::OnClick_Item_BuyClose(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    MH_ITEM_GUARD()
    playSound("MH_BTN_CLICK");
    hideItemBuyLayer();
    return true;
}

#undef MH_ITEM_GUARD
