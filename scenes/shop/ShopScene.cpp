/*
 * Supplies the tables and the progress access that make the shared shop layer work for Shisen-sho.
 * The constructor hands the tables to ShopBase once; after that the base reaches this game's saved
 * numbers and prices through the five overrides at the end. Progress passes through as plain
 * integers, with no conversion.
 */
#include "scenes/shop/ShopScene.h"

#include "core/AppManager.h"
#include "core/SaveData.h"
#include "core/VarList.h"
#include "engine/Director.h"

namespace {

ShopRules shisenRules() {
    ShopRules r;
    r.clickSound = "BTN_CLICK";
    r.goldCounts = goldpacks::GoldCounts::ShisenSho;
    r.itemTabActive = "shop/shop_tab_item0.webp";
    r.itemTabInactive = "shop/shop_tab_item1.webp";
    r.items = {
        {0, "shop/shop_item1.webp", {348, 910}, {608, 83}, true, nullptr},
        {1, "shop/shop_item4.webp", {348, 747}, {608, 83}, true, nullptr},
        {2, "shop/shop_item2.webp", {348, 584}, {608, 83}, true, nullptr},
        {3, "shop/shop_item3.webp", {348, 421}, {608, 83}, true, nullptr},
        {4, "shop/shop_item0.webp", {348, 177}, {404, 80}, false, nullptr},
    };
    r.itemBundleTag = 4;
    // The stocks are progress entries (0, 3) to (0, 6).
    r.stockCount = 4;
    r.holdFontSize = 24;
    r.holdColour = engine::Color3B(132, 91, 35);
    const engine::Vec2 single(285, 80);
    // The tag, not the number in the image name, identifies a skin: tag 1 shows shop_skin4, and
    // its ownership is kept under tag 1.
    r.tiles = {
        {0, "shop/shop_skin0.webp", {182, 851}, single, nullptr},
        {1, "shop/shop_skin4.webp", {515, 851}, single, nullptr},
        {2, "shop/shop_skin2.webp", {182, 650}, single, nullptr},
        {3, "shop/shop_skin3.webp", {515, 650}, single, nullptr},
        {4, "shop/shop_skin5.webp", {182, 447}, single, nullptr},
        {5, "shop/shop_skin1.webp", {515, 447}, single, nullptr},
        {6, "shop/shop_skin6.webp", {348, 177}, {400, 76}, nullptr},
    };
    // Must equal the bundle's tag in the last row; ownership of skins 0 to 5 then lies in (2, 5)
    // to (2, 10).
    r.tileCount = 6;
    r.ownedBase = 5;
    return r;
}

}  // namespace

ShopScene::ShopScene() : ShopBase(shisenRules()) {}

ShopScene* ShopScene::create() {
    ShopScene* shop = new ShopScene();
    // A shop that fails to init is not yet in the autorelease pool, so it is deleted directly.
    if (!shop->init()) {
        delete shop;
        return nullptr;
    }
    shop->autorelease();
    return shop;
}

engine::Scene* ShopScene::scene() {
    engine::Scene* scene = engine::Scene::create();
    if (ShopScene* shop = ShopScene::create()) scene->addChild(shop);
    return scene;
}

int ShopScene::progressValue(int main, int sub) {
    return AppManager::sharedAppManager()->m_saveData->getAppDataInt(main, sub);
}

void ShopScene::setProgressValue(int main, int sub, int value) {
    AppManager::sharedAppManager()->m_saveData->setAppDataInt(main, sub, value);
}

int ShopScene::itemPrice(int tag) { return VarList::getInstance()->getBuy_ItemPrice(tag); }
int ShopScene::itemCount(int tag) { return VarList::getInstance()->getBuy_ItemCount(tag); }
int ShopScene::tilePrice(int tag) { return VarList::getInstance()->getBuy_CardPrice(tag); }
