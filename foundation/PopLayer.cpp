/*
 * Builds a popup from a backdrop, a panel and the panel's children, and turns button clicks and
 * the back key into callbacks followed by a single removal request. init() creates the nodes and
 * ends in setPopSize(), which lays them out, so the setters and button builders need a layer that
 * came through create(). The builders store a target and a member function in a slot and tie the
 * button to the matching handler. The handlers meet in clicked(), which runs the slot and then
 * calls closeOnce(). m_bClosing links closing with the destructor, which runs m_noClick only if no
 * close was begun.
 */
#include "foundation/PopLayer.h"

#include <algorithm>

#include "engine/Director.h"
#include "foundation/AppLink.h"

using namespace engine;

PopLayer::PopLayer()
    : m_popSize(640, 481), m_backdrop(nullptr), m_panel(nullptr), m_closeButton(nullptr), m_bClosing(false), m_messageLabel(nullptr) {}

// The slot holds a raw pointer, so the target given to setNoClickFunc() must still be alive at
// this point. A layer that create() deletes after a failed init() also passes here, but its slot
// is empty and run() does nothing.
PopLayer::~PopLayer() {
    // Torn down with its screen while still open.
    if (!m_bClosing) m_noClick.run();
}

// The result is autoreleased, so the caller must add it to a parent or retain it to keep it. It is
// nullptr when init() fails.
PopLayer* PopLayer::create() {
    PopLayer* p = new PopLayer();
    if (!p->init()) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

// If the layer cannot be made, the scene is still returned, just without a popup in it.
Scene* PopLayer::scene() {
    Scene* scene = Scene::create();
    PopLayer* layer = PopLayer::create();
    if (scene != nullptr && layer != nullptr) scene->addChild(layer);
    return scene;
}

bool PopLayer::init() {
    if (!TnLayer::init()) return false;

    Size visible = Director::getInstance()->getVisibleSize();
    Sprite* backdrop = Sprite::create();
    if (backdrop != nullptr) {
        backdrop->setPosition(visible.width / 2, visible.height / 2);
        backdrop->setColor(Color3B(0, 0, 0));
        backdrop->setOpacity(196);
        backdrop->setTextureRect(Rect(0, 0, 720, 1280));
        // The 720 x 1280 rectangle is scaled by the reciprocal of the screen factors: a factor of
        // 0.5 doubles it, a factor of 2 halves it.
        backdrop->setScaleX(1.0f / tnapp::screenScaleX());
        backdrop->setScaleY(1.0f / tnapp::screenScaleY());
        addChild(backdrop, 0);
        m_backdrop = backdrop;
    }

    m_panel = NineSliceSprite::createFromFrameName("nopolygon/mh/popup_panel1.webp", Rect(319, 239, 2, 2));
    // From here on m_panel is never null, and the layout methods rely on that by using it without
    // a check. The other nodes may be missing and are checked at each use.
    if (m_panel == nullptr) {
        // A missing frame only leaves the panel without an image.
        m_panel = new NineSliceSprite();
        m_panel->init();
        m_panel->autorelease();
    }
    // This is the middle of the 720 x 1280 design area: 720 / 2 and 1280 / 2.
    m_panel->setPosition(360, 640);
    addChild(m_panel, 1);

    m_closeButton = TouchSprite::createWithSpriteFrameName("common/mh/btn_close.webp", nullptr, nullptr, this,
                                                           click_selector(PopLayer::OnClick_Hide));
    if (m_closeButton != nullptr) {
        m_closeButton->setAnchorPoint(Vec2(0, 0));
        m_closeButton->setSelectedImageAutoCreate();
        // Order 100 keeps the close button above the message (7), a background sprite (5) and the
        // yes, no and ok buttons (20, 30, 40).
        m_panel->addChild(m_closeButton, 100);
    }

    m_messageLabel = Label::createWithSystemFont("", "", 28, Size(m_panel->getContentSize().width - 60, 0),
                                                 TextHAlign::CENTER, TextVAlign::CENTER);
    if (m_messageLabel != nullptr) {
        m_messageLabel->setTextColor(Color4B(0, 0, 0, 255));
        m_panel->addChild(m_messageLabel, 7);
    }

    // Must come last: it positions the close button and the label, which have to exist by now, and
    // replaces the label width taken above from the panel's first size.
    setPopSize(640, 481);
    return true;
}

Label* PopLayer::getMessageLabel() { return m_messageLabel; }
void PopLayer::setMessageLabel(Label* label) { m_messageLabel = label; }

// Lays the popup out again from the lower left corner. At 640 x 481 the close button goes to (586,
// 427) and the label to (320, 280.5) with a width of 580. The label's position and dimensions are
// overwritten, so call this before the setMessage... layout methods. Buttons and background
// sprites added earlier stay where they are.
void PopLayer::setPopSize(float w, float h) {
    m_popSize = Size(w, h);
    m_panel->setContentSize(m_popSize);
    if (m_closeButton != nullptr) m_closeButton->setPosition(w - 54, h - 54);
    if (m_messageLabel != nullptr) {
        m_messageLabel->setPosition(w / 2, h / 2 + 40);
        m_messageLabel->setDimensions(w - 60, 0);
    }
}

void PopLayer::setMessage(const char* text) {
    if (m_messageLabel != nullptr) m_messageLabel->setString(text != nullptr ? text : "");
}

void PopLayer::setMessageColor(unsigned char r, unsigned char g, unsigned char b) {
    if (m_messageLabel != nullptr) m_messageLabel->setTextColor(Color4B(r, g, b, 255));
}

void PopLayer::setMessageDimension(float w, float h) {
    if (m_messageLabel != nullptr) m_messageLabel->setDimensions(w, h);
}

// Takes a fraction of the panel width, clamped to 0..1, and not a coordinate. On a 640 wide panel
// 0 gives 24 and 0.5 gives 24 + 0.5 * 620 = 334. The width is read at the call, so a later resize
// does not carry the fraction along.
void PopLayer::setMessagePositionX(float f) {
    f = std::min(std::max(f, 0.0f), 1.0f);
    if (m_messageLabel != nullptr) m_messageLabel->setPositionX(24 + f * (m_panel->getContentSize().width - 20));
}

// Same rule on the height: on a 481 high panel 0.5 gives 24 + 0.5 * 461 = 254.5.
void PopLayer::setMessagePositionY(float f) {
    f = std::min(std::max(f, 0.0f), 1.0f);
    if (m_messageLabel != nullptr) m_messageLabel->setPositionY(24 + f * (m_panel->getContentSize().height - 20));
}

// Hiding the button also changes the back key: onKeyReleased() tests its visibility and, with no
// slot bound for "no", goes on to the ok slot.
void PopLayer::hide_Back_Btn() {
    if (m_closeButton != nullptr) m_closeButton->setVisible(false);
}

void PopLayer::setBackdropOpacity(unsigned char opacity) {
    if (m_backdrop != nullptr) m_backdrop->setOpacity(opacity);
}

// Only the panel's opacity changes. The node stays, because it is the parent of the message and
// the buttons and its size is the base of the layout.
void PopLayer::hide_Back_Img() { m_panel->setOpacity(0); }

// fx and fy are fractions of the panel size and are not clamped: 0.5, 0.5 on a 640 x 481 panel
// places the sprite at (320, 240.5). Order 5 puts it below the message.
void PopLayer::setBackground(Sprite* sprite, float fx, float fy) {
    if (sprite == nullptr) return;
    const Size& s = m_panel->getContentSize();
    sprite->setPosition(s.width * fx, s.height * fy);
    m_panel->addChild(sprite, 5);
}

// Common path of the twelve add... methods, which differ only in slot, handler, order and image
// source. With fromFrames the names are sprite frames, otherwise image files.
TouchSprite* PopLayer::addButton(Slot& slot, SEL_ClickEvent handler, int z, const char* normal, const char* pressed,
                                 bool fromFrames, float x, float y, Ref* target, SEL_PopLayerFunc callback) {
    // The slot is bound before the button is made, so it stays bound even when nullptr is
    // returned, and the back key can still run it.
    slot.target = target;
    slot.func = callback;
    TouchSprite* button = fromFrames ? TouchSprite::createWithSpriteFrameName(normal, nullptr, nullptr, this, handler)
                                     : TouchSprite::create(normal, nullptr, nullptr, this, handler);
    if (button == nullptr) return nullptr;
    if (pressed != nullptr) {
        Node* image = fromFrames ? static_cast<Node*>(Sprite::createFromFrameName(pressed))
                                 : static_cast<Node*>(Sprite::createFromFile(pressed));
        // If the pressed image fails to load, the button is kept without one; the generated look
        // below is only for callers that pass no pressed name.
        if (image != nullptr) button->setSelectedImage(image);
    } else if (Sprite* n = dynamic_cast<Sprite*>(button->getNormalImage())) {
        // Pressed look made here: same image, a little smaller, dimmed.
        SpriteFrame* frame = n->getFrame();
        Sprite* copy = frame != nullptr ? Sprite::createFromFrame(frame) : nullptr;
        if (copy != nullptr) {
            float w = button->getContentSize().width;
            copy->setOpacity(200);
            // Shrinks the copy by one unit of width: a 200 wide button gives 199 / 200 = 0.995. A
            // zero width would divide by zero, so it keeps scale 1.
            copy->setScale(w > 0 ? (w - 1) / w : 1.0f);
            copy->setColor(Color3B(200, 200, 200));
            button->setSelectedImage(copy);
        }
    }
    button->setPosition(x, y);
    m_panel->addChild(button, z);
    return button;
}

TouchSprite* PopLayer::addYesBtnFrame(const char* frame, float x, float y, Ref* target, SEL_PopLayerFunc callback) {
    return addButton(m_yes, click_selector(PopLayer::yesCallBack), 20, frame, nullptr, true, x, y, target, callback);
}
TouchSprite* PopLayer::addNoBtnFrame(const char* frame, float x, float y, Ref* target, SEL_PopLayerFunc callback) {
    return addButton(m_no, click_selector(PopLayer::noCallBack), 30, frame, nullptr, true, x, y, target, callback);
}
TouchSprite* PopLayer::addOkBtnFrame(const char* frame, float x, float y, Ref* target, SEL_PopLayerFunc callback) {
    return addButton(m_ok, click_selector(PopLayer::okCallBack), 40, frame, nullptr, true, x, y, target, callback);
}
TouchSprite* PopLayer::addYesBtnFrame(const char* normal, const char* pressed, float x, float y, Ref* target,
                                      SEL_PopLayerFunc callback) {
    return addButton(m_yes, click_selector(PopLayer::yesCallBack), 20, normal, pressed, true, x, y, target, callback);
}
TouchSprite* PopLayer::addNoBtnFrame(const char* normal, const char* pressed, float x, float y, Ref* target,
                                     SEL_PopLayerFunc callback) {
    return addButton(m_no, click_selector(PopLayer::noCallBack), 30, normal, pressed, true, x, y, target, callback);
}
TouchSprite* PopLayer::addOkBtnFrame(const char* normal, const char* pressed, float x, float y, Ref* target,
                                     SEL_PopLayerFunc callback) {
    return addButton(m_ok, click_selector(PopLayer::okCallBack), 40, normal, pressed, true, x, y, target, callback);
}
TouchSprite* PopLayer::addYesBtn(const char* file, float x, float y, Ref* target, SEL_PopLayerFunc callback) {
    return addButton(m_yes, click_selector(PopLayer::yesCallBack), 20, file, nullptr, false, x, y, target, callback);
}
TouchSprite* PopLayer::addNoBtn(const char* file, float x, float y, Ref* target, SEL_PopLayerFunc callback) {
    return addButton(m_no, click_selector(PopLayer::noCallBack), 30, file, nullptr, false, x, y, target, callback);
}
TouchSprite* PopLayer::addOkBtn(const char* file, float x, float y, Ref* target, SEL_PopLayerFunc callback) {
    return addButton(m_ok, click_selector(PopLayer::okCallBack), 40, file, nullptr, false, x, y, target, callback);
}
TouchSprite* PopLayer::addYesBtn(const char* normal, const char* pressed, float x, float y, Ref* target,
                                 SEL_PopLayerFunc callback) {
    return addButton(m_yes, click_selector(PopLayer::yesCallBack), 20, normal, pressed, false, x, y, target, callback);
}
TouchSprite* PopLayer::addNoBtn(const char* normal, const char* pressed, float x, float y, Ref* target,
                                SEL_PopLayerFunc callback) {
    return addButton(m_no, click_selector(PopLayer::noCallBack), 30, normal, pressed, false, x, y, target, callback);
}
TouchSprite* PopLayer::addOkBtn(const char* normal, const char* pressed, float x, float y, Ref* target,
                                SEL_PopLayerFunc callback) {
    return addButton(m_ok, click_selector(PopLayer::okCallBack), 40, normal, pressed, false, x, y, target, callback);
}

void PopLayer::setNoClickFunc(Ref* target, SEL_PopLayerFunc callback) {
    m_noClick.target = target;
    m_noClick.func = callback;
}

void PopLayer::setHideClickFunc(Ref* target, SEL_PopLayerFunc callback) {
    m_hide.target = target;
    m_hide.func = callback;
}

// Asks the parent layer for removal at most once, however many clicks or keys arrive. The flag is
// set even without a parent layer, and from then on the destructor leaves m_noClick alone.
void PopLayer::closeOnce() {
    if (!m_bClosing && m_parentLayer != nullptr) m_parentLayer->removeLayerLater(this);
    m_bClosing = true;
}

void PopLayer::OnClick_Hide_End() { closeOnce(); }

bool PopLayer::clicked(const Slot& slot, tagCLICK_EVENT_ID event, bool inside) {
    // False means the event is not for this popup: its touch listener is off or the touch lies
    // outside the button.
    if (!m_touchListener->isEnabled() || !inside) return false;
    // Earlier phases of a touch inside the button are claimed but do nothing; only the end of the
    // touch counts as a click.
    if (event != CLICK_EVENT_ENDED) return true;
    tnapp::playSoundEffect("MH_BTN_CLICK");
    // The slot runs before the removal is requested, so the callback still finds the popup in
    // place. A callback that closes the popup itself is fine, because the closeOnce() below then
    // does nothing more.
    slot.run();
    closeOnce();
    return true;
}

bool PopLayer::yesCallBack(Ref*, Touch*, tagCLICK_EVENT_ID event, int, bool inside) { return clicked(m_yes, event, inside); }
bool PopLayer::noCallBack(Ref*, Touch*, tagCLICK_EVENT_ID event, int, bool inside) { return clicked(m_no, event, inside); }
bool PopLayer::okCallBack(Ref*, Touch*, tagCLICK_EVENT_ID event, int, bool inside) { return clicked(m_ok, event, inside); }
bool PopLayer::OnClick_Hide(Ref*, Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return clicked(m_hide, event, inside);
}

void PopLayer::onEnter() { TnLayer::onEnter(); }
void PopLayer::onExit() { TnLayer::onExit(); }
void PopLayer::update(float dt) { TnLayer::update(dt); }
void PopLayer::onKeyPressed(KeyCode key, Event* event) { TnLayer::onKeyPressed(key, event); }

void PopLayer::onKeyReleased(KeyCode key, Event* event) {
    // Acts on release, and only once the layer has been entered. The first match wins: a bound
    // "no" slot, then the hide slot if the close button is visible, then the ok slot. An unbound
    // slot does nothing, yet the popup closes all the same. No click sound is played on this path.
    if (m_keyListener->isEnabled() && m_bEntered && key == KeyCode::BACK) {
        if (m_no.isSet())
            m_no.run();
        else if (m_closeButton != nullptr && m_closeButton->isVisible())
            m_hide.run();
        else
            m_ok.run();
        closeOnce();
    }
    TnLayer::onKeyReleased(key, event);
}
