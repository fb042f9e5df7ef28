// The scene-graph node: tree, transform, look, lifecycle, actions and timers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/Ref.h"
#include "engine/Scheduler.h"
#include "engine/Types.h"

namespace engine {

// Declarations are enough, as these types appear here only behind pointers.
class Action;
class Scene;
class Touch;
class Renderer;

// Base of everything placed in the scene graph. A node has at most one parent and must be removed
// before it can be added elsewhere. Position, anchor, scale and rotation are plain fields, and
// transforms are computed from them on every request, so there is no cached matrix to refresh.
// Subclasses that override a lifecycle hook should call the base version, which keeps the running
// flag and passes the hook to the children.
class Node : public Ref {
public:
    static Node* create();
    virtual bool init();

    // --- Tree ---
    virtual void addChild(Node* child);
    // The base versions of the other addChild forms end here, so the checks and the entry hooks
    // sit in one place.
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // A node that is not a child of this one is ignored without a diagnostic.
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);

    // This is the live list, and it may be out of draw order until sortAllChildren runs. Copy it
    // before a loop whose body can add or remove children.
    const Vector<Node*>& getChildren() const { return _children; }
    size_t getChildrenCount() const { return _children.size(); }
    Node* getParent() const { return _parent; }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    template <class T>
    T getChildByTag(int tag) const {
        // T must be a pointer type. The result is null both when no child has the tag and when the
        // first one found is of another type.
        return dynamic_cast<T>(getChildByTag(tag));
    }

    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return _localZOrder; }
    virtual void reorderChild(Node* child, int localZOrder);
    // Stable sort by (local z, arrival).
    virtual void sortAllChildren();
    uint64_t getOrderOfArrival() const { return _orderOfArrival; }

    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    // The raw pointer is only stored, so its owner must keep it valid; the user object is retained
    // and released by the node.
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    void setUserObject(Ref* obj);
    Ref* getUserObject() const { return _userObject; }

    Scene* getScene() const;
    bool isRunning() const { return _running; }

    // --- Transform and geometry ---
    virtual void setPosition(const Vec2& p);
    // This and the single-axis setters pass through the virtual setPosition, so an override there
    // sees them too. Such an override hides this overload in the subclass unless a using
    // declaration brings it back.
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return _position; }
    void getPosition(float* x, float* y) const {
        if (x) *x = _position.x;
        if (y) *y = _position.y;
    }
    float getPositionX() const { return _position.x; }
    float getPositionY() const { return _position.y; }
    void setPositionX(float x) { setPosition(Vec2(x, _position.y)); }
    void setPositionY(float y) { setPosition(Vec2(_position.x, y)); }
    void setNormalizedPosition(const Vec2& p);

    virtual void setAnchorPoint(const Vec2& a);
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    Vec2 getAnchorPointInPoints() const;
    virtual void setContentSize(const Size& s);
    const Size& getContentSize() const { return _contentSize; }

    virtual void setScale(float s);
    virtual void setScale(float sx, float sy);
    virtual void setScaleX(float sx);
    virtual void setScaleY(float sy);
    // Reports the x scale alone: after setScale(2, 3) it returns 2.
    float getScale() const { return _scaleX; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    virtual void setRotation(float degrees);
    float getRotation() const { return _rotation; }
    // When set, the position places the content's lower corner instead of the anchor; scale and
    // rotation still turn about the anchor.
    void setAnchorIgnoredForPosition(bool ignore) { _ignoreAnchor = ignore; }
    void ignoreAnchorPointForPosition(bool ignore) { _ignoreAnchor = ignore; }
    bool isAnchorIgnoredForPosition() const { return _ignoreAnchor; }
    bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchor; }

    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& world) const;
    Vec2 convertToWorldSpace(const Vec2& local) const;
    Vec2 convertToNodeSpaceAR(const Vec2& world) const { return convertToAnchorSpace(world); }
    Vec2 convertToWorldSpaceAR(const Vec2& local) const { return convertFromAnchorSpace(local); }
    // Relative to the anchor point.
    Vec2 convertToAnchorSpace(const Vec2& world) const;
    Vec2 convertFromAnchorSpace(const Vec2& localFromAnchor) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;
    Vec2 convertTouchToAnchorSpace(Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(Touch* touch) const { return convertTouchToAnchorSpace(touch); }
    // Content rectangle in the parent's space, axis-aligned.
    virtual Rect getBoundingBox() const;
    // Content rectangle in world space, axis-aligned.
    Rect getWorldBoundingBox() const;

    // --- Look ---
    virtual void setVisible(bool visible);
    // Tells the node's own flag only. A node under a hidden parent still answers true, so callers
    // that need the real state must check the ancestors.
    virtual bool isVisible() const { return _visible; }
    virtual void setOpacity(uint8_t opacity);
    virtual uint8_t getOpacity() const { return _opacity; }
    virtual uint8_t getDisplayedOpacity() const;
    virtual void setColor(const Color3B& color);
    virtual const Color3B& getColor() const { return _color; }
    virtual Color3B getDisplayedColor() const;
    virtual void setCascadeOpacityEnabled(bool on) { _cascadeOpacity = on; }
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacity; }
    virtual void setCascadeColorEnabled(bool on) { _cascadeColor = on; }
    virtual bool isCascadeColorEnabled() const { return _cascadeColor; }

    // --- Lifecycle ---
    virtual void onEnter();
    // Forwards to the hook below. The tree code calls onEnterTransitionDone directly, so that is
    // the one to override.
    virtual void onEnterTransitionDidFinish() { onEnterTransitionDone(); }
    virtual void onEnterTransitionDone();
    virtual void onExitTransitionStart();
    virtual void onExit();
    // Drops the actions and timers of the whole subtree. Pass cleanup = false on removal to keep
    // them for a node that will be added again.
    virtual void cleanup();
    virtual void update(float dt);

    // --- Drawing ---
    // Traverses in draw order: children with z < 0, this node, children with z >= 0.
    virtual void visit(Renderer* renderer, const AffineTransform& parentTransform);
    virtual void draw(Renderer* renderer, const AffineTransform& worldTransform);

    // --- Actions ---
    Action* runAction(Action* action);
    void stopAction(Action* action);
    void stopAllActions();
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // --- Timers ---
    void schedule(TimerSelector sel, float interval);
    void schedule(TimerSelector sel, float interval, unsigned repeat, float delay);
    void schedule(TimerSelector sel);
    void scheduleOnce(TimerSelector sel, float delay);
    void unschedule(TimerSelector sel);
    bool isScheduled(TimerSelector sel) const;
    // The key names the timer for unschedule and isScheduled, since a function object cannot be
    // compared.
    void schedule(std::function<void(float)> fn, const std::string& key);
    void schedule(std::function<void(float)> fn, float interval, const std::string& key);
    void schedule(std::function<void(float)> fn, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void scheduleOnce(std::function<void(float)> fn, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();
    void unscheduleAllSelectors() { unscheduleAllCallbacks(); }
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();

    // This node's actions and timers only; children and listeners are untouched.
    virtual void pause();
    virtual void resume();
    bool isPaused() const { return _paused; }

    // --- Test support ---
    // Short type name ("Node", "Sprite", ...) and a description of what the node shows
    // (frame name, text) for test output. Subclasses override.
    virtual std::string typeNameForTests() const;
    virtual std::string describeForTests() const { return {}; }
    // Text typed by a test as if through the platform keyboard; input widgets override
    // and answer true.
    virtual bool typeTextForTests(const std::string& text) {
        (void)text;
        // False tells the caller that this node takes no text.
        return false;
    }

    // A fresh arrival stamp (used when a child is added or its z changes).
    static uint64_t nextArrival();

    Node();
    ~Node() override;

protected:
    // Links without checks or hooks. Callers must make sure the child is not null and has no
    // parent, and must enter it if this node is running.
    void insertChild(Node* child, int localZOrder);
    // Drops the list's entry for the child last, so callers should hold their own retain across
    // the call, as removeChild does.
    void detachChild(Node* child, bool doCleanup);
    void markChildrenDirty() { _childrenDirty = true; }

    Vec2 _position;
    // Given as a fraction of the content size, so (0.5, 0.5) is the middle whatever the size.
    Vec2 _anchorPoint;
    Size _contentSize;
    float _scaleX = 1.f;
    float _scaleY = 1.f;
    // In degrees, clockwise for positive values.
    float _rotation = 0.f;
    bool _visible = true;
    uint8_t _opacity = 255;
    Color3B _color = Color3B::WHITE;
    bool _cascadeOpacity = false;
    bool _cascadeColor = false;
    // The default is an ordinary value to getChildByTag, so looking up -1 finds the first untagged
    // child.
    int _tag = -1;
    std::string _name;
    int _localZOrder = 0;
    uint64_t _orderOfArrival = 0;
    void* _userData = nullptr;
    Ref* _userObject = nullptr;
    // True from onEnter to onExit; decides whether adding or removing a child fires its hooks.
    bool _running = false;
    bool _ignoreAnchor = false;
    bool _paused = false;
    // Not retained, which avoids a cycle with the parent. It is cleared on detach and by the
    // parent's destructor.
    Node* _parent = nullptr;
    Vector<Node*> _children;
    // Must be set whenever a child's z or arrival changes, or sortAllChildren returns early and
    // the old order stays.
    bool _childrenDirty = false;
};

}  // namespace engine
