/*
 * Extends the scroll view with pinch zoom and drives dragging itself. A listener on a top layer
 * passes each event on by its number of touches: one goes to the drag handlers, two go to
 * pinchStep(). Drags use the base class's press, move and release steps, and zooming resizes the
 * inner container from a stored origin size. Both end in checkBoardPosition(), which keeps the
 * content over the view. The pinch state is the last finger distance, where 0 means that no pinch
 * is under way.
 */
#include "foundation/TNZoomScrollView.h"

#include "engine/Director.h"

using namespace engine;

TNZoomScrollView::TNZoomScrollView()
    : m_multiTouchListener(TouchListenerAllAtOnce::create()), m_singleTouchListener(TouchListenerOneByOne::create()),
      m_lastPinchDistance(0), m_zoom(1.0f), m_zoomSensitivity(0.005f), m_minZoom(1.0f), m_maxZoom(1.0f),
      m_bZoomOn(false), m_bOriginSizeSet(false), m_touchLayer(nullptr) {
    m_multiTouchListener->retain();
    m_singleTouchListener->retain();
    m_singleTouchListener->setSwallowTouches(false);
    // The callbacks capture a raw this, so the destructor has to take the listeners off the
    // dispatcher before the view is gone.
    m_multiTouchListener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
    m_multiTouchListener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
    m_multiTouchListener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
    m_multiTouchListener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) {
        onTouchesCancelled(t, e);
    };
    m_singleTouchListener->onTouchBegan = [this](Touch* t, Event* e) { return onZoomTouchBegan(t, e); };
    m_singleTouchListener->onTouchMoved = [this](Touch* t, Event* e) { onZoomTouchMoved(t, e); };
    m_singleTouchListener->onTouchEnded = [this](Touch* t, Event* e) { onZoomTouchEnded(t, e); };
    m_singleTouchListener->onTouchCancelled = [this](Touch* t, Event* e) { onZoomTouchCancelled(t, e); };
}

TNZoomScrollView::~TNZoomScrollView() {
    if (Director* d = Director::peekInstance()) {
        d->getEventDispatcher()->removeListener(m_multiTouchListener);
        d->getEventDispatcher()->removeListener(m_singleTouchListener);
    }
    m_multiTouchListener->release();
    m_singleTouchListener->release();
}

TNZoomScrollView* TNZoomScrollView::create() {
    TNZoomScrollView* v = new TNZoomScrollView();
    if (!v->init()) {
        delete v;
        return nullptr;
    }
    v->autorelease();
    return v;
}

bool TNZoomScrollView::init() {
    bool ok = ui::ScrollView::init();
    setTouchEnabled(false);  // this view drives the drag steps itself
    // Above all content, so that the view sees every touch before its children.
    m_touchLayer = Layer::create();
    addChild(m_touchLayer, 10000);
    // The listener is bound to the touch layer and not to the view, so it takes its place in the
    // node order from that layer.
    Director::getInstance()->getEventDispatcher()->addListenerForNode(m_multiTouchListener, m_touchLayer);
    m_maxZoom = 1.0f;
    m_zoomSensitivity = 0.005f;
    m_minZoom = 1.0f;
    m_bZoomOn = false;
    return ok;
}

// ---- touch routing ----

void TNZoomScrollView::onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (!m_multiTouchListener->isEnabled()) return;
    if (touches.size() == 1) onTouchBegan(touches[0], event);
}

// Counts the touches reported in this event. A single one drags and ends the pinch; three or more
// only end it. Clearing the distance makes the next two-finger move record afresh, so the zoom
// does not jump.
void TNZoomScrollView::onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {
    if (!m_multiTouchListener->isEnabled()) return;
    if (touches.size() == 1) {
        onTouchMoved(touches[0], event);
        m_lastPinchDistance = 0;
    } else if (touches.size() == 2) {
        pinchStep(touches[0], touches[1]);
    } else {
        m_lastPinchDistance = 0;
    }
}

void TNZoomScrollView::onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {
    if (!m_multiTouchListener->isEnabled()) return;
    if (touches.size() == 1) onTouchEnded(touches[0], event);
    m_lastPinchDistance = 0;
}

void TNZoomScrollView::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    if (!m_multiTouchListener->isEnabled()) return;
    if (touches.size() == 1) onTouchCancelled(touches[0], event);
}

bool TNZoomScrollView::onZoomTouchBegan(Touch*, Event*) { return true; }
void TNZoomScrollView::onZoomTouchMoved(Touch*, Event*) {}
void TNZoomScrollView::onZoomTouchEnded(Touch*, Event*) {}
void TNZoomScrollView::onZoomTouchCancelled(Touch*, Event*) {}

// ---- dragging ----

bool TNZoomScrollView::onTouchBegan(Touch* touch, Event* event) {
    bool hit = ui::Widget::onTouchBegan(touch, event);
    if (isTouchHit() && !isTouchTakenByChild()) pressStep(touch);
    return hit;
}

void TNZoomScrollView::onTouchMoved(Touch* touch, Event* event) {
    ui::Widget::onTouchMoved(touch, event);
    if (isTouchHit() && !isTouchTakenByChild()) {
        moveStep(touch);
        // Clamps after every move, so a drag cannot pull the content past its edge.
        checkBoardPosition(getInnerContainerPosition());
    }
}

void TNZoomScrollView::onTouchEnded(Touch* touch, Event* event) {
    ui::Widget::onTouchEnded(touch, event);
    if (!isTouchHit()) {
        // The mark is cleared on both ways out; left set, it would block the drag of the next
        // touch.
        clearTouchTakenByChild();
        return;
    }
    if (!isTouchTakenByChild()) releaseStep(touch);
    clearTouchTakenByChild();
}

void TNZoomScrollView::onTouchCancelled(Touch* touch, Event* event) {
    ui::Widget::onTouchCancelled(touch, event);
    if (!isTouchTakenByChild()) releaseStep(touch);
    clearTouchTakenByChild();
}

// Only a running auto scroll needs the frame time; drags and pinches move the content from their
// events.
void TNZoomScrollView::update(float dt) {
    if (isAutoScrolling()) advanceAutoScroll(dt);
}

// ---- zoom ----

void TNZoomScrollView::pinchStep(Touch* a, Touch* b) {
    Director* director = Director::getInstance();
    Vec2 pa = director->convertToGL(a->getLocationInView());
    Vec2 pb = director->convertToGL(b->getLocationInView());
    float d = pa.distance(pb);
    if (m_lastPinchDistance == 0) m_lastPinchDistance = d;  // the first step only records
    float z = getInnerContainer()->getScale() + (d - m_lastPinchDistance) * m_zoomSensitivity;
    if (z > m_maxZoom) z = m_maxZoom;
    if (z < m_minZoom) z = m_minZoom;  // the minimum wins when the bounds cross
    setZoom(z);
    // Recorded even when the zoom was clamped, so reversing the fingers takes effect at once.
    m_lastPinchDistance = d;
}

// Sets the size that counts as zoom 1. It does not resize anything by itself; the next setZoom()
// uses it.
void TNZoomScrollView::setOriginSize(const Size& size) {
    m_originSize = size;
    m_bOriginSizeSet = true;
}

// The first size set here also becomes the origin size. Later calls, including those from
// setZoom(), leave the origin alone.
void TNZoomScrollView::setInnerContainerSize(const Size& size) {
    ui::ScrollView::setInnerContainerSize(size);
    if (!m_bOriginSizeSet) setOriginSize(size);
}

// Needs an origin size first. The zoom is not limited here; only pinchStep() applies the bounds.
bool TNZoomScrollView::setZoom(float zoom) {
    // Position and old size are read before the resize, since both are needed for the shift below.
    Vec2 p = getInnerContainerPosition();
    m_zoom = zoom;
    getInnerContainer()->setScale(zoom);
    // Derived from the origin and not from the current size, so zooms do not multiply: an origin
    // of 1000 gives 1500 at 1.5 and then 2000 at 2.0. Going from 1000 to 1500 moves x by -(1500 -
    // 1000) / 2, so -200 becomes -450 before clamping.
    Size n(m_originSize.width * zoom, m_originSize.height * zoom);
    Size o = getInnerContainerSize();
    setInnerContainerSize(n);
    relayout();
    // Grow or shrink about the centre of the view.
    checkBoardPosition(Vec2(p.x - (n.width - o.width) / 2, p.y - (n.height - o.height) / 2));
    return true;
}

// Moves the inner container to the nearest allowed position. For a view of 600 and content of 1000
// the range is -400 to 0: 50 becomes 0, and -500 becomes -400 because -500 + 1000 falls short of
// 600.
bool TNZoomScrollView::checkBoardPosition(const Vec2& position) {
    const Size& v = getContentSize();
    Size inner = getInnerContainerSize();
    auto clampAxis = [](float p, float view, float content) {
        if (p >= 0) return 0.0f;
        if (p + content < view) return view - content;
        return p;
    };
    setInnerContainerPosition(Vec2(clampAxis(position.x, v.width, inner.width), clampAxis(position.y, v.height, inner.height)));
    return true;
}

void TNZoomScrollView::moveInnerPosition(const Vec2& delta) {
    // A running auto scroll would go on moving the content away from the position set here.
    stopAutoScroll();
    Vec2 p = getInnerContainerPosition() + delta;
    setInnerContainerPosition(p);
    checkBoardPosition(p);
}

void TNZoomScrollView::stopScrolling() { stopAutoScroll(); }

// Forgets the last finger distance, so the next pinch step only records.
void TNZoomScrollView::initTouchesZoom() { m_lastPinchDistance = 0; }

// The touch handlers also test the listener's enabled state, so switching it off stops both
// dragging and pinching.
void TNZoomScrollView::setZoomScrollTouchEnabled(bool enabled) {
    m_multiTouchListener->setEnabled(enabled);
    m_singleTouchListener->setEnabled(enabled);
}
