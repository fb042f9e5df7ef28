/*
 * Keeps a list of observers and calls those whose name, and sender if one was given, match a
 * posted notification. Posting walks a snapshot of the list, while removal both erases the live
 * entry and sets its flag, so a callback may add or remove observers in the middle of a post. The
 * singleton is built on first use and dropped through a reset hook. Targets and senders are stored
 * as raw pointers without a retain.
 */
#include "engine/NotificationCenter.h"

#include "engine/Log.h"

namespace engine {

namespace {
NotificationCenter* g_center = nullptr;
}

NotificationCenter* NotificationCenter::getInstance() {
    if (!g_center) {
        // Outlives the instance, so a center rebuilt after destroyInstance does not register a
        // second hook.
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            registerResetHook([] { NotificationCenter::destroyInstance(); });
        }
        g_center = new NotificationCenter();
    }
    return g_center;
}

void NotificationCenter::destroyInstance() {
    NotificationCenter* c = g_center;
    // Cleared before the release, so a getInstance call made during destruction cannot return the
    // dying object.
    g_center = nullptr;
    if (c) c->release();
}

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::addObserver(Ref* target, std::function<void(Ref*)> fn, const std::string& name,
                                     Ref* sender) {
    for (const auto& o : _observers) {
        if (!o->removed && o->target == target && o->name == name) return;  // once per target and name
    }
    auto o = std::make_shared<Observer>();
    o->target = target;
    o->fn = std::move(fn);
    o->name = name;
    o->sender = sender;
    _observers.push_back(std::move(o));
}

void NotificationCenter::removeObserver(Ref* target, const std::string& name) {
    for (auto it = _observers.begin(); it != _observers.end(); ++it) {
        if (!(*it)->removed && (*it)->target == target && (*it)->name == name) {
            (*it)->removed = true;
            _observers.erase(it);
            return;
        }
    }
}

int NotificationCenter::removeAllObservers(Ref* target) {
    int n = 0;
    for (auto it = _observers.begin(); it != _observers.end();) {
        if ((*it)->target == target) {
            (*it)->removed = true;
            it = _observers.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    return n;
}

void NotificationCenter::postNotification(const std::string& name) { postNotification(name, nullptr); }

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
    auto copy = _observers;
    for (const auto& o : copy) {
        // An observer removed by an earlier callback of this post is still in the snapshot; the
        // shared flag is what skips it.
        if (o->removed || o->name != name) continue;
        if (o->sender && o->sender != object) continue;
        auto fn = o->fn;
        if (fn) fn(object);
    }
}

size_t NotificationCenter::observerCount() const { return _observers.size(); }

}  // namespace engine
