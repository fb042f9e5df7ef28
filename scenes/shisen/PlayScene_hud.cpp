// The HUD of the Shisen-sho play scene: the top bar, one block per mode, the pause button and
// the item bar, and the redraw `refreshUi`.
#include <algorithm>
#include <cstdio>
#include <string>

#include "board/StageSolver.h"
#include "core/AppManager.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "core/VarList.h"
#include "engine/Skeleton.h"
#include "engine/View.h"
#include "engine/engine.h"
#include "scenes/PlayScreen.h"
#include "scenes/shisen/PlayScene.h"
#include "scenes/shisen/PlayScreenParts.h"

using ssparts::image;

namespace {

// A picture of a HUD block: (name, asset, position, anchor) in its parent's space.
struct HudPicture {
    const char* name;
    const char* asset;
    float x, y;
    float ax, ay;
};

// Item i: its picture and the places of its count, buy mark and price on the button.
struct ItemRow {
    const char* asset;
    float x, y;
    float markY;
};

// The row index is the item number used all over: the button's tag, the stock at saved int (0, i +
// 3), the unlock flag at (2, i + 1) and the price. Moving a row changes the picture and place but
// not what the button does.
const ItemRow kItems[4] = {
    {"game/bt_item1.webp", 132, 58, 41},  // shuffle
    {"game/bt_item4.webp", 286, 58, 40},  // one-tile bomb
    {"game/bt_item3.webp", 440, 58, 40},  // row missile
    {"game/bt_item2.webp", 594, 58, 40},  // column missile
};

// Attaches the sprite itself, so a caller must not add it to the parent again. The parent is used
// without a test and must exist.
engine::Node* place(engine::Node* parent, const HudPicture& row) {
    engine::Sprite* s = image(row.asset, row.name);
    s->setAnchorPoint(engine::Vec2(row.ax, row.ay));
    s->setPosition(row.x, row.y);
    parent->addChild(s);
    return s;
}

std::string number(long long v) { return std::to_string(v); }

// Without an app manager or save data this reads 0, which the item bar takes as an empty stock and
// a locked item.
int saveInt(int main, int sub) {
    AppManager* app = AppManager::peekAppManager();
    return app && app->m_saveData ? app->m_saveData->getAppDataInt(main, sub) : 0;
}

}  // namespace

void PlayScene::buildHud() {
    m_hudLayer = engine::Node::create();
    m_hudLayer->setName("hudLayer");
    addChild(m_hudLayer);

    // The bar also covers the extra width and half the extra height of the device.
    m_topBar = image("game/ingame_top.webp", "topBar");
    // The anchor is the middle of the lower edge, so the scaling below grows the bar upwards and
    // to both sides while its lower edge stays where it is.
    m_topBar->setAnchorPoint(engine::Vec2(0.5f, 0));
    const engine::Size bar = m_topBar->getContentSize();
    m_topBar->setPosition(360, 1280 - bar.height);
    engine::View* view = engine::Director::getInstance()->getOpenGLView();
    // The smaller of the two scales turns device pixels into design units. Without a view the
    // fallbacks make both extras zero and the bar keeps its own size.
    const float s = view ? std::min(view->getScaleX(), view->getScaleY()) : 1.0f;
    const engine::Size frame = view ? view->getFrameSize() : engine::Size(720, 1280);
    // Guards the divisions below against a picture of no size and a scale of zero.
    if (bar.width > 0 && bar.height > 0 && s > 0) {
        m_topBar->setScaleX(((frame.width - 720 * s) / s + bar.width) / bar.width);
        // With a frame of 1080 x 2400 and s = 1.5, the spare height is (2400 - 1920) / 1.5 = 320
        // units; half of it is 160, so a bar 200 high is scaled by 360 / 200 = 1.8. The width has
        // nothing to spare there and keeps scale 1.
        m_topBar->setScaleY(((frame.height - 1280 * s) / s * 0.5f + bar.height) / bar.height);
    }
    m_hudLayer->addChild(m_topBar);
    place(m_topBar, {"leaf", "game/ingame_leaf.webp", 360, 40, 0.5f, 0.5f});

    // All three blocks exist in every mode, but only the builder chosen below fills its own and
    // makes it visible.
    for (engine::Node** block : {&m_stageHud, &m_arcadeHud, &m_versusHud}) {
        *block = engine::Node::create();
        (*block)->setVisible(false);
        m_hudLayer->addChild(*block);
    }
    m_stageHud->setName("stageHud");
    m_arcadeHud->setName("arcadeHud");
    m_versusHud->setName("versusHud");
    if (m_gamemode == 1)
        buildVersusHud();
    else if (m_gamemode == 2)
        buildArcadeHud();
    else
        buildStageHud();

    m_pauseButton =
        ssparts::button("game/top_bt_pause.webp", "pauseButton", this, click_selector(PlayScene::OnClick_Pause));
    m_pauseButton->setPosition(638, 1088);
    m_pauseButton->setVisible(m_gamemode != 1);
    m_hudLayer->addChild(m_pauseButton);
    buildItemBar();
}

namespace {

// The stage and arcade blocks, one row per node: the modes that have it, its name, its picture
// (or its label's font), its parent and its place there, and the member that keeps it.
enum class HudParent { Block, TileIcon, GaugeFrame };
// Bits rather than mode numbers, so that one row can serve both blocks with kStage | kArcade.
constexpr unsigned kStage = 1, kArcade = 4;

// The last two fields are pointers to members: buildModeHud stores the new node or label through
// them, and null means that no member keeps it. The text pointer is read for label rows only.
struct BlockRow {
    unsigned modes;
    const char* name;
    const char* asset;
    bool label;
    HudParent parent;
    float x, y, ax, ay;
    engine::Node* PlayScene::*node;
    engine::Label* PlayScene::*text;
};

// Order matters: a parent's row must come before the rows placed in it, so tileIcon precedes
// pairsLabel and gaugeFrame precedes both gauges. The two timeGauge rows fill the same member, and
// since each has a different mode bit only one is built.
const BlockRow kBlockRows[] = {
    {kStage, "stageCaption", "game/ingame_text_stage.webp", false, HudParent::Block, 328, 1112, 0.5f, 0.5f, nullptr,
     nullptr},
    {kStage, "stageLabel", "fonts/num3.fnt", true, HudParent::Block, 380, 1112, 0, 0.5f, nullptr,
     &PlayScene::m_stageLabel},
    {kArcade, "scoreCaption", "game/ingame_text_score.webp", false, HudParent::Block, 328, 1102, 0.5f, 0.5f, nullptr,
     nullptr},
    {kArcade, "scoreLabel", "fonts/num3.fnt", true, HudParent::Block, 380, 1102, 0, 0.5f, nullptr,
     &PlayScene::m_scoreLabel},
    {kStage | kArcade, "tileIcon", "game/top_bt_tile.webp", false, HudParent::Block, 76, 1088, 0.5f, 0.5f, nullptr,
     nullptr},
    {kStage | kArcade, "pairsLabel", "fonts/num2.fnt", true, HudParent::TileIcon, 60, 26, 0.5f, 0.5f, nullptr,
     &PlayScene::m_pairsLabel},
    {kArcade, "timeCaption", "game/ingame_multi_time.webp", false, HudParent::Block, 146, 1072, 0.5f, 0.5f, nullptr,
     nullptr},
    {kStage | kArcade, "gaugeFrame", "nopolygon/ingame_stage_gage.webp", false, HudParent::Block, 360, 1070, 0.5f, 0.5f,
     &PlayScene::m_gaugeFrame, nullptr},
    {kStage, "timeGauge", "nopolygon/ingame_stage_gage2.webp", false, HudParent::GaugeFrame, 4, 17, 0, 0.5f,
     &PlayScene::m_timeGauge, nullptr},
    {kArcade, "timeGauge", "nopolygon/ingame_arcade_gage.webp", false, HudParent::GaugeFrame, 4, 17, 0, 0.5f,
     &PlayScene::m_timeGauge, nullptr},
};

}  // namespace

void PlayScene::buildModeHud(engine::Node* block, unsigned modeBit) {
    block->setVisible(true);
    engine::Node* tileIcon = nullptr;
    for (const BlockRow& row : kBlockRows) {
        if ((row.modes & modeBit) == 0) continue;
        // The parent is looked up while the rows are walked. A TileIcon or GaugeFrame row met
        // before its parent's row would find no parent from this pass.
        engine::Node* parent = row.parent == HudParent::TileIcon     ? tileIcon
                               : row.parent == HudParent::GaugeFrame ? m_gaugeFrame
                                                                     : block;
        engine::Node* n = nullptr;
        if (row.label) {
            engine::Label* l = ssparts::label(row.asset, row.name, 1, row.ax, row.ay);
            l->setPosition(row.x, row.y);
            n = l;
            if (row.text) this->*row.text = l;
        } else {
            n = place(parent, {row.name, row.asset, row.x, row.y, row.ax, row.ay});
        }
        // Pictures were already attached by place, so only labels are added here.
        if (row.label) parent->addChild(n);
        if (row.node) this->*row.node = n;
        // Wrapped in a string so that the text is compared and not the two pointers.
        if (std::string(row.name) == "tileIcon") tileIcon = n;
    }
}

void PlayScene::buildStageHud() {
    // This must come first, because it creates m_gaugeFrame, the parent of the stars and the
    // animation below.
    buildModeHud(m_stageHud, kStage);
    for (int i = 0; i < 3; ++i) {
        // All three marks start at the same spot on the gauge. Each icon is a child of its mark,
        // so it follows wherever the mark is moved.
        m_starMark[i] = place(m_gaugeFrame, {"starMark", "game/ingame_star2.webp", 382, 27, 0.5f, 0.5f});
        // The shared row names every mark "starMark"; the index makes the names distinct.
        m_starMark[i]->setName("starMark" + std::to_string(i));
        m_starIcon[i] = place(m_starMark[i], {"starIcon", "game/ingame_star1.webp", 14, 14, 0.5f, 0.5f});
    }
    AppManager* app = AppManager::peekAppManager();
    m_starLostAni = app ? app->createWithFile("spine/ui.json", "spine/ui.atlas", 1.0f) : nullptr;
    if (m_starLostAni) {
        m_starLostAni->setName("starLostAni");
        m_starLostAni->setPosition(382, 27);
        // Kept hidden at the spot where the marks start. The tracks are cleared and the setup pose
        // restored before the single, unlooped run is set. If the skeleton can't be created the
        // member stays null.
        m_starLostAni->setVisible(false);
        m_starLostAni->clearTracks();
        m_starLostAni->setToSetupPose();
        m_starLostAni->setAnimation(0, "stage_star", false);
        m_gaugeFrame->addChild(m_starLostAni);
    }
}

void PlayScene::buildArcadeHud() { buildModeHud(m_arcadeHud, kArcade); }

// The rail with both flags and the time; the mini boards, names and flags' pictures are the
// versus work's.
void PlayScene::buildVersusHud() {
    m_versusHud->setVisible(true);
    // The time and the flags are children of the rail, so their positions are in its space and
    // move with it; the mini boards sit directly on the block.
    m_multiRail = place(m_versusHud, {"multiRail", "game/ingame_multi_gage.webp", 360, 1040, 0.5f, 0.5f});
    m_multiTimeLabel = ssparts::label("fonts/num3.fnt", "multiTimeLabel", 1, 0.5f, 0.5f);
    m_multiTimeLabel->setPosition(324, -15);
    m_multiRail->addChild(m_multiTimeLabel);
    // 33 and 615 are the starting points of the two flags. refreshUi uses the same numbers as its
    // base, so they have to change together.
    m_myFlag = place(m_multiRail, {"myFlag", "country/none.webp", 33, 24, 0.5f, 0.5f});
    m_oppFlag = place(m_multiRail, {"oppFlag", "country/none.webp", 615, 24, 0.5f, 0.5f});
    m_myMiniBoard = place(m_versusHud, {"myMiniBoard", "game/ingame_multi_1.webp", 180, 1150, 0.5f, 0.5f});
    m_oppMiniBoard = place(m_versusHud, {"oppMiniBoard", "game/ingame_multi_2.webp", 540, 1150, 0.5f, 0.5f});
}

void PlayScene::buildItemBar() {
    for (int i = 0; i < 4; ++i) {
        const ItemRow& row = kItems[i];
        TouchSprite* b =
            ssparts::button(row.asset, "itemBtn" + std::to_string(i), this, click_selector(PlayScene::OnClick_Item));
        // OnClick_Item picks the item's handler by this tag.
        b->setTag(i);
        b->setPosition(row.x, row.y);
        m_hudLayer->addChild(b);
        m_itemBtn[i] = b;
        const float priceX = 142, markX = 85, countX = 130;
        // The count and the price are anchored at their right edge, so longer numbers grow to the
        // left and keep clear of the button's border.
        m_itemCountLabels[i] = ssparts::label("fonts/num4.fnt", "count", 1, 1, 0.5f);
        m_itemCountLabels[i]->setPosition(countX, row.markY);
        m_itemCountLabels[i]->setString(number(saveInt(0, i + 3)));
        b->addChild(m_itemCountLabels[i]);
        m_itemBuyIcons[i] = image("game/ingame_buyicon.webp", "buyIcon");
        m_itemBuyIcons[i]->setPosition(markX, row.markY);
        m_itemBuyIcons[i]->setVisible(false);
        b->addChild(m_itemBuyIcons[i]);
        m_itemPriceLabels[i] = ssparts::label("fonts/num11.fnt", "price", 0.8f, 1, 0.5f);
        m_itemPriceLabels[i]->setPosition(priceX, row.markY);
        m_itemPriceLabels[i]->setVisible(false);
        b->addChild(m_itemPriceLabels[i]);
        // A locked item stays visible but takes no taps; refreshItemOpen enables it once its flag
        // is set.
        b->setEnabled(saveInt(2, i + 1) != 0);
    }
}

// Redraws from the engine and the save data and may be called again after any change. The members
// of the blocks are tested first, as only the current mode's block has been filled.
void PlayScene::refreshUi() {
    StageSolver* e = m_solver;
    if (m_gamemode == 0) {
        if (m_pairsLabel && e) m_pairsLabel->setString(number(e->pairCount));
        // The stage index counts from zero: index 0 is shown as stage 1.
        if (m_stageLabel) m_stageLabel->setString(number(m_stageIdx + 1));
    } else if (m_gamemode == 2) {
        if (m_pairsLabel && e) m_pairsLabel->setString(number(e->pairCount));
        if (m_scoreLabel && e) m_scoreLabel->setString(number(e->score));
    } else if (e) {
        // Progress as real percentages; no progress without a total.
        const float total = static_cast<float>(e->multiTileTotal);
        // With a total of 72 and 18 tiles left this gives 54 / 72 * 100 = 75. The clamp keeps the
        // flags on the rail if the remaining count is above the total or below zero.
        auto progress = [total](int left) {
            if (total <= 0) return 0.0f;
            return std::min(100.0f, std::max(0.0f, (total - static_cast<float>(left)) / total * 100.0f));
        };
        const float p = progress(e->myRemaining), q = progress(e->oppRemaining);
        if (!e->m_bOppBoardTinted && m_oppMiniBoard) {
            // The red blinking starts once the opponent is past 80 percent, not at exactly 80. The
            // flag keeps later redraws from stacking another endless action on the board, and
            // while it is set they leave the blinking alone.
            if (q > 80) {
                e->m_bOppBoardTinted = true;
                m_oppMiniBoard->runAction(engine::RepeatForever::create(engine::Sequence::create(
                    engine::TintTo::create(0.25f, 255, 0, 0), engine::TintTo::create(0.25f, 255, 255, 255))));
            } else {
                m_oppMiniBoard->stopAllActions();
                m_oppMiniBoard->setColor(engine::Color3B(255, 255, 255));
            }
        }
        // Each flag travels 239 units towards the other. At 100 percent mine stands at 272 and the
        // opponent's at 376, either side of the time at 324.
        if (m_myFlag) m_myFlag->setPosition(33 + p * 239 / 100, 24);
        if (m_oppFlag) m_oppFlag->setPosition(615 - q * 239 / 100, 24);
    }
    AppManager* app = AppManager::peekAppManager();
    for (int i = 0; i < 4; ++i) {
        // Locked items are skipped and keep the look buildItemBar gave them.
        if (!m_itemBtn[i] || saveInt(2, i + 1) == 0) continue;
        const int stock = saveInt(0, i + 3);
        const bool none = stock == 0;
        // The count and the buy mark with its price exclude each other, so an item bought or used
        // up switches its button here.
        m_itemCountLabels[i]->setVisible(!none);
        if (!none) m_itemCountLabels[i]->setString(number(stock));
        m_itemBuyIcons[i]->setVisible(none);
        m_itemPriceLabels[i]->setVisible(none);
        if (none && app) m_itemPriceLabels[i]->setString(number(VarList::getInstance()->getBuy_OneItemPrice(i)));
    }
    playscreen::showGold({m_noMoveGoldLabel, m_noTimeGoldLabel, m_resultGoldLabel});
}
