/*
 * Turns touches into scrolling of an inner container that holds the view's children. Widget owns
 * the touch listener and decides whether a touch hit; ScrollView then runs pressStep, moveStep and
 * releaseStep, which drag the container and measure its speed. A fast release starts a fling that
 * update() advances frame by frame; with _bounce on it may overshoot a bound and then return.
 * Positions are held between minInnerPosition and maxInnerPosition, and progress is reported
 * through the single callback. init() has to run first, since it creates the container and
 * schedules the updates.
 */
#include "engine/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Director.h"
#include "engine/Events.h"
#include "engine/Log.h"

namespace engine {
namespace ui {

namespace {
constexpr float kEps = 1e-4f;
constexpr double kMinSpan = 1.0 / 60.0;
constexpr size_t kWindow = 5;
}  // namespace

// ---- Widget ----

Widget::Widget() { _anchorPoint = Vec2(0.5f, 0.5f); }

Widget::~Widget() {
    // The listener's lambdas hold a bare this, so it has to leave the dispatcher before the widget
    // is gone.
    if (_listener) {
        if (Director* d = Director::peekInstance())
            if (d->getEventDispatcher()) d->getEventDispatcher()->removeListener(_listener);
        _listener->release();
        _listener = nullptr;
    }
}

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    if (enabled) {
        _listener = TouchListenerOneByOne::create();
        _listener->retain();
        _listener->setSwallowTouches(_swallow);
        _listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        _listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        _listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        _listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        if (dispatcher) dispatcher->addListenerForNode(_listener, this);
    } else if (_listener) {
        if (dispatcher) dispatcher->removeListener(_listener);
        _listener->release();
        _listener = nullptr;
    }
}

void Widget::setSwallowTouches(bool swallow) {
    _swallow = swallow;
    if (_listener) _listener->setSwallowTouches(swallow);
}

bool Widget::hitTest(const Vec2& world) const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return getWorldBoundingBox().containsPoint(world);
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
    if (!touch) return false;
    _touchBegan = touch->getLocation();
    _touchMoved = _touchBegan;
    // Kept for the whole gesture: ScrollView checks m_touchHit at each later step, so a drag goes
    // on after the finger leaves the box.
    m_touchHit = _enabled && hitTest(_touchBegan);
    return m_touchHit;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    if (touch) _touchMoved = touch->getLocation();
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    if (touch) _touchEnded = touch->getLocation();
}

void Widget::onTouchCancelled(Touch* touch, Event*) {
    if (touch) _touchEnded = touch->getLocation();
}

// ---- ScrollView ----

ScrollView::ScrollView() = default;

ScrollView::~ScrollView() {
    if (_inner) _inner->release();
}

ScrollView* ScrollView::create() {
    auto* v = new ScrollView();
    if (!v->init()) {
        delete v;
        return nullptr;
    }
    v->autorelease();
    return v;
}

bool ScrollView::init() {
    if (!Node::init()) return false;
    if (!_inner) {
        _inner = Node::create();
        _inner->retain();
        // The qualified call puts the container into the view itself; the view's own addChild
        // would hand it to _inner, which is the container.
        Node::addChild(_inner, 0);
    }
    Node::setContentSize(Size::ZERO);
    setTouchEnabled(true);
    scheduleUpdate();
    return true;
}

double ScrollView::now() {
    Director* d = Director::peekInstance();
    return d ? d->getTotalTime() : 0.0;
}

void ScrollView::emit(EventType t) {
    if (!_callback) return;
    EventCallback cb = _callback;  // the callback may replace itself
    cb(this, t);
}

void ScrollView::setContentSize(const Size& size) {
    Node::setContentSize(size);
    relayout();
}

void ScrollView::setInnerContainerSize(const Size& size) {
    if (!_inner) return;
    _inner->setContentSize(size);
    relayout();
}

const Size& ScrollView::getInnerContainerSize() const {
    static const Size none;
    return _inner ? _inner->getContentSize() : none;
}

const Vec2& ScrollView::getInnerContainerPosition() const {
    static const Vec2 none;
    return _inner ? _inner->getPosition() : none;
}

void ScrollView::placeInner(const Vec2& p) {
    if (_inner) _inner->setPosition(p);
}

void ScrollView::setInnerContainerPosition(const Vec2& p) {
    placeInner(p);
    emit(EventType::INNER_MOVED);
}

// Lower end of the inner position's range: a view 100 high with content 300 high gives y from
// -200, where showTop goes, to 0, where showBottom goes.
Vec2 ScrollView::minInnerPosition() const {
    const Size& v = getContentSize();
    const Size& i = getInnerContainerSize();
    return Vec2(v.width - i.width, v.height - i.height);
}

Vec2 ScrollView::maxInnerPosition() const {
    const Size& v = getContentSize();
    const Size& i = getInnerContainerSize();
    // Content smaller than the view: pinned at V - I on that axis.
    return Vec2(i.width < v.width ? v.width - i.width : 0.f, i.height < v.height ? v.height - i.height : 0.f);
}

Vec2 ScrollView::clampToBounds(const Vec2& p) const {
    const Vec2 lo = minInnerPosition(), hi = maxInnerPosition();
    return Vec2(std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y));
}

bool ScrollView::outOfBounds(const Vec2& p) const {
    const Vec2 lo = minInnerPosition(), hi = maxInnerPosition();
    return p.x < lo.x - kEps || p.x > hi.x + kEps || p.y < lo.y - kEps || p.y > hi.y + kEps;
}

Vec2 ScrollView::restrict(const Vec2& v) const {
    switch (_direction) {
        case Direction::NONE: return Vec2();
        case Direction::VERTICAL: return Vec2(0.f, v.y);
        case Direction::HORIZONTAL: return Vec2(v.x, 0.f);
        case Direction::BOTH: return v;
    }
    return v;
}

// Brings the position back into range after a size change and emits INNER_MOVED only when it
// really moved. With _bounce on, the position is left alone.
void ScrollView::relayout() {
    if (!_inner || _bounce) return;
    const Vec2 p = getInnerContainerPosition();
    const Vec2 c = clampToBounds(p);
    if (c != p) setInnerContainerPosition(c);
}

void ScrollView::addChild(Node* child) { addChild(child, child ? child->getLocalZOrder() : 0); }

void ScrollView::addChild(Node* child, int localZOrder) {
    if (_inner) {
        _inner->addChild(child, localZOrder);
    } else {
        Node::addChild(child, localZOrder);
    }
}

void ScrollView::addChild(Node* child, int localZOrder, int tag) {
    if (_inner) {
        _inner->addChild(child, localZOrder, tag);
    } else {
        Node::addChild(child, localZOrder, tag);
    }
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    if (_inner) {
        _inner->addChild(child, localZOrder, name);
    } else {
        Node::addChild(child, localZOrder, name);
    }
}

// Content lives under _inner, so it is removed there. A request to remove _inner itself is
// ignored, as the view's positions and children depend on it.
void ScrollView::removeChild(Node* child, bool cleanup) {
    if (child && _inner && child->getParent() == _inner) {
        _inner->removeChild(child, cleanup);
    } else if (child != _inner) {
        Node::removeChild(child, cleanup);
    }
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    if (_inner) _inner->removeAllChildrenWithCleanup(cleanup);
}

void ScrollView::showTop() {
    Vec2 p = getInnerContainerPosition();
    p.y = minInnerPosition().y;
    // A running scroll is ended first, or the next update() would move the content away again. Its
    // AUTO_SCROLL_DONE therefore arrives before INNER_MOVED.
    stopAutoScroll();
    setInnerContainerPosition(p);
}

void ScrollView::showBottom() {
    Vec2 p = getInnerContainerPosition();
    p.y = maxInnerPosition().y;
    stopAutoScroll();
    setInnerContainerPosition(p);
}

// ---- Touch steps ----

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    const bool hit = Widget::onTouchBegan(touch, event);
    if (hit && _touchEnabled) pressStep(touch);
    return hit;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    Widget::onTouchMoved(touch, event);
    if (m_touchHit && _touchEnabled) moveStep(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    Widget::onTouchEnded(touch, event);
    if (m_touchHit && _touchEnabled) releaseStep(touch);
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    Widget::onTouchCancelled(touch, event);
    if (m_touchHit && _touchEnabled) releaseStep(touch);
}

void ScrollView::pressStep(Touch*) {
    stopAutoScroll();
    _samples.clear();
    _windowStart = now();
    _dragging = false;
}

// Reports a bound only in the step that gets to it: with a lower bound of -200, a move from -190
// to -205 emits REACHED_TOP, a further one to -210 nothing. kEps makes a position within rounding
// of the bound count as there.
void ScrollView::emitReached(const Vec2& before, const Vec2& after) {
    const Vec2 lo = minInnerPosition(), hi = maxInnerPosition();
    if (_direction == Direction::VERTICAL || _direction == Direction::BOTH) {
        if (after.y <= lo.y + kEps && before.y > lo.y + kEps) emit(EventType::REACHED_TOP);
        if (after.y >= hi.y - kEps && before.y < hi.y - kEps) emit(EventType::REACHED_BOTTOM);
    }
    if (_direction == Direction::HORIZONTAL || _direction == Direction::BOTH) {
        if (after.x >= hi.x - kEps && before.x < hi.x - kEps) emit(EventType::REACHED_LEFT);
        if (after.x <= lo.x + kEps && before.x > lo.x + kEps) emit(EventType::REACHED_RIGHT);
    }
}

void ScrollView::moveStep(Touch* touch) {
    if (!touch || !_inner) return;
    // The finger's movement in the view's parent space.
    Node* parent = getParent();
    const Vec2 cur = touch->getLocation(), prev = touch->getPreviousLocation();
    Vec2 delta = parent ? parent->convertToNodeSpace(cur) - parent->convertToNodeSpace(prev) : cur - prev;
    delta = restrict(delta);

    if (!_dragging) {
        _dragging = true;
        emit(EventType::DRAG_BEGAN);
    }
    const Vec2 before = getInnerContainerPosition();
    Vec2 target = before + delta;
    if (_bounce) {
        // Past a bound the content follows the finger at half speed.
        const Vec2 lo = minInnerPosition(), hi = maxInnerPosition();
        auto axis = [](float from, float to, float d, float mn, float mx) {
            // A step that starts or ends outside is halved as a whole: with bounds -200 to 0, +6
            // from -2 would end at 4, so it lands on 1. Moving back in is damped alike.
            const bool outside = from < mn - kEps || from > mx + kEps || to < mn - kEps || to > mx + kEps;
            return outside ? from + d * 0.5f : to;
        };
        target = Vec2(axis(before.x, target.x, delta.x, lo.x, hi.x), axis(before.y, target.y, delta.y, lo.y, hi.y));
    } else {
        target = clampToBounds(target);
    }
    // placeInner emits nothing, which lets MOVING go out before INNER_MOVED below.
    placeInner(target);

    // Stores how far the content moved, not the finger, so pushing against a bound without bounce
    // builds up no speed.
    _samples.push_back(Sample{target - before, now()});
    // The window keeps the last five moves and starts at the time of the one dropped last: after
    // moves at times 1 to 6 the first is gone and the span runs from 1.
    while (_samples.size() > kWindow) {
        _windowStart = _samples.front().time;
        _samples.pop_front();
    }

    emit(EventType::MOVING);
    emit(EventType::INNER_MOVED);
    emitReached(before, target);
}

// Ends the gesture for a lifted and a cancelled touch alike. With _inertia a fast drag becomes a
// fling, even from outside the bounds; otherwise content left outside returns if _bounce is on.
// DRAG_ENDED is emitted even when the touch never moved.
void ScrollView::releaseStep(Touch*) {
    const bool wasDragging = _dragging;
    _dragging = false;
    emit(EventType::DRAG_ENDED);

    Vec2 velocity;
    if (wasDragging && !_samples.empty()) {
        Vec2 sum;
        for (const Sample& s : _samples) sum += s.delta;
        // Time up to the release counts, so holding still first slows the fling: 50 units over 0.1
        // s give 500 per second, with 0.4 s of rest added only 100. The floor prevents a division
        // by zero when no time has passed.
        const double span = std::max(kMinSpan, now() - _windowStart);
        velocity = sum * static_cast<float>(1.0 / span);
    }
    _samples.clear();

    const float speed = velocity.length();
    if (_inertia && speed > kInertiaThreshold) {
        _autoScrolling = true;
        _phase = Phase::FLING;
        _dir = velocity / speed;
        _speed = speed;
        return;
    }
    if (_bounce && outOfBounds(getInnerContainerPosition())) startReturn();
}

// ---- Automatic scrolling ----

void ScrollView::update(float dt) {
    if (_autoScrolling) advanceAutoScroll(dt);
}

void ScrollView::emitBounced(const Vec2& p) {
    const Vec2 lo = minInnerPosition(), hi = maxInnerPosition();
    if (p.y < lo.y - kEps) emit(EventType::BOUNCED_TOP);
    if (p.y > hi.y + kEps) emit(EventType::BOUNCED_BOTTOM);
    if (p.x > hi.x + kEps) emit(EventType::BOUNCED_LEFT);
    if (p.x < lo.x - kEps) emit(EventType::BOUNCED_RIGHT);
}

// The state is set before the BOUNCED events go out, so that a listener that stops the scroll has
// the last word.
void ScrollView::startReturn() {
    const Vec2 p = getInnerContainerPosition();
    _autoScrolling = true;
    _phase = Phase::RETURN;
    _returnFrom = p;
    _returnTo = clampToBounds(p);
    _returnTime = 0.f;
    emitBounced(p);
}

void ScrollView::finishAutoScroll() {
    _autoScrolling = false;
    _phase = Phase::NONE;
    _speed = 0.f;
    emit(EventType::AUTO_SCROLL_DONE);
}

void ScrollView::stopAutoScroll() {
    if (_autoScrolling) finishAutoScroll();
}

void ScrollView::advanceAutoScroll(float dt) {
    if (!_autoScrolling || !_inner) return;
    if (dt < 0.f) dt = 0.f;
    // The listener may drop the view; it stays alive until the end of the frame.
    retain();
    const Vec2 before = getInnerContainerPosition();
    const Vec2 lo = minInnerPosition(), hi = maxInnerPosition();
    const Size v = getContentSize();

    switch (_phase) {
        case Phase::FLING:
        case Phase::OVERSHOOT: {
            const float decel = _phase == Phase::FLING ? kDeceleration : _overshootDecel;
            const float next = std::max(0.f, _speed - decel * dt);
            // Mean of the old and new speed times dt: slowing from 100 to 80 within 0.1 s moves 9
            // units.
            Vec2 p = before + _dir * ((_speed + next) * 0.5f * dt);
            _speed = next;
            if (_phase == Phase::FLING && outOfBounds(p)) {
                if (!_bounce) {
                    p = clampToBounds(p);
                    setInnerContainerPosition(p);
                    emitReached(before, p);
                    finishAutoScroll();
                    break;
                }
                // Past the bound: brake so that the overshoot stays within a share of the view.
                _phase = Phase::OVERSHOOT;
                // The limits lie kBounceOvershoot view sizes beyond the bounds on each side. The
                // overshoot block below already applies them to this same step.
                _overshootLimitMin = Vec2(lo.x - kBounceOvershoot * v.width, lo.y - kBounceOvershoot * v.height);
                _overshootLimitMax = Vec2(hi.x + kBounceOvershoot * v.width, hi.y + kBounceOvershoot * v.height);
                float room = std::numeric_limits<float>::max();
                auto roomOn = [&](float pos, float d, float mn, float mx) {
                    if (std::fabs(d) < 1e-6f) return;
                    const float dist = d > 0 ? mx - pos : pos - mn;
                    // Distance to the limit turned into travel along _dir: 30 units left on an
                    // axis with a share of 0.6 are 50 of travel. The tighter axis wins, and one
                    // that hardly moves is left out.
                    room = std::min(room, std::max(dist, 0.f) / std::fabs(d));
                };
                roomOn(p.x, _dir.x, _overshootLimitMin.x, _overshootLimitMax.x);
                roomOn(p.y, _dir.y, _overshootLimitMin.y, _overshootLimitMax.y);
                // Stopping within a distance takes speed squared over twice that distance: speed
                // 1000 with 50 of room needs 10000. With next to no room, the huge value brings
                // the speed to 0 in the next step that has a positive dt.
                _overshootDecel = room > 1e-3f ? std::max(kDeceleration, _speed * _speed / (2.f * room))
                                               : std::numeric_limits<float>::max();
            }
            if (_phase == Phase::OVERSHOOT) {
                const Vec2 c(std::clamp(p.x, _overshootLimitMin.x, _overshootLimitMax.x),
                             std::clamp(p.y, _overshootLimitMin.y, _overshootLimitMax.y));
                if (c != p) _speed = 0.f;
                p = c;
            }
            setInnerContainerPosition(p);
            emitReached(before, p);
            if (_speed <= 0.f) {
                if (_bounce && outOfBounds(p)) {
                    startReturn();
                } else {
                    finishAutoScroll();
                }
            }
            break;
        }
        case Phase::RETURN: {
            _returnTime += dt;
            const float t = std::min(1.f, _returnTime / kBounceBackDuration);
            const bool done = _returnTime + 1e-6f >= kBounceBackDuration;
            // The way back is linear in time. The last step sets _returnTo itself rather than an
            // interpolated value, so that the content rests exactly at the clamped position.
            setInnerContainerPosition(done ? _returnTo : _returnFrom + (_returnTo - _returnFrom) * t);
            if (done) finishAutoScroll();
            break;
        }
        case Phase::NONE:
            finishAutoScroll();
            break;
    }
    // Balances the retain() above. The cases leave the switch by break, as a return from inside it
    // would leak the view.
    autorelease();
}

}  // namespace ui
}  // namespace engine
