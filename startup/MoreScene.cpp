/*
 * Builds the more-games page from what MoreManager cached and leads back to the menu. init calls
 * buildScreen, which takes twelve randomly drawn icons and places them with the buttons; if it
 * fails, m_bGoBack makes onEnterTransitionDone leave at once. The enabled flag of m_keyListener
 * serves as the screen's latch: latched() guards the menu callbacks and the back key, and
 * backToMenu clears it, so the way out is taken once.
 */
#include "startup/MoreScene.h"

#include <algorithm>

#include "bridge/JavaCalls.h"
#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Events.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "foundation/AppLink.h"
#include "startup/CrossManager.h"
#include "startup/StartupHooks.h"

using namespace engine;

namespace {

struct Grid {
    int rows, cols;
    float x0, y0, yb, dx, dy;
};

// Start, bottom and step values are fractions of a 720 by 1280 page. Both layouts have 12 cells, 2
// by 6 and 4 by 3, which must match the size of m_icons.
const Grid kGrids[2] = {
    {2, 6, 0.03f, 0.25f, 0.027f, 0.159f, 0.285f},   // row layout
    {4, 3, 0.047f, 0.164f, 0.02f, 0.328f, 0.179f},  // column layout
};

Sprite* pressedCopy(const std::string& file) {
    Sprite* s = Sprite::createFromFile(file);
    if (s) s->setColor(Color3B(125, 147, 185));
    return s;
}

}  // namespace

Scene* MoreScene::scene() {
    Scene* scene = Scene::create();
    if (MoreScene* layer = MoreScene::create()) scene->addChild(layer);
    return scene;
}

MoreScene* MoreScene::create() {
    MoreScene* layer = new MoreScene();
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

MoreScene::MoreScene() : m_keyListener(KeyboardListener::create()) {
    // Retained for the layer's whole life, as latched() reads it even when the dispatcher no
    // longer holds it.
    m_keyListener->retain();
    m_keyListener->onKeyReleased = [this](KeyCode key, Event*) {
        if (key != KeyCode::BACK || !latched() || !m_bEntered) return;
        backToMenu();
    };
}

MoreScene::~MoreScene() {
    // peekInstance may give null, in which case there is no dispatcher left to remove the listener
    // from.
    if (Director* d = Director::peekInstance()) d->getEventDispatcher()->removeListener(m_keyListener);
    m_keyListener->release();
}

bool MoreScene::latched() const { return m_keyListener->isEnabled(); }

void MoreScene::backToMenu() {
    m_keyListener->setEnabled(false);
    starthook::loadMenu(this);
}

bool MoreScene::init() {
    if (!TnLayer::init()) return false;
    m_keyListener->setEnabled(true);
    // A failed build is only recorded here, and init still returns true, so that a layer exists
    // which can lead on to the menu once the transition has ended.
    m_bGoBack = !buildScreen();
    sendTrackerScreenInfo("MORE");
    sendScreenname("MORE");
    return true;
}

bool MoreScene::buildScreen() {
    MoreManager* more = MoreManager::getInstance();
    if (!more->m_bReady) return false;
    _MoreEtcImgInfo art;
    more->getIconlist(m_icons, art);

    // Every art image must load before anything is placed.
    Sprite* images[ETC_COUNT];
    for (int i = 0; i < ETC_COUNT; ++i) {
        images[i] = Sprite::createFromFile(art.path[i]);
        if (!images[i] || images[i]->getContentSize().width <= 0 || images[i]->getContentSize().height <= 0)
            return false;
    }

    Sprite* bg = images[ETC_BG];
    const Size bgSize = bg->getContentSize();
    bg->setPosition(360, 640);
    bg->setScaleX(720.f / bgSize.width);
    bg->setScaleY(1280.f / bgSize.height);
    addChild(bg);
    // The background is stretched to fill the page, while the other images use the smaller factor
    // and keep their proportions: a 1440 by 1280 background gives 0.5 and 1, so s is 0.5.
    const float s = std::min(720.f / bgSize.width, 1280.f / bgSize.height);

    const Grid& g = kGrids[more->m_screen == TOVE_SCREEN_ROW ? 0 : 1];
    const std::string& framePath = art.path[ETC_ICONBACK];
    const Size frameSize = images[ETC_ICONBACK]->getContentSize();
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.cols; ++c) {
            // In the column layout, row 1 and column 2 give k = 1 * 3 + 2 = 5. The frame's left
            // edge is then at 33.84 + 2 * 236.16 = 506.16 and its lower edge at 209.92 + 229.12 =
            // 439.04; half the scaled frame is added to each to get the centre.
            const int k = r * g.cols + c;
            Sprite* frame = Sprite::createFromFile(framePath);
            if (!frame) continue;
            frame->setScale(s);
            frame->setPosition(g.x0 * 720 + c * g.dx * 720 + s * frameSize.width / 2,
                               g.y0 * 1280 + r * g.dy * 1280 + s * frameSize.height / 2);
            addChild(frame);

            Sprite* normal = Sprite::createFromFile(m_icons[k].path);
            if (!normal) continue;
            SpriteMenuItem* item = SpriteMenuItem::create(normal, pressedCopy(m_icons[k].path),
                                                          [this](Ref* sender) { menuItemsCallback(sender); });
            // The item points into m_icons, a member of this layer, so that array must not be
            // refilled while the items exist.
            item->setUserData(&m_icons[k]);
            item->setAnchorPoint(Vec2(0.5f, 1.0f));
            item->setPosition(frameSize.width / 2, frameSize.height);
            // After the final check state 1 means that the app is installed: its icon is faded and
            // gets the badge.
            if (m_icons[k].state == 1) {
                normal->setOpacity(75);
                if (Sprite* badge = Sprite::createFromFile(art.path[ETC_GOTIT])) {
                    badge->setAnchorPoint(Vec2(0.5f, 0.f));
                    badge->setPosition(item->getContentSize().width / 2, 0);
                    item->addChild(badge);
                }
            }
            Menu* menu = Menu::create();
            menu->setPosition(0, 0);
            menu->addChild(item);
            frame->addChild(menu);
        }
    }

    Menu* buttons = Menu::create();
    buttons->setPosition(0, 0);
    addChild(buttons);

    SpriteMenuItem* close = SpriteMenuItem::create(images[ETC_CLOSE], pressedCopy(art.path[ETC_CLOSE]),
                                                   [this](Ref* sender) { menuStartCallback(sender); });
    close->setAnchorPoint(Vec2(1, 1));
    close->setPosition(720, 1280);
    close->setScale(s);
    buttons->addChild(close);

    SpriteMenuItem* moreButton =
        SpriteMenuItem::create(images[ETC_MORE], nullptr, [this](Ref* sender) { menuMoreCallback(sender); });
    moreButton->setAnchorPoint(Vec2(0, 0));
    moreButton->setPosition(g.x0 * 720, g.yb * 1280);
    moreButton->setScale(s);
    buttons->addChild(moreButton);

    const Size startSize = images[ETC_START]->getContentSize();
    SpriteMenuItem* start =
        SpriteMenuItem::create(images[ETC_START], nullptr, [this](Ref* sender) { menuStartCallback(sender); });
    start->setPosition(720 - g.x0 * 720 - s * startSize.width / 2, g.yb * 1280 + s * startSize.height / 2);
    start->setScale(s);
    // The targets are multiplied by s, so the button pulses around its fitted size: with s at 0.5,
    // between 0.5 and 0.515.
    start->runAction(RepeatForever::create(
        Sequence::create(ScaleTo::create(0.35f, 1.03f * s), DelayTime::create(0.01f), ScaleTo::create(0.35f, s))));
    buttons->addChild(start);
    return true;
}

void MoreScene::menuItemsCallback(Ref* sender) {
    if (!latched()) return;
    auto* item = dynamic_cast<Node*>(sender);
    auto* info = item ? static_cast<_IconInfo*>(item->getUserData()) : nullptr;
    if (!info) return;
    cross_goMarketApp(4, info->id);
    tnapp::playSoundEffect("MH_BTN_CLICK");
}

void MoreScene::menuStartCallback(Ref*) {
    if (!latched()) return;
    backToMenu();
    tnapp::playSoundEffect("MH_BTN_CLICK");
}

void MoreScene::menuMoreCallback(Ref*) {
    if (!latched()) return;
    goGoogleTovelan();
    tnapp::playSoundEffect("MH_BTN_CLICK");
}

void MoreScene::onEnter() {
    TnLayer::onEnter();
    Director::getInstance()->getEventDispatcher()->addListenerForNode(m_keyListener, this);
    hideAd();
    hideMidAd();
}

void MoreScene::onEnterTransitionDone() {
    TnLayer::onEnterTransitionDone();
    if (m_bGoBack && latched()) backToMenu();
}

void MoreScene::onExit() {
    // Disabled as well as removed, so that a menu callback still arriving after this is refused by
    // latched().
    m_keyListener->setEnabled(false);
    Director::getInstance()->getEventDispatcher()->removeListener(m_keyListener);
    TnLayer::onExit();
}
