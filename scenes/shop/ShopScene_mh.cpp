/*
 * Fills the shared shop layer with the Mahjong goods and connects it to the Mahjong progress and
 * price tables. The rules are built once, in the constructor, and the tile rows are assembled from
 * parallel arrays instead of being written out. Progress is stored as floats while the base works
 * in integers, so the two progress overrides convert in each direction.
 */
#include "scenes/shop/ShopScene_mh.h"

#include "core/AppManager.h"
#include "core/SaveData_mh.h"
#include "core/VarList_mh.h"
#include "engine/Director.h"

namespace {

ShopRules mahjongRules() {
    ShopRules r;
    r.clickSound = "MH_BTN_CLICK";
    r.goldCounts = goldpacks::GoldCounts::Mahjong;
    r.itemTabActive = "shop/mh/shop_tap_item0.webp";
    r.itemTabInactive = "shop/mh/shop_tap_item1.webp";
    // Tag 3 (show-no-touch) is sold only inside the bundle.
    r.items = {
        {0, "shop/mh/shop_item1.webp", {348, 910}, {608, 83}, true, "item_shuffle_mh"},
        {1, "shop/mh/shop_item3.webp", {348, 747}, {608, 83}, true, "item_hint_mh"},
        {2, "shop/mh/shop_item4.webp", {348, 584}, {608, 83}, true, "item_undo_mh"},
        {4, "shop/mh/shop_item0.webp", {348, 421}, {608, 83}, true, "iitem_bomb_mh"},
        {5, "shop/mh/shop_item5.webp", {348, 177}, {404, 80}, false, "iitem_all"},
    };
    r.itemBundleTag = 5;
    // One more than the four single item buttons, because the stock without a button is still
    // filled by the bundle; the entries are (0, 3) to (0, 7).
    r.stockCount = 5;
    r.holdFontSize = 20;
    r.holdColour = engine::Color3B(162, 120, 76);
    // The index into these four arrays is the tile tag, so they must stay in the same order. Tags
    // 0 to 7 fill two columns from the top, for example tag 3 at (515, 747), and tag 8, the
    // bundle, sits alone at (348, 177).
    const float xs[9] = {182, 515, 182, 515, 182, 515, 182, 515, 348};
    const float ys[9] = {910, 910, 747, 747, 584, 584, 421, 421, 177};
    static const char* const images[9] = {
        "shop/mh/shop_tile0.webp", "shop/mh/shop_tile1.webp", "shop/mh/shop_tile2.webp",
        "shop/mh/shop_tile3.webp", "shop/mh/shop_tile4.webp", "shop/mh/shop_tile5.webp",
        "shop/mh/shop_tile6.webp", "shop/mh/shop_tile7.webp", "shop/mh/shop_tile8.webp"};
    static const char* const names[9] = {"item_card1", "item_card2", "item_card3", "item_card4", "item_card5",
                                         "item_card6", "item_card7", "item_card8", "item_card_all"};
    for (int t = 0; t < 9; ++t)
        r.tiles.push_back({t, images[t], {xs[t], ys[t]}, t == 8 ? engine::Vec2(404, 80) : engine::Vec2(285, 80), names[t]});
    r.tileCount = 8;
    // Ownership of sets 0 to 7 lies in (2, 6) to (2, 13).
    r.ownedBase = 6;
    return r;
}

}  // namespace

ShopScene_mh::ShopScene_mh() : ShopBase(mahjongRules()) {}

ShopScene_mh* ShopScene_mh::create() {
    ShopScene_mh* shop = new ShopScene_mh();
    if (!shop->init()) {
        delete shop;
        return nullptr;
    }
    shop->autorelease();
    return shop;
}

engine::Scene* ShopScene_mh::scene() {
    engine::Scene* scene = engine::Scene::create();
    if (ShopScene_mh* shop = ShopScene_mh::create()) scene->addChild(shop);
    return scene;
}

// Mahjong numbers are kept as hundredths; the shop uses their whole part.
int ShopScene_mh::progressValue(int main, int sub) {
    // The cast drops the fraction, so 12.75 reads as 12; adding 5 and writing the result back
    // stores 17, not 17.75.
    return static_cast<int>(AppManager::sharedAppManager()->m_saveData_mh->getAppData(main, sub));
}

void ShopScene_mh::setProgressValue(int main, int sub, int value) {
    AppManager::sharedAppManager()->m_saveData_mh->setAppData(main, sub, static_cast<float>(value));
}

int ShopScene_mh::itemPrice(int tag) { return VarList_mh::getInstance()->getBuy_ItemPrice(tag); }
int ShopScene_mh::itemCount(int tag) { return VarList_mh::getInstance()->getBuy_ItemCount(tag); }
int ShopScene_mh::tilePrice(int tag) { return VarList_mh::getInstance()->getBuy_CardPrice(tag); }
