/*
 * Builds and runs the shop layer: a board with three pages (gold packs, consumable items, tile
 * sets) whose contents, prices and slots come from the ShopRules given at construction. Button
 * tags carry the identity of what was tapped: handlers pass them through clickGuard, check the
 * balance, change the save data and then call onChangeData, which redraws labels and marks from
 * that data. Gold packs take another route: the tap registers this layer as purchase listener and
 * starts a one-second timer, and gold is credited in purchaseSuccess. Close requests go through a
 * short timer that asks the parent layer to remove the shop.
 */
#include "scenes/shop/ShopBase.h"

#include <json/json.h>

#include <cstdio>

#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/MessageJson.h"
#include "core/SaveData_mh.h"
#include "engine/Director.h"
#include "engine/Events.h"
#include "foundation/AppLink.h"
#include "foundation/PopLayer.h"
#include "foundation/tnutils.h"
#include "scenes/shop/ShopOwner.h"

using namespace engine;

namespace {

// The gold page: six pack buttons, top to bottom.
const Vec2 kPackPos[goldpacks::kCount] = {{348, 910}, {348, 747}, {348, 584}, {348, 421}, {348, 258}, {348, 95}};
// Local to the pack button, because the price label is a child of it.
const Vec2 kPackPricePos(531, 83);
// Local to the tile button; the equipped and owned marks share this place, since at most one of
// them shows.
const Vec2 kMarkPos(217, 79);
// Local to the mark sprite, so the text is hidden together with its mark.
const Vec2 kMarkTextPos(78, 31);

// The two looks of one tab. Both become buttons at the same position, and setTapIndex shows one of
// them.
struct TabRow {
    const char* active;
    const char* inactive;
    Vec2 pos;
};

// The longest int, -2147483648, takes 11 characters and a terminator, so 32 is ample.
std::string intText(int v) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", v);
    return text;
}

AppManager* manager() { return AppManager::sharedAppManager(); }

}  // namespace

// The tab index stays -1 until init selects the gold page. Label and button pointers start null
// because a missing frame leaves them so, and the refresh code tests them.
ShopBase::ShopBase(const ShopRules& rules)
    : m_ownerKind(0),
      m_tapIndex(-1),
      m_rootLayer(nullptr),
      m_board(nullptr),
      m_goldLayer(nullptr),
      m_itemLayer(nullptr),
      m_tileLayer(nullptr),
      m_goldLabel(nullptr),
      m_packPriceLabels{},
      m_tabButtons{},
      m_rules(rules) {
    // The store's local prices, when they have not arrived yet.
    if (!manager()->m_bPricesReceived) manager()->requestItemPriceData();
}

// Stops the timers that would call into this object, then gives up the listener role. The manager
// is fetched with peekAppManager and tested for null here, unlike in the rest of the code.
ShopBase::~ShopBase() {
    unschedule(ENGINE_TIMER(ShopBase::changeTouchEnable));
    unschedule(ENGINE_TIMER(ShopBase::onKeyBackTimer));
    unschedule(ENGINE_TIMER(ShopBase::purchaseBuyTimer));
    // Another object may have registered since; its registration must survive this destructor.
    if (AppManager* m = AppManager::peekAppManager())
        if (m->m_purchasedListener == this) m->setPurchasedListener(nullptr);
}

bool ShopBase::init() {
    if (!TnLayer::init()) return false;
    m_touchListener->setEnabled(true);
    m_keyListener->setEnabled(false);

    m_rootLayer = Layer::create();
    addChild(m_rootLayer);

    // The dimmer takes every touch that reaches it.
    TouchSprite* backdrop = TouchSprite::create(nullptr, nullptr, nullptr, this, click_selector(ShopBase::onClick_Back));
    if (backdrop != nullptr) {
        // With no image the sprite has no size of its own; the rect gives it the 720 x 1280 design
        // area.
        backdrop->setTextureRect(Rect(0, 0, 720, 1280));
        backdrop->setColor(Color3B(0, 0, 0));
        backdrop->setOpacity(196);
        // The inverse cancels the screen scale: at a horizontal scale of 0.8 the dimmer is
        // stretched by 1.25, from 720 to 900 units.
        backdrop->setScaleX(1.0f / manager()->m_screenScaleX);
        backdrop->setScaleY(1.0f / manager()->m_screenScaleY);
        backdrop->setPosition(360, 640);
        backdrop->setName("backdrop");
        m_rootLayer->addChild(backdrop);
    }

    m_board = Sprite::createFromFrameName("shop/mh/shop_board.webp");
    // The title, tabs and pages are all attached to the board, so an empty sprite stands in when
    // the frame is missing.
    if (m_board == nullptr) m_board = Sprite::create();
    m_board->setPosition(360, 598);
    m_board->setName("board");
    m_rootLayer->addChild(m_board);

    if (Sprite* title = Sprite::createFromFrameName("common/mh/txt_shop.webp")) {
        title->setPosition(95, 1140);
        m_board->addChild(title);
    }
    Sprite* coinPanel = Sprite::createFromFrameName("common/mh/coin_panel.webp");
    if (coinPanel != nullptr) {
        coinPanel->setPosition(348, 1140);
        m_board->addChild(coinPanel);
        m_goldLabel = Label::createWithBitmapFont("fonts/m_num2.fnt", "0");
        if (m_goldLabel != nullptr) {
            // Anchored at the right edge, so a longer balance grows to the left and its last digit
            // stays in place.
            m_goldLabel->setAnchorPoint(Vec2(1, 0.5f));
            m_goldLabel->setScale(0.525f);
            m_goldLabel->setPosition(175, 21);
            m_goldLabel->setName("gold");
            coinPanel->addChild(m_goldLabel);
        }
    }
    if (TouchSprite* close = button("common/mh/btn_close.webp", click_selector(ShopBase::onClick_Close), 0)) {
        close->setPosition(650, 1140);
        close->setName("close");
        m_board->addChild(close);
    }

    // The order fixes the tab numbers: 0 gold, 1 items, 2 tiles. It must match the page array in
    // setTapIndex, because the row number becomes the button tag that onClick_Tap passes there.
    const TabRow tabs[3] = {
        {"shop/mh/shop_tap_gold0.webp", "shop/mh/shop_tap_gold1.webp", {129, 1042}},
        {m_rules.itemTabActive, m_rules.itemTabInactive, {349, 1042}},
        {"shop/mh/shop_tap_tile0.webp", "shop/mh/shop_tap_tile1.webp", {569, 1042}},
    };
    for (int t = 0; t < 3; ++t) {
        // Look 0 is the active image and look 1 the inactive one, as setTapIndex expects; the
        // first tab's buttons are named tab0on and tab0off.
        for (int look = 0; look < 2; ++look) {
            TouchSprite* b = button(look == 0 ? tabs[t].active : tabs[t].inactive, click_selector(ShopBase::onClick_Tap), t);
            if (b == nullptr) continue;
            b->setPosition(tabs[t].pos);
            b->setName(std::string("tab") + char('0' + t) + (look == 0 ? "on" : "off"));
            m_board->addChild(b);
            m_tabButtons[t][look] = b;
        }
    }

    m_goldLayer = Layer::create();
    m_goldLayer->setName("goldPage");
    m_itemLayer = Layer::create();
    m_itemLayer->setName("itemPage");
    m_tileLayer = Layer::create();
    m_tileLayer->setName("tilePage");
    for (Layer* page : {m_goldLayer, m_itemLayer, m_tileLayer}) m_board->addChild(page);
    buildGoldPage();
    buildItemPage();
    buildTilePage();

    sendTrackerScreenInfo("SHOP");
    sendScreenname("SHOP");
    // Must follow the page builders: it uses the three page pointers without a null test, and its
    // onChangeData indexes the mark vectors that buildTilePage sizes.
    setTapIndex(kTabGold);
    return true;
}

// Makes a button that reports to this layer. The tag tells apart the buttons that share a handler.
// Returns null when the frame is missing, and callers then skip that button with everything that
// would hang on it.
TouchSprite* ShopBase::button(const char* frame, SEL_ClickEvent handler, int tag) {
    TouchSprite* b = TouchSprite::createWithSpriteFrameName(frame, nullptr, nullptr, this, handler);
    if (b == nullptr) return nullptr;
    b->setSelectedImageAutoCreate();
    b->setTag(tag);
    return b;
}

// Adds the label to the parent, which must not be null. The anchor decides which way the text
// grows: x 1 keeps the right edge fixed for prices, 0.5 centres it.
Label* ShopBase::whiteLabel(const std::string& text, Node* parent, Vec2 pos, Vec2 anchor) {
    Label* label = Label::createWithSystemFont(text, "", 30);
    if (label == nullptr) return nullptr;
    label->setTextColor(Color4B(255, 255, 255, 255));
    label->setAnchorPoint(anchor);
    label->setPosition(pos);
    parent->addChild(label);
    return label;
}

void ShopBase::buildGoldPage() {
    // The index k is at once the frame number, the position, the click tag and the pack number, so
    // pack 2 uses shop_cash2 and kPackPos[2]. A missing frame leaves a gap without moving the
    // others.
    for (int k = 0; k < goldpacks::kCount; ++k) {
        char frame[48];
        std::snprintf(frame, sizeof frame, "shop/mh/shop_cash%d.webp", k);
        TouchSprite* b = button(frame, click_selector(ShopBase::onClick_gold), k);
        if (b == nullptr) continue;
        b->setPosition(kPackPos[k]);
        m_goldLayer->addChild(b);
        m_packPriceLabels[k] = whiteLabel(goldpacks::priceText(k), b, kPackPricePos, Vec2(0.5f, 0.5f));
    }
}

void ShopBase::buildItemPage() {
    // The row's tag, not its place in the list, keys the price and hold labels and is what
    // onClick_Item receives.
    for (const ShopItemRow& row : m_rules.items) {
        TouchSprite* b = button(row.image, click_selector(ShopBase::onClick_Item), row.tag);
        if (b == nullptr) continue;
        b->setPosition(row.pos);
        m_itemLayer->addChild(b);
        m_itemPriceLabels[row.tag] = whiteLabel(intText(itemPrice(row.tag)), b, row.pricePos, Vec2(1, 0.5f));
        if (!row.holdLabel) continue;
        // Created empty; onChangeData writes the held amount.
        Label* hold = Label::createWithSystemFont("", "", m_rules.holdFontSize);
        if (hold == nullptr) continue;
        hold->setTextColor(Color4B(m_rules.holdColour.r, m_rules.holdColour.g, m_rules.holdColour.b, 255));
        hold->setAnchorPoint(Vec2(1, 0.5f));
        hold->setPosition(415, 48);
        b->addChild(hold);
        m_holdLabels[row.tag] = hold;
    }
}

void ShopBase::buildTilePage() {
    // Filled with nulls first, so a set whose button or mark could not be made still has an entry
    // to test. Indices run from 0 to tileCount - 1.
    m_equippedMarks.assign(m_rules.tileCount, nullptr);
    m_ownedMarks.assign(m_rules.tileCount, nullptr);
    m_equippedMarkLabels.assign(m_rules.tileCount, nullptr);
    m_ownedMarkLabels.assign(m_rules.tileCount, nullptr);
    const std::string equippedText = manager()->getstringDataStr("shop_card_button_equiped");
    const std::string ownedText = manager()->getstringDataStr("shop_card_button_equip");
    for (const ShopTileRow& row : m_rules.tiles) {
        TouchSprite* b = button(row.image, click_selector(ShopBase::onClick_Tile), row.tag);
        if (b == nullptr) continue;
        // The bundle button is switched off once every set is owned, so it needs a disabled look.
        b->setDisabledImageAutoCreate();
        b->setPosition(row.pos);
        m_tileLayer->addChild(b);
        m_tilePriceLabels[row.tag] = whiteLabel(intText(tilePrice(row.tag)), b, row.pricePos, Vec2(1, 0.5f));
        // The tag equal to tileCount is the bundle; it has a price but no equipped or owned mark.
        if (row.tag < 0 || row.tag >= m_rules.tileCount) continue;
        const int j = row.tag;
        for (int which = 0; which < 2; ++which) {
            // Pass 0 makes the mark of the set in use, pass 1 that of a set owned but not in use.
            // Note the pairing: the frame shop_tile_equip belongs to the set in use.
            Sprite* mark = Sprite::createFromFrameName(which == 0 ? "shop/mh/shop_tile_equip.webp"
                                                                  : "shop/mh/shop_tile_equipped.webp");
            if (mark == nullptr) continue;
            mark->setPosition(kMarkPos);
            mark->setName(which == 0 ? "equipped" : "owned");
            b->addChild(mark);
            Label* text = whiteLabel(which == 0 ? equippedText : ownedText, mark, kMarkTextPos, Vec2(0.5f, 0.5f));
            (which == 0 ? m_equippedMarks : m_ownedMarks)[j] = mark;
            (which == 0 ? m_equippedMarkLabels : m_ownedMarkLabels)[j] = text;
        }
    }
    // A shop built with every set already owned starts with the bundle disabled.
    if (allTilesOwned()) {
        // The bundle button carries tileCount as its tag. It may be absent, so both the lookup and
        // the cast are tested.
        if (Node* bundle = m_tileLayer->getChildByTag(m_rules.tileCount))
            if (TouchSprite* b = dynamic_cast<TouchSprite*>(bundle)) b->setEnabled(false);
        if (Label* price = m_tilePriceLabels[m_rules.tileCount]) price->setVisible(false);
    } else if (Label* price = m_tilePriceLabels[m_rules.tileCount]) {
        price->setVisible(true);
    }
}

// ---------------------------------------------------------------- game data

int ShopBase::gold() { return static_cast<int>(manager()->m_saveData_mh->getAppData(0, 1)); }
// The balance is kept as a float in slot (0, 1) of the save data, hence the casts here and in
// gold().
void ShopBase::setGold(int value) { manager()->m_saveData_mh->setAppData(0, 1, static_cast<float>(value)); }
// Each set has its own slot from ownedBase on: with a base of 10, set 2 is read from (2, 12).
// Values other than 1 count as not owned.
bool ShopBase::tileOwned(int set) { return progressValue(2, m_rules.ownedBase + set) == 1; }
// Slot (0, 2) holds the index of the set in use; the item stocks begin right after it at (0, 3).
int ShopBase::equippedTile() { return progressValue(0, 2); }

// Stops at the first set that is not owned. With a tileCount of 0 the answer is true.
bool ShopBase::allTilesOwned() {
    for (int j = 0; j < m_rules.tileCount; ++j)
        if (!tileOwned(j)) return false;
    return true;
}

// ---------------------------------------------------------------- tabs and refresh

void ShopBase::setTapIndex(int index) {
    // Puts every tab into its inactive look and hides every page, then turns on the chosen one, so
    // the previous tab need not be known. An index outside 0..2 leaves all pages hidden.
    m_tapIndex = index;
    Layer* pages[3] = {m_goldLayer, m_itemLayer, m_tileLayer};
    for (int t = 0; t < 3; ++t) {
        if (m_tabButtons[t][0]) m_tabButtons[t][0]->setVisible(false);
        if (m_tabButtons[t][1]) m_tabButtons[t][1]->setVisible(true);
        pages[t]->setVisible(false);
    }
    if (index >= 0 && index < 3) {
        if (m_tabButtons[index][0]) m_tabButtons[index][0]->setVisible(true);
        if (m_tabButtons[index][1]) m_tabButtons[index][1]->setVisible(false);
        pages[index]->setVisible(true);
    }
    onChangeData();
}

// Hides tabs through opacity and the enabled flag rather than visibility, because setTapIndex
// rewrites visibility at each switch and would bring them back. The page on display does not
// change.
void ShopBase::setTapShow(bool gold, bool items, bool tiles) {
    const bool show[3] = {gold, items, tiles};
    for (int t = 0; t < 3; ++t)
        for (TouchSprite* b : m_tabButtons[t]) {
            if (b == nullptr) continue;
            b->setEnabled(show[t]);
            b->setOpacity(show[t] ? 255 : 0);
        }
}

// Redraws from the save data and keeps no copy of its own, so it can be called after any change,
// or after none.
void ShopBase::onChangeData() {
    if (m_goldLabel != nullptr) m_goldLabel->setString(intText(gold()));

    const std::string hold = manager()->getstringDataStr("shop_hold_info");
    for (const auto& entry : m_holdLabels) {
        if (entry.second == nullptr) continue;
        char text[256];
        // An item's stock lies at slot 3 plus its tag: tag 0 reads (0, 3), tag 2 reads (0, 5).
        // Text beyond 255 characters is cut.
        std::snprintf(text, sizeof text, "%s : %d", hold.c_str(), progressValue(0, 3 + entry.first));
        entry.second->setString(text);
    }

    // Each set shows one of three things. With sets 0 and 2 owned and 2 in use, set 0 shows the
    // owned mark, set 1 its price and set 2 the equipped mark.
    const int equipped = equippedTile();
    for (int j = 0; j < m_rules.tileCount; ++j) {
        const bool owned = tileOwned(j);
        if (Label* price = m_tilePriceLabels[j]) price->setVisible(!owned);
        if (m_equippedMarks[j]) m_equippedMarks[j]->setVisible(owned && j == equipped);
        if (m_ownedMarks[j]) m_ownedMarks[j]->setVisible(owned && j != equipped);
    }
    Label* bundlePrice = m_tilePriceLabels[m_rules.tileCount];
    if (allTilesOwned()) {
        // This code writes nothing but 1 to the owned slots, so the bundle is switched off here
        // and has no branch that switches it on again.
        if (TouchSprite* b = dynamic_cast<TouchSprite*>(m_tileLayer->getChildByTag(m_rules.tileCount)))
            b->setEnabled(false);
        if (bundlePrice) bundlePrice->setVisible(false);
    } else if (bundlePrice) {
        bundlePrice->setVisible(true);
    }
}

// ---------------------------------------------------------------- clicks

bool ShopBase::clickGuard(tagCLICK_EVENT_ID event, bool inside, bool* act) const {
    *act = false;
    // The result says whether the touch is taken, while act says whether to carry out the click.
    // Press and move inside are taken without acting, and a release inside does both. A touch
    // outside, a disabled listener or any other event gives false for both. Since act is written
    // on every path, callers may leave it uninitialised.
    if (!m_touchListener->isEnabled() || !inside) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    *act = true;
    return true;
}

void ShopBase::playClick() { tnapp::playSoundEffect(m_rules.clickSound); }

// Claims every phase of the touch and does nothing, so a tap beside the board does not close the
// shop.
bool ShopBase::onClick_Back(Ref*, Touch*, tagCLICK_EVENT_ID, int, bool) { return true; }

bool ShopBase::onClick_Tap(Ref*, Touch*, tagCLICK_EVENT_ID event, int tag, bool inside) {
    bool act;
    const bool taken = clickGuard(event, inside, &act);
    if (act) {
        playClick();
        setTapIndex(tag);
    }
    return taken;
}

bool ShopBase::onClick_Close(Ref*, Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    bool act;
    const bool taken = clickGuard(event, inside, &act);
    if (act) {
        playClick();
        requestClose();
    }
    return taken;
}

bool ShopBase::onClick_gold(Ref*, Touch*, tagCLICK_EVENT_ID event, int tag, bool inside) {
    bool act;
    const bool taken = clickGuard(event, inside, &act);
    if (!act) return taken;
    playClick();
    // The listener and the timer are in place before the purchase starts, so a result that arrives
    // during the call still finds them. No gold changes here; purchaseSuccess does that.
    manager()->setPurchasedListener(this);
    schedule(ENGINE_TIMER(ShopBase::purchaseBuyTimer), 1.0f);
    goldpacks::startPurchase(tag);
    onChangeData();
    return taken;
}

bool ShopBase::onClick_Item(Ref*, Touch*, tagCLICK_EVENT_ID event, int tag, bool inside) {
    bool act;
    const bool taken = clickGuard(event, inside, &act);
    if (!act) return taken;
    playClick();
    const int price = itemPrice(tag);
    const int count = itemCount(tag);
    const int have = gold();
    // A balance equal to the price is enough and leaves 0.
    if (have < price) {
        showNoGoldPopup();
        onChangeData();
        return taken;
    }
    // The deduction and the new stock are both written before saveSaveData, so the save holds the
    // two together.
    setGold(have - price);
    if (tag == m_rules.itemBundleTag) {
        // The bundle adds its count to every stock: with stockCount 3 and count 5, slots 3, 4 and
        // 5 each gain 5. A single item with tag 1 changes slot 4 alone.
        for (int s = 0; s < m_rules.stockCount; ++s) setProgressValue(0, 3 + s, progressValue(0, 3 + s) + count);
    } else {
        setProgressValue(0, 3 + tag, progressValue(0, 3 + tag) + count);
    }
    // Rows without an analytics name are sold but not reported.
    for (const ShopItemRow& row : m_rules.items)
        if (row.tag == tag && row.analyticsName != nullptr) sendSpendAnalytics(row.analyticsName, price);
    manager()->saveSaveData();
    onChangeData();
    return taken;
}

bool ShopBase::onClick_Tile(Ref*, Touch*, tagCLICK_EVENT_ID event, int tag, bool inside) {
    bool act;
    const bool taken = clickGuard(event, inside, &act);
    if (!act) return taken;
    playClick();
    const bool bundle = tag == m_rules.tileCount;
    // Nothing is left to buy, so no gold may be taken; the button is normally disabled by then.
    if (bundle && allTilesOwned()) {
        onChangeData();
        return taken;
    }
    // A tap on an owned set puts it in use for free. When it is already in use, nothing is written
    // or saved.
    if (!bundle && tileOwned(tag)) {
        if (equippedTile() != tag) {
            setProgressValue(0, 2, tag);
            manager()->saveSaveData();
        }
        onChangeData();
        return taken;
    }
    const int price = tilePrice(tag);
    const int have = gold();
    if (have < price) {
        showNoGoldPopup();
        onChangeData();
        return taken;
    }
    setGold(have - price);
    if (bundle) {
        // The bundle marks every set as owned but keeps the set in use, whereas a single purchase
        // is put to use at once.
        for (int j = 0; j < m_rules.tileCount; ++j) setProgressValue(2, m_rules.ownedBase + j, 1);
    } else {
        setProgressValue(2, m_rules.ownedBase + tag, 1);
        setProgressValue(0, 2, tag);
        manager()->saveSaveData();
    }
    for (const ShopTileRow& row : m_rules.tiles)
        if (row.tag == tag && row.analyticsName != nullptr) sendSpendAnalytics(row.analyticsName, price);
    manager()->saveSaveData();
    onChangeData();
    return taken;
}

// Builds an object whose "params" is an array of key/value pairs: item_name, virtual_currency_name
// (gold) and value. The price stays a number; the other two values are strings.
void ShopBase::sendSpendAnalytics(const char* name, int price) {
    Json::Value params(Json::arrayValue);
    Json::Value item(Json::objectValue);
    item["key"] = "item_name";
    item["value"] = name;
    params.append(item);
    Json::Value currency(Json::objectValue);
    currency["key"] = "virtual_currency_name";
    currency["value"] = "gold";
    params.append(currency);
    Json::Value value(Json::objectValue);
    value["key"] = "value";
    value["value"] = price;
    params.append(value);
    Json::Value root(Json::objectValue);
    root["params"] = params;
    sendAnalytics("spend_virtual_currency", msgjson::styled(root));
}

// The buyer has already been refused by the caller, so if the popup cannot be made the method just
// returns.
void ShopBase::showNoGoldPopup() {
    PopLayer* pop = PopLayer::create();
    if (pop == nullptr) return;
    pop->hide_Back_Btn();
    std::string text = manager()->getstringDataStr("nogold");
    // The message text marks its line breaks with a bar.
    tnutils::ReplaceString(text, "|", "\n");
    pop->setMessage(text.c_str());
    pop->addOkBtnFrame("common/mh/btn_ok.webp", pop->m_panel->getContentSize().width / 2, 82, this,
                       poplayer_selector(ShopBase::noGoldEnd));
    pop->m_panel->setAnchorPoint(Vec2(0.5f, 0.5f));
    pop->m_panel->setPosition(360, 640);
    addLayer(pop, true, 0);
}

// Runs from the popup's OK button and leads the player to the page where gold is sold.
void ShopBase::noGoldEnd() { setTapIndex(kTabGold); }

// ---------------------------------------------------------------- purchases

void ShopBase::purchaseBuyTimer(float) {
    // Runs once a second after a pack was tapped. The work is done in goldpacks, which gets this
    // timer's selector, the shop's gold amounts and a callback that refreshes the display.
    goldpacks::purchaseBuyTimer(this, ENGINE_TIMER(ShopBase::purchaseBuyTimer), {"SHOP", m_rules.goldCounts},
                                [this] { onChangeData(); });
}

void ShopBase::purchaseSuccess(int pack) {
    // The pack number indexes the product table, so one out of range credits nothing; the display
    // is refreshed either way.
    if (pack >= 0 && pack < goldpacks::kCount) {
        const float before = manager()->m_saveData_mh->getAppData(0, 1);
        sendTrackerInfo("SHOP", "GOLD", "BUY", goldpacks::kPacks[pack].productId, 1);
        goldpacks::creditGold(manager(), before, goldpacks::goldCount(m_rules.goldCounts, pack));
    }
    onChangeData();
}

// onClick_gold takes nothing in advance, so a failed purchase has nothing to undo.
void ShopBase::purchaseFail(int) {}
void ShopBase::onPurchasedEnd(std::string) { onChangeData(); }
void ShopBase::onResume() { TnLayer::onResume(); }
void ShopBase::onPause() { TnLayer::onPause(); }

// ---------------------------------------------------------------- closing

ShopOwner* ShopBase::owner() { return dynamic_cast<ShopOwner*>(m_parentLayer); }

// Removal waits 0.05 s so that it runs from the timer and not inside the click or key callback of
// the layer being removed.
void ShopBase::requestClose() {
    // A second request before the first has run keeps the first one's timing.
    schedule(ENGINE_TIMER(ShopBase::onKeyBackTimer), 0.05f);
}

void ShopBase::onKeyReleased(KeyCode key, Event*) {
    // The back key is ignored until the enter transition has finished and again once the exit
    // transition begins.
    if (key == KeyCode::BACK && m_bEntered) requestClose();
}

void ShopBase::onKeyBackTimer(float) {
    // Scheduled timers repeat, so this one stops itself first. Removal comes last because the
    // layer may be gone afterwards; touch no member after it.
    unschedule(ENGINE_TIMER(ShopBase::onKeyBackTimer));
    if (m_parentLayer != nullptr) m_parentLayer->removeLayer(this);
}

void ShopBase::OnClick_Quit_End() {
    // Same removal as onKeyBackTimer, but without the delay.
    if (m_parentLayer != nullptr) m_parentLayer->removeLayer(this);
}

void ShopBase::changeTouchEnable(float) {
    // Fires once: without this the timer would keep turning touches back on.
    unschedule(ENGINE_TIMER(ShopBase::changeTouchEnable));
    m_touchListener->setEnabled(true);
}

void ShopBase::hideObject(Node* node) {
    if (node == nullptr) return;
    // A running action could otherwise go on changing the hidden node, even showing it again.
    node->stopAllActions();
    node->setVisible(false);
}

void ShopBase::shopTick(float) {}
void ShopBase::onTimer(float) {}
void ShopBase::update(float) {}

// ---------------------------------------------------------------- lifecycle

void ShopBase::onEnter() {
    TnLayer::onEnter();
    m_bEntered = false;  // entered once the enter transition has finished
    onChangeData();
    // The price texts were set when the page was built. Store prices requested by the constructor
    // may have come in since, so they are read again.
    for (int k = 0; k < goldpacks::kCount; ++k)
        if (m_packPriceLabels[k]) m_packPriceLabels[k]->setString(goldpacks::priceText(k));
    scheduleUpdate();
}

void ShopBase::onExitTransitionStart() {
    TnLayer::onExitTransitionStart();
    m_bEntered = false;
    // From the start of the exit transition, purchase results are no longer delivered to this
    // layer.
    manager()->setPurchasedListener(nullptr);
}

void ShopBase::onExit() {
    TnLayer* parent = m_parentLayer;
    // Wakes the layer underneath, whose actions and timers may have been paused while the shop was
    // open.
    if (parent != nullptr) childAllResumeActionScheduler(parent);
    // The cast gives null for a missing parent or one that is not a ShopOwner, and then nobody is
    // told. Owner kinds other than 0 and 1 are not told either.
    if (ShopOwner* o = owner())
        if (m_ownerKind == 0 || m_ownerKind == 1) o->closeShop();
    unscheduleUpdate();
    TnLayer::onExit();
}

// ---------------------------------------------------------------- touch points

void ShopBase::onTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    // Just the first touch is tracked, in this layer's coordinates; an empty list keeps the
    // previous point. The moved and ended handlers work the same way.
    if (!touches.empty()) m_touchBegan = convertToNodeSpace(touches.front()->getLocation());
}
void ShopBase::onTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    if (!touches.empty()) m_touchMoved = convertToNodeSpace(touches.front()->getLocation());
}
void ShopBase::onTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    if (!touches.empty()) m_touchEnded = convertToNodeSpace(touches.front()->getLocation());
}
