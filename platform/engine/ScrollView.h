// UI widgets: the touchable widget base and the scroll view (drag, bounce, inertia and its
// event callback) on simulated time.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "engine/Node.h"
#include "engine/Types.h"

namespace engine {

class Touch;
class Event;
class TouchListenerOneByOne;

namespace ui {

class Widget : public Node {
public:
    Widget();
    ~Widget() override;

    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    // Registers (or removes) the widget's own one-by-one touch listener.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return _swallow; }

    // Inside the widget's world rectangle, with the widget and every ancestor visible.
    virtual bool hitTest(const Vec2& world) const;

    // The widget's steps: began sets m_touchHit (enabled and hit) and records the touch.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    bool isTouchHit() const { return m_touchHit; }
    // The recorded touch (design space).
    const Vec2& getTouchBeganPosition() const { return _touchBegan; }
    const Vec2& getTouchMovePosition() const { return _touchMoved; }
    const Vec2& getTouchEndPosition() const { return _touchEnded; }

    std::string typeNameForTests() const override { return "Widget"; }

protected:
    bool m_touchHit = false;
    bool _enabled = true;
    bool _touchEnabled = false;
    bool _swallow = true;
    Vec2 _touchBegan, _touchMoved, _touchEnded;
    TouchListenerOneByOne* _listener = nullptr;  // retained while touch handling is on
};

class ScrollView : public Widget {
public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };
    // Numbers fixed by the game's event callbacks (counting from 0).
    enum class EventType {
        REACHED_TOP = 0,
        REACHED_BOTTOM = 1,
        REACHED_LEFT = 2,
        REACHED_RIGHT = 3,
        MOVING = 4,
        BOUNCED_TOP = 5,
        BOUNCED_BOTTOM = 6,
        BOUNCED_LEFT = 7,
        BOUNCED_RIGHT = 8,
        INNER_MOVED = 9,
        DRAG_BEGAN = 10,
        DRAG_ENDED = 11,
        AUTO_SCROLL_DONE = 12,
        // Aliases under the usual names.
        SCROLL_TO_TOP = REACHED_TOP,
        SCROLL_TO_BOTTOM = REACHED_BOTTOM,
        SCROLL_TO_LEFT = REACHED_LEFT,
        SCROLL_TO_RIGHT = REACHED_RIGHT,
        SCROLLING = MOVING,
        CONTAINER_MOVED = INNER_MOVED,
        SCROLLING_BEGAN = DRAG_BEGAN,
        SCROLLING_ENDED = DRAG_ENDED,
        AUTOSCROLL_ENDED = AUTO_SCROLL_DONE,
    };
    using EventCallback = std::function<void(Ref*, EventType)>;

    // Motion constants of the automatic scroll.
    static constexpr float kInertiaThreshold = 30.f;     // points per second
    static constexpr float kDeceleration = 4000.f;       // points per second squared
    static constexpr float kBounceOvershoot = 0.15f;     // of the view size
    static constexpr float kBounceBackDuration = 0.25f;  // seconds

    static ScrollView* create();
    // Content size 0, inner container a plain node at (0, 0), own touch handling on, the
    // per-frame update scheduled.
    bool init() override;

    // The view size V.
    void setContentSize(const Size& size) override;
    void setDirection(Direction d) { _direction = d; }
    Direction getDirection() const { return _direction; }
    void setBounceEnabled(bool on) { _bounce = on; }
    void setBounce(bool on) { _bounce = on; }
    bool isBounceEnabled() const { return _bounce; }
    void setInertiaScrollEnabled(bool on) { _inertia = on; }
    void setInertia(bool on) { _inertia = on; }
    bool isInertiaScrollEnabled() const { return _inertia; }

    // Scroll bar: recorded only.
    void setScrollBarEnabled(bool on) { _barShown = on; }
    void setScrollBarShown(bool on) { _barShown = on; }
    bool isScrollBarShown() const { return _barShown; }
    void setScrollBarWidth(float w) { _barWidth = w; }
    float getScrollBarWidth() const { return _barWidth; }
    void setScrollBarPositionFromCorner(const Vec2& p) { _barCorner = p; }
    void setScrollBarCornerOffset(const Vec2& p) { _barCorner = p; }
    const Vec2& getScrollBarCornerOffset() const { return _barCorner; }
    void setScrollBarColor(const Color3B& c) { _barColour = c; }
    void setScrollBarColour(const Color3B& c) { _barColour = c; }
    const Color3B& getScrollBarColour() const { return _barColour; }
    void setScrollBarAutoHideEnabled(bool on) { _barAutoHide = on; }
    void setScrollBarAutoHide(bool on) { _barAutoHide = on; }
    bool isScrollBarAutoHide() const { return _barAutoHide; }

    Node* getInnerContainer() const { return _inner; }
    // Kept as given (not raised to the view size); the position is then re-laid out.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    // Always emits INNER_MOVED, also when the position is unchanged.
    void setInnerContainerPosition(const Vec2& p);
    const Vec2& getInnerContainerPosition() const;

    // Children go into the inner container.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // One listener; a new one replaces the old.
    void addEventListener(EventCallback cb) { _callback = std::move(cb); }

    // Dragging or scrolling automatically.
    bool isScrolling() const { return _dragging || _autoScrolling; }
    bool isAutoScrolling() const { return _autoScrolling; }
    // Ends an automatic scroll where it is (emitting AUTO_SCROLL_DONE).
    void stopAutoScroll();
    // The content's top edge at the view's top, or its bottom edge at the view's bottom.
    void showTop();
    void showBottom();
    void jumpToTop() { showTop(); }
    void jumpToBottom() { showBottom(); }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void update(float dt) override;

    bool isTouchTakenByChild() const { return m_touchTakenByChild; }
    void clearTouchTakenByChild() { m_touchTakenByChild = false; }
    // Nothing in this engine takes a touch over from the view; tests mark it by hand.
    void setTouchTakenByChild(bool taken) { m_touchTakenByChild = taken; }

    // Bounds of the inner position per axis: between V - I and 0 (both V - I when I < V).
    Vec2 minInnerPosition() const;
    Vec2 maxInnerPosition() const;

    std::string typeNameForTests() const override { return "ScrollView"; }

    ScrollView();
    ~ScrollView() override;

protected:
    // The press, move and release steps (a zooming subclass drives them itself).
    void pressStep(Touch* touch);
    void moveStep(Touch* touch);
    void releaseStep(Touch* touch);
    // Advances an automatic scroll by dt; update() calls it while one runs.
    void advanceAutoScroll(float dt);
    // After a size change: without bounce the inner position is clamped into its bounds.
    void relayout();

    bool m_touchTakenByChild = false;

private:
    enum class Phase { NONE, FLING, OVERSHOOT, RETURN };
    struct Sample {
        Vec2 delta;
        double time;
    };

    void emit(EventType t);
    void placeInner(const Vec2& p);  // no event
    Vec2 clampToBounds(const Vec2& p) const;
    Vec2 restrict(const Vec2& v) const;
    bool outOfBounds(const Vec2& p) const;
    void emitReached(const Vec2& before, const Vec2& after);
    void emitBounced(const Vec2& p);
    void startReturn();
    void finishAutoScroll();
    static double now();

    Node* _inner = nullptr;
    Direction _direction = Direction::VERTICAL;
    bool _bounce = false;
    bool _inertia = true;
    bool _barShown = true;
    float _barWidth = 2.f;
    Vec2 _barCorner;
    Color3B _barColour = Color3B::WHITE;
    bool _barAutoHide = true;
    EventCallback _callback;

    bool _dragging = false;
    std::deque<Sample> _samples;
    double _windowStart = 0.0;

    bool _autoScrolling = false;
    Phase _phase = Phase::NONE;
    Vec2 _dir;                 // unit direction of the fling
    float _speed = 0.f;        // points per second
    float _overshootDecel = 0.f;
    Vec2 _overshootLimitMin, _overshootLimitMax;
    Vec2 _returnFrom, _returnTo;
    float _returnTime = 0.f;
};

}  // namespace ui
}  // namespace engine
