/*
 * Keeps a tree of nodes and walks it to place, tint, draw and run them. Children are linked in one
 * place and stamped from a shared counter, which settles the order of equal z values; sorting
 * waits until a draw pass or a lookup asks for it. Lifecycle hooks travel from parent to children
 * over copies of the child list, because a hook may change the tree. Actions and timers live in
 * the director's managers, keyed by the node, so they must be dropped there on cleanup or
 * destruction.
 */
#include "engine/Node.h"

#include <algorithm>
#include <cmath>
#include <cxxabi.h>
#include <typeinfo>

#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Events.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Renderer.h"

namespace engine {

namespace {
// One counter serves all nodes, so stamps from different parents compare too. It is a plain
// integer, so nodes must be created and reordered on one thread.
uint64_t g_arrival = 0;
constexpr float kPi = 3.14159265358979323846f;

// Callers test the result, which turns timer calls into no-ops when there is no director or
// scheduler.
Scheduler* scheduler() {
    Director* d = Director::getInstance();
    return d ? d->getScheduler() : nullptr;
}
ActionManager* actions() {
    Director* d = Director::getInstance();
    return d ? d->getActionManager() : nullptr;
}
}  // namespace

uint64_t Node::nextArrival() { return ++g_arrival; }

Node::Node() { _orderOfArrival = nextArrival(); }

Node::~Node() {
    // The managers hold entries keyed by this node's address, so they must be cleared before the
    // memory goes away. Each manager is tested because a node may die after the director or its
    // parts.
    if (Director* d = Director::peekInstance()) {
        if (d->getActionManager()) d->getActionManager()->removeAllActionsFromTarget(this);
        if (d->getScheduler()) d->getScheduler()->forgetTarget(this);
        if (d->getEventDispatcher()) d->getEventDispatcher()->removeListenersForNode(this, false);
    }
    // A child retained elsewhere outlives this node and must not keep a pointer to it. No exit
    // hooks run here.
    for (Node* c : _children) c->_parent = nullptr;
    _children.clear();
    if (_userObject) _userObject->release();
}

Node* Node::create() {
    Node* n = new Node();
    if (n->init()) {
        n->autorelease();
        return n;
    }
    delete n;
    return nullptr;
}

bool Node::init() { return true; }

// --- Tree ---

void Node::addChild(Node* child) { addChild(child, child ? child->_localZOrder : 0); }

void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        diag("node", "addChild of a null node");
        return;
    }
    if (child == this) {
        diag("node", "a node cannot be its own child");
        return;
    }
    if (child->_parent) {
        diag("node", "addChild of a node that already has a parent (tag %d, name '%s')", child->_tag,
             child->_name.c_str());
        return;
    }
    insertChild(child, localZOrder);
    // A node joining a running parent missed the parent's own pass through these hooks, so it gets
    // both at once, in the usual order.
    if (_running) {
        child->onEnter();
        child->onEnterTransitionDone();
    }
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    // Set before the add so that the child's onEnter already sees the tag. A child that has a
    // parent will be refused below, so its tag is left alone.
    if (child && !child->_parent) child->_tag = tag;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (child && !child->_parent) child->_name = name;
    addChild(child, localZOrder);
}

void Node::insertChild(Node* child, int localZOrder) {
    _children.pushBack(child);
    child->_parent = this;
    child->_localZOrder = localZOrder;
    // The fresh stamp places the newcomer after, and so on top of, siblings with the same z.
    child->_orderOfArrival = nextArrival();
    _childrenDirty = true;
}

// The exit hooks and cleanup run while the child is still linked, so they can reach its parent and
// scene. Without cleanup its actions and timers stay registered with the managers.
void Node::detachChild(Node* child, bool doCleanup) {
    if (_running) {
        child->onExitTransitionStart();
        child->onExit();
    }
    if (doCleanup) child->cleanup();
    child->_parent = nullptr;
    _children.eraseObject(child);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->_parent != this) return;
    // Keep it alive through its exit hooks even if something releases it meanwhile.
    child->retain();
    detachChild(child, cleanup);
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* c = getChildByTag(tag)) removeChild(c, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* c = getChildByName(name)) removeChild(c, cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    Vector<Node*> copy = _children;
    // An exit hook may remove siblings. The copy keeps the loop valid, and the parent check skips
    // those already gone.
    for (Node* c : copy)
        if (c->_parent == this) removeChild(c, cleanup);
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) _parent->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* c : _children)
        if (c->_tag == tag) return c;
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* c : _children)
        if (c->_name == name) return c;
    return nullptr;
}

void Node::setLocalZOrder(int z) {
    // The same z leaves the arrival stamp alone, whereas a direct reorderChild call always renews
    // it and moves the child behind its equals in the list. Without a parent the value is just
    // stored, and addChild(child) picks it up later.
    if (z == _localZOrder) return;
    if (_parent) {
        _parent->reorderChild(this, z);
    } else {
        _localZOrder = z;
    }
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child || child->_parent != this) return;
    child->_localZOrder = localZOrder;
    child->_orderOfArrival = nextArrival();
    _childrenDirty = true;
}

void Node::sortAllChildren() {
    if (!_childrenDirty) return;
    auto& raw = _children.raw();
    // With z and arrival of A(0, 7), B(0, 6) and C(-1, 9) the result is C, B, A.
    std::stable_sort(raw.begin(), raw.end(), [](const Node* a, const Node* b) {
        if (a->_localZOrder != b->_localZOrder) return a->_localZOrder < b->_localZOrder;
        return a->_orderOfArrival < b->_orderOfArrival;
    });
    _childrenDirty = false;
}

void Node::setUserObject(Ref* obj) {
    // Retain before release, so that setting the same object again cannot destroy it in between.
    if (obj) obj->retain();
    if (_userObject) _userObject->release();
    _userObject = obj;
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->_parent) n = n->_parent;
    // The root need not be a Scene: a detached subtree gives null, while a Scene gives itself.
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// --- Transform ---

void Node::setPosition(const Vec2& p) { _position = p; }

void Node::setNormalizedPosition(const Vec2& p) {
    // Converted once, at the time of the call: in a 480 x 320 parent (0.5, 0.25) becomes (240,
    // 80). A later resize of the parent does not move the node, and without a parent the result is
    // (0, 0).
    Size s = _parent ? _parent->getContentSize() : Size::ZERO;
    setPosition(Vec2(p.x * s.width, p.y * s.height));
}

void Node::setAnchorPoint(const Vec2& a) { _anchorPoint = a; }

Vec2 Node::getAnchorPointInPoints() const {
    return Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height);
}

void Node::setContentSize(const Size& s) { _contentSize = s; }
void Node::setScale(float s) {
    _scaleX = s;
    _scaleY = s;
}
void Node::setScale(float sx, float sy) {
    _scaleX = sx;
    _scaleY = sy;
}
void Node::setScaleX(float sx) { _scaleX = sx; }
void Node::setScaleY(float sy) { _scaleY = sy; }
void Node::setRotation(float degrees) { _rotation = degrees; }

AffineTransform Node::getNodeToParentTransform() const {
    // L -> P + R S (L - A)   (or P + A + R S (L - A) when the anchor is ignored),
    // R rotating clockwise by the rotation in degrees.
    const float r = _rotation * kPi / 180.f;
    const float cs = std::cos(r), sn = std::sin(r);
    const float a = cs * _scaleX, b = -sn * _scaleX, c = sn * _scaleY, d = cs * _scaleY;
    const Vec2 A = getAnchorPointInPoints();
    Vec2 P = _position;
    if (_ignoreAnchor) P += A;
    // The translation is chosen so that the anchor lands on P. With size 100 x 50, anchor (0.5,
    // 0.5), scale 2, no rotation and position (200, 100), A is (50, 25) and the origin maps to
    // (200 - 100, 100 - 50) = (100, 50).
    return AffineTransform(a, b, c, d, P.x - (a * A.x + c * A.y), P.y - (b * A.x + d * A.y));
}

AffineTransform Node::getParentToNodeTransform() const { return getNodeToParentTransform().inverted(); }

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor is multiplied on the left, so a point passes through the node's own transform
    // first and the root's last.
    for (const Node* p = _parent; p; p = p->_parent) t = p->getNodeToParentTransform() * t;
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverted(); }

Vec2 Node::convertToNodeSpace(const Vec2& world) const { return getWorldToNodeTransform().apply(world); }
Vec2 Node::convertToWorldSpace(const Vec2& local) const { return getNodeToWorldTransform().apply(local); }
Vec2 Node::convertToAnchorSpace(const Vec2& world) const {
    return convertToNodeSpace(world) - getAnchorPointInPoints();
}
Vec2 Node::convertFromAnchorSpace(const Vec2& p) const { return convertToWorldSpace(p + getAnchorPointInPoints()); }
Vec2 Node::convertTouchToNodeSpace(Touch* touch) const {
    return touch ? convertToNodeSpace(touch->getLocation()) : Vec2::ZERO;
}
Vec2 Node::convertTouchToAnchorSpace(Touch* touch) const {
    return touch ? convertToAnchorSpace(touch->getLocation()) : Vec2::ZERO;
}

// A box 100 x 50 rotated by 90 degrees gives a rectangle 50 wide and 100 high.
Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().apply(Rect(0, 0, _contentSize.width, _contentSize.height));
}

Rect Node::getWorldBoundingBox() const {
    return getNodeToWorldTransform().apply(Rect(0, 0, _contentSize.width, _contentSize.height));
}

// --- Look ---

void Node::setVisible(bool visible) { _visible = visible; }
void Node::setOpacity(uint8_t opacity) { _opacity = opacity; }
void Node::setColor(const Color3B& color) { _color = color; }

uint8_t Node::getDisplayedOpacity() const {
    // Cascading is the parent's choice and climbs until an ancestor has it off. The division drops
    // the fraction: 128 under a parent showing 128 gives 16384 / 255 = 64.
    if (_parent && _parent->isCascadeOpacityEnabled())
        return static_cast<uint8_t>(_opacity * _parent->getDisplayedOpacity() / 255);
    return _opacity;
}

Color3B Node::getDisplayedColor() const {
    if (_parent && _parent->isCascadeColorEnabled()) {
        Color3B p = _parent->getDisplayedColor();
        return Color3B(static_cast<uint8_t>(_color.r * p.r / 255), static_cast<uint8_t>(_color.g * p.g / 255),
                       static_cast<uint8_t>(_color.b * p.b / 255));
    }
    return _color;
}

// --- Lifecycle ---

void Node::onEnter() {
    // Set before the children are entered: a child added by one of their hooks is then entered by
    // addChild itself, and as it is not in the copy it is not entered twice.
    _running = true;
    Vector<Node*> copy = _children;
    for (Node* c : copy)
        if (c->_parent == this) c->onEnter();
}

void Node::onEnterTransitionDone() {
    Vector<Node*> copy = _children;
    for (Node* c : copy)
        if (c->_parent == this) c->onEnterTransitionDone();
}

void Node::onExitTransitionStart() {
    Vector<Node*> copy = _children;
    for (Node* c : copy)
        if (c->_parent == this) c->onExitTransitionStart();
}

void Node::onExit() {
    // Cleared first, so a child added by an exit hook is not entered into a tree that is leaving.
    _running = false;
    Vector<Node*> copy = _children;
    for (Node* c : copy)
        if (c->_parent == this) c->onExit();
}

void Node::cleanup() {
    // The managers know nothing of the tree, so each node drops its own entries and passes the
    // call down.
    stopAllActions();
    unscheduleAllCallbacks();
    Vector<Node*> copy = _children;
    for (Node* c : copy) c->cleanup();
}

void Node::update(float) {}

// --- Drawing ---

void Node::visit(Renderer* renderer, const AffineTransform& parentTransform) {
    if (!_visible) return;
    sortAllChildren();
    const AffineTransform world = parentTransform * getNodeToParentTransform();
    // Taken after the sort, so negative z values come first and one index can serve both loops.
    // With z -1, 0 and 5 the order is -1, this node, 0, 5. A hidden node returned earlier, which
    // hides its whole subtree.
    Vector<Node*> copy = _children;
    size_t i = 0;
    for (; i < copy.size() && copy[i]->_localZOrder < 0; ++i) copy[i]->visit(renderer, world);
    draw(renderer, world);
    for (; i < copy.size(); ++i) copy[i]->visit(renderer, world);
}

void Node::draw(Renderer*, const AffineTransform&) {}

// --- Actions ---

Action* Node::runAction(Action* action) {
    if (!action) {
        diag("action", "runAction of a null action");
        return nullptr;
    }
    // Passing _paused makes an action started on a paused node wait for resume; the timer calls do
    // the same.
    if (ActionManager* am = actions()) am->addAction(action, this, _paused);
    return action;
}

void Node::stopAction(Action* action) {
    if (ActionManager* am = actions()) am->removeAction(action);
}

void Node::stopAllActions() {
    if (ActionManager* am = actions()) am->removeAllActionsFromTarget(this);
}

void Node::stopActionByTag(int tag) {
    if (ActionManager* am = actions()) am->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
    if (ActionManager* am = actions()) am->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
    ActionManager* am = actions();
    return am ? am->getActionByTag(tag, this) : nullptr;
}

size_t Node::getNumberOfRunningActions() const {
    ActionManager* am = actions();
    return am ? am->getNumberOfRunningActionsInTarget(this) : 0;
}

// --- Timers ---

void Node::schedule(TimerSelector sel, float interval) { schedule(sel, interval, REPEAT_FOREVER, 0.f); }

void Node::schedule(TimerSelector sel, float interval, unsigned repeat, float delay) {
    if (Scheduler* s = scheduler()) s->schedule(sel, this, interval, repeat, delay, _paused);
}

void Node::schedule(TimerSelector sel) { schedule(sel, 0.f, REPEAT_FOREVER, 0.f); }

// A single run is written as no repeats, with the waiting time in the delay rather than the
// interval.
void Node::scheduleOnce(TimerSelector sel, float delay) { schedule(sel, 0.f, 0, delay); }

void Node::unschedule(TimerSelector sel) {
    if (Scheduler* s = scheduler()) s->unschedule(sel, this);
}

bool Node::isScheduled(TimerSelector sel) const {
    Scheduler* s = scheduler();
    return s && s->isScheduled(sel, const_cast<Node*>(this));
}

void Node::schedule(std::function<void(float)> fn, const std::string& key) {
    schedule(std::move(fn), 0.f, REPEAT_FOREVER, 0.f, key);
}

void Node::schedule(std::function<void(float)> fn, float interval, const std::string& key) {
    schedule(std::move(fn), interval, REPEAT_FOREVER, 0.f, key);
}

void Node::schedule(std::function<void(float)> fn, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    if (Scheduler* s = scheduler()) s->schedule(std::move(fn), this, interval, repeat, delay, _paused, key);
}

void Node::scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key) {
    schedule(std::move(fn), 0.f, 0, delay, key);
}

void Node::unschedule(const std::string& key) {
    if (Scheduler* s = scheduler()) s->unschedule(key, this);
}

bool Node::isScheduled(const std::string& key) const {
    Scheduler* s = scheduler();
    return s && s->isScheduled(key, const_cast<Node*>(this));
}

void Node::unscheduleAllCallbacks() {
    if (Scheduler* s = scheduler()) s->unscheduleAllForTarget(this);
}

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority) {
    if (Scheduler* s = scheduler()) s->scheduleUpdate(this, priority, _paused);
}

void Node::unscheduleUpdate() {
    if (Scheduler* s = scheduler()) s->unscheduleUpdate(this);
}

void Node::pause() {
    // The flag is kept as well as forwarded, because actions and timers added later start from it.
    _paused = true;
    if (Scheduler* s = scheduler()) s->pauseTarget(this);
    if (ActionManager* am = actions()) am->pauseTarget(this);
}

void Node::resume() {
    _paused = false;
    if (Scheduler* s = scheduler()) s->resumeTarget(this);
    if (ActionManager* am = actions()) am->resumeTarget(this);
}

std::string Node::typeNameForTests() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    // The demangled name is allocated with malloc, so it is freed here; on failure the mangled
    // name is used.
    char* dem = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && dem) ? dem : mangled;
    std::free(dem);
    // Drop namespaces.
    size_t pos = name.rfind("::");
    // "engine::Node" has its last "::" at 6, so the name starts at 8 and becomes "Node".
    if (pos != std::string::npos) name = name.substr(pos + 2);
    return name;
}

}  // namespace engine
