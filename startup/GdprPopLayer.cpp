/*
 * Builds the popup and routes its input to five slots, each a target object with a method. A
 * button tap passes through its callback to clicked, which plays the sound, runs the slot and,
 * except for the extra button, closes the popup. The back key skips the buttons and runs the no
 * slot or, if that is empty, the hide slot. Closing goes through closeOnce, whose flag also tells
 * the destructor that the popup was closed properly. The slots do not retain their targets, so a
 * target must outlive the popup.
 */
#include "startup/GdprPopLayer.h"

#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Sprite.h"
#include "foundation/AppLink.h"

using namespace engine;

// The result is autoreleased, so the caller has to add it to a parent or retain it. It is null
// when init fails.
GdprPopLayer* GdprPopLayer::create() {
    GdprPopLayer* p = new GdprPopLayer();
    if (!p->init()) {
        p->release();
        return nullptr;
    }
    p->autorelease();
    return p;
}

Scene* GdprPopLayer::scene() {
    Scene* scene = Scene::create();
    if (GdprPopLayer* p = GdprPopLayer::create()) scene->addChild(p);
    return scene;
}

GdprPopLayer::GdprPopLayer() = default;

GdprPopLayer::~GdprPopLayer() {
    // A popup destroyed without having been closed counts as a no. The target of that slot must
    // therefore still be alive here; an empty slot does nothing.
    if (!m_bClosed) m_no.run();
}

bool GdprPopLayer::init() {
    if (!TnLayer::init()) return false;
    Sprite* backdrop = Sprite::create();
    backdrop->setTextureRect(Rect(0, 0, 720, 1280));
    backdrop->setColor(Color3B(0, 0, 0));
    backdrop->setOpacity(196);
    backdrop->setPosition(360, 640);
    const float sx = tnapp::screenScaleX();
    const float sy = tnapp::screenScaleY();
    // The backdrop takes the inverse of the screen scale: a scale of 0.8 gives 1.25, so its 720
    // units become 900. Zero or a negative scale falls back to 1, which also avoids a division by
    // zero.
    backdrop->setScale(sx > 0 ? 1.f / sx : 1.f, sy > 0 ? 1.f / sy : 1.f);
    addChild(backdrop);

    m_board = Sprite::createFromFile("gdpr/board.webp");
    // Without the board image an empty sprite of the full size takes its place, so after init
    // m_board can be used without a null test and the buttons have a parent.
    if (!m_board) {
        m_board = Sprite::create();
        m_board->setContentSize(Size(720, 1280));
    }
    m_board->setPosition(360, 640);
    addChild(m_board);

    m_closeButton = addButton("gdpr/bt_close.webp", click_selector(GdprPopLayer::closeCallBack), 580, 585);
    if (m_closeButton) {
        // With the anchor at the corner, (580, 585) is the button's lower left corner on the board
        // rather than its centre.
        m_closeButton->setAnchorPoint(Vec2(0, 0));
        m_closeButton->setLocalZOrder(100);
        m_closeButton->setVisible(false);
    }
    return true;
}

// Returns null when the image cannot be loaded, so a missing picture costs one button and not the
// whole popup. The position is relative to the board, which must exist before this is called.
TouchSprite* GdprPopLayer::addButton(const char* image, SEL_ClickEvent callback, float x, float y) {
    Sprite* normal = Sprite::createFromFile(image);
    if (!normal) return nullptr;
    Sprite* pressed = Sprite::createFromFile(image);
    pressed->setOpacity(200);
    pressed->setColor(Color3B(125, 147, 185));
    const float w = pressed->getContentSize().width;
    // Makes the pressed picture one unit narrower, so the button seems to give way: a width of 200
    // gives 199 / 200 = 0.995. An empty image keeps scale 1.
    pressed->setScale(w > 0 ? (w - 1) / w : 1.f);
    TouchSprite* button = new TouchSprite();
    if (!button->initWithNormalSprite(normal, pressed, nullptr, this, callback)) {
        button->release();
        return nullptr;
    }
    button->autorelease();
    button->setPosition(x, y);
    m_board->addChild(button);
    return button;
}

TouchSprite* GdprPopLayer::addYesBtn(const char* image, Ref* target, SEL_PopLayerFunc func, float x, float y) {
    // The slot is set before the button is made, so it stays set even if the image is missing. For
    // the no slot this means the back key still works.
    setYesClickFunc(target, func);
    return addButton(image, click_selector(GdprPopLayer::yesCallBack), x, y);
}
TouchSprite* GdprPopLayer::addNoBtn(const char* image, Ref* target, SEL_PopLayerFunc func, float x, float y) {
    setNoClickFunc(target, func);
    return addButton(image, click_selector(GdprPopLayer::noCallBack), x, y);
}
TouchSprite* GdprPopLayer::addOkBtn(const char* image, Ref* target, SEL_PopLayerFunc func, float x, float y) {
    setOkClickFunc(target, func);
    return addButton(image, click_selector(GdprPopLayer::okCallBack), x, y);
}
TouchSprite* GdprPopLayer::addExtraBtn(const char* image, Ref* target, SEL_PopLayerFunc func, float x, float y) {
    setExtraClickFunc(target, func);
    return addButton(image, click_selector(GdprPopLayer::extraCallBack), x, y);
}

void GdprPopLayer::setYesClickFunc(Ref* target, SEL_PopLayerFunc func) { m_yes = Slot{target, func}; }
void GdprPopLayer::setNoClickFunc(Ref* target, SEL_PopLayerFunc func) { m_no = Slot{target, func}; }
void GdprPopLayer::setOkClickFunc(Ref* target, SEL_PopLayerFunc func) { m_ok = Slot{target, func}; }
void GdprPopLayer::setExtraClickFunc(Ref* target, SEL_PopLayerFunc func) { m_extra = Slot{target, func}; }
void GdprPopLayer::setHideClickFunc(Ref* target, SEL_PopLayerFunc func) { m_hide = Slot{target, func}; }

void GdprPopLayer::hide_CloseX_Btn() {
    if (m_closeButton) m_closeButton->setVisible(false);
}

// The parent is asked for removal at most once, however many taps or keys arrive. Without a parent
// layer only the flag is set, which still keeps the destructor from running the no slot.
void GdprPopLayer::closeOnce() {
    if (!m_bClosed && m_parentLayer) m_parentLayer->removeLayerLater(this);
    m_bClosed = true;
}

void GdprPopLayer::OnClick_Hide_End() { closeOnce(); }

// Returns true for any event inside an enabled button, but acts only when the touch ends. The slot
// runs before closeOnce, so its method must not free the popup, which is still used afterwards.
bool GdprPopLayer::clicked(const Slot& slot, tagCLICK_EVENT_ID event, bool inside, bool close) {
    if (!m_touchListener->isEnabled() || !inside) return false;
    if (event != CLICK_EVENT_ENDED) return true;
    tnapp::playSoundEffect("MH_BTN_CLICK");
    slot.run();
    if (close) closeOnce();
    return true;
}

bool GdprPopLayer::yesCallBack(Ref*, Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return clicked(m_yes, event, inside, true);
}
bool GdprPopLayer::noCallBack(Ref*, Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return clicked(m_no, event, inside, true);
}
bool GdprPopLayer::okCallBack(Ref*, Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return clicked(m_ok, event, inside, true);
}
bool GdprPopLayer::extraCallBack(Ref*, Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    // The extra action leaves the popup open, so the user can come back from it and still choose.
    return clicked(m_extra, event, inside, false);
}
bool GdprPopLayer::closeCallBack(Ref*, Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return clicked(m_hide, event, inside, true);
}

void GdprPopLayer::onKeyReleased(KeyCode key, Event*) {
    // Back is ignored until the layer has been entered and after it was closed, so the action
    // cannot run twice.
    if (key != KeyCode::BACK || !m_keyListener->isEnabled() || !m_bEntered || m_bClosed) return;
    if (m_no.isSet())
        m_no.run();
    else
        m_hide.run();
    closeOnce();
}
