/*
 * Builds the agreement screen in init() and sends every touch item to one callback,
 * cb_button_touched(), which tells the items apart by tag. The two check areas flip two flags, and
 * OK is enabled only while both are set. OK saves the accepted policy through AgreeManager and
 * calls agreeEndTime(), which starts the consent request, records the agreement and fades to the
 * Logo scene. A separate key listener leads to backKey(), which ends the application while the
 * screen still accepts input.
 */
#include "startup/AgreeScene.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/Events.h"
#include "engine/Menu.h"
#include "engine/Sprite.h"
#include "engine/Transition.h"
#include "startup/AgreeManager.h"
#include "startup/CrossManager.h"
#include "startup/GdprManager.h"
#include "startup/Logo.h"
#include "startup/StartupHooks.h"

using namespace engine;

namespace {

Sprite* tinted(const char* file, const Color3B& colour) {
    Sprite* s = Sprite::createFromFile(file);
    if (s) s->setColor(colour);
    return s;
}

// Has no image, so its explicit size is what gives a check item its touch area; the visible box
// belongs to the row artwork beneath.
Sprite* emptyArea() {
    Sprite* s = Sprite::create();
    s->setContentSize(Size(200, 70));
    return s;
}

}  // namespace

Scene* AgreeScene::scene() {
    Scene* scene = Scene::create();
    if (AgreeScene* layer = AgreeScene::create()) scene->addChild(layer);
    return scene;
}

AgreeScene* AgreeScene::create() {
    AgreeScene* layer = new AgreeScene();
    if (!layer->init()) {
        // Drops the reference held since new. The destructor then runs on a half-built layer, so
        // it must cope with a null m_extraKeyListener.
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

AgreeScene::AgreeScene() = default;

AgreeScene::~AgreeScene() {
    if (m_extraKeyListener) {
        // peekInstance() may give null; removal is skipped then, but the retain() from init() is
        // still paid back below.
        if (Director* d = Director::peekInstance()) d->getEventDispatcher()->removeListener(m_extraKeyListener);
        m_extraKeyListener->release();
    }
}

bool AgreeScene::init() {
    if (!TnLayer::init()) return false;
    Director* director = Director::getInstance();
    m_visibleSize = director->getVisibleSize();
    m_visibleOrigin = director->getVisibleOrigin();

    // The board is the parent of all the other parts, so without it the screen fails; the other
    // images are optional and skipped when missing.
    Sprite* board = Sprite::createFromFile("agree/Board.png");
    if (!board) return false;
    const float bw = board->getContentSize().width;
    const float bh = board->getContentSize().height;
    board->setPosition(m_visibleSize.width / 2 + m_visibleOrigin.x, m_visibleSize.height / 2 + m_visibleOrigin.y);
    // The smaller ratio keeps the whole board visible: a 960x640 board in a 1280x720 view gets
    // min(1.33, 1.125) = 1.125. Children are placed in unscaled board units and follow this scale.
    if (bw > 0 && bh > 0) board->setScale(std::min(m_visibleSize.width / bw, m_visibleSize.height / bh));
    addChild(board, 0);

    if (Sprite* inner = Sprite::createFromFile("agree/InBoard.png")) {
        inner->setAnchorPoint(Vec2(0.5f, 1.0f));
        inner->setPosition(bw / 2, bh - 15);
        board->addChild(inner, 0);
    }
    Sprite* serviceRow = Sprite::createFromFile("agree/CheckButton_Service.png");
    const float sw = serviceRow ? serviceRow->getContentSize().width : 0.f;
    // Left edge of the centred row: with bw 1000 and sw 800, x0 is 100. Without the row image sw
    // is 0 and x0 falls on the board's centre.
    const float x0 = (bw - sw) / 2;
    const float yService = bh / 2 + 75;
    const float yPrivacy = bh / 2 - 15;
    if (serviceRow) {
        serviceRow->setPosition(bw / 2, yService);
        board->addChild(serviceRow, 1);
    }
    if (Sprite* privacyRow = Sprite::createFromFile("agree/CheckButton_Privacy.png")) {
        privacyRow->setPosition(bw / 2, yPrivacy);
        board->addChild(privacyRow, 1);
    }

    auto callback = [this](Ref* sender) { cb_button_touched(sender); };
    Menu* menu = Menu::create();
    menu->setPosition(0, 0);
    board->addChild(menu, 2);

    SpriteMenuItem* serviceArea = SpriteMenuItem::create(emptyArea(), emptyArea(), callback);
    serviceArea->setTag(TAG_SERVICE_CHECK);
    serviceArea->setAnchorPoint(Vec2(0, 0.5f));
    serviceArea->setPosition(x0, yService);
    menu->addChild(serviceArea);

    SpriteMenuItem* privacyArea = SpriteMenuItem::create(emptyArea(), emptyArea(), callback);
    privacyArea->setTag(TAG_PRIVACY_CHECK);
    privacyArea->setAnchorPoint(Vec2(0, 0.5f));
    privacyArea->setPosition(x0, yPrivacy);
    menu->addChild(privacyArea);

    // Right edge of the row less a margin of 20: with bw 1000 and sw 800 this is 880, and the
    // links are anchored by their right side.
    const float xLink = (bw + sw) / 2 - 20;
    const float yLinks[2] = {yService, yPrivacy};
    for (int i = 0; i < 2; ++i) {
        Sprite* normal = Sprite::createFromFile("agree/LinkButton.png");
        if (!normal) continue;
        SpriteMenuItem* link =
            SpriteMenuItem::create(normal, tinted("agree/LinkButton.png", Color3B::GRAY), callback);
        link->setTag(i == 0 ? TAG_SERVICE_LINK : TAG_PRIVACY_LINK);
        link->setAnchorPoint(Vec2(1, 0.5f));
        link->setPosition(xLink, yLinks[i]);
        menu->addChild(link);
    }

    if (Sprite* okNormal = Sprite::createFromFile("agree/OkButton.png")) {
        SpriteMenuItem* ok = SpriteMenuItem::create(okNormal, tinted("agree/OkButton.png", Color3B::GRAY),
                                                    tinted("agree/OkButton.png", Color3B(120, 120, 120)), callback);
        ok->setTag(TAG_OK);
        ok->setAnchorPoint(Vec2(0.5f, 0));
        ok->setPosition(bw / 2, 10);
        ok->setEnabled(false);
        menu->addChild(ok);
        m_okItem = ok;
    }

    m_serviceCheck = Sprite::createFromFile("agree/Check.png");
    if (m_serviceCheck) {
        m_serviceCheck->setPosition(x0 + 30, yService);
        m_serviceCheck->setVisible(false);
        board->addChild(m_serviceCheck, 3);
        // Shares the first tick's texture, so it is made only when that image loaded; the callback
        // checks both pointers for null.
        m_privacyCheck = Sprite::createFromTexture(m_serviceCheck->getTexture());
        m_privacyCheck->setPosition(x0 + 30, yPrivacy);
        m_privacyCheck->setVisible(false);
        board->addChild(m_privacyCheck, 3);
    }

    m_extraKeyListener = KeyboardListener::create();
    // This reference keeps the pointer valid after the OK branch takes the listener out of the
    // dispatcher; the destructor releases it.
    m_extraKeyListener->retain();
    m_extraKeyListener->onKeyReleased = [this](KeyCode key, Event* event) { onKeyReleased(key, event); };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(m_extraKeyListener, this);
    return true;
}

void AgreeScene::cb_button_touched(Ref* sender) {
    Node* node = dynamic_cast<Node*>(sender);
    if (!node) return;
    switch (node->getTag()) {
        case TAG_SERVICE_CHECK:
        case TAG_PRIVACY_CHECK: {
            const bool service = node->getTag() == TAG_SERVICE_CHECK;
            // A reference, so the flip below changes the member itself. OK is then recomputed from
            // both flags, which means unticking either box disables it again.
            bool& checked = service ? m_bServiceChecked : m_bPrivacyChecked;
            checked = !checked;
            if (Sprite* mark = service ? m_serviceCheck : m_privacyCheck) mark->setVisible(checked);
            if (m_okItem) m_okItem->setEnabled(m_bServiceChecked && m_bPrivacyChecked);
            break;
        }
        case TAG_SERVICE_LINK: AgreeManager::getInstance()->click_service_policy(); break;
        case TAG_PRIVACY_LINK: AgreeManager::getInstance()->click_personal_policy(); break;
        case TAG_OK:
            // Input is shut off before the scene change starts, so a second tap on OK during the
            // one-second fade cannot save and switch scenes again.
            if (m_extraKeyListener) {
                m_extraKeyListener->setEnabled(false);
                Director::getInstance()->getEventDispatcher()->removeListener(m_extraKeyListener);
            }
            if (m_okItem) m_okItem->setEnabled(false);
            AgreeManager::getInstance()->cdn_data_save();
            agreeEndTime(0);
            break;
        default: break;
    }
}

// Has the shape of a timer callback, but the OK branch calls it directly with 0 and the value is
// ignored.
void AgreeScene::agreeEndTime(float) {
    GdprManager::getInstance();
    GdprManager::consentRequest();
    m_touchListener->setEnabled(false);
    unschedule(ENGINE_TIMER(AgreeScene::agreeEndTime));
    // Set before Logo::scene() is built, so code run while building that scene already sees the
    // agreement.
    starthook::setAgree(true);
    Director::getInstance()->replaceScene(FadeTransition::create(1.0f, Logo::scene()));
    // Stores the name that CrossManager::showNotiToast() puts in front of its notices.
    CrossManager::getInstance()->setNotiOnKoreanAppname(starthook::stringFor("appname"));
}

void AgreeScene::onKeyReleased(KeyCode key, Event*) {
    if (key == KeyCode::BACK) backKey();
}

void AgreeScene::backKey() {
    // agreeEndTime() disables m_touchListener, so the back key does nothing during the fade that
    // follows OK.
    if (!m_touchListener->isEnabled() || !m_keyListener->isEnabled() || !m_bEntered) return;
    Director::getInstance()->end();
}
