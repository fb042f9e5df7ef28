/*
 * Turns touch points, keys and named events into callbacks on registered listeners. Each dispatch
 * takes an ordered, retained snapshot of the listeners, so callbacks may add or remove listeners
 * while it runs; _registered and _enabled are checked again before each call. A touch lives in
 * _touches from BEGAN to ENDED or CANCELLED. One-by-one listeners see it first and may claim it in
 * _claims, which decides who gets its later phases. Touches that nobody swallowed then go together
 * to the all-at-once listeners.
 */
#include <algorithm>
#include <unordered_map>

#include "engine/Director.h"
#include "engine/Events.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/View.h"

namespace engine {

// --- Touch ---

void Touch::setTouchInfo(int id, const Vec2& pointInView, bool start) {
    _id = id;
    // A new touch has all three points equal, so its delta is zero. Later the old _point must move
    // to _prevPoint before it is overwritten: from (10, 10) to (14, 10) leaves 10 as the previous
    // x.
    if (start) {
        _startPoint = pointInView;
        _prevPoint = pointInView;
    } else {
        _prevPoint = _point;
    }
    _point = pointInView;
}

Vec2 Touch::getLocation() const { return Director::getInstance()->convertToGL(_point); }
Vec2 Touch::getPreviousLocation() const { return Director::getInstance()->convertToGL(_prevPoint); }
Vec2 Touch::getStartLocation() const { return Director::getInstance()->convertToGL(_startPoint); }

// --- Listener factories ---

namespace {
// Gives the first reference to the autorelease pool, so a listener that nobody keeps does not have
// to be deleted by hand.
template <class T>
T* made(T* l) {
    l->autorelease();
    return l;
}
}  // namespace

TouchListenerOneByOne* TouchListenerOneByOne::create() { return made(new TouchListenerOneByOne()); }
TouchListenerAllAtOnce* TouchListenerAllAtOnce::create() { return made(new TouchListenerAllAtOnce()); }
KeyboardListener* KeyboardListener::create() { return made(new KeyboardListener()); }
CustomListener* CustomListener::create(const std::string& eventName, std::function<void(EventCustom*)> fn) {
    auto* l = new CustomListener();
    l->_eventName = eventName;
    l->onEvent = std::move(fn);
    return made(l);
}

// --- Dispatcher ---

EventDispatcher::EventDispatcher() = default;

EventDispatcher::~EventDispatcher() { removeAllListeners(); }

void EventDispatcher::addListenerForNode(EventListener* listener, Node* node) {
    if (!listener || !node) {
        diag("events", "listener or node missing in addListenerForNode");
        return;
    }
    if (listener->_registered) {
        diag("events", "listener added twice");
        return;
    }
    // Only the pointer is stored; no reference to the node is taken here.
    listener->_node = node;
    // Priority 0 is the mark by which snapshot() knows a listener that is ordered through its
    // node.
    listener->_fixedPriority = 0;
    listener->_registered = true;
    listener->_regSerial = ++_regSerial;
    _listeners.pushBack(listener);
}

void EventDispatcher::addListenerWithPriority(EventListener* listener, int fixedPriority) {
    if (!listener) return;
    if (listener->_registered) {
        diag("events", "listener added twice");
        return;
    }
    // A listener kept at 0 without a node would not be found in the draw order, and snapshot()
    // would skip it each time.
    if (fixedPriority == 0) diag("events", "fixed priority 0 is the scene graph's; using 1");
    listener->_node = nullptr;
    listener->_fixedPriority = fixedPriority == 0 ? 1 : fixedPriority;
    listener->_registered = true;
    listener->_regSerial = ++_regSerial;
    _listeners.pushBack(listener);
}

CustomListener* EventDispatcher::addCustomListener(const std::string& name, std::function<void(EventCustom*)> fn) {
    CustomListener* l = CustomListener::create(name, std::move(fn));
    // Priority 1 places it after the scene-graph listeners. The returned pointer is what
    // removeListener needs later.
    addListenerWithPriority(l, 1);
    return l;
}

void EventDispatcher::dropClaimsOf(EventListener* l) {
    // The touch's entry stays, perhaps with an empty list, until the touch ends or its id begins
    // again.
    for (auto& kv : _claims) kv.second.erase(std::remove(kv.second.begin(), kv.second.end(), l), kv.second.end());
}

void EventDispatcher::removeListener(EventListener* listener) {
    if (!listener || !listener->_registered || !_listeners.contains(listener)) return;
    // Clearing the flag makes a dispatch already under way pass over this listener, which its
    // snapshot still holds. The erase comes last because it may give up the last reference.
    listener->_registered = false;
    listener->_node = nullptr;
    dropClaimsOf(listener);
    _listeners.eraseObject(listener);
}

void EventDispatcher::removeListenersForNode(Node* node, bool recursive) {
    if (!node) return;
    // Collected first, since removeListener changes _listeners and would upset a loop over it.
    std::vector<EventListener*> hits;
    for (EventListener* l : _listeners)
        if (l->_node == node) hits.push_back(l);
    for (EventListener* l : hits) removeListener(l);
    if (recursive) {
        // Works on a copy of the child list and goes down the whole subtree.
        Vector<Node*> children = node->getChildren();
        for (Node* c : children) removeListenersForNode(c, true);
    }
}

void EventDispatcher::removeAllListeners() {
    // Iterates over a copy because each removal shrinks _listeners.
    Vector<EventListener*> all = _listeners;
    for (EventListener* l : all) removeListener(l);
    _claims.clear();
    // Gives back the reference held since BEGAN. Fingers still down are forgotten: their later
    // MOVED and ENDED points are ignored until a new BEGAN.
    for (auto& kv : _touches) kv.second->release();
    _touches.clear();
}

bool EventDispatcher::hasListener(const EventListener* listener) const {
    // Compares addresses only; the argument is not dereferenced.
    for (EventListener* l : _listeners)
        if (l == listener) return true;
    return false;
}

std::vector<EventListener*> EventDispatcher::listenersForNode(const Node* node) const {
    // Registration order, disabled listeners included. The pointers are not retained for the
    // caller.
    std::vector<EventListener*> out;
    for (EventListener* l : _listeners)
        if (l->_node == node) out.push_back(l);
    return out;
}

namespace {
void drawOrder(Node* n, std::unordered_map<const Node*, size_t>& order, size_t& counter) {
    // The first loop stops at the first child with z-order 0 or more, so the children must be
    // sorted before it runs.
    n->sortAllChildren();
    const auto& ch = n->getChildren();
    size_t i = 0;
    for (; i < ch.size() && ch[i]->getLocalZOrder() < 0; ++i) drawOrder(ch[i], order, counter);
    // Numbers a node after its negative children and before the rest. With children A at -1 and B
    // at 0: A is 0, the node 1, B 2.
    order[n] = counter++;
    for (; i < ch.size(); ++i) drawOrder(ch[i], order, counter);
}
}  // namespace

std::vector<EventListener*> EventDispatcher::snapshot(EventListener::Type type) const {
    std::unordered_map<const Node*, size_t> order;
    size_t counter = 0;
    Scene* scene = Director::getInstance()->getRunningScene();
    // Without a running scene the map stays empty, and all node-bound listeners are left out
    // below.
    if (scene) drawOrder(scene, order, counter);

    struct Item {
        EventListener* l;
        int band;          // 0 before the scene graph, 1 scene graph, 2 after
        long long key;     // ascending within the band
        uint64_t reg;
    };
    std::vector<Item> items;
    for (EventListener* l : _listeners) {
        if (l->_type != type || !l->_enabled || !l->_registered) continue;
        if (l->_fixedPriority == 0) {
            auto it = order.find(l->_node);
            // The node is not in the running scene, so its listener gets nothing.
            if (it == order.end()) continue;
            // Negated so that later drawn sorts first: draw index 7 becomes -7 and comes before
            // index 2 at -2.
            items.push_back({l, 1, -static_cast<long long>(it->second), l->_regSerial});
        } else {
            // Fixed priorities sort by their own value: -5, -1, then the scene graph, then 1, 3.
            items.push_back({l, l->_fixedPriority < 0 ? 0 : 2, l->_fixedPriority, l->_regSerial});
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.band != b.band) return a.band < b.band;
        if (a.key != b.key) return a.key < b.key;
        // For equal keys, such as two listeners on one node, the earlier registered goes first.
        return a.reg < b.reg;
    });
    std::vector<EventListener*> out;
    out.reserve(items.size());
    for (const Item& it : items) {
        // The caller owes one release for each listener and one for each non-null node. A node
        // with two listeners is retained twice.
        it.l->retain();
        if (it.l->_node) it.l->_node->retain();
        out.push_back(it.l);
    }
    return out;
}

// Releases the listeners only. Their nodes cannot be reached from here, as removeListener may have
// cleared _node during the dispatch; callers save them beforehand and release them themselves.
void EventDispatcher::releaseSnapshot(std::vector<EventListener*>& list) const {
    for (EventListener* l : list) {
        l->release();
    }
    list.clear();
}

void EventDispatcher::dispatchTouches(TouchPhase phase, const std::vector<TouchPoint>& points) {
    if (!_enabled || points.empty()) return;
    Director* director = Director::getInstance();
    if (director->isInTransition()) {
        director->countDroppedInput();
        return;
    }
    float sx = 1.f, sy = 1.f;
    if (View* v = director->getView()) {
        sx = v->getScaleX();
        sy = v->getScaleY();
    }

    Vector<Touch*> touches;
    for (const TouchPoint& p : points) {
        // From view pixels to points: x = 200 at scale 2 becomes 100.
        const Vec2 pv(p.x / sx, p.y / sy);
        if (phase == TouchPhase::BEGAN) {
            auto* t = new Touch();
            t->setTouchInfo(p.id, pv, true);
            auto it = _touches.find(p.id);
            // The id is still recorded as down, so its end did not arrive. The old touch and its
            // claims go, or their holders would receive the new finger's moves.
            if (it != _touches.end()) {
                it->second->release();
                _claims.erase(p.id);
            }
            // The map keeps the reference from new until the touch ends.
            _touches[p.id] = t;
            touches.pushBack(t);
        } else {
            auto it = _touches.find(p.id);
            if (it == _touches.end()) continue;  // a finger we never saw go down
            it->second->setTouchInfo(p.id, pv, false);
            touches.pushBack(it->second);
        }
    }
    if (touches.empty()) return;

    // The nodes of the snapshot stay alive for this dispatch.
    std::vector<Node*> heldNodes;
    auto oneByOne = snapshot(EventListener::Type::TOUCH_ONE_BY_ONE);
    auto allAtOnce = snapshot(EventListener::Type::TOUCH_ALL_AT_ONCE);
    // Must happen before the first callback, while each _node is still the one that snapshot()
    // retained.
    for (EventListener* l : oneByOne)
        if (l->_node) heldNodes.push_back(l->_node);
    for (EventListener* l : allAtOnce)
        if (l->_node) heldNodes.push_back(l->_node);

    // One event serves all fingers and both listener kinds, so a stop by one listener ends the
    // whole dispatch.
    EventTouch event;
    event.phase = phase;
    std::vector<Touch*> remaining;
    for (Touch* touch : touches) {
        bool swallowed = false;
        const int id = touch->getID();
        if (phase == TouchPhase::BEGAN) {
            for (EventListener* el : oneByOne) {
                auto* l = static_cast<TouchListenerOneByOne*>(el);
                if (!l->_registered || !l->_enabled || !l->onTouchBegan) continue;
                event.setCurrentTarget(l->_node);
                // Calls a copy, because the callback may replace or clear onTouchBegan while it
                // runs.
                auto fn = l->onTouchBegan;
                const bool claimed = fn(touch, &event);
                // A listener that removed itself in the callback gets no claim; dropClaimsOf has
                // already run, and the pointer would stay in _claims.
                if (claimed && l->_registered) {
                    _claims[id].push_back(l);
                    // Swallowing needs a claim: returning false passes the touch on, whatever the
                    // flag says.
                    if (l->isSwallowTouches()) swallowed = true;
                }
                if (swallowed || event.isStopped()) break;
            }
        } else {
            // The claimers among this event's listeners (still in the running scene, enabled).
            std::vector<EventListener*> claimers;
            auto it = _claims.find(id);
            // A copy, since a callback that removes a listener edits the list in _claims.
            if (it != _claims.end()) claimers = it->second;
            // Walks the snapshot, not the claim list, so claimers are called in today's draw order
            // rather than in the order they claimed.
            for (EventListener* el : oneByOne) {
                auto* l = static_cast<TouchListenerOneByOne*>(el);
                if (std::find(claimers.begin(), claimers.end(), el) == claimers.end()) continue;
                if (!l->_registered || !l->_enabled) continue;
                event.setCurrentTarget(l->_node);
                std::function<void(Touch*, Event*)> fn = phase == TouchPhase::MOVED   ? l->onTouchMoved
                                                         : phase == TouchPhase::ENDED ? l->onTouchEnded
                                                                                      : l->onTouchCancelled;
                l->retain();
                if (fn) fn(touch, &event);
                // Applies even when the callback for this phase is empty, so the touch is still
                // withheld from the all-at-once listeners.
                if (l->isSwallowTouches()) swallowed = true;
                l->release();
                if (swallowed || event.isStopped()) break;
            }
            if (phase == TouchPhase::ENDED || phase == TouchPhase::CANCELLED) _claims.erase(id);
        }
        if (!swallowed) remaining.push_back(touch);
        if (event.isStopped()) break;
    }

    if (!event.isStopped() && !remaining.empty()) {
        // Each listener gets one call with all remaining fingers; only stopPropagation keeps it
        // from the next.
        for (EventListener* el : allAtOnce) {
            auto* l = static_cast<TouchListenerAllAtOnce*>(el);
            if (!l->_registered || !l->_enabled) continue;
            std::function<void(const std::vector<Touch*>&, Event*)> fn =
                phase == TouchPhase::BEGAN   ? l->onTouchesBegan
                : phase == TouchPhase::MOVED ? l->onTouchesMoved
                : phase == TouchPhase::ENDED ? l->onTouchesEnded
                                             : l->onTouchesCancelled;
            if (!fn) continue;
            event.setCurrentTarget(l->_node);
            fn(remaining, &event);
            if (event.isStopped()) break;
        }
    }

    if (phase == TouchPhase::ENDED || phase == TouchPhase::CANCELLED) {
        for (Touch* t : touches) {
            auto it = _touches.find(t->getID());
            // A callback may have emptied or replaced this entry, for instance through
            // removeAllListeners. Releasing then would give back a reference the map no longer
            // holds.
            if (it != _touches.end() && it->second == t) {
                _claims.erase(t->getID());
                _touches.erase(it);
                t->release();
            }
        }
    }
    releaseSnapshot(oneByOne);
    releaseSnapshot(allAtOnce);
    // One release for each saved entry, matching the retains in snapshot().
    for (Node* n : heldNodes) n->release();
}

void EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
    if (!_enabled) return;
    Director* director = Director::getInstance();
    // Key input during a scene transition is counted and dropped, not queued.
    if (director->isInTransition()) {
        director->countDroppedInput();
        return;
    }
    auto list = snapshot(EventListener::Type::KEYBOARD);
    std::vector<Node*> heldNodes;
    for (EventListener* l : list)
        if (l->_node) heldNodes.push_back(l->_node);
    EventKeyboard event(key, pressed);
    for (EventListener* el : list) {
        auto* l = static_cast<KeyboardListener*>(el);
        if (!l->_registered || !l->_enabled) continue;
        // A listener with only the other callback set is passed over.
        auto fn = pressed ? l->onKeyPressed : l->onKeyReleased;
        if (!fn) continue;
        event.setCurrentTarget(l->_node);
        fn(key, &event);
        if (event.isStopped()) break;
    }
    releaseSnapshot(list);
    for (Node* n : heldNodes) n->release();
}

void EventDispatcher::dispatchCustomEvent(const std::string& name, void* userData) {
    if (!_enabled) return;
    // Holds custom listeners of all names; the loop picks those that match. Unlike touches and
    // keys, custom events also go out during a scene transition.
    auto list = snapshot(EventListener::Type::CUSTOM);
    std::vector<Node*> heldNodes;
    for (EventListener* l : list)
        if (l->_node) heldNodes.push_back(l->_node);
    // The event lives on the stack, so a listener must not keep its pointer after returning.
    EventCustom event(name);
    event.setUserData(userData);
    for (EventListener* el : list) {
        auto* l = static_cast<CustomListener*>(el);
        if (!l->_registered || !l->_enabled || l->getEventName() != name || !l->onEvent) continue;
        auto fn = l->onEvent;
        event.setCurrentTarget(l->_node);
        fn(&event);
        if (event.isStopped()) break;
    }
    releaseSnapshot(list);
    for (Node* n : heldNodes) n->release();
}

}  // namespace engine
