/*
 * Keeps per-frame updates and interval timers for target addresses and runs them from update():
 * the system slot, then updates by priority, then timers. Removal marks an entry dead, and
 * compact() erases it once no update is running; update() walks copies of the lists, so callbacks
 * may add or remove entries. _entriesPerTarget counts a target's live entries and has to change
 * with every add and removal. Pause state lives apart in _pausedTargets and outlasts a target's
 * last entry. A hook called from Ref's destructor drops what a dying target left scheduled.
 */
#include "engine/Scheduler.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {

namespace detail {
extern void (*refDestroyedHook)(Ref*);
}

namespace {
Scheduler* g_current = nullptr;
void onRefDestroyed(Ref* r) {
    if (g_current) g_current->onTargetDestroyed(r);
}
}  // namespace

// One timer, identified by its target plus either a selector or a string key; hasSel tells which.
// accum is the time gathered towards the next call, runs the number of calls made so far, and born
// the update pass it was added in, or 0 when added between passes.
struct Scheduler::Timer {
    void* target = nullptr;
    Ref* ref = nullptr;
    TimerSelector sel = nullptr;
    bool hasSel = false;
    std::string key;
    std::shared_ptr<std::function<void(float)>> fn;
    double interval = 0.0;
    unsigned repeat = REPEAT_FOREVER;
    // Replaces the interval for the first wait and is not added to it: delay 2 with interval 0.5
    // calls after 2 s, then every 0.5 s.
    double delay = 0.0;
    bool delayPending = false;
    double accum = 0.0;
    unsigned runs = 0;
    bool dead = false;
    uint64_t born = 0;
};

struct Scheduler::UpdateEntry {
    void* target = nullptr;
    int priority = 0;
    uint64_t reg = 0;
    std::shared_ptr<std::function<void(float)>> fn;
    bool dead = false;
    uint64_t born = 0;
};

Scheduler::Scheduler() {
    g_current = this;
    detail::refDestroyedHook = &onRefDestroyed;
}

Scheduler::~Scheduler() {
    if (g_current == this) {
        g_current = nullptr;
        detail::refDestroyedHook = nullptr;
    }
}

// A null key looks for a selector timer, a non-null one for a keyed timer, so the two kinds cannot
// match each other. Dead entries awaiting compact() are passed over, which lets a key be scheduled
// again at once.
Scheduler::Timer* Scheduler::findTimer(void* target, TimerSelector sel, const std::string* key) const {
    auto it = _entriesPerTarget.find(target);
    if (it == _entriesPerTarget.end() || it->second == 0) return nullptr;
    for (const auto& t : _timers) {
        if (t->dead || t->target != target) continue;
        if (key ? (!t->hasSel && t->key == *key) : (t->hasSel && t->sel == sel)) return t.get();
    }
    return nullptr;
}

void Scheduler::addOrUpdateTimer(void* target, Ref* ref, TimerSelector sel, std::function<void(float)> fn,
                                 const std::string* key, float interval, unsigned repeat, float delay,
                                 bool paused) {
    if (!target) {
        diag("scheduler", "schedule without a target");
        return;
    }
    // The flag sets the state of a target that has nothing scheduled yet; a target with live
    // entries keeps its state (pausing it would stop its other timers too).
    if (paused && _entriesPerTarget.find(target) == _entriesPerTarget.end()) _pausedTargets.insert(target);
    const double iv = interval > 0.f ? static_cast<double>(interval) : 0.0;
    if (Timer* t = findTimer(target, sel, key)) {
        // One entry per key: the new timing applies, the accumulated time stays.
        t->interval = iv;
        t->repeat = repeat;
        t->delay = delay;
        t->delayPending = delay > 0.f;
        t->runs = 0;
        if (!key) t->ref = ref;
        // runTimer holds its own reference to the old function, so a callback may reschedule its
        // own key while it runs.
        t->fn = std::make_shared<std::function<void(float)>>(std::move(fn));
        return;
    }
    auto t = std::make_shared<Timer>();
    t->target = target;
    t->ref = ref;
    t->sel = sel;
    t->hasSel = key == nullptr;
    if (key) t->key = *key;
    t->fn = std::make_shared<std::function<void(float)>>(std::move(fn));
    t->interval = iv;
    t->repeat = repeat;
    t->delay = delay;
    t->delayPending = delay > 0.f;
    // Stamps an entry added during a pass so that update() skips it until the next one; passes
    // count from 1, so 0 matches none.
    t->born = _inUpdate ? _updateSerial : 0;
    _timers.push_back(t);
    ++_entriesPerTarget[target];
}

void Scheduler::schedule(TimerSelector sel, Ref* target, float interval, unsigned repeat, float delay, bool paused) {
    if (!sel) {
        diag("scheduler", "schedule of a null selector");
        return;
    }
    addOrUpdateTimer(target, target, sel, nullptr, nullptr, interval, repeat, delay, paused);
}

void Scheduler::schedule(TimerSelector sel, Ref* target, float interval, bool paused) {
    schedule(sel, target, interval, REPEAT_FOREVER, 0.f, paused);
}

void Scheduler::schedule(std::function<void(float)> fn, void* target, float interval, unsigned repeat, float delay,
                         bool paused, const std::string& key) {
    if (!fn) {
        diag("scheduler", "schedule of an empty callback '%s'", key.c_str());
        return;
    }
    addOrUpdateTimer(target, nullptr, nullptr, std::move(fn), &key, interval, repeat, delay, paused);
}

void Scheduler::schedule(std::function<void(float)> fn, void* target, float interval, bool paused,
                         const std::string& key) {
    schedule(std::move(fn), target, interval, REPEAT_FOREVER, 0.f, paused, key);
}

// Only marks the timer; callers outside update() follow up with compact(). The count entry is
// erased at zero, because its mere presence is taken to mean that the target has live entries.
void Scheduler::removeTimer(Timer* t) {
    if (t->dead) return;
    t->dead = true;
    _needsCompact = true;
    auto it = _entriesPerTarget.find(t->target);
    if (it != _entriesPerTarget.end() && --it->second == 0) _entriesPerTarget.erase(it);
}

void Scheduler::unschedule(TimerSelector sel, Ref* target) {
    if (Timer* t = findTimer(target, sel, nullptr)) removeTimer(t);
    compact();
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (Timer* t = findTimer(target, nullptr, &key)) removeTimer(t);
    compact();
}

void Scheduler::unscheduleUpdate(void* target) {
    for (auto& u : _updates) {
        if (!u->dead && u->target == target) {
            u->dead = true;
            _needsCompact = true;
            auto it = _entriesPerTarget.find(target);
            if (it != _entriesPerTarget.end() && --it->second == 0) _entriesPerTarget.erase(it);
        }
    }
    compact();
}

void Scheduler::unscheduleAllForTarget(void* target) {
    if (_entriesPerTarget.find(target) == _entriesPerTarget.end()) return;
    for (auto& t : _timers)
        if (!t->dead && t->target == target) removeTimer(t.get());
    unscheduleUpdate(target);
    compact();
}

void Scheduler::unscheduleAll() {
    for (auto& t : _timers) t->dead = true;
    for (auto& u : _updates) u->dead = true;
    _entriesPerTarget.clear();
    _needsCompact = true;
    compact();
}

void Scheduler::scheduleUpdate(std::function<void(float)> fn, void* target, int priority, bool paused) {
    if (!target || !fn) return;
    if (paused && _entriesPerTarget.find(target) == _entriesPerTarget.end()) _pausedTargets.insert(target);
    for (auto& u : _updates) {
        if (!u->dead && u->target == target) {
            // The same priority keeps the callback already registered and drops the new one.
            if (u->priority == priority) return;
            // New priority: re-register.
            u->dead = true;
            _needsCompact = true;
            auto it = _entriesPerTarget.find(target);
            if (it != _entriesPerTarget.end() && --it->second == 0) _entriesPerTarget.erase(it);
            break;
        }
    }
    auto u = std::make_shared<UpdateEntry>();
    u->target = target;
    u->priority = priority;
    u->reg = ++_regSerial;
    u->fn = std::make_shared<std::function<void(float)>>(std::move(fn));
    u->born = _inUpdate ? _updateSerial : 0;
    // upper_bound puts the entry after those of equal priority: with 0, 5, 5, 10 a new 5 lands
    // just before the 10, so equals run in the order they were registered.
    auto pos = std::upper_bound(_updates.begin(), _updates.end(), u,
                                [](const std::shared_ptr<UpdateEntry>& a, const std::shared_ptr<UpdateEntry>& b) {
                                    return a->priority < b->priority;
                                });
    _updates.insert(pos, u);
    ++_entriesPerTarget[target];
}

void Scheduler::scheduleUpdate(Node* target, int priority, bool paused) {
    if (!target) return;
    scheduleUpdate([target](float dt) { target->update(dt); }, target, priority, paused);
}

bool Scheduler::isUpdateScheduled(void* target) const {
    for (const auto& u : _updates)
        if (!u->dead && u->target == target) return true;
    return false;
}

void Scheduler::pauseTarget(void* target) {
    if (target) _pausedTargets.insert(target);
}

void Scheduler::resumeTarget(void* target) { _pausedTargets.erase(target); }

bool Scheduler::isTargetPaused(void* target) const { return _pausedTargets.count(target) != 0; }

void Scheduler::forgetTarget(void* target) {
    unscheduleAllForTarget(target);
    _pausedTargets.erase(target);
}

bool Scheduler::isScheduled(TimerSelector sel, Ref* target) const { return findTimer(target, sel, nullptr) != nullptr; }

bool Scheduler::isScheduled(const std::string& key, void* target) const {
    return findTimer(target, nullptr, &key) != nullptr;
}

size_t Scheduler::timerCount() const {
    size_t n = 0;
    for (const auto& t : _timers)
        if (!t->dead) ++n;
    return n;
}

void Scheduler::onTargetDestroyed(Ref* target) {
    // Targets are compared as raw addresses. The pause flag goes even when nothing is scheduled,
    // because a new object may get the same address.
    void* key = static_cast<void*>(target);
    _pausedTargets.erase(key);
    if (_entriesPerTarget.find(key) == _entriesPerTarget.end()) return;
    diag("scheduler", "target destroyed with timers still scheduled; timers dropped");
    for (auto& t : _timers)
        if (!t->dead && t->target == key) removeTimer(t.get());
    for (auto& u : _updates)
        if (!u->dead && u->target == key) u->dead = true;
    _entriesPerTarget.erase(key);
    _needsCompact = true;
    compact();
}

void Scheduler::runTimer(const std::shared_ptr<Timer>& t, float dt) {
    t->accum += static_cast<double>(dt);
    const double due = t->delayPending ? t->delay : t->interval;
    // The tolerance lets a sum just short of the target through: 0.9999995 counts as 1.0. The
    // subtraction below can then give a negative rest, hence the clamp to 0.
    if (t->accum + kTimeEpsilon < due) return;
    const bool oneShot = t->repeat == 0;
    // A one-shot timer gets the full accumulated time, a repeating one its nominal interval, and a
    // repeating one with interval 0 the frame's dt.
    const float arg = oneShot ? static_cast<float>(t->accum)
                              : (t->interval > 0.0 ? static_cast<float>(t->interval) : dt);
    t->accum -= due;
    if (t->accum < 0.0) t->accum = 0.0;
    // A timer fires at most once a pass and carries over at most one interval. With interval 0.1
    // and dt 0.35, 0.25 is left and cut to 0.1, so the next pass fires again but the rest of the
    // backlog is dropped.
    if (t->accum > t->interval) t->accum = t->interval;
    t->delayPending = false;
    // runs is still the count before this call, so repeat 2 gives three calls, at runs 0, 1 and 2,
    // and the third is the last.
    const bool last = t->repeat != REPEAT_FOREVER && t->runs >= t->repeat;
    ++t->runs;
    // Taken out first, so that the callback may schedule the same key afresh.
    if (last) removeTimer(t.get());
    auto fn = t->fn;
    if (t->hasSel) {
        Ref* r = t->ref;
        TimerSelector sel = t->sel;
        (r->*sel)(arg);
    } else if (fn && *fn) {
        (*fn)(arg);
    }
}

void Scheduler::update(float dt) {
    ++_updateSerial;
    const uint64_t serial = _updateSerial;
    _inUpdate = true;
    if (_systemUpdate) _systemUpdate(dt);

    std::vector<std::shared_ptr<UpdateEntry>> ups = _updates;
    for (auto& u : ups) {
        // Checked right before each call, so an entry removed or paused by an earlier callback is
        // skipped in this same pass.
        if (u->dead || u->born == serial || isTargetPaused(u->target)) continue;
        auto fn = u->fn;
        (*fn)(dt);
    }

    // Copied after the updates have run, so it includes timers they added; the born check holds
    // those back. A paused timer gathers no time, as runTimer is not reached.
    std::vector<std::shared_ptr<Timer>> timers = _timers;
    for (auto& t : timers) {
        if (t->dead || t->born == serial || isTargetPaused(t->target)) continue;
        runTimer(t, dt);
    }
    _inUpdate = false;
    compact();
}

void Scheduler::compact() {
    if (_inUpdate || !_needsCompact) return;
    _timers.erase(std::remove_if(_timers.begin(), _timers.end(), [](const auto& t) { return t->dead; }),
                  _timers.end());
    _updates.erase(std::remove_if(_updates.begin(), _updates.end(), [](const auto& u) { return u->dead; }),
                   _updates.end());
    _needsCompact = false;
}

}  // namespace engine
