// Touches, keys, listeners and the event dispatcher.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Node;

// Android back and desktop escape both arrive as BACK.
enum class KeyCode : int {
    NONE = 0,
    BACK = 6,
    MENU = 100,
    ENTER = 101,
    SPACE = 102,
    LEFT_ARROW = 103,
    RIGHT_ARROW = 104,
    UP_ARROW = 105,
    DOWN_ARROW = 106,
    // The names from here on are aliases with equal values, so a switch cannot list, say, BACK and
    // ESCAPE as separate cases.
    ESCAPE = BACK,
    KEY_BACK = BACK,
    KEY_ESCAPE = BACK,
    KEY_NONE = NONE,
    KEY_MENU = MENU,
    KEY_ENTER = ENTER,
    KEY_SPACE = SPACE,
};

// One phase applies to all points of a dispatchTouches call. ENDED and CANCELLED both finish the
// touch and differ only in the callback used.
enum class TouchPhase { BEGAN, MOVED, ENDED, CANCELLED };

// One finger of an injected touch event, in view pixels (origin top left).
struct TouchPoint {
    // Ties a finger's later points to its BEGAN; it may be used again once the finger is up.
    int id = 0;
    float x = 0.f;
    float y = 0.f;
};

// One finger from down to up. The dispatcher updates the same object on each event, so copy the
// values you want to compare later.
class Touch : public Ref {
public:
    int getID() const { return _id; }
    Vec2 getLocation() const;           // design space
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // Movement since the last event, not since the start; zero at BEGAN.
    Vec2 getDelta() const { return getLocation() - getPreviousLocation(); }
    Vec2 getLocationInView() const { return _point; }  // points, origin top left
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    // Dispatcher use.
    void setTouchInfo(int id, const Vec2& pointInView, bool start);

private:
    int _id = 0;
    // In view points; the design-space getters convert them on each call.
    Vec2 _point, _prevPoint, _startPoint;
};

// State shared by the listeners of one dispatch. The target is set anew before each callback,
// while a stop cannot be undone.
class Event {
public:
    enum class Type { TOUCH, KEYBOARD, CUSTOM };
    explicit Event(Type t) : _type(t) {}
    virtual ~Event() = default;
    Type getType() const { return _type; }
    void stopPropagation() { _stopped = true; }
    bool isStopped() const { return _stopped; }
    // Null while a fixed-priority listener is being called.
    Node* getCurrentTarget() const { return _currentTarget; }
    void setCurrentTarget(Node* n) { _currentTarget = n; }

private:
    Type _type;
    bool _stopped = false;
    Node* _currentTarget = nullptr;
};

class EventTouch : public Event {
public:
    EventTouch() : Event(Type::TOUCH) {}
    TouchPhase phase = TouchPhase::BEGAN;
};

class EventKeyboard : public Event {
public:
    EventKeyboard(KeyCode k, bool pressed) : Event(Type::KEYBOARD), keyCode(k), isPressed(pressed) {}
    KeyCode keyCode;
    bool isPressed;
};

class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& name) : Event(Type::CUSTOM), _name(name) {}
    const std::string& getEventName() const { return _name; }
    // Handed through as it is: the event neither copies nor frees it.
    void setUserData(void* d) { _userData = d; }
    void* getUserData() const { return _userData; }

private:
    std::string _name;
    void* _userData = nullptr;
};

// Base of the four listener kinds. The dispatcher, as a friend, writes the registration fields; a
// listener can be registered only once at a time.
class EventListener : public Ref {
public:
    enum class Type { TOUCH_ONE_BY_ONE, TOUCH_ALL_AT_ONCE, KEYBOARD, CUSTOM };
    Type getType() const { return _type; }
    // Keeps the registration, the order and any claims. Switching off works even within a running
    // dispatch; switching on counts from the next snapshot.
    void setEnabled(bool on) { _enabled = on; }
    bool isEnabled() const { return _enabled; }
    Node* getAssociatedNode() const { return _node; }
    bool isRegistered() const { return _registered; }
    // 0 for a listener bound to a node.
    int getFixedPriority() const { return _fixedPriority; }

protected:
    explicit EventListener(Type t) : _type(t) {}
    friend class EventDispatcher;
    Type _type;
    bool _enabled = true;
    bool _registered = false;
    Node* _node = nullptr;
    int _fixedPriority = 0;
    // Breaks ties in the order. Removing and adding again gives a higher number, so the listener
    // moves behind its equals.
    uint64_t _regSerial = 0;
};

// Handles each finger separately. It receives moved, ended or cancelled only for touches it
// claimed by returning true from onTouchBegan, so without that callback the other three stay
// silent.
class TouchListenerOneByOne : public EventListener {
public:
    static TouchListenerOneByOne* create();
    // Read at each event, so a change in the middle of a touch takes effect at once.
    void setSwallowTouches(bool on) { _swallow = on; }
    bool isSwallowTouches() const { return _swallow; }

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    TouchListenerOneByOne() : EventListener(Type::TOUCH_ONE_BY_ONE) {}

private:
    bool _swallow = false;
};
using EventListenerTouchOneByOne = TouchListenerOneByOne;

// Gets the fingers of one event in a single call, without claims. The vector holds the fingers
// this event reported and nobody swallowed, not all that are down.
class TouchListenerAllAtOnce : public EventListener {
public:
    static TouchListenerAllAtOnce* create();
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegan;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMoved;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnded;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancelled;

    TouchListenerAllAtOnce() : EventListener(Type::TOUCH_ALL_AT_ONCE) {}
};
using EventListenerTouchAllAtOnce = TouchListenerAllAtOnce;

// Either callback may be left empty.
class KeyboardListener : public EventListener {
public:
    static KeyboardListener* create();
    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

    KeyboardListener() : EventListener(Type::KEYBOARD) {}
};
using EventListenerKeyboard = KeyboardListener;

class CustomListener : public EventListener {
public:
    // The name is fixed here; onEvent can be replaced later.
    static CustomListener* create(const std::string& eventName, std::function<void(EventCustom*)> fn);
    const std::string& getEventName() const { return _eventName; }
    std::function<void(EventCustom*)> onEvent;

    CustomListener() : EventListener(Type::CUSTOM) {}

private:
    std::string _eventName;
};
using EventListenerCustom = CustomListener;

// Delivers input to listeners: scene-graph listeners by the reverse of draw order (the node
// drawn last is asked first), fixed priorities below 0 before them and above 0 after.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    void addListenerForNode(EventListener* listener, Node* node);
    void addEventListenerWithSceneGraphPriority(EventListener* l, Node* n) { addListenerForNode(l, n); }
    void addListenerWithPriority(EventListener* listener, int fixedPriority);
    void addEventListenerWithFixedPriority(EventListener* l, int p) { addListenerWithPriority(l, p); }
    CustomListener* addCustomListener(const std::string& name, std::function<void(EventCustom*)> fn);
    void removeListener(EventListener* listener);
    void removeEventListener(EventListener* listener) { removeListener(listener); }
    void removeListenersForNode(Node* node, bool recursive = false);
    void removeEventListenersForTarget(Node* node, bool recursive = false) { removeListenersForNode(node, recursive); }
    void removeAllListeners();
    // While off, touches, keys and custom events are discarded without being counted; listeners
    // and recorded touches stay.
    void setEnabled(bool on) { _enabled = on; }
    bool isEnabled() const { return _enabled; }
    bool hasListener(const EventListener* listener) const;
    std::vector<EventListener*> listenersForNode(const Node* node) const;

    // Input entry points.
    void dispatchTouches(TouchPhase phase, const std::vector<TouchPoint>& points);
    void dispatchKey(KeyCode key, bool pressed);
    void dispatchCustomEvent(const std::string& name, void* userData = nullptr);

    // Touches currently down (id -> touch).
    size_t activeTouchCount() const { return _touches.size(); }

private:
    struct Claim {
        EventListener* listener;
        bool swallowed;
    };
    std::vector<EventListener*> snapshot(EventListener::Type type) const;
    void releaseSnapshot(std::vector<EventListener*>& list) const;
    void dropClaimsOf(EventListener* l);

    Vector<EventListener*> _listeners;
    // Holds one reference to each touch, from BEGAN until it ends, is replaced or
    // removeAllListeners runs.
    std::map<int, Touch*> _touches;
    // Finger id to the listeners that claimed it. These are bare pointers, so a listener must
    // leave through removeListener before it is destroyed.
    std::map<int, std::vector<EventListener*>> _claims;
    bool _enabled = true;
    // Raised before each use, so the first listener gets 1.
    uint64_t _regSerial = 0;
};

}  // namespace engine
