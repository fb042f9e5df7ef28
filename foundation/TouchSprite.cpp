/*
 * Acts as a button: a sprite with up to three child images, for the normal, pressed and disabled
 * looks, that tests touches against its box and reports them to a member function of a target.
 * onEnter registers the multi-touch listener, whose handlers follow a press from began to ended;
 * m_bTracking is set when the target accepts the began event and gates the moves and the end.
 * updateImagesVisibility picks the image for the enabled state, while selected and unselected
 * switch the pressed look. The free functions at the end pause, test and measure arbitrary nodes.
 */
#include "foundation/TouchSprite.h"

#include "engine/Director.h"
#include "engine/SpriteFrame.h"
#include "foundation/tnutils.h"

using namespace engine;

TouchSprite::TouchSprite()
    : m_clickEvent(CLICK_EVENT_BEGAN), m_singleTouchListener(TouchListenerOneByOne::create()),
      m_multiTouchListener(TouchListenerAllAtOnce::create()), m_bTouchEnable(false), m_bSelected(false),
      m_bEnabled(false), m_pTarget(nullptr), m_pCallback(nullptr), m_pNormalImage(nullptr),
      m_pSelectedImage(nullptr), m_pDisabledImage(nullptr), m_bTracking(false) {
    m_singleTouchListener->retain();
    m_multiTouchListener->retain();
    m_singleTouchListener->setSwallowTouches(true);
    m_multiTouchListener->setEnabled(true);
    bindListeners();
}

void TouchSprite::bindListeners() {
    m_singleTouchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    m_singleTouchListener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    m_singleTouchListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    m_singleTouchListener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    m_multiTouchListener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
    m_multiTouchListener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
    m_multiTouchListener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
    m_multiTouchListener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) {
        onTouchesCancelled(t, e);
    };
}

TouchSprite::~TouchSprite() {
    // The lambdas bound to the listeners capture this, so both must leave the dispatcher before
    // the object is gone. The null check covers destruction when there is no director.
    if (Director* d = Director::peekInstance()) {
        d->getEventDispatcher()->removeListener(m_singleTouchListener);
        d->getEventDispatcher()->removeListener(m_multiTouchListener);
    }
    m_singleTouchListener->release();
    m_multiTouchListener->release();
}

TouchSprite* TouchSprite::create(const char* normal, const char* selected, const char* disabled, Ref* target,
                                 SEL_ClickEvent callback) {
    TouchSprite* s = new TouchSprite();
    if (!s->init()) {
        delete s;
        return nullptr;
    }
    s->initWithNormalImage(normal, selected, disabled, target, callback);
    s->autorelease();
    return s;
}

TouchSprite* TouchSprite::createWithSpriteFrameName(const char* normal, const char* selected, const char* disabled,
                                                    Ref* target, SEL_ClickEvent callback) {
    TouchSprite* s = new TouchSprite();
    if (!s->init()) {
        delete s;
        return nullptr;
    }
    s->initWithNormalImageFrameName(normal, selected, disabled, target, callback);
    s->autorelease();
    return s;
}

bool TouchSprite::initWithNormalImage(const char* normal, const char* selected, const char* disabled, Ref* target,
                                      SEL_ClickEvent callback) {
    // A null name leaves that image out; initWithNormalSprite accepts null for each of the three.
    Node* n = normal != nullptr ? Sprite::createFromFile(normal) : nullptr;
    Node* s = selected != nullptr ? Sprite::createFromFile(selected) : nullptr;
    Node* d = disabled != nullptr ? Sprite::createFromFile(disabled) : nullptr;
    return initWithNormalSprite(n, s, d, target, callback);
}

bool TouchSprite::initWithNormalImageFrameName(const char* normal, const char* selected, const char* disabled,
                                               Ref* target, SEL_ClickEvent callback) {
    Node* n = normal != nullptr ? Sprite::createFromFrameName(normal) : nullptr;
    Node* s = selected != nullptr ? Sprite::createFromFrameName(selected) : nullptr;
    Node* d = disabled != nullptr ? Sprite::createFromFrameName(disabled) : nullptr;
    return initWithNormalSprite(n, s, d, target, callback);
}

void TouchSprite::installImage(Node* image, int z, int tag) {
    // Anchored at its corner, an image whose position is the origin lines up with the corner of
    // the button's content box instead of being centred on it.
    image->setAnchorPoint(Vec2(0, 0));
    addChild(image, z, tag);
}

bool TouchSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled, Ref* target,
                                       SEL_ClickEvent callback) {
    m_pTarget = target;
    m_pCallback = callback;
    if (target != nullptr) m_bTouchEnable = true;
    if (normal != nullptr) {
        installImage(normal, kNormalZ, kNormalTag);
        normal->setVisible(true);
        m_pNormalImage = normal;
        // The touch area follows the normal image, because rect() is built from this content size.
        // The other two images do not affect it.
        setContentSize(normal->getContentSize());
    }
    if (selected != nullptr) {
        installImage(selected, kSelectedZ, kSelectedTag);
        selected->setVisible(false);
        m_pSelectedImage = selected;
    }
    if (disabled != nullptr) {
        installImage(disabled, kDisabledZ, kDisabledTag);
        disabled->setVisible(false);
        m_pDisabledImage = disabled;
    }
    // m_bEnabled starts out false, so on a new button this call gets past the early return in
    // setEnabled and refreshes the images.
    setEnabled(true);
    m_bSelected = false;
    return true;
}

// The target is stored without a retain, so it has to outlive its use here or be replaced. A null
// target leaves m_bTouchEnable as it was, but canReport still refuses because it checks both
// pointers itself.
void TouchSprite::setCallBack(Ref* target, SEL_ClickEvent callback) {
    m_pTarget = target;
    m_pCallback = callback;
    if (target != nullptr) m_bTouchEnable = true;
}

void TouchSprite::touchDelegateRetain() { retain(); }
void TouchSprite::touchDelegateRelease() { release(); }

void TouchSprite::selected() {
    m_bSelected = true;
    if (m_pNormalImage == nullptr) return;
    if (m_pDisabledImage != nullptr) m_pDisabledImage->setVisible(false);
    // Without a pressed image the normal one stays up, so the button does not vanish while held.
    if (m_pSelectedImage != nullptr) {
        m_pNormalImage->setVisible(false);
        m_pSelectedImage->setVisible(true);
    } else {
        m_pNormalImage->setVisible(true);
    }
}

void TouchSprite::unselected() {
    m_bSelected = false;
    // A press cancelled after the button was disabled must end on the disabled look, not on the
    // normal image that the lines below would show.
    if (!m_bEnabled) {
        updateImagesVisibility();
        return;
    }
    if (m_pNormalImage == nullptr) return;
    m_pNormalImage->setVisible(true);
    if (m_pSelectedImage != nullptr) m_pSelectedImage->setVisible(false);
    if (m_pDisabledImage != nullptr) m_pDisabledImage->setVisible(false);
}

bool TouchSprite::isSelected() { return m_bSelected; }

void TouchSprite::setEnabled(bool enabled) {
    if (m_bEnabled == enabled) return;
    m_bEnabled = enabled;
    updateImagesVisibility();
}

bool TouchSprite::isEnabled() { return m_bEnabled; }

// A disabled button without a disabled image falls through to the normal one. The pressed image is
// hidden on both paths, so a call during a press drops the pressed look while m_bSelected keeps
// its value.
void TouchSprite::updateImagesVisibility() {
    if (!m_bEnabled && m_pDisabledImage != nullptr) {
        if (m_pNormalImage != nullptr) m_pNormalImage->setVisible(false);
        if (m_pSelectedImage != nullptr) m_pSelectedImage->setVisible(false);
        m_pDisabledImage->setVisible(true);
        return;
    }
    if (m_pNormalImage != nullptr) m_pNormalImage->setVisible(true);
    if (m_pSelectedImage != nullptr) m_pSelectedImage->setVisible(false);
    if (m_pDisabledImage != nullptr) m_pDisabledImage->setVisible(false);
}

void TouchSprite::setNormalImage(Node* image) {
    // Needed before the removal below: setting the same node again would otherwise take it out of
    // the tree and then try to install it.
    if (image == m_pNormalImage) return;
    if (m_pNormalImage != nullptr) removeChild(m_pNormalImage, true);
    m_pNormalImage = image;
    if (image != nullptr) {
        installImage(image, kNormalZ, kNormalTag);
        // With a null image this is skipped, and the button keeps its former size and touch area.
        setContentSize(image->getContentSize());
    }
    updateImagesVisibility();
}

void TouchSprite::setSelectedImage(Node* image) {
    // The normal image is already a child and cannot also serve as the pressed one. Null is let
    // through and removes the current pressed image.
    if (image != nullptr && image == m_pNormalImage) return;
    if (image == m_pSelectedImage) return;
    if (image != nullptr) installImage(image, kSelectedZ, kSelectedTag);
    // For a moment the old and new images share a tag, so the old one is removed by pointer.
    if (m_pSelectedImage != nullptr) removeChild(m_pSelectedImage, true);
    m_pSelectedImage = image;
    updateImagesVisibility();
}

void TouchSprite::setDisabledImage(Node* image) {
    if (image != nullptr && image == m_pNormalImage) return;
    if (image == m_pDisabledImage) return;
    if (image != nullptr) installImage(image, kDisabledZ, kDisabledTag);
    if (m_pDisabledImage != nullptr) removeChild(m_pDisabledImage, true);
    m_pDisabledImage = image;
    updateImagesVisibility();
}

namespace {

// Takes over the frame alone: colour, opacity and scale of the source are not copied. Gives null
// for a node that is not a Sprite or has no frame.
Sprite* copyOfFrame(Node* image) {
    Sprite* s = dynamic_cast<Sprite*>(image);
    if (s == nullptr) return nullptr;
    SpriteFrame* frame = s->getFrame();
    return frame != nullptr ? Sprite::createFromFrame(frame) : nullptr;
}

// Scale that makes an extent one unit smaller: 100 gives 99 / 100 = 0.99. Zero or less gives 1,
// which avoids dividing by zero.
float shrinkBy1(float extent) { return extent > 0 ? (extent - 1) / extent : 1.0f; }

}  // namespace

// Derives the pressed look from the normal frame. A 100 by 50 image gets scales 0.99 and 0.98,
// about 90 percent opacity (230 of 255) and about 77 percent of each colour channel (196 of 255).
// If no copy can be made, the present pressed image stays.
void TouchSprite::setSelectedImageAutoCreate() {
    if (m_pNormalImage == nullptr) return;
    Sprite* pressed = copyOfFrame(m_pNormalImage);
    if (pressed == nullptr) return;
    const Size& size = m_pNormalImage->getContentSize();
    pressed->setScale(shrinkBy1(size.width), shrinkBy1(size.height));
    pressed->setOpacity(230);
    setSelectedImage(pressed);
    pressed->setColor(Color3B(196, 196, 196));
}

void TouchSprite::setDisabledImageAutoCreate() {
    if (m_pNormalImage == nullptr) return;
    Sprite* grey = copyOfFrame(m_pNormalImage);
    if (grey == nullptr) return;
    tnutils::graySprite(grey);
    setDisabledImage(grey);
}

// The box relative to the anchor point, to match the anchor-space touch it is compared with. A
// size of 100 by 40 with anchor (0.5, 0.5) gives (-50, -20, 100, 40).
Rect TouchSprite::rect() {
    const Size& s = getContentSize();
    const Vec2& a = getAnchorPoint();
    return Rect(-a.x * s.width, -a.y * s.height, s.width, s.height);
}

bool TouchSprite::containsTouchLocation(Touch* touch) {
    if (touch == nullptr) return false;
    return rect().containsPoint(convertTouchToAnchorSpace(touch));
}

// The leading :: reaches the free function; without it the method would call itself.
bool TouchSprite::getIsParentVisible(Node* node) { return ::getIsParentVisible(node); }

// Checks the two pointers only, so unlike the touch handlers it also gets through when the button
// is disabled or hidden.
bool TouchSprite::OnClick(Ref* sender, Touch* touch, tagCLICK_EVENT_ID event, int tag, bool inside) {
    if (m_pTarget == nullptr || m_pCallback == nullptr) return false;
    return (m_pTarget->*m_pCallback)(sender, touch, event, tag, inside);
}

bool TouchSprite::canReport() {
    return m_bTouchEnable && m_bEnabled && m_pTarget != nullptr && m_pCallback != nullptr && ::getIsParentVisible(this);
}

// Calls through both pointers unchecked, so canReport must have returned true just before.
bool TouchSprite::report(Touch* touch, tagCLICK_EVENT_ID event, bool inside) {
    return (m_pTarget->*m_pCallback)(this, touch, event, getTag(), inside);
}

// ---- single touch (never registered; callable as virtual operations) ----

bool TouchSprite::onTouchBegan(Touch* touch, Event*) {
    m_clickEvent = CLICK_EVENT_BEGAN;
    // The order of the tests matters: canReport guards the pointers that report uses, and the
    // target's answer decides whether the press is taken.
    if (containsTouchLocation(touch) && canReport() && report(touch, CLICK_EVENT_BEGAN, true)) {
        selected();
        return true;
    }
    return false;
}

void TouchSprite::onTouchMoved(Touch* touch, Event*) {
    m_clickEvent = CLICK_EVENT_MOVED;
    bool inside = containsTouchLocation(touch);
    if (inside)
        selected();
    else
        unselected();
    if (canReport()) report(touch, CLICK_EVENT_MOVED, inside);
}

void TouchSprite::onTouchEnded(Touch* touch, Event*) {
    m_clickEvent = CLICK_EVENT_ENDED;
    if (canReport()) {
        unselected();
        report(touch, CLICK_EVENT_ENDED, containsTouchLocation(touch));
    }
}

void TouchSprite::onTouchCancelled(Touch*, Event*) { unselected(); }

// ---- multi touch: only the first touch of each list counts ----

void TouchSprite::onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (!m_multiTouchListener->isEnabled() || touches.empty()) return;
    Touch* touch = touches[0];
    m_clickEvent = CLICK_EVENT_BEGAN;
    if (!containsTouchLocation(touch) || !canReport()) return;
    // The target may remove this button from its handler: keep it alive until we are done.
    retain();
    // The target can decline by returning false; no press is then tracked, and the moves and the
    // end that follow are ignored.
    if (report(touch, CLICK_EVENT_BEGAN, true)) {
        selected();
        m_bTracking = true;
        event->stopPropagation();
    }
    // This may drop the last reference, so no member may be used after it.
    release();
}

void TouchSprite::onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {
    if (!m_multiTouchListener->isEnabled() || touches.empty() || !m_bTracking) return;
    Touch* touch = touches[0];
    m_clickEvent = CLICK_EVENT_MOVED;
    bool inside = containsTouchLocation(touch);
    if (inside) {
        selected();
    } else {
        // A tracked move outside the button is kept from later listeners whatever the target
        // answers. Tracking goes on, so sliding back in shows the pressed look again.
        event->stopPropagation();
        unselected();
    }
    if (canReport()) {
        retain();
        if (report(touch, CLICK_EVENT_MOVED, inside)) event->stopPropagation();
        release();
    }
}

void TouchSprite::onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {
    if (!m_multiTouchListener->isEnabled() || touches.empty() || !m_bTracking) return;
    Touch* touch = touches[0];
    m_clickEvent = CLICK_EVENT_ENDED;
    // A release outside is still reported, with inside false, which lets the target tell a click
    // from a press that slid off.
    bool inside = containsTouchLocation(touch);
    if (!inside) {
        event->stopPropagation();
        m_bTracking = false;
    }
    if (canReport()) {
        // Look and tracking are reset before the target is told, so a change its handler makes,
        // such as disabling the button, is not undone afterwards.
        unselected();
        m_bTracking = false;
        retain();
        if (report(touch, CLICK_EVENT_ENDED, inside)) event->stopPropagation();
        release();
    }
}

// The target is not told of a cancel, so it cannot count on an ended event for each began event it
// accepted.
void TouchSprite::onTouchesCancelled(const std::vector<Touch*>&, Event*) {
    if (!m_multiTouchListener->isEnabled()) return;
    unselected();
    m_bTracking = false;
}

// ---- lifecycle and look ----

void TouchSprite::onEnter() {
    Sprite::onEnter();
    Director::getInstance()->getEventDispatcher()->addListenerForNode(m_multiTouchListener, this);
    // A press cut short by leaving the scene must not carry on after the next entry.
    m_bTracking = false;
}

void TouchSprite::onExit() {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->removeListener(m_multiTouchListener);
    dispatcher->removeListener(m_singleTouchListener);
    m_bTracking = false;
    Sprite::onExit();
}

void TouchSprite::setVisible(bool visible) {
    Sprite::setVisible(visible);
    if (m_pNormalImage != nullptr) m_pNormalImage->setVisible(visible);
    if (m_pSelectedImage != nullptr) m_pSelectedImage->setVisible(visible);
    if (m_pDisabledImage != nullptr) m_pDisabledImage->setVisible(visible);
    // Has the last word on the flags set above: after hiding, one image is flagged visible again,
    // and it is the button's own flag that keeps getIsParentVisible false.
    updateImagesVisibility();
}

// Overwrites the images' own values, so a pressed image from setSelectedImageAutoCreate loses its
// 230. setColor does the same to its tint.
void TouchSprite::setOpacity(uint8_t opacity) {
    Sprite::setOpacity(opacity);
    if (m_pNormalImage != nullptr) m_pNormalImage->setOpacity(opacity);
    if (m_pSelectedImage != nullptr) m_pSelectedImage->setOpacity(opacity);
    if (m_pDisabledImage != nullptr) m_pDisabledImage->setOpacity(opacity);
}

void TouchSprite::setColor(const Color3B& color) {
    Sprite::setColor(color);
    if (m_pNormalImage != nullptr) m_pNormalImage->setColor(color);
    if (m_pSelectedImage != nullptr) m_pSelectedImage->setColor(color);
    if (m_pDisabledImage != nullptr) m_pDisabledImage->setColor(color);
}

// ---- node-tree functions ----

namespace {
// Goes depth first, each child before its own children. The node passed in is not itself paused or
// resumed.
void pauseOrResumeBelow(Node* node, bool pause) {
    if (node == nullptr) return;
    Vector<Node*> children = node->getChildren();  // retained copy: handlers may change the tree
    for (Node* child : children) {
        if (pause)
            child->pause();
        else
            child->resume();
        pauseOrResumeBelow(child, pause);
    }
}
}  // namespace

void childAllPauseActionScheduler(Node* node) { pauseOrResumeBelow(node, true); }
void childAllResumeActionScheduler(Node* node) { pauseOrResumeBelow(node, false); }

// The walk starts at the node itself, so its own flag counts as well as those of its ancestors.
// Null counts as not visible.
bool getIsParentVisible(Node* node) {
    if (node == nullptr) return false;
    for (Node* n = node; n != nullptr; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// Asks the children first and tests the node's own box last, so a child lying outside its parent's
// box can still be hit. A hidden node rules out everything below it.
bool childContainTouch(Node* node, Touch* touch) {
    if (node == nullptr || touch == nullptr || !getIsParentVisible(node)) return false;
    if (node->getChildrenCount() > 0) {
        for (Node* child : node->getChildren())
            if (child != nullptr && childContainTouch(child, touch)) return true;
    }
    // A node counts only if its user data points to a nonzero byte. Nodes passed through here must
    // therefore hold either null or a pointer to a readable byte.
    const unsigned char* flag = static_cast<const unsigned char*>(node->getUserData());
    if (flag == nullptr || *flag == 0) return false;
    const Size& s = node->getContentSize();
    const Vec2& a = node->getAnchorPoint();
    return Rect(-a.x * s.width, -a.y * s.height, s.width, s.height).containsPoint(node->convertTouchToAnchorSpace(touch));
}

// Adds up the positions of the ancestors, leaving out the node's own; scale, rotation and anchors
// are ignored. For a node in a panel at (10, 20), inside a layer at (100, 0) with no parent of its
// own, the result is (110, 20).
Vec2 getParentPos(Node* node) {
    if (node == nullptr || node->getParent() == nullptr) return Vec2(0, 0);
    Node* parent = node->getParent();
    return parent->getPosition() + getParentPos(parent);
}

// Scale factor that widens a node of scale 1 by x units: width 50 and x 10 give 60 / 50 = 1.2.
// Zero width gives 1. The node must not be null.
float getScaleXAdd(Node* node, float x) {
    float w = node->getContentSize().width;
    return w != 0 ? (w + x) / w : 1.0f;
}

// A negative y shrinks: height 40 and y -4 give 0.9.
float getScaleYAdd(Node* node, float y) {
    float h = node->getContentSize().height;
    return h != 0 ? (h + y) / h : 1.0f;
}
