// The menu's screen build: the layers, the popup backdrop, the fixed frame of controls (one
// table row per node, one loop), the two stage maps and the choices by state.
#include <cstdint>
#include <cstdio>

#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "scenes/menu/MenuScene.h"

namespace {

// Builds the menu's node tree in a fixed order. buildScreen makes the layers, then buildRows turns
// two tables into sprites and buttons, storing them in MenuScene members and in a shared array of
// parent slots. The first table fills the slots for the bars that the second table uses, so their
// order matters. The stage maps are built between the two, and visibility is settled last, when
// the nodes it touches exist.
AppManager* app() { return AppManager::peekAppManager(); }

// A missing picture leaves an empty sprite in its place, so the tree keeps its shape.
engine::Sprite* frameSprite(const char* frame) {
    if (engine::Sprite* s = engine::Sprite::createFromFrameName(frame)) return s;
    return engine::Sprite::create();
}

// The buffer is ample for an int, at most 11 characters with the sign. The label can come back
// null, so the caller has to check it.
engine::Label* numberLabel(const char* font, int value) {
    char text[24];
    std::snprintf(text, sizeof text, "%d", value);
    return engine::Label::createWithBitmapFont(font, text);
}

// A black layer of the full 720 by 1280 design area. Opacity 0 makes it a mere holder for
// children, 255 a solid ground.
engine::LayerColor* fullLayer(uint8_t opacity) {
    return engine::LayerColor::create(engine::Color4B(0, 0, 0, opacity), 720.f, 1280.f);
}

// The nodes a row can be placed in; rows that are parents themselves name their slot.
enum Parent { kNone = -1, kUi, kTopBar, kModeBar, kTabFrame, kGoldPanel, kRewardBtn, kParentCount };
// The two button kinds differ in the source of the picture, a sprite frame or an image file. Only
// a file button also gets a disabled image in buildRows.
enum Kind { kSprite, kFrameButton, kFileButton };

// One node of the fixed frame. A row fills at most one of the two member pointers, the one that
// fits its kind; both may be null when nothing needs the node later.
struct Row {
    const char* name;
    Kind kind;
    const char* picture;  // frame name, or file for kFileButton
    // The slot must be kUi or one filled by an earlier row, because buildRows uses it without a
    // check.
    Parent parent;
    float ax, ay;
    // Measured in the parent's coordinates, so a button on a bar moves with the bar.
    float x, y;
    float scale;
    // A tag of -1 means that none is set. The two tab buttons share one handler and carry 10 and
    // 20.
    int tag;
    SEL_ClickEvent handler;
    engine::Sprite* MenuScene::*sprite;  // member filled by a kSprite row
    TouchSprite* MenuScene::*button;     // member filled by a button row
    Parent becomes;                      // parent slot this node fills
};

// Shortens the handler column and is undefined again right after the tables.
#define BTN(m) click_selector(MenuScene::m)

// The title, tab frame with the tabs, and the two bars.
const Row kFrameRows[] = {
    {"titleLogo", kSprite, "menu/mh/title_logo.webp", kUi, 0.5f, 1.f, 360, 1280, 1, -1, nullptr, &MenuScene::m_titleLogo,
     nullptr, kNone},
    {"topShadow", kSprite, "menu/mh/main_topshadow.webp", kUi, 0.5f, 1.f, 360, 1125, 1, -1, nullptr, nullptr, nullptr,
     kNone},
    {"tabFrame", kSprite, "menu/menu_tab_bg.webp", kUi, 0.5f, 1.f, 360, 1030, 1, -1, nullptr, nullptr, nullptr,
     kTabFrame},
    {"tabOffBtn_mh", kFrameButton, "menu/menu_frame_mhajong_off.webp", kTabFrame, 0.f, 0.f, 0, 21, 1, 10,
     BTN(onClick_GameSelect), nullptr, &MenuScene::m_tabOffBtn_mh, kNone},
    {"tabOn_mh", kSprite, "menu/menu_frame_mhajong_on.webp", kTabFrame, 0.f, 0.f, 0, 21, 1, -1, nullptr,
     &MenuScene::m_tabOn_mh, nullptr, kNone},
    {"tabOffBtn", kFrameButton, "menu/menu_frame_shisen_off.webp", kTabFrame, 1.f, 0.f, 720, 21, 1, 20,
     BTN(onClick_GameSelect), nullptr, &MenuScene::m_tabOffBtn, kNone},
    {"tabOn", kSprite, "menu/menu_frame_shisen_on.webp", kTabFrame, 1.f, 0.f, 720, 21, 1, -1, nullptr,
     &MenuScene::m_tabOn, nullptr, kNone},
    {"topBar", kSprite, "menu/mh/menu_common.webp", kUi, 0.5f, 1.f, 360, 1126, 1, -1, nullptr, &MenuScene::m_topBar,
     nullptr, kTopBar},
    {"modeBar", kSprite, "menu/mh/menu_mode.webp", kUi, 0.5f, 0.f, 360, 0, 1, -1, nullptr, &MenuScene::m_modeBar,
     nullptr, kModeBar},
};

// The buttons of the bars, gold, the rewarded video and hot time.
const Row kControlRows[] = {
    {"gplusBtn", kFrameButton, "menu/mh/menu_google.webp", kTopBar, 0.5f, 0.5f, 55, 57, 1, -1, BTN(onClick_Gplus),
     nullptr, &MenuScene::m_gplusBtn, kNone},
    {"achieveBtn", kFrameButton, "menu/mh/menu_achieve.webp", kTopBar, 0.5f, 0.5f, 326, 57, 1, -1,
     BTN(onClick_GameAchiv), nullptr, &MenuScene::m_achieveBtn, kNone},
    {"leaderBtn", kFrameButton, "menu/mh/menu_leader.webp", kTopBar, 0.5f, 0.5f, 411, 57, 1, -1,
     BTN(onClick_GameLeader), nullptr, &MenuScene::m_leaderBtn, kNone},
    {"shareBtn", kFrameButton, "menu/mh/menu_share.webp", kTopBar, 0.5f, 0.5f, 496, 57, 1, -1, BTN(onClick_GoShare),
     nullptr, &MenuScene::m_shareBtn, kNone},
    {"faceBtn", kFrameButton, "menu/mh/menu_face.webp", kTopBar, 0.5f, 0.5f, 496, 57, 1, -1, BTN(onClick_GoFaceUrl),
     nullptr, &MenuScene::m_faceBtn, kNone},
    {"youtubeBtn", kFrameButton, "menu/mh/menu_youtube.webp", kTopBar, 0.5f, 0.5f, 496, 57, 1, -1,
     BTN(onClick_GoYoutube), nullptr, &MenuScene::m_youtubeBtn, kNone},
    {"moreBtn", kFrameButton, "menu/mh/menu_more.webp", kTopBar, 0.5f, 0.5f, 579, 57, 1, -1, BTN(onClick_More),
     nullptr, &MenuScene::m_moreBtn, kNone},
    {"optionBtn", kFrameButton, "menu/mh/menu_option.webp", kTopBar, 0.5f, 0.5f, 664, 57, 1, -1, BTN(onClick_Option),
     nullptr, &MenuScene::m_optionBtn, kNone},
    {"exitBtn", kFrameButton, "menu/mh/btn_exit.webp", kTopBar, 0.5f, 0.5f, 678, 217, 1, -1, BTN(onClick_Back),
     nullptr, &MenuScene::m_exitBtn, kNone},
    {"goldPanel", kFrameButton, "menu/mh/menu_coin_star_panel.webp", kUi, 0.5f, 0.5f, 126, 990, 1, -1,
     BTN(onClick_rubyback), nullptr, &MenuScene::m_goldPanel, kGoldPanel},
    {"coin", kSprite, "common/mh/coin.webp", kGoldPanel, 0.5f, 0.5f, 28, 31, 0.69f, -1, nullptr, nullptr, nullptr,
     kNone},
    {"plusBtn", kFrameButton, "menu/mh/btn_plus.webp", kUi, 0.5f, 0.5f, 210, 990, 1, -1, BTN(onClick_rubyback),
     nullptr, nullptr, kNone},
    {"shopBtn", kFrameButton, "menu/mh/btn_shop.webp", kModeBar, 0.5f, 0.5f, 71, 65, 1, -1, BTN(onClick_rubyback),
     nullptr, &MenuScene::m_shopBtn, kNone},
    {"arcadeBtn", kFrameButton, "menu/mh/btn_arcade.webp", kModeBar, 0.5f, 0.5f, 280, 65, 1, -1,
     BTN(onClick_Arcade), nullptr, &MenuScene::m_arcadeBtn, kNone},
    {"multiBtn", kFrameButton, "menu/mh/btn_multi.webp", kModeBar, 0.5f, 0.5f, 567, 65, 1, -1,
     BTN(onClick_MultiPlayer), nullptr, &MenuScene::m_multiBtn, kNone},
    {"rewardBtn", kFileButton, "ext/mh/ad_reward_main.webp", kUi, 0.5f, 0.5f, 250, 1080, 1, -1,
     BTN(onClick_RewardPop), nullptr, &MenuScene::m_rewardBtn, kRewardBtn},
    {"hotTimeBadge", kSprite, "menu/mh/ingame_img_hottime_x2.webp", kRewardBtn, 0.f, 0.5f, 180, 80, 1, -1, nullptr,
     &MenuScene::m_hotTimeBadge, nullptr, kNone},
    {"hotTimeBanner", kSprite, "common/mh/main_img_hottime.webp", kUi, 0.5f, 0.5f, 478, 988, 1, -1, nullptr,
     &MenuScene::m_hotTimeBanner, nullptr, kNone},
};

#undef BTN

// The table size is deduced from the argument, so adding a row needs no other change. The slot
// array is passed by reference and keeps its contents from the first call to the second.
template <size_t N>
void buildRows(MenuScene* menu, const Row (&rows)[N], engine::Node* (&parents)[kParentCount]) {
    for (const Row& r : rows) {
        engine::Sprite* node = nullptr;
        if (r.kind == kSprite) {
            node = frameSprite(r.picture);
        } else {
            TouchSprite* b = r.kind == kFileButton
                                 ? TouchSprite::create(r.picture, nullptr, nullptr, menu, r.handler)
                                 : TouchSprite::createWithSpriteFrameName(r.picture, nullptr, nullptr, menu, r.handler);
            b->setSelectedImageAutoCreate();
            // The rewarded video button is the one file button in the tables, and
            // applyStateChoices disables it, so it needs this picture.
            if (r.kind == kFileButton) b->setDisabledImageAutoCreate();
            // The expression reads as menu->*(r.button): the row names the member and this call
            // supplies the object.
            if (r.button) menu->*r.button = b;
            node = b;
        }
        if (r.sprite) menu->*r.sprite = node;
        node->setName(r.name);
        node->setAnchorPoint(engine::Vec2(r.ax, r.ay));
        node->setPosition(engine::Vec2(r.x, r.y));
        if (r.scale != 1.f) node->setScale(r.scale);
        if (r.tag != -1) node->setTag(r.tag);
        // This is where row order counts: "coin" can be added only because "goldPanel" stands
        // before it and has filled kGoldPanel.
        parents[r.parent]->addChild(node);
        // For example, the topBar row of the first table fills kTopBar, and gplusBtn in the second
        // table is then placed on it.
        if (r.becomes != kNone) parents[r.becomes] = node;
    }
}

// A full-screen touch catcher without picture, scaled back from the layer's screen scale.
TouchSprite* fullScreenCatcher(MenuScene* menu, uint8_t opacity) {
    TouchSprite* dim = TouchSprite::create(nullptr, nullptr, nullptr, menu, click_selector(MenuScene::onClick_PopBlackBack));
    // With no picture there is no size to take over, so the rectangle gives it the full design
    // area to draw and catch touches on.
    dim->setTextureRect(engine::Rect(0, 0, 720, 1280));
    dim->setColor(engine::Color3B(0, 0, 0));
    dim->setOpacity(opacity);
    dim->setPosition(engine::Vec2(360, 640));
    AppManager* manager = app();
    // A missing AppManager or a scale of 0 counts as 1, which keeps the division below defined.
    // Each axis is decided separately.
    const float sx = manager && manager->m_screenScaleX != 0.f ? manager->m_screenScaleX : 1.f;
    const float sy = manager && manager->m_screenScaleY != 0.f ? manager->m_screenScaleY : 1.f;
    // The inverse cancels the screen scale: at 0.8 the node gets 1.25, and 0.8 times 1.25 is 1.
    dim->setScale(1.f / sx, 1.f / sy);
    return dim;
}

}  // namespace

// The numbered steps depend on one another: members filled by the rows are used without null
// checks further down, so a step moved ahead of the one that creates its nodes would dereference a
// null pointer.
void MenuScene::buildScreen() {
    AppManager* manager = app();

    // 1. Flags and input.
    m_bQuitPopOpen = false;
    m_bRewardDoubled = 0;
    m_bMsgPopOpen = m_bGplusOpen = m_bGplusMoving = m_bOptionOpen = m_bOptionMoving = false;
    setInputEnabled(true);

    // 2. Layers.
    m_bgLayer = fullLayer(255);
    m_bgLayer->setName("bgLayer");
    m_mapLayer_mh = fullLayer(0);
    m_mapLayer_mh->setName("mapLayer_mh");
    m_mapLayer = fullLayer(0);
    m_mapLayer->setName("mapLayer");
    m_uiLayer = fullLayer(0);
    m_uiLayer->setName("uiLayer");
    m_popBack = TnLayer::create();
    m_popBack->setName("popBack");
    m_treasurePop = TnLayer::create();
    m_treasurePop->setName("treasurePop");
    m_dayGiftPop = TnLayer::create();
    m_dayGiftPop->setName("dayGiftPop");
    m_multiPop = TnLayer::create();
    m_multiPop->setName("multiPop");
    addChild(m_bgLayer);
    addChild(m_mapLayer_mh);
    addChild(m_mapLayer);
    addChild(m_uiLayer);
    // Added after the four other layers, so an open popup lies over the maps and controls.
    addChild(m_popBack);

    // 3. The popup backdrop's dimmer, then its three containers.
    TouchSprite* popDim = fullScreenCatcher(this, 196);
    popDim->setName("popDim");
    // The dimmer goes in before the containers; added after them it would cover their panels.
    m_popBack->addChild(popDim);
    m_popBack->addChild(m_treasurePop);
    m_popBack->addChild(m_dayGiftPop);
    m_popBack->addChild(m_multiPop);

    // 4. Background and the fixed frame.
    m_bgSprite = frameSprite("bg/mh/bg.webp");
    m_bgSprite->setName("bgSprite");
    const engine::Size bgSize = m_bgSprite->getContentSize();
    // Half its own size as position puts the picture's lower left corner at the layer's origin,
    // whatever its dimensions.
    m_bgSprite->setPosition(engine::Vec2(bgSize.width / 2, bgSize.height / 2));
    // Here both scales must be non-zero; otherwise the picture keeps its natural scale on both
    // axes.
    if (manager && manager->m_screenScaleX != 0.f && manager->m_screenScaleY != 0.f)
        m_bgSprite->setScale(1.f / manager->m_screenScaleX, 1.f / manager->m_screenScaleY);
    m_bgLayer->addChild(m_bgSprite);

    // Only kUi, the first slot, is set. The others start as null until a row fills them.
    engine::Node* parents[kParentCount] = {m_uiLayer};
    buildRows(this, kFrameRows, parents);
    // Needs the four tab nodes that the first table has just created.
    buildTabs();

    // 5. The stage maps.
    struct MapLayers {
        // References to the members themselves, so assigning through them in the loop below fills
        // the scene's own pointers.
        engine::LayerColor*& line;
        engine::LayerColor*& button;
        const char* lineName;
        const char* buttonName;
    };
    MapLayers layers[] = {{m_stageLineLayer_mh, m_stageBtnLayer_mh, "stageLineLayer_mh", "stageBtnLayer_mh"},
                          {m_stageLineLayer, m_stageBtnLayer, "stageLineLayer", "stageBtnLayer"}};
    for (MapLayers& l : layers) {
        l.line = fullLayer(0);
        l.line->setName(l.lineName);
        l.button = fullLayer(0);
        l.button->setName(l.buttonName);
    }
    addScrollLayer();
    addScrollLayer_secondApp();
    // Side 0 belongs to the map layer with the _mh suffix and side 1 to the other; the listeners
    // below use the same pairing.
    addMapView(side(0), m_mapLayer_mh);
    addMapView(side(1), m_mapLayer);
    refresh_stageinfo();
    refresh_stageinfo_secondApp();
    // Attached after both maps have been added and refreshed, so the scroll handlers find finished
    // maps.
    listenToMap(side(0), &MenuScene::scrollEvent);
    listenToMap(side(1), &MenuScene::scrollEvent_secondApp);

    // 6. Controls of the bars, gold, the side panels, the rewarded video and hot time.
    buildRows(this, kControlRows, parents);
    m_goldLabel = engine::Label::createWithBitmapFont("fonts/m_num2.fnt", "0");
    if (m_goldLabel) {
        m_goldLabel->setName("goldLabel");
        // Anchored at its right edge, so a longer amount grows to the left from x 164.
        m_goldLabel->setAnchorPoint(engine::Vec2(1.f, 0.5f));
        m_goldLabel->setPosition(engine::Vec2(164, 31));
        m_goldLabel->setScale(0.55f);
        m_goldPanel->addChild(m_goldLabel);
    }
    buildSidePanels();

    // 7. Choices by state.
    applyStateChoices();

    // 8. The game shown.
    showGame(!manager || manager->getMenuShowKInd() == 0);

    // 9.
    m_popBack->setVisible(false);
    hideOption();
    hideGplusEnd();
    refresh_ui();
    checkGoogleLogin();
    m_gplusBtn->setVisible(true);

    // 10.
    sendTrackerScreenInfo("MENU");
    sendScreenname("MENU");

    // The remaining steps read or write the AppManager, while everything above copes without one.
    if (manager == nullptr) return;
    // 11. A video reward that finished while no menu listened.
    if (manager->m_pendingReward > 0 && manager->m_saveData_mh) {
        const int reward = manager->m_pendingReward;
        // Cleared before the amount is credited, so the next menu does not pay it again. Without
        // save data this block is passed over and the reward stays pending.
        manager->m_pendingReward = 0;
        // The sum with the reward can exceed an int: 2,000,000,000 plus 200,000,000 is above
        // 2,147,483,647. That is why the next statement widens this value before adding.
        const int gold = static_cast<int>(manager->m_saveData_mh->getAppData(0, 1));
        // Summed wide: the gold store keeps the result at its cap.
        manager->m_saveData_mh->setAppData(0, 1, static_cast<float>(static_cast<long long>(gold) + reward));
        manager->saveSaveData();
        refresh_ui();
    }
    // 12. The option panel alternates its social page from one menu to the next.
    manager->setYoutubeShowOn(!manager->getYoutubeShowOn());
}

// The four tab nodes and the star total of each game on both of its nodes.
void MenuScene::buildTabs() {
    AppManager* manager = app();
    // Without an AppManager or its save data the total is shown as 0.
    const int stars_mh = manager && manager->m_saveData_mh ? manager->m_saveData_mh->getSingleStageStarLevelTotalPoint(0, 0) : 0;
    const int stars = manager && manager->m_saveData ? manager->m_saveData->getSingleStageStarLevelTotalPoint(0, 0) : 0;
    struct Tab {
        engine::Node* node;
        int stars;
        bool selected;
    };
    // Each game's total goes on both its on and its off node, so the number is there whichever of
    // the two is visible.
    const Tab tabs[] = {{m_tabOffBtn_mh, stars_mh, false}, {m_tabOn_mh, stars_mh, true},
                        {m_tabOffBtn, stars, false}, {m_tabOn, stars, true}};
    for (const Tab& t : tabs) {
        engine::Label* label = numberLabel("fonts/m_num1.fnt", t.stars);
        // If the font cannot be loaded, the tab stays without its number and the loop goes on.
        if (label == nullptr) continue;
        label->setName("starTotal");
        label->setPosition(engine::Vec2(190, 40));
        if (t.selected) {
            // About 0.48 for the selected tab against 0.43 for the other, which is also given a
            // dark colour.
            label->setScale(11.f / 23.f);
        } else {
            label->setScale(10.f / 23.f);
            label->setColor(engine::Color3B(52, 52, 46));
        }
        t.node->addChild(label);
    }
}

// Uses the button and hot time members without checks, so it must run after both tables have been
// built.
void MenuScene::applyStateChoices() {
    AppManager* manager = app();
    // The share, face and youtube buttons have the same position in the table, so hiding these two
    // leaves the share button alone in that place.
    m_faceBtn->setVisible(false);
    m_youtubeBtn->setVisible(false);
    // Disabled but still visible, so the button appears with its disabled picture.
    m_rewardBtn->setEnabled(false);
    m_rewardBtn->setVisible(true);
    const bool hot = manager && manager->isHotTime();
    // The badge sits on the reward button and the banner on the screen itself, so each is switched
    // separately. Without an AppManager both are hidden.
    m_hotTimeBadge->setVisible(hot);
    m_hotTimeBanner->setVisible(hot);
    m_achieveBtn->setVisible(false);
    m_leaderBtn->setVisible(false);
}
