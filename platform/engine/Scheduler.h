// Interval timers and per-frame updates on simulated time.
#pragma once

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/Ref.h"

namespace engine {

class Node;

using TimerSelector = void (Ref::*)(float);
// Turns a member function of a Ref-derived class into a TimerSelector.
#define ENGINE_TIMER(method) static_cast<::engine::TimerSelector>(&method)

constexpr unsigned REPEAT_FOREVER = UINT_MAX;

// `paused` when scheduling: the state of a target that has nothing scheduled yet. A target
// that is paused (or has live entries) keeps its state.
class Scheduler {
public:
    // Tolerance when comparing accumulated time with a target time.
    static constexpr double kTimeEpsilon = 1e-6;
    static constexpr int PRIORITY_SYSTEM = INT_MIN;

    Scheduler();
    ~Scheduler();

    void schedule(TimerSelector sel, Ref* target, float interval, unsigned repeat, float delay, bool paused);
    void schedule(TimerSelector sel, Ref* target, float interval, bool paused);
    void schedule(std::function<void(float)> fn, void* target, float interval, unsigned repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(std::function<void(float)> fn, void* target, float interval, bool paused, const std::string& key);

    void unschedule(TimerSelector sel, Ref* target);
    void unschedule(const std::string& key, void* target);
    void unscheduleAllForTarget(void* target);
    void unscheduleAll();

    void scheduleUpdate(Node* target, int priority, bool paused);
    void scheduleUpdate(std::function<void(float)> fn, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);
    bool isUpdateScheduled(void* target) const;

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;
    // Forgets the pause state too (a destroyed target's address may be reused).
    void forgetTarget(void* target);

    bool isScheduled(TimerSelector sel, Ref* target) const;
    bool isScheduled(const std::string& key, void* target) const;
    size_t timerCount() const;

    // One scheduler pass: system updates (the action manager), updates by priority,
    // then interval timers in the order their keys were first scheduled.
    void update(float dt);

    // The action manager's slot: runs first in every update.
    void setSystemUpdate(std::function<void(float)> fn) { _systemUpdate = std::move(fn); }

    // Called from Ref's destructor: a timer whose target dies without unscheduling
    // is dropped and reported.
    void onTargetDestroyed(Ref* target);

private:
    struct Timer;
    struct UpdateEntry;

    Timer* findTimer(void* target, TimerSelector sel, const std::string* key) const;
    void addOrUpdateTimer(void* target, Ref* refTarget, TimerSelector sel, std::function<void(float)> fn,
                          const std::string* key, float interval, unsigned repeat, float delay, bool paused);
    void removeTimer(Timer* t);
    void runTimer(const std::shared_ptr<Timer>& t, float dt);
    void compact();

    std::vector<std::shared_ptr<Timer>> _timers;
    std::vector<std::shared_ptr<UpdateEntry>> _updates;
    std::unordered_set<void*> _pausedTargets;
    std::unordered_map<void*, unsigned> _entriesPerTarget;
    std::function<void(float)> _systemUpdate;
    uint64_t _updateSerial = 0;
    uint64_t _regSerial = 0;
    bool _inUpdate = false;
    bool _needsCompact = false;
};

}  // namespace engine
