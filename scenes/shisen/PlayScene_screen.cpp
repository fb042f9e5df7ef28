// The screen build of the Shisen-sho play scene: the node tree built once, overlays hidden.
#include <algorithm>
#include <string>

#include "board/StageSolver.h"
#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "core/PlayerDataInfo.h"
#include "engine/Skeleton.h"
#include "engine/engine.h"
#include "foundation/AppLink.h"
#include "foundation/TNZoomScrollView.h"
#include "scenes/shisen/PauseLayer.h"
#include "scenes/shisen/PlayScene.h"
#include "scenes/shisen/PlayScreenParts.h"

namespace ssparts {

// Builds the node tree of the play screen in one pass and then starts a game on it. The ssparts
// helpers make the sprites, buttons and labels, and fall back to an empty or plain node when an
// asset does not load. buildScreen adds the background, the HUD, the container below the board,
// the board and the containers above it, and then fills those containers. The tables pair each
// container with a member pointer, so one loop can create a node and store it in the scene. The
// solver comes near the end, because initGame shows and hides nodes built before it.
engine::Sprite* image(const char* asset, const std::string& name) {
    engine::Sprite* s = nullptr;
    if (asset) {
        // A name that is a loaded atlas frame is taken from the atlas; otherwise the same name is
        // tried as a file path. Whether the atlas is loaded before the screen is built thus
        // decides the source.
        if (engine::SpriteFrameCache::getInstance()->getFrame(asset))
            s = engine::Sprite::createFromFrameName(asset);
        else
            s = engine::Sprite::createFromFile(asset);
    }
    // Callers place and add the result without a null test, so a null or unloadable asset yields
    // an empty sprite that still carries the name.
    if (!s) s = engine::Sprite::create();
    s->setName(name);
    return s;
}

// Makes a click button with the same choice of frame first, then file, as image. Target and
// callback are bound in the fallback too, so a button without a picture can still be named, placed
// and shown.
TouchSprite* button(const char* asset, const std::string& name, engine::Ref* target, SEL_ClickEvent callback) {
    TouchSprite* b = nullptr;
    if (asset && engine::SpriteFrameCache::getInstance()->getFrame(asset))
        b = TouchSprite::createWithSpriteFrameName(asset, nullptr, nullptr, target, callback);
    else if (asset)
        b = TouchSprite::create(asset, nullptr, nullptr, target, callback);
    if (!b) b = TouchSprite::createWithSpriteFrameName(nullptr, nullptr, nullptr, target, callback);
    // The selected and disabled looks are made automatically for the button, and are requested
    // only when there is a normal image.
    if (b->getNormalImage()) {
        b->setSelectedImageAutoCreate();
        b->setDisabledImageAutoCreate();
    }
    b->setName(name);
    return b;
}

// The anchor decides which way the text grows: with ax at 1, as for the prices and gold amounts,
// the right edge stays put and extra digits extend to the left. If the bitmap font gives no label,
// a system font of size 24 takes its place.
engine::Label* label(const char* font, const std::string& name, float scale, float ax, float ay) {
    engine::Label* l = engine::Label::createWithBitmapFont(font, "");
    if (!l) l = engine::Label::createWithSystemFont("", "", 24);
    l->setName(name);
    l->setScale(scale);
    l->setAnchorPoint(engine::Vec2(ax, ay));
    return l;
}

// A black, partly transparent button over the whole screen. It is the first child of its overlay
// and so draws behind the overlay's other contents; clicks on it go to onClick_BlackBack.
TouchSprite* dimmer(PlayScene* scene) {
    TouchSprite* d = TouchSprite::createWithSpriteFrameName(nullptr, nullptr, nullptr, scene,
                                                            click_selector(PlayScene::onClick_BlackBack));
    d->setTextureRect(engine::Rect(0, 0, 720, 1280));
    d->setColor(engine::Color3B(0, 0, 0));
    d->setOpacity(196);
    d->setPosition(360, 640);
    const float sx = tnapp::screenScaleX(), sy = tnapp::screenScaleY();
    // The inverse factor cancels the screen scale. With a factor of 0.8 the node is scaled by
    // 1.25, so its 720 units of width become 900, and 900 times 0.8 is 720 again. A factor of zero
    // or less is not divided by.
    d->setScale(sx > 0 ? 1.0f / sx : 1.0f, sy > 0 ? 1.0f / sy : 1.0f);
    d->setName("dimmer");
    return d;
}

engine::Sprite* spinner(const std::string& name) {
    engine::Sprite* s = image("common/loading.webp", name);
    s->setPosition(360, 790);
    s->setOpacity(128);
    // The turn of one second repeats without end, so showing or hiding the parent overlay is all a
    // caller has to do.
    s->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.0f, -360.0f)));
    return s;
}

}  // namespace ssparts

using ssparts::image;

namespace {

// One overlay of the screen: a container above the board, hidden at build, optionally
// starting with the dimmer. Later rows draw above earlier ones.
struct OverlayRow {
    const char* name;
    // The scene member that receives the new container. Later code reaches the overlay through
    // this member, so a wrong entry here leaves the intended one unset.
    engine::Node* PlayScene::*handle;
    bool dim;
};

// This container is added before buildBoard runs, so at equal z-order it draws behind the board,
// while itemUseLayer2 in the next table draws in front of it.
const OverlayRow kOverlaysBelowBoard[] = {
    {"itemUseLayer", &PlayScene::m_itemUseLayer, true},
};

// A new row goes where it covers the right neighbours: prepareLayer, being last, lies over all the
// other rows. Rows with false get no dimmer, so the board stays at full brightness behind them.
const OverlayRow kOverlaysAboveBoard[] = {
    {"itemUseLayer2", &PlayScene::m_itemUseLayer2, false},
    {"messageLayer", &PlayScene::m_messageLayer, true},
    {"noMoveLayer", &PlayScene::m_noMoveLayer, true},
    {"noTimeLayer", &PlayScene::m_noTimeLayer, true},
    {"videoContinueLayer", &PlayScene::m_videoContinueLayer, false},
    {"resultLayer", &PlayScene::m_resultLayer, true},
    {"giftLayer", &PlayScene::m_giftLayer, true},
    {"startLayer", &PlayScene::m_startLayer, true},
    {"tutorialLayer", &PlayScene::m_tutorialLayer, true},
    {"oppWaitLayer", &PlayScene::m_oppWaitLayer, true},
    {"helpLayer", &PlayScene::m_helpLayer, true},
    {"multiNoGoldLayer", &PlayScene::m_multiNoGoldLayer, true},
    {"prepareLayer", &PlayScene::m_prepareLayer, true},
};

// A picture inside an overlay, at its position in design space.
struct PictureRow {
    // Read when buildOverlays runs, so the container it points to must exist by then.
    engine::Node* PlayScene::*parent;
    const char* name;
    const char* asset;
    float x, y;
};

// Some of these names are lookup keys. messagePanel, noGoldPanel, tutorialPanel and helpPanel are
// found again with getChildByName and used without a null test, so renaming one means changing its
// lookup too.
const PictureRow kOverlayPictures[] = {
    {&PlayScene::m_messageLayer, "messagePanel", "nopolygon/popup_03.webp", 360, 524},
    {&PlayScene::m_tutorialLayer, "tutorialPanel", "gameui/help_bg.webp", 360, 555},
    {&PlayScene::m_helpLayer, "helpPanel", "gameui/help_bg.webp", 360, 555},
    {&PlayScene::m_multiNoGoldLayer, "noGoldPanel", "nopolygon/popup_02.webp", 360, 640},
    {&PlayScene::m_noMoveLayer, "noMovePanel", "game/result_bg.webp", 360, 610},
    {&PlayScene::m_noTimeLayer, "noTimePanel", "game/result_bg.webp", 360, 610},
};

// The gold panels of the two offers and the result: (container, panel position, label member).
struct GoldPanelRow {
    engine::Node* PlayScene::*parent;
    const char* name;
    float x, y;
    engine::Label* PlayScene::*label;
};

// The parent of the last row is not in the overlay tables; buildOverlays creates m_resultGoldLayer
// just before it walks these rows.
const GoldPanelRow kGoldPanels[] = {
    {&PlayScene::m_noMoveLayer, "noMoveGold", 192, 925, &PlayScene::m_noMoveGoldLabel},
    {&PlayScene::m_noTimeLayer, "noTimeGold", 180, 995, &PlayScene::m_noTimeGoldLabel},
    {&PlayScene::m_resultGoldLayer, "resultGold", 360, 995, &PlayScene::m_resultGoldLabel},
};

engine::Node* container(const std::string& name) {
    engine::Node* n = engine::Node::create();
    n->setName(name);
    return n;
}

}  // namespace

bool PlayScene::buildScreen() {
    // A failed base init ends the build before any node of the tree is made.
    if (!TnLayer::init(true)) return false;
    m_touchListener->setEnabled(true);
    m_keyListener->setEnabled(true);
    m_linkRating = 4;
    m_missedPings = 0;
    m_bPingAnswered = true;
    m_videoHotSnapshot = 0;
    m_bMyLeft = m_bOppLeft = false;
    m_bShopCreated = m_bShopOpen = false;

    const float sx = tnapp::screenScaleX(), sy = tnapp::screenScaleY();
    m_rootLayer = container("rootLayer");
    addChild(m_rootLayer);
    m_background = image("bg/mh/bg.webp", "background");
    m_background->setPosition(360, 640);
    m_background->setScale(sx > 0 ? 1.0f / sx : 1.0f, sy > 0 ? 1.0f / sy : 1.0f);
    m_rootLayer->addChild(m_background);

    buildHud();
    for (const OverlayRow& row : kOverlaysBelowBoard) {
        engine::Node* n = container(row.name);
        if (row.dim) n->addChild(ssparts::dimmer(this));
        n->setVisible(false);
        addChild(n);
        this->*row.handle = n;
    }
    buildBoard();
    for (const OverlayRow& row : kOverlaysAboveBoard) {
        engine::Node* n = container(row.name);
        if (row.dim) n->addChild(ssparts::dimmer(this));
        n->setVisible(false);
        addChild(n);
        this->*row.handle = n;
    }
    buildOverlays();
    buildOfferButtons();
    buildItemMarks();

    m_pauseLayer = new PauseLayer();
    // The owner is set after a successful init, so PauseLayer::init cannot rely on m_owner. On
    // failure the object is deleted and the pointer cleared, so users of m_pauseLayer must expect
    // null.
    if (m_pauseLayer->init()) {
        m_pauseLayer->m_owner = this;
    } else {
        delete m_pauseLayer;
        m_pauseLayer = nullptr;
    }

    hideObject(m_giftLayer);
    hideEffectLayer(0);
    unschedule(ENGINE_TIMER(PlayScene::hideOppWaitEffect));
    for (engine::Node* n : {m_oppWaitLayer, m_itemUseLayer, m_itemUseLayer2, m_helpLayer, m_multiNoGoldLayer})
        hideObject(n);
    m_helpPageIdx = 0;

    // Scrolling and zooming move the tiles but not m_effectFollowLayer, which hangs outside the
    // scroll view. Forwarding the events lets scrollEvent bring it back over them.
    m_boardScroll->addEventListener([this](engine::Ref* sender, engine::ui::ScrollView::EventType type) {
        scrollEvent(sender, static_cast<int>(type));
    });
    scheduleUpdate();

    // initGame returns at once when there is no solver, so this has to come first.
    m_solver = new StageSolver(this);
    AppManager* app = AppManager::peekAppManager();
    // The win counts are noted before the match is set up. Outside versus play, or when either
    // player's info is absent, both are 0.
    if (m_gamemode == 1 && app && app->m_myInfo && app->m_oppInfo) {
        m_myWinsAtStart = app->m_myInfo->m_win;
        m_oppWinsAtStart = app->m_oppInfo->m_win;
    } else {
        m_myWinsAtStart = m_oppWinsAtStart = 0;
    }
    // A stage that deals nothing does not fail the build. While m_bShown is false,
    // leaveWithoutLayout just sets m_bLeaveWhenShown, and this method still returns true.
    initGame();
    const char* screen = m_gamemode == 1 ? "PLAY_MULTI" : m_gamemode == 2 ? "PLAY_ARCADE" : "PLAY_STAGE";
    sendTrackerScreenInfo(screen);
    sendScreenname(screen);
    refreshUi();
    return true;
}

void PlayScene::buildBoard() {
    m_boardArea = container("boardArea");
    addChild(m_boardArea);
    engine::Node* holder = container("boardHolder");
    m_boardArea->addChild(holder);

    m_boardScroll = TNZoomScrollView::create();
    m_boardScroll->setName("boardScroll");
    // Content, inner container and origin size are all 700 by 850, so at zoom 1 the board fits
    // exactly. Centred on (360, 560), the view spans x from 10 to 710 and y from 135 to 985. A
    // change of board size must be made in all three and in the back button below.
    m_boardScroll->setContentSize(engine::Size(700, 850));
    m_boardScroll->setInnerContainerSize(engine::Size(700, 850));
    m_boardScroll->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    m_boardScroll->setPosition(360, 560);
    m_boardScroll->setDirection(engine::ui::ScrollView::Direction::BOTH);
    m_boardScroll->setScrollBarWidth(10);
    m_boardScroll->setScrollBarPositionFromCorner(engine::Vec2(5, 5));
    m_boardScroll->setScrollBarColor(engine::Color3B(255, 255, 255));
    m_boardScroll->setScrollBarAutoHideEnabled(false);
    m_boardScroll->setScrollBarEnabled(false);
    m_boardScroll->setInertiaScrollEnabled(false);
    m_boardScroll->setBounceEnabled(false);
    m_boardScroll->setSwallowTouches(false);
    m_boardScroll->setZoomOn(true);
    m_boardScroll->setZoomSensitivity(0.005f);
    m_boardScroll->setMinZoom(1.0f);
    m_boardScroll->setMaxZoom(2.0f);
    m_boardScroll->setOriginSize(engine::Size(700, 850));
    holder->addChild(m_boardScroll);

    m_boardContent = container("boardContent");
    m_boardScroll->addChild(m_boardContent);
    m_boardScroll->setInnerContainerPosition(engine::Vec2(0, 0));

    m_boardBackLayer = container("boardBackLayer");
    m_boardContent->addChild(m_boardBackLayer);
    // Invisible at opacity 0, yet it covers the whole content: 700 by 850 centred on (350, 425)
    // runs from (0, 0) to (700, 850). It is added before the tile layer and so lies behind the
    // tiles.
    m_boardBackButton = TouchSprite::createWithSpriteFrameName(nullptr, nullptr, nullptr, this,
                                                               click_selector(PlayScene::OnClick_stage_back));
    m_boardBackButton->setName("boardBackButton");
    m_boardBackButton->setTextureRect(engine::Rect(0, 0, 700, 850));
    m_boardBackButton->setColor(engine::Color3B(0, 0, 0));
    m_boardBackButton->setOpacity(0);
    m_boardBackButton->setPosition(350, 425);
    m_boardBackLayer->addChild(m_boardBackButton);

    m_tileLayer = container("tileLayer");
    m_tileLayer->setAnchorPoint(engine::Vec2(0, 0));
    m_tileLayer->setPosition(0, 0);
    m_boardContent->addChild(m_tileLayer);

    // Outside the scroll view, kept over the tiles by scrollEvent.
    m_effectFollowLayer = container("effectFollowLayer");
    m_effectFollowLayer->setAnchorPoint(engine::Vec2(0, 0));
    addChild(m_effectFollowLayer);
    // No scroll event has come yet, so the layer is placed once by hand.
    placeEffectFollowLayer();
}

void PlayScene::buildOverlays() {
    for (const PictureRow& row : kOverlayPictures) {
        engine::Sprite* s = image(row.asset, row.name);
        s->setPosition(row.x, row.y);
        (this->*row.parent)->addChild(s);
    }
    // Message overlay: the text and the game-over picture at one place of the panel.
    engine::Node* panel = m_messageLayer->getChildByName("messagePanel");
    m_messageText = engine::Label::createWithSystemFont("", "", 28);
    m_messageText->setName("messageText");
    m_messageText->setColor(engine::Color3B(0, 0, 0));
    m_messageText->setPosition(360, 98);
    m_gameOverImage = image("game/result_gameover.webp", "gameOverImage");
    m_gameOverImage->setPosition(360, 98);
    panel->addChild(m_messageText);
    panel->addChild(m_gameOverImage);

    // Continue offers: the price labels; their buttons and videos belong to the offers' work.
    m_noMovePriceLabel = ssparts::label("fonts/num11.fnt", "noMovePriceLabel", 1, 1, 0.5f);
    m_noMovePriceLabel->setPosition(404, 59);
    m_noMoveLayer->addChild(m_noMovePriceLabel);
    m_noTimePriceLabel = ssparts::label("fonts/num11.fnt", "noTimePriceLabel", 1, 1, 0.5f);
    m_noTimePriceLabel->setPosition(404, 58);
    m_noTimeLayer->addChild(m_noTimePriceLabel);

    // Result: the reward gauge and the gold panel live inside the result overlay.
    m_rewardGaugeLayer = container("rewardGaugeLayer");
    m_rewardGaugeLayer->setPosition(360, 485);
    m_resultLayer->addChild(m_rewardGaugeLayer);
    m_resultGoldLayer = container("resultGoldLayer");
    m_resultLayer->addChild(m_resultGoldLayer);
    for (const GoldPanelRow& row : kGoldPanels) {
        engine::Sprite* p = image("menu/mh/menu_coin_star_panel.webp", row.name);
        p->setPosition(row.x, row.y);
        (this->*row.parent)->addChild(p);
        engine::Sprite* coin = image("common/mh/coin.webp", "coin");
        coin->setScale(0.69f);
        p->addChild(coin);
        engine::Label* l = ssparts::label("fonts/m_num2.fnt", row.name + std::string("Label"), 0.55f, 1, 0.5f);
        l->setPosition(164, 31);
        p->addChild(l);
        this->*row.label = l;
    }

    // Count-down: the start animation in its own layer.
    m_startAniLayer = container("startAniLayer");
    m_startLayer->addChild(m_startAniLayer);
    AppManager* app = AppManager::peekAppManager();
    // Without the app or the skeleton there is just no animation. showStart then keeps its
    // duration at 0, so its end timer is due at once and moves the count-down to 3 seconds.
    m_startAni = app ? app->createWithFile("spine/ui.json", "spine/ui.atlas", 1.0f) : nullptr;
    if (m_startAni) {
        m_startAni->setName("startAni");
        m_startAni->setPosition(360, 640);
        m_startAniLayer->addChild(m_startAni);
    }

    // Waiting spinners.
    m_oppWaitLayer->addChild(ssparts::spinner("oppWaitSpinner"));
    m_prepareLayer->addChild(ssparts::spinner("prepareSpinner"));

    // Tutorial panel, help pages, result panels, reward gauge and stage-clear gift.
    buildTutorialPanels();
    buildResultPanels();
    buildRewardGauge();
    createStageClearGiftPop();

    // Versus no-gold overlay: its text and OK button (the versus work gives the button its act).
    engine::Node* noGold = m_multiNoGoldLayer->getChildByName("noGoldPanel");
    engine::Label* noGoldText = engine::Label::createWithSystemFont(app ? app->getstringDataStr("nogold") : "", "", 26);
    noGoldText->setName("noGoldText");
    noGoldText->setColor(engine::Color3B(0, 0, 0));
    noGold->addChild(noGoldText);
    TouchSprite* ok =
        ssparts::button("common/bt_ok.webp", "noGoldOk", this, click_selector(PlayScene::OnClick_multiNoGoldEnd));
    noGold->addChild(ok);
}
