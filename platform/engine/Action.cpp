/*
 * Runs timed changes on nodes: ActionManager groups running actions by target and steps them on
 * each update, and an interval action turns elapsed time into a progress from 0 to 1 that it
 * writes to the node. The whole design rests on advance, which returns -1 while an action needs
 * more time and otherwise the time it left unused, so sequences and repeats can pass the leftover
 * on. Eases bend the progress before handing it to the wrapped action's update. startWithTarget
 * must run before stepping, since it records starting values. Callbacks may remove actions in
 * mid-step, so the manager iterates over copies and composites check the cancelled flag.
 */
#include "engine/Action.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {

namespace {
// Slack in seconds for rounding. Three steps of 0.1f add up to 0.3000000045 while 0.3f is
// 0.3000000119, so without it a 0.3 s action would need a fourth step.
constexpr double kEps = 1e-6;
constexpr float kPi = 3.14159265358979323846f;

// Shared tail of the create functions: a good action is handed to the autorelease pool, so whoever
// keeps it must retain it, and a failed one is deleted at once and becomes null.
template <class T>
T* finish(T* a, bool ok = true) {
    if (ok) {
        a->autorelease();
        return a;
    }
    delete a;
    return nullptr;
}

uint8_t lerpByte(uint8_t a, uint8_t b, float t) {
    // From 200 to 100 at t = 0.25 this gives 175. The clamp keeps a t outside 0..1 from wrapping
    // around in the byte cast.
    float v = a + (static_cast<float>(b) - a) * t;
    return static_cast<uint8_t>(std::lround(std::max(0.f, std::min(255.f, v))));
}
}  // namespace

// --- Action ---

void Action::startWithTarget(Node* target) {
    // Clearing both flags lets a finished action run again, which the repeats rely on when they
    // restart their inner action.
    _target = target;
    _originalTarget = target;
    _done = false;
    _cancelled = false;
}

void Action::stop() {}
// At the top level the unused time from advance is dropped, as nothing follows the action.
void Action::step(float dt) { advance(dt); }
void Action::update(float) {}

// --- ActionInterval / ActionInstant ---

bool ActionInterval::initWithDuration(float d) {
    // Negative and NaN durations become 0, so such an action jumps to its end on the first
    // advance.
    _duration = d > 0.f ? d : 0.f;
    return true;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _elapsed = 0.0;
}

// Returns -1 while running, otherwise the unused time. A 1 s action at 0.9 s that gets 0.3 s
// finishes and returns about 0.2.
double ActionInterval::advance(double dt) {
    _elapsed += dt;
    const double d = _duration;
    if (d <= kEps || _elapsed + kEps >= d) {
        update(1.f);
        _done = true;
        // The slack can end an action slightly early, making the difference negative; the clamp
        // matters because a negative result means "still running" to the caller.
        return std::max(0.0, _elapsed - d);
    }
    update(static_cast<float>(_elapsed / d));
    return -1.0;
}

// Takes no time, so the whole dt goes back to the caller and the next action of a sequence can
// start in the same step.
double ActionInstant::advance(double dt) {
    update(1.f);
    _done = true;
    return std::max(0.0, dt);
}

// Composites driven by progress (inside an ease) advance to the matching time.
namespace {
// Turns a progress into the time step that reaches it: a 2 s sequence with 1 s elapsed, asked for
// t = 0.75, advances by 0.5 s. Composites cannot run backwards, so a smaller t than before does
// nothing.
void progressTo(ActionInterval* a, double elapsed, float duration, float t) {
    const double target = static_cast<double>(t) * duration;
    const double delta = target - elapsed;
    // At t = 1 an unfinished composite is advanced even by zero time, so that trailing instants
    // still fire.
    if (delta > 0.0 || (t >= 1.f && !a->isDone())) a->advance(std::max(0.0, delta));
}
}  // namespace

// --- Move / Scale / Rotate / Fade / Tint / Delay ---

MoveTo* MoveTo::create(float d, const Vec2& p) {
    auto* a = new MoveTo();
    a->initWithDuration(d);
    a->_end = p;
    return finish(a);
}
// Clones carry the settings only, not the target or progress, so a clone of a running action
// begins afresh.
MoveTo* MoveTo::clone() const { return MoveTo::create(_duration, _end); }
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read at start rather than at creation, so a move later in a sequence begins where the
    // earlier ones left the node.
    _start = target->getPosition();
}
void MoveTo::update(float t) {
    // The end is assigned directly at t = 1, because start + (end - start) can miss it by a
    // rounding error.
    if (_target) _target->setPosition(t >= 1.f ? _end : _start + (_end - _start) * t);
}

MoveBy* MoveBy::create(float d, const Vec2& delta) {
    auto* a = new MoveBy();
    a->initWithDuration(d);
    a->_delta = delta;
    return finish(a);
}
MoveBy* MoveBy::clone() const { return MoveBy::create(_duration, _delta); }
void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target->getPosition();
}
void MoveBy::update(float t) {
    // Computed from _start instead of added to the current position, so rounding does not build
    // up; of two moves running on one node, the one updated last wins.
    if (_target) _target->setPosition(_start + _delta * t);
}

ScaleTo* ScaleTo::create(float d, float s) { return create(d, s, s); }
ScaleTo* ScaleTo::create(float d, float sx, float sy) {
    auto* a = new ScaleTo();
    a->initWithDuration(d);
    a->_endX = sx;
    a->_endY = sy;
    return finish(a);
}
ScaleTo* ScaleTo::clone() const { return ScaleTo::create(_duration, _endX, _endY); }
void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startX = target->getScaleX();
    _startY = target->getScaleY();
}
void ScaleTo::update(float t) {
    if (!_target) return;
    if (t >= 1.f)
        _target->setScale(_endX, _endY);
    else
        _target->setScale(_startX + (_endX - _startX) * t, _startY + (_endY - _startY) * t);
}

ScaleBy* ScaleBy::create(float d, float s) { return create(d, s, s); }
ScaleBy* ScaleBy::create(float d, float sx, float sy) {
    auto* a = new ScaleBy();
    a->initWithDuration(d);
    a->_byX = sx;
    a->_byY = sy;
    return finish(a);
}
ScaleBy* ScaleBy::clone() const { return ScaleBy::create(_duration, _byX, _byY); }
void ScaleBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startX = target->getScaleX();
    _startY = target->getScaleY();
}
void ScaleBy::update(float t) {
    if (!_target) return;
    // The factor applies to the scale found at start: from 2 with a factor of 1.5 the end is 3,
    // and halfway the node has 2.5.
    const float ex = _startX * _byX, ey = _startY * _byY;
    _target->setScale(_startX + (ex - _startX) * t, _startY + (ey - _startY) * t);
}

RotateTo* RotateTo::create(float d, float degrees) {
    auto* a = new RotateTo();
    a->initWithDuration(d);
    a->_target_ = degrees;
    return finish(a);
}
RotateTo* RotateTo::clone() const { return RotateTo::create(_duration, _target_); }
void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target->getRotation();
    // Picks the shorter way round. From 350 to 10 the remainder is -340, which becomes +20, so the
    // node ends at 370, the same heading as 10. An exact half turn comes out as +180.
    float diff = std::fmod(_target_ - _start, 360.f);
    if (diff > 180.f) diff -= 360.f;
    if (diff <= -180.f) diff += 360.f;
    _diff = diff;
}
void RotateTo::update(float t) {
    if (_target) _target->setRotation(_start + _diff * t);
}

RotateBy* RotateBy::create(float d, float delta) {
    auto* a = new RotateBy();
    a->initWithDuration(d);
    a->_delta = delta;
    return finish(a);
}
RotateBy* RotateBy::clone() const { return RotateBy::create(_duration, _delta); }
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target->getRotation();
}
void RotateBy::update(float t) {
    if (_target) _target->setRotation(_start + _delta * t);
}

FadeTo* FadeTo::create(float d, uint8_t opacity) {
    auto* a = new FadeTo();
    a->initWithDuration(d);
    a->_to = opacity;
    return finish(a);
}
FadeTo* FadeTo::clone() const { return FadeTo::create(_duration, _to); }
void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getOpacity();
}
void FadeTo::update(float t) {
    // Reads the opacity saved at start, not the current one, so each step is independent of the
    // last one's rounding.
    if (_target) _target->setOpacity(t >= 1.f ? _to : lerpByte(_from, _to, t));
}

FadeIn* FadeIn::create(float d) {
    auto* a = new FadeIn();
    a->initWithDuration(d);
    a->_to = 255;
    return finish(a);
}
FadeIn* FadeIn::clone() const { return FadeIn::create(_duration); }

FadeOut* FadeOut::create(float d) {
    auto* a = new FadeOut();
    a->initWithDuration(d);
    a->_to = 0;
    return finish(a);
}
FadeOut* FadeOut::clone() const { return FadeOut::create(_duration); }

TintTo* TintTo::create(float d, uint8_t r, uint8_t g, uint8_t b) {
    auto* a = new TintTo();
    a->initWithDuration(d);
    a->_to = Color3B(r, g, b);
    return finish(a);
}
TintTo* TintTo::clone() const { return TintTo::create(_duration, _to.r, _to.g, _to.b); }
void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getColor();
}
void TintTo::update(float t) {
    if (!_target) return;
    if (t >= 1.f)
        _target->setColor(_to);
    else
        _target->setColor(Color3B(lerpByte(_from.r, _to.r, t), lerpByte(_from.g, _to.g, t), lerpByte(_from.b, _to.b, t)));
}

DelayTime* DelayTime::create(float d) {
    auto* a = new DelayTime();
    a->initWithDuration(d);
    return finish(a);
}
DelayTime* DelayTime::clone() const { return DelayTime::create(_duration); }

// --- Sequence ---

namespace {
// Allows null-terminated lists: {A, null, B} gives only A. The create overloads taking a Vector
// skip this cut, and initWithActions then passes over nulls and keeps what follows.
std::vector<FiniteTimeAction*> upToFirstNull(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> list;
    for (FiniteTimeAction* a : actions) {
        if (!a) break;
        list.push_back(a);
    }
    return list;
}
}  // namespace

Sequence* Sequence::createFromList(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> list = upToFirstNull(actions);
    auto* s = new Sequence();
    return finish(s, s->initWithActions(list));
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions) {
    auto* s = new Sequence();
    return finish(s, s->initWithActions(actions.raw()));
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* a, FiniteTimeAction* b) {
    std::vector<FiniteTimeAction*> list;
    // Either argument may be null; with both null the sequence is empty and finishes on its first
    // advance.
    if (a) list.push_back(a);
    if (b) list.push_back(b);
    auto* s = new Sequence();
    return finish(s, s->initWithActions(list));
}

bool Sequence::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    float d = 0.f;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        _actions.pushBack(a);
        d += a->getDuration();
    }
    // The sum matters beyond bookkeeping: progressTo uses it to turn an eased progress into time,
    // and an enclosing composite adds it to its own length.
    _duration = d;
    return true;
}

Sequence* Sequence::clone() const {
    Vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* a : _actions) copies.pushBack(a->clone());
    return Sequence::create(copies);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _current = 0;
    // Only the first child starts here. The others start when their turn comes, so they read the
    // node as their predecessors left it.
    if (!_actions.empty()) _actions[0]->startWithTarget(target);
}

void Sequence::stop() {
    // Just the current child is started and not yet stopped. After the last one _current equals
    // the size, so stopping a finished sequence does nothing.
    if (_current < _actions.size()) _actions[_current]->stop();
}

void Sequence::cancel() {
    Action::cancel();
    // Reaches every child so that a nested composite, if its advance is on the call stack, sees
    // the flag and unwinds.
    for (FiniteTimeAction* a : _actions) a->cancel();
}

// Spends dt across as many children as it covers. With children of 1 s and 0.5 s, a first step of
// 1.2 s finishes the first, starts the second and gives it 0.2 s. Instants in a row all fire in
// one step, since they return their time unused.
double Sequence::advance(double dt) {
    _elapsed += dt;
    double carry = dt;
    if (_actions.empty()) {
        _done = true;
        return carry;
    }
    while (_current < _actions.size()) {
        FiniteTimeAction* a = _actions[_current];
        const double left = a->advance(carry);
        // A child's callback may have removed this very sequence; it must then leave without
        // stopping or starting anything more.
        if (_cancelled || left < 0.0) return -1.0;
        a->stop();
        ++_current;
        if (_current >= _actions.size()) {
            _done = true;
            return left;
        }
        _actions[_current]->startWithTarget(_target);
        carry = left;
    }
    return -1.0;
}

// Reached when an ease drives the sequence; the children still go through advance, so their start
// and stop order is kept.
void Sequence::update(float t) { progressTo(this, _elapsed, _duration, t); }

// --- Parallel ---

Parallel* Parallel::createFromList(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> list = upToFirstNull(actions);
    auto* p = new Parallel();
    return finish(p, p->initWithActions(list));
}

Parallel* Parallel::create(const Vector<FiniteTimeAction*>& actions) {
    auto* p = new Parallel();
    return finish(p, p->initWithActions(actions.raw()));
}

bool Parallel::initWithActions(const std::vector<FiniteTimeAction*>& actions) {
    float d = 0.f;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        _actions.pushBack(a);
        // Children run side by side, so the longest sets the length.
        d = std::max(d, a->getDuration());
    }
    _duration = d;
    return true;
}

Parallel* Parallel::clone() const {
    Vector<FiniteTimeAction*> copies;
    for (FiniteTimeAction* a : _actions) copies.pushBack(a->clone());
    return Parallel::create(copies);
}

void Parallel::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Sized here, and both stop and advance index it, so a start must come first. It also keeps a
    // finished child from being advanced or stopped again.
    _finished.assign(_actions.size(), false);
    for (FiniteTimeAction* a : _actions) a->startWithTarget(target);
}

void Parallel::stop() {
    for (size_t i = 0; i < _actions.size(); ++i)
        if (!_finished[i]) _actions[i]->stop();
}

void Parallel::cancel() {
    Action::cancel();
    for (FiniteTimeAction* a : _actions) a->cancel();
}

double Parallel::advance(double dt) {
    _elapsed += dt;
    bool all = true;
    for (size_t i = 0; i < _actions.size(); ++i) {
        if (_finished[i]) continue;
        const double left = _actions[i]->advance(dt);
        // Checked before the result is used, because a child's callback may have cancelled the
        // whole group.
        if (_cancelled) return -1.0;
        if (left >= 0.0) {
            _finished[i] = true;
            _actions[i]->stop();
        } else {
            all = false;
        }
    }
    if (!all) return -1.0;
    _done = true;
    // The leftover is measured against the longest child: with children of 1 s and 0.4 s and 1.1 s
    // elapsed, 0.1 s goes back. What the shorter child left unused is discarded.
    return std::max(0.0, _elapsed - _duration);
}

void Parallel::update(float t) { progressTo(this, _elapsed, _duration, t); }

// --- Repeat ---

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (!action) return nullptr;
    auto* r = new Repeat();
    r->_inner = action;
    // This reference is held until the destructor releases it.
    action->retain();
    r->_times = times;
    // Three rounds of 0.5 s make 1.5 s, the figure progressTo needs when the repeat sits inside an
    // ease.
    r->_duration = action->getDuration() * static_cast<float>(times);
    return finish(r);
}

Repeat::~Repeat() {
    if (_inner) _inner->release();
}

Repeat* Repeat::clone() const { return Repeat::create(_inner->clone(), _times); }

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _count = 0;
    _inner->startWithTarget(target);
}

void Repeat::stop() { _inner->stop(); }

void Repeat::cancel() {
    Action::cancel();
    _inner->cancel();
}

double Repeat::advance(double dt) {
    _elapsed += dt;
    // Zero rounds finish at once and hand back all the time, without advancing the inner action.
    if (_times == 0) {
        _done = true;
        return dt;
    }
    double carry = dt;
    for (;;) {
        const double left = _inner->advance(carry);
        if (_cancelled || left < 0.0) return -1.0;
        _inner->stop();
        ++_count;
        if (_count >= _times) {
            _done = true;
            return left;
        }
        // Restarting rereads the starting values, so a MoveBy of 10 repeated three times moves the
        // node by 30. The last round returns before this line and is not restarted.
        _inner->startWithTarget(_target);
        carry = left;
    }
}

void Repeat::update(float t) { progressTo(this, _elapsed, _duration, t); }

// --- RepeatForever ---

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) return nullptr;
    auto* r = new RepeatForever();
    r->_inner = action;
    action->retain();
    return finish(r);
}

RepeatForever::~RepeatForever() {
    if (_inner) _inner->release();
}

RepeatForever* RepeatForever::clone() const { return RepeatForever::create(_inner->clone()); }

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void RepeatForever::stop() { _inner->stop(); }

void RepeatForever::cancel() {
    Action::cancel();
    _inner->cancel();
}

void RepeatForever::step(float dt) { advance(dt); }

// Returns -1 on every path, so it does not finish by itself and a sequence never gets past it.
// With an inner action of 0.5 s, a first step of 1.2 s completes two rounds and puts 0.2 s into
// the third.
double RepeatForever::advance(double dt) {
    _elapsed += dt;
    double carry = dt;
    for (;;) {
        const double left = _inner->advance(carry);
        if (_cancelled || left < 0.0) return -1.0;
        _inner->stop();
        _inner->startWithTarget(_target);
        // A round of no length runs once per step; otherwise the leftover starts the next round.
        if (_inner->getDuration() <= kEps || left <= 0.0) return -1.0;
        carry = left;
    }
}

// --- Eases ---

bool ActionEase::initWithAction(ActionInterval* inner) {
    // A false result makes finish delete the ease, so wrapping a null action yields null.
    if (!inner) return false;
    _inner = inner;
    inner->retain();
    _duration = inner->getDuration();
    return true;
}

ActionEase::~ActionEase() {
    if (_inner) _inner->release();
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() { _inner->stop(); }

void ActionEase::cancel() {
    Action::cancel();
    _inner->cancel();
}

// Calls update, not advance, so a simple inner action's own elapsed time stays at 0 and the ease
// alone keeps the clock. Passing exactly 1 at the end lets the inner action land on its exact end
// value and composites finish, whatever ease(1) rounds to.
void ActionEase::update(float t) { _inner->update(t >= 1.f ? 1.f : ease(t)); }

// Each clone wraps a clone of the inner action, so the two copies share no running state.
#define ENGINE_EASE_CREATE(Cls)                         \
    Cls* Cls::create(ActionInterval* inner) {           \
        auto* e = new Cls();                            \
        return finish(e, e->initWithAction(inner));     \
    }                                                   \
    Cls* Cls::clone() const { return Cls::create(_inner->clone()); }

ENGINE_EASE_CREATE(EaseSineOut)
ENGINE_EASE_CREATE(EaseSineIn)
ENGINE_EASE_CREATE(EaseSineInOut)
#undef ENGINE_EASE_CREATE

float EaseSineOut::ease(float t) const { return std::sin(t * kPi / 2.f); }
float EaseSineIn::ease(float t) const { return 1.f - std::cos(t * kPi / 2.f); }
// Slow at both ends: t = 0.25 gives about 0.146, 0.5 gives 0.5 and 0.75 gives about 0.854.
float EaseSineInOut::ease(float t) const { return -0.5f * (std::cos(kPi * t) - 1.f); }

EaseIn* EaseIn::create(ActionInterval* inner, float rate) {
    auto* e = new EaseIn();
    e->_rate = rate;
    return finish(e, e->initWithAction(inner));
}
EaseIn* EaseIn::clone() const { return EaseIn::create(_inner->clone(), _rate); }
// A rate of 1 is linear; a rate of 2 turns t = 0.5 into 0.25, a slow beginning.
float EaseIn::ease(float t) const { return std::pow(t, _rate); }

EaseOut* EaseOut::create(ActionInterval* inner, float rate) {
    auto* e = new EaseOut();
    e->_rate = rate;
    return finish(e, e->initWithAction(inner));
}
EaseOut* EaseOut::clone() const { return EaseOut::create(_inner->clone(), _rate); }
// The inverse curve of EaseIn at the same rate: with rate 2, t = 0.5 becomes about 0.707.
float EaseOut::ease(float t) const { return std::pow(t, 1.f / _rate); }

// --- Instants ---

Call* Call::create(std::function<void()> fn) {
    auto* a = new Call();
    a->_fn = std::move(fn);
    return finish(a);
}
Call* Call::clone() const { return Call::create(_fn); }
void Call::update(float) {
    auto fn = _fn;  // the call may release this action
    if (fn) fn();
}

CallWithTarget* CallWithTarget::create(std::function<void(Node*)> fn) {
    auto* a = new CallWithTarget();
    a->_fn = std::move(fn);
    return finish(a);
}
CallWithTarget* CallWithTarget::clone() const { return CallWithTarget::create(_fn); }
void CallWithTarget::update(float) {
    // Copied for the same reason as in Call::update.
    auto fn = _fn;
    if (fn) fn(_target);
}

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* a = new RemoveSelf();
    a->_cleanup = cleanup;
    return finish(a);
}
RemoveSelf* RemoveSelf::clone() const { return RemoveSelf::create(_cleanup); }
void RemoveSelf::update(float) {
    // When ActionManager::update drives this, it holds its own reference to the node, so the node
    // outlives its removal from the parent until the step is over.
    if (_target) _target->removeFromParentAndCleanup(_cleanup);
}

Show* Show::create() { return finish(new Show()); }
Show* Show::clone() const { return Show::create(); }
void Show::update(float) {
    if (_target) _target->setVisible(true);
}

Hide* Hide::create() { return finish(new Hide()); }
Hide* Hide::clone() const { return Hide::create(); }
void Hide::update(float) {
    if (_target) _target->setVisible(false);
}

// --- ActionManager ---

struct ActionManager::Entry {
    Node* target = nullptr;
    std::vector<Action*> actions;
    bool paused = false;
    // Set once the entry has left the manager's tables; an update loop with a copied pointer to it
    // checks this before going on.
    bool removed = false;
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::Entry* ActionManager::findEntry(const Node* target) const {
    auto it = _byTarget.find(target);
    return it == _byTarget.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        diag("action", "addAction without an action or a target");
        return;
    }
    // An action holds a single target and a single clock, so it can belong to just one entry at a
    // time.
    if (_running.count(action)) {
        diag("action", "an action that is already running was run again");
        return;
    }
    Entry* e = findEntry(target);
    if (!e) {
        e = new Entry();
        e->target = target;
        // The paused argument counts only for a node's first action; later ones follow the state
        // of the existing entry.
        e->paused = paused;
        target->retain();
        _entries.push_back(e);
        _byTarget.emplace(target, e);
    }
    action->retain();
    e->actions.push_back(action);
    _running.emplace(action, e);
    // Tagged with the current update's number so that update skips it; otherwise a new action
    // could be charged for time that passed before it was added.
    action->addedInUpdate = _inUpdate ? _updateSerial : 0;
    action->startWithTarget(target);
}

void ActionManager::removeEntryIfEmpty(Entry* e) {
    if (!e->actions.empty()) return;
    auto it = std::find(_entries.begin(), _entries.end(), e);
    // An entry already taken out is not found here, which prevents a second release of the node.
    if (it == _entries.end()) return;
    _entries.erase(it);
    _byTarget.erase(e->target);
    e->removed = true;
    Node* target = e->target;
    if (_inUpdate) {
        // The update loop still looks at this entry; it deletes it.
        _graveyard.push_back(e);
    } else {
        delete e;
    }
    // Comes last because it may destroy the node, by which time the tables no longer mention it.
    target->release();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    auto found = _running.find(action);
    if (found == _running.end()) return;
    Entry* e = found->second;
    _running.erase(found);
    e->actions.erase(std::find(e->actions.begin(), e->actions.end(), action));
    // Cancelling, unlike finishing, does not call stop. The flag tells a composite still on the
    // call stack to unwind.
    action->cancel();
    removeEntryIfEmpty(e);
    // Must be last: this may destroy the action.
    action->release();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* e = findEntry(target);
    if (!e) return;
    std::vector<Action*> acts;
    // Emptying the list first lets the entry be dropped, while the local list keeps the references
    // until the end.
    acts.swap(e->actions);
    for (Action* a : acts) _running.erase(a);
    for (Action* a : acts) a->cancel();
    removeEntryIfEmpty(e);
    for (Action* a : acts) a->release();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* e = findEntry(target);
    if (!e) return;
    for (Action* a : e->actions) {
        if (a->getTag() == tag) {
            // Takes the first match and returns at once, because removal changes the list being
            // walked and may delete the entry.
            removeAction(a);
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    for (;;) {
        // Looked up anew each round, since removing the last action drops the entry. Matches go
        // from the latest added to the earliest.
        Entry* e = findEntry(target);
        if (!e) return;
        Action* hit = nullptr;
        for (Action* a : e->actions)
            if (a->getTag() == tag) hit = a;
        if (!hit) return;
        removeAction(hit);
    }
}

void ActionManager::removeAllActions() {
    // A copy, because each removal erases from _entries.
    std::vector<Entry*> entries = _entries;
    for (Entry* e : entries) removeAllActionsFromTarget(e->target);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* e = findEntry(target);
    if (!e) return nullptr;
    for (Action* a : e->actions)
        if (a->getTag() == tag) return a;
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* e = findEntry(target);
    return e ? e->actions.size() : 0;
}

size_t ActionManager::getNumberOfRunningActions() const {
    size_t n = 0;
    for (Entry* e : _entries) n += e->actions.size();
    return n;
}

void ActionManager::pauseTarget(Node* target) {
    // Nothing is remembered for a node without running actions, and the flag disappears along with
    // its entry when the last action ends.
    if (Entry* e = findEntry(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* e = findEntry(target)) e->paused = false;
}

bool ActionManager::isTargetPaused(Node* target) const {
    Entry* e = findEntry(target);
    return e && e->paused;
}

// Steps the actions of each unpaused target. Callbacks may add, remove or pause actions, or call
// update again, so it walks copies and rechecks the live state before every step.
void ActionManager::update(float dt) {
    ++_updateSerial;
    const uint64_t serial = _updateSerial;
    // In a nested call only the outermost one empties the graveyard, as the outer loops still hold
    // pointers to those entries.
    const bool outer = !_inUpdate;
    _inUpdate = true;
    std::vector<Entry*> entries = _entries;
    for (Entry* e : entries) {
        if (e->removed || e->paused) continue;
        Node* target = e->target;
        // Extra references keep the node and the copied actions alive even if a callback makes the
        // manager drop its own.
        target->retain();
        std::vector<Action*> acts = e->actions;
        for (Action* a : acts) a->retain();
        for (Action* a : acts) {
            // Pausing the node from a callback takes effect at once: its remaining actions wait
            // for a later update.
            if (e->removed || e->paused) break;
            // The list was copied after earlier targets ran, so it may include an action that one
            // of their callbacks has just added.
            if (a->isCancelled() || a->addedInUpdate == serial) continue;
            if (std::find(e->actions.begin(), e->actions.end(), a) == e->actions.end()) continue;
            a->step(dt);
            // An action cancelled during its own step is already out of the tables; only a normal
            // finish gets stop, and it comes before removeAction sets the cancelled flag.
            if (!a->isCancelled() && a->isDone()) {
                a->stop();
                removeAction(a);
            }
        }
        for (Action* a : acts) a->release();
        target->release();
    }
    if (outer) {
        _inUpdate = false;
        for (Entry* e : _graveyard) delete e;
        _graveyard.clear();
    }
}

}  // namespace engine
