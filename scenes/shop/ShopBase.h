// What the two gold shops have in common: a full-screen modal layer with a gold tab (the six
// gold packs, sold for money through the store), an item tab and a tile tab (both sold for
// the shared gold), the no-gold popup, closing 0.05 s after the close button or the back key,
// and handing control back to the owner when the shop leaves the stage. Each game's shop
// gives its goods as tables and reads and writes them in its own progress.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/GoldPacks.h"
#include "core/TnPlayGameListener.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "foundation/TnLayer.h"
#include "foundation/TouchSprite.h"

class ShopOwner;

// One item button: its tag (the item), image and place on the item page, the place of its
// price on the button, whether it carries a hold label (the bundle does not) and its
// analytics name (null: no analytics event).
struct ShopItemRow {
    int tag;
    const char* image;
    engine::Vec2 pos;
    engine::Vec2 pricePos;
    bool holdLabel;
    const char* analyticsName;
};

// One tile-set (or skin) button: tag, image, place on the tile page, place of its price.
struct ShopTileRow {
    int tag;
    const char* image;
    engine::Vec2 pos;
    engine::Vec2 pricePos;
    const char* analyticsName;
};

// The differences between the two shops that are data.
struct ShopRules {
    const char* clickSound;
    goldpacks::GoldCounts goldCounts;
    const char* itemTabActive;
    const char* itemTabInactive;
    std::vector<ShopItemRow> items;
    int itemBundleTag;  // the item button that adds to every stock
    int stockCount;     // stocks (0, 3) .. (0, 3 + stockCount - 1)
    float holdFontSize;
    engine::Color3B holdColour;
    std::vector<ShopTileRow> tiles;
    int tileCount;      // single sets 0 .. tileCount - 1; tag tileCount is the all-sets bundle
    int ownedBase;      // set j owned: app data (2, ownedBase + j)
};

class ShopBase : public TnLayer, public PurchasedListener {
public:
    enum { kTabGold = 0, kTabItems = 1, kTabTiles = 2 };

    using TnLayer::init;
    bool init() override;

    // Who shows the shop: 0 the menu, 1 a play scene; written by the owner before each showing.
    int m_ownerKind;
    // Current tab: 0 gold, 1 items, 2 tile sets; -1 before the first selection.
    int m_tapIndex;

    void setTapIndex(int index);
    void setTapShow(bool gold, bool items, bool tiles);
    // Redraws the gold, the stocks, the owned and equipped marks and the bundle button.
    void onChangeData();

    // The owner's back key while the shop is entered (the shop's own key input stays off).
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    void onResume() override;
    void onPause() override;
    void onPurchasedEnd(std::string json) override;

    // The store poll (1 s, repeating) that a gold pack tap starts.
    void purchaseBuyTimer(float dt);
    // Credits pack 0..5 as a successful poll does; other values only refresh. Nothing calls it.
    void purchaseSuccess(int pack);
    void purchaseFail(int pack);
    // The owner removes the shop at once.
    void OnClick_Quit_End();
    void changeTouchEnable(float dt);
    void hideObject(engine::Node* node);
    void shopTick(float dt);
    void onTimer(float dt);
    void onKeyBackTimer(float dt);
    void noGoldEnd();

    bool onClick_Tap(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_gold(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_Item(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_Tile(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_Close(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);
    bool onClick_Back(engine::Ref* sender, engine::Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside);

    void onTouchesBegan(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesMoved(const std::vector<engine::Touch*>& touches, engine::Event* event) override;
    void onTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;

    void onEnter() override;
    void onExitTransitionStart() override;
    void onExit() override;
    void update(float dt) override;

    // Where the last touch began, moved and ended, in the layer's space.
    engine::Vec2 m_touchBegan, m_touchMoved, m_touchEnded;
    engine::Layer* m_rootLayer;
    engine::Sprite* m_board;
    engine::Layer* m_goldLayer;
    engine::Layer* m_itemLayer;
    engine::Layer* m_tileLayer;
    engine::Label* m_goldLabel;
    engine::Label* m_packPriceLabels[goldpacks::kCount];
    std::map<int, engine::Label*> m_itemPriceLabels;  // by item tag
    std::map<int, engine::Label*> m_tilePriceLabels;  // by tile tag, bundle included
    std::vector<engine::Label*> m_equippedMarkLabels;
    std::vector<engine::Label*> m_ownedMarkLabels;
    std::vector<engine::Sprite*> m_equippedMarks;     // shown on the equipped set
    std::vector<engine::Sprite*> m_ownedMarks;        // shown on owned sets that are not equipped
    std::map<int, engine::Label*> m_holdLabels;       // by item tag
    TouchSprite* m_tabButtons[3][2];                  // [tab][0 active look, 1 inactive look]

protected:
    explicit ShopBase(const ShopRules& rules);
    ~ShopBase() override;

    // The game's own progress and prices.
    virtual int progressValue(int main, int sub) = 0;
    virtual void setProgressValue(int main, int sub, int value) = 0;
    virtual int itemPrice(int tag) = 0;
    virtual int itemCount(int tag) = 0;
    virtual int tilePrice(int tag) = 0;

    int gold();
    void setGold(int value);
    bool tileOwned(int set);
    bool allTilesOwned();
    int equippedTile();

    ShopOwner* owner();
    void playClick();
    void showNoGoldPopup();
    void sendSpendAnalytics(const char* name, int price);
    TouchSprite* button(const char* frame, SEL_ClickEvent handler, int tag);
    static engine::Label* whiteLabel(const std::string& text, engine::Node* parent, engine::Vec2 pos,
                                     engine::Vec2 anchor);
    void buildGoldPage();
    void buildItemPage();
    void buildTilePage();
    void requestClose();
    // The click rule: only with touch input on and the finger inside; began and moved are
    // taken without effect, an ended touch acts.
    bool clickGuard(tagCLICK_EVENT_ID event, bool inside, bool* act) const;

    ShopRules m_rules;
};
