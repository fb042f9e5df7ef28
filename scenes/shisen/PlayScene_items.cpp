// The item bar: the shuffle acts at once, the bomb and the two missiles are armed for the next
// tile the player taps. An empty stock is bought for gold on the spot, one item at a time; a
// player short of gold is sent to the shop (versus: the no-gold overlay).
#include <string>

#include "board/BlockData.h"
#include "board/StageSolver.h"
#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "core/VarList.h"
#include "engine/engine.h"
#include "foundation/ProgressTimerProc.h"
#include "scenes/PlayScreen.h"
#include "scenes/shisen/PlayScene.h"
#include "scenes/shisen/PlayScreenParts.h"
#include "scenes/shop/ShopScene.h"

namespace {

SaveData* save() {
    AppManager* app = AppManager::peekAppManager();
    return app ? app->m_saveData : nullptr;
}

using playscreen::gold;
using playscreen::setGold;

void saveAll() {
    if (AppManager* app = AppManager::peekAppManager()) app->saveSaveData();
}

}  // namespace

// The item buttons carry their index as tag: 0 shuffle, 1 bomb, 2 row missile, 3 column missile.
bool PlayScene::OnClick_Item(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside) {
    switch (tag) {
        case 0: return OnClick_Shuffle(sender, touch, event, tag, inside);
        case 1: return OnClick_RemoveOne(sender, touch, event, tag, inside);
        case 2: return OnClick_RemoveHLine(sender, touch, event, tag, inside);
        case 3: return OnClick_RemoveVLine(sender, touch, event, tag, inside);
        default: return false;
    }
}

namespace {

// Items are taken only while the game is played (state 9, running, not ending).
template <class F>
bool itemClick(PlayScene& scene, tagCLICK_EVENT_ID event, bool inside, F act) {
    if (!scene.isTouchSwitchOn() || !scene.m_solver || scene.m_solver->isGameEndPorcess() ||
        !scene.m_solver->canUserInput() || !inside)
        return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    act();
    return true;
}

// Gold for one item of index `item`: false (nothing spent) when the price is above the gold.
bool payForItem(int item) {
    const int g = gold();
    const int price = VarList::getInstance()->getBuy_OneItemPrice(item);
    if (price > g) return false;
    setGold(g - price);
    return true;
}

}  // namespace

bool PlayScene::OnClick_Shuffle(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return itemClick(*this, event, inside, [this] {
        SaveData* sd = save();
        if (!sd) return;
        const int stock = sd->getAppDataInt(0, 3);
        if (stock >= 1) {
            sd->setAppDataInt(0, 3, stock - 1);
        } else {
            if (VarList::getInstance()->getBuy_OneItemPrice(0) > gold()) {
                noGoldEnd();
                return;
            }
            hideEffectLayer(0);
            payForItem(0);  // the bought shuffle is used at once: the stock stays
        }
        if (m_solver->hasSelection && m_solver->selectedTile) m_solver->selectedTile->setState(BlockData::kNormal);
        m_solver->hasSelection = false;
        m_solver->selectedTile = nullptr;
        m_solver->hintOn = false;
        m_solver->shuffle();
        refreshUi();
        saveAll();
    });
}

namespace {

struct ArmedItem {
    bool (StageSolver::*armed)() const;
    void (StageSolver::*arm)(bool);
};

const ArmedItem kArmed[4] = {
    {nullptr, nullptr},
    {&StageSolver::isRemoveOne, &StageSolver::setRemoveOne},
    {&StageSolver::isremoveHLine, &StageSolver::setremoveHLine},
    {&StageSolver::isremoveVLine, &StageSolver::setremoveVLine},
};

}  // namespace

// Tapping an armed item disarms every item; otherwise the stock (or one bought) arms it. The
// engine spends the stock when the item reaches a tile.
static void armOrBuy(PlayScene& scene, int item) {
    StageSolver* e = scene.m_solver;
    const ArmedItem& a = kArmed[item];
    if ((e->*a.armed)()) {
        e->setNotUseItemState();
        return;
    }
    SaveData* sd = save();
    if (!sd) return;
    if (sd->getAppDataInt(0, item + 3) >= 1) {
        (e->*a.arm)(true);
        return;
    }
    if (VarList::getInstance()->getBuy_OneItemPrice(item) > gold()) {
        scene.noGoldEnd();
        return;
    }
    scene.hideEffectLayer(0);
    sd->setAppDataInt(0, item + 3, 1);
    payForItem(item);
    (e->*a.arm)(true);
    scene.refreshUi();
    saveAll();
}

bool PlayScene::OnClick_RemoveOne(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return itemClick(*this, event, inside, [this] { armOrBuy(*this, 1); });
}
bool PlayScene::OnClick_RemoveHLine(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return itemClick(*this, event, inside, [this] { armOrBuy(*this, 2); });
}
bool PlayScene::OnClick_RemoveVLine(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return itemClick(*this, event, inside, [this] { armOrBuy(*this, 3); });
}

// Unlock flags only open buttons; an item once unlocked stays usable.
void PlayScene::refreshItemOpen() {
    SaveData* sd = save();
    if (!sd) return;
    for (int i = 0; i < 4; ++i)
        if (m_itemBtn[i] && sd->getAppDataInt(2, i + 1) != 0) m_itemBtn[i]->setEnabled(true);
}

void PlayScene::hideItemUseLayer() {
    hideObject(m_itemUseLayer);
    hideObject(m_itemUseLayer2);
}

// Short of gold for an item: versus play shows its own overlay, everything else the shop.
void PlayScene::noGoldEnd() {
    if (m_gamemode == 1) {
        showMultiNoGoldLayer();
        return;
    }
    openShop(false);
}

void PlayScene::openShop(bool allTabs) {
    hideAd();
    if (!m_bShopCreated || !m_shop) {
        ShopScene* shop = ShopScene::create();
        if (!shop) return;
        m_bShopCreated = true;
        shop->retain();
        m_shop = shop;
    }
    childAllPauseActionScheduler(this);
    if (m_solver) m_solver->pauseGame();
    if (m_progressTimer) m_progressTimer->m_bPaused = true;
    m_bShopOpen = true;
    m_shop->m_ownerKind = 1;
    m_shop->setTapIndex(0);
    if (allTabs)
        m_shop->setTapShow(true, true, true);
    else
        m_shop->setTapShow(true, false, false);
    addLayer(m_shop, true, 0);
    m_keyListener->setEnabled(true);
    if (AppManager* app = AppManager::peekAppManager()) app->setPurchasedListener(this);
    schedule(ENGINE_TIMER(PlayScene::purchaseBuyTimer), 1.0f);
}

// The armed-item marks: the armed item's button again, above the dimmer that covers the bar
// while an item is armed, so that a second tap on it disarms.
void PlayScene::buildItemMarks() {
    static const struct {
        const char* asset;
        float x, y;
    } kMarks[3] = {
        {"game/bt_item4.webp", 286, 58},
        {"game/bt_item3.webp", 440, 58},
        {"game/bt_item2.webp", 594, 58},
    };
    if (!m_itemUseLayer2) return;
    for (int i = 0; i < 3; ++i) {
        TouchSprite* mark = ssparts::button(kMarks[i].asset, "itemIndicator" + std::to_string(i + 1), this,
                                            click_selector(PlayScene::OnClick_Item));
        mark->setTag(i + 1);
        mark->setPosition(kMarks[i].x, kMarks[i].y);
        mark->setVisible(false);
        m_itemUseLayer2->addChild(mark);
        m_itemIndicator[i] = mark;
    }
}
