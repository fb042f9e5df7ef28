// Actions: timed changes of a node's state, and their manager.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Node;

// After startWithTarget, time is fed in through advance, whose sign tells whether the action
// ended: with 0.1 s left, a dt of 0.25 answers 0.15, while landing exactly on the end answers 0
// and still counts as finished. Kinds that hold other actions override the start, stop and cancel
// calls, because this base knows nothing of children.
class Action : public Ref {
public:
    // Also the initial value of _tag, so an action given -1 by hand cannot be told from one that
    // was never tagged.
    static constexpr int INVALID_TAG = -1;

    virtual Action* clone() const = 0;
    // Captures the start values; elapsed time 0.
    virtual void startWithTarget(Node* target);
    virtual void stop();
    // Advances by dt seconds.
    virtual void step(float dt);
    // Progress 0..1 (interval actions) or the instant effect.
    virtual void update(float t);
    // Separate from cancellation: the base cancel leaves _done alone, so an action removed halfway
    // can be cancelled without being done.
    virtual bool isDone() const { return _done; }

    Node* getTarget() const { return _target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }

    // Advances by dt; when the action finishes in this step, answers the time left over
    // beyond its end (>= 0), otherwise a negative number.
    virtual double advance(double dt) = 0;
    // Set when the manager removed this action: composites stop stepping their children.
    virtual void cancel() { _cancelled = true; }
    bool isCancelled() const { return _cancelled; }

    // Manager bookkeeping.
    uint64_t addedInUpdate = 0;

protected:
    Action() = default;
    // Null until the action is given a node, so callers of getTarget must allow for null before
    // the start.
    Node* _target = nullptr;
    Node* _originalTarget = nullptr;
    int _tag = INVALID_TAG;
    bool _done = false;
    bool _cancelled = false;
};

// Gives interval and instant kinds a common type with a length, which is what Sequence, Parallel
// and Repeat accept as children.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    // Changes the length alone. Elapsed time stays, so raising 2 s to 4 s with 1 s elapsed turns
    // half done into a quarter, and the children of a composite keep their own lengths.
    void setDuration(float d) { _duration = d; }
    FiniteTimeAction* clone() const override = 0;

protected:
    float _duration = 0.f;
};

// Supplies the clock for simple kinds such as MoveTo, which leave advance as it is and override
// startWithTarget and update. Sequence, Parallel, Repeat and RepeatForever replace advance too,
// because their time is spent by their children.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    double advance(double dt) override;
    float getElapsed() const { return static_cast<float>(_elapsed); }
    ActionInterval* clone() const override = 0;

protected:
    bool initWithDuration(float d);
    // A double because small steps are summed: near 1000 s a float moves in steps of about 0.00006
    // s, so rounding would build up and blur the leftover time.
    double _elapsed = 0.0;
};

// With the default length of 0 the end coincides with the start, so under the contract of advance
// the whole dt is left over for whatever follows.
class ActionInstant : public FiniteTimeAction {
public:
    double advance(double dt) override;
    ActionInstant* clone() const override = 0;
};

// --- Interval kinds ---

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float d, const Vec2& p);
    MoveTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // The end is given to create, but no node is known there, so the start has to wait for
    // startWithTarget.
    Vec2 _start, _end;
};

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float d, const Vec2& delta);
    MoveBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // Holds an offset, so the end depends on where the node is at the start: a delta of 10 leads
    // from 5 to 15, and started again from there, to 25.
    Vec2 _start, _delta;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float d, float s);
    static ScaleTo* create(float d, float sx, float sy);
    ScaleTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float _startX = 1, _startY = 1, _endX = 1, _endY = 1;
};

class ScaleBy : public ActionInterval {
public:
    static ScaleBy* create(float d, float s);
    static ScaleBy* create(float d, float sx, float sy);
    ScaleBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // The defaults of 1 are neutral for a factor, as 0 is for the added angle in RotateBy.
    float _startX = 1, _startY = 1, _byX = 1, _byY = 1;
};

class RotateTo : public ActionInterval {
public:
    static RotateTo* create(float d, float degrees);
    RotateTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // The trailing underscore keeps the angle apart from the inherited _target; the same name
    // would hide the node pointer inside this class.
    float _start = 0, _target_ = 0, _diff = 0;
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float d, float delta);
    RotateBy* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float _start = 0, _delta = 0;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float d, uint8_t opacity);
    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // Differences between these need a signed, wider type: 0 - 255 is -255 as an int, but stored
    // back in a uint8_t it would wrap to 1.
    uint8_t _from = 255, _to = 255;
};

// Reuses the start and update of FadeTo. The caller passes no opacity, and clone is overridden so
// that a copy keeps this type.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float d);
    FadeIn* clone() const override;
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float d);
    FadeOut* clone() const override;
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float d, uint8_t r, uint8_t g, uint8_t b);
    TintTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Color3B _from, _to;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float d);
    DelayTime* clone() const override;
    // Waiting changes nothing on the node; the inherited advance still counts the time, which is
    // what holds back the next child of a Sequence.
    void update(float) override {}
};

// Leftover time matters between children: with lengths of 0.1 s and 0.2 s, a dt of 0.15 ends the
// first with 0.05 over, and that belongs to the second. Dropping it would make the sequence lag a
// little at every boundary.
class Sequence : public ActionInterval {
public:
    // A list of actions, conventionally ended by nullptr; the first null ends the list.
    template <class... Rest>
    static Sequence* create(FiniteTimeAction* first, Rest... rest) {
        // Each argument has its own deduced type, and a closing nullptr is not even a pointer
        // type, so the casts bring them all to one element type for the list.
        return createFromList({first, static_cast<FiniteTimeAction*>(rest)...});
    }
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);
    static Sequence* createFromList(const std::vector<FiniteTimeAction*>& actions);
    static Sequence* createWithTwoActions(FiniteTimeAction* a, FiniteTimeAction* b);
    Sequence* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    double advance(double dt) override;
    // Serves callers that hand over progress instead of time, such as ActionEase. For children of
    // 1 s and 3 s, t = 0.625 stands for 2.5 s, halfway through the second.
    void update(float t) override;
    void cancel() override;

protected:
    bool initWithActions(const std::vector<FiniteTimeAction*>& actions);
    Vector<FiniteTimeAction*> _actions;
    size_t _current = 0;
    // The index alone is not enough: _current is 0 both before the first child starts and while it
    // runs.
    bool _started = false;
};

class Parallel : public ActionInterval {
public:
    // A list of actions, conventionally ended by nullptr; the first null ends the list.
    template <class... Rest>
    static Parallel* create(FiniteTimeAction* first, Rest... rest) {
        return createFromList({first, static_cast<FiniteTimeAction*>(rest)...});
    }
    static Parallel* create(const Vector<FiniteTimeAction*>& actions);
    static Parallel* createFromList(const std::vector<FiniteTimeAction*>& actions);
    Parallel* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    double advance(double dt) override;
    void update(float t) override;
    void cancel() override;

protected:
    bool initWithActions(const std::vector<FiniteTimeAction*>& actions);
    Vector<FiniteTimeAction*> _actions;
    // Kept in step with _actions, one flag per child. Children may differ in length: with 1 s and
    // 3 s, the first is over while the whole still has 2 s to go.
    std::vector<bool> _finished;
};
using Spawn = Parallel;

class Repeat : public ActionInterval {
public:
    // The count is unsigned, so a negative argument converts to a huge one: -1 becomes 4294967295
    // with a 32-bit unsigned.
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    Repeat* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    double advance(double dt) override;
    void update(float t) override;
    void cancel() override;
    FiniteTimeAction* getInnerAction() const { return _inner; }
    // The child sits in a plain pointer, which does no cleanup by itself, unlike the Vector that
    // holds the children of Sequence and Parallel.
    ~Repeat() override;

protected:
    FiniteTimeAction* _inner = nullptr;
    unsigned _times = 1;
    unsigned _count = 0;
};

// Takes an ActionInterval, so instant kinds are refused at compile time. A child that uses no time
// would return the full dt on each round, and a loop passing leftovers on would never end.
class RepeatForever : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action);
    RepeatForever* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    double advance(double dt) override;
    void step(float dt) override;
    // Never reports an end, so it runs until it is stopped or removed; placed in a Sequence, it
    // would keep later children from their turn.
    bool isDone() const override { return false; }
    void cancel() override;
    ActionInterval* getInnerAction() const { return _inner; }
    ~RepeatForever() override;

protected:
    ActionInterval* _inner = nullptr;
};

// Eases the progress handed to the inner action.
class ActionEase : public ActionInterval {
public:
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void cancel() override;
    // A curve should give 0 at 0 and 1 at 1, otherwise the inner action would start with a jump or
    // finish short of its end value.
    virtual float ease(float t) const = 0;
    ActionInterval* getInnerAction() const { return _inner; }
    ~ActionEase() override;

protected:
    // The wrapper keeps the inherited clock, so its own duration has to match the inner action's
    // for both to end together.
    bool initWithAction(ActionInterval* inner);
    ActionInterval* _inner = nullptr;
};

class EaseSineOut : public ActionEase {
public:
    static EaseSineOut* create(ActionInterval* inner);
    EaseSineOut* clone() const override;
    float ease(float t) const override;
};

class EaseSineIn : public ActionEase {
public:
    static EaseSineIn* create(ActionInterval* inner);
    EaseSineIn* clone() const override;
    float ease(float t) const override;
};

class EaseSineInOut : public ActionEase {
public:
    static EaseSineInOut* create(ActionInterval* inner);
    EaseSineInOut* clone() const override;
    float ease(float t) const override;
};

class EaseIn : public ActionEase {
public:
    static EaseIn* create(ActionInterval* inner, float rate);
    EaseIn* clone() const override;
    float ease(float t) const override;

protected:
    // Not part of the base, so clone has to carry it over; a copy without it would fall back to 2.
    float _rate = 2.f;
};

class EaseOut : public ActionEase {
public:
    static EaseOut* create(ActionInterval* inner, float rate);
    EaseOut* clone() const override;
    float ease(float t) const override;

protected:
    float _rate = 2.f;
};

// --- Instant kinds ---

class Call : public ActionInstant {
public:
    static Call* create(std::function<void()> fn);
    Call* clone() const override;
    void update(float t) override;

protected:
    // Captures live as long as this object, and a captured pointer does not keep its object alive,
    // so whatever it points to must still exist when the action runs.
    std::function<void()> _fn;
};
using CallFunc = Call;

class CallWithTarget : public ActionInstant {
public:
    static CallWithTarget* create(std::function<void(Node*)> fn);
    CallWithTarget* clone() const override;
    void update(float t) override;

protected:
    std::function<void(Node*)> _fn;
};
using CallFuncN = CallWithTarget;

class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup = true);
    RemoveSelf* clone() const override;
    // Can run in the middle of the manager's update, where removing the node may also remove the
    // very action being stepped.
    void update(float t) override;

protected:
    bool _cleanup = true;
};

class Show : public ActionInstant {
public:
    static Show* create();
    Show* clone() const override;
    void update(float t) override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    Hide* clone() const override;
    void update(float t) override;
};

// The director's action manager: targets in the order of their first action, actions of
// one target in the order added.
class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    size_t getNumberOfRunningActions() const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(Node* target) const;

    // Actions can run callbacks that add or remove other actions, so the entries may change while
    // this pass is walking through them.
    void update(float dt);

private:
    // Declared by name alone, since the header needs just pointers to it; its layout can change
    // without recompiling users of the manager.
    struct Entry;
    Entry* findEntry(const Node* target) const;
    void removeEntryIfEmpty(Entry* e);
    std::vector<Entry*> _entries;  // in the order targets were first given an action
    // Holds entries that cannot be freed yet, because an update still in progress may be using
    // them.
    std::vector<Entry*> _graveyard;
    // Lookups for every tile's glow: a target's entry, a running action's entry.
    std::unordered_map<const Node*, Entry*> _byTarget;
    // One key maps to one entry, so an action object runs on one target at a time; a second node
    // needs a clone. The key is an address, so it must be erased on removal, or a later action
    // allocated there would find the old entry.
    std::unordered_map<const Action*, Entry*> _running;
    // Numbers the update passes; compared with addedInUpdate, it tells actions added during the
    // current pass from older ones.
    uint64_t _updateSerial = 0;
    bool _inUpdate = false;
};

}  // namespace engine
