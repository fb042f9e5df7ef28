/*
 * Drives the engine frame by frame: mainLoop() runs queued tasks, updates the scheduler, applies a
 * scene switch, draws and drains the autorelease pool. Requests such as replaceScene(),
 * transitionFinished() and end() only set fields that a later step of the loop acts on. The
 * director holds a reference on the running scene, the pending scene and the view, and a switch
 * moves the pending reference to the running slot. Tasks may be queued from other threads under
 * _taskMutex; the scene fields have no lock.
 */
#include "engine/Director.h"

#include "engine/Action.h"
#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/Events.h"
#include "engine/Layer.h"
#include "engine/Renderer.h"
#include "engine/Scheduler.h"
#include "engine/Transition.h"
#include "engine/View.h"

namespace engine {

namespace detail {
void runResetHooks();
}

namespace {
std::atomic<Director*> g_director{nullptr};
std::mutex g_directorMutex;
}  // namespace

Director* Director::getInstance() {
    Director* d = g_director.load(std::memory_order_acquire);
    if (d) return d;
    std::lock_guard<std::mutex> lock(g_directorMutex);
    // Checked again under the lock, because another thread may have created the director since the
    // first load. The release store pairs with the acquire loads, so a reader sees it fully built.
    d = g_director.load(std::memory_order_acquire);
    if (!d) {
        d = new Director();
        g_director.store(d, std::memory_order_release);
    }
    return d;
}

Director* Director::peekInstance() { return g_director.load(std::memory_order_acquire); }

Director::Director() : _engineThread(std::this_thread::get_id()) {
    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    ActionManager* am = _actionManager;
    // Actions advance as part of the scheduler's update, so pausing the director stops both. The
    // lambda keeps a raw pointer, which is why destroyInstance() unsets it before releasing the
    // manager.
    _scheduler->setSystemUpdate([am](float dt) { am->update(dt); });
    _eventDispatcher = new EventDispatcher();
    _renderer = new Renderer();
}

Director::~Director() = default;

void Director::destroyInstance() {
    Director* d = g_director.load(std::memory_order_acquire);
    if (!d) return;
    // Scenes first, while every service still stands.
    d->dropScenes();
    {
        std::lock_guard<std::mutex> lock(d->_taskMutex);
        d->_tasks.clear();
    }
    AutoreleasePool::drainAll();
    d->_actionManager->removeAllActions();
    d->_scheduler->unscheduleAll();
    d->_eventDispatcher->removeAllListeners();
    AutoreleasePool::drainAll();
    if (d->_view) {
        View* v = d->_view;
        d->_view = nullptr;
        v->release();
    }
    ActionManager* am = d->_actionManager;
    d->_actionManager = nullptr;
    d->_scheduler->setSystemUpdate(nullptr);
    am->release();
    EventDispatcher* ed = d->_eventDispatcher;
    d->_eventDispatcher = nullptr;
    ed->release();
    AutoreleasePool::drainAll();
    Scheduler* sc = d->_scheduler;
    d->_scheduler = nullptr;
    delete sc;
    delete d->_renderer;
    d->_renderer = nullptr;
    // g_director stays set until here, so destructors run by the teardown still find the director
    // through peekInstance(), though its services turn null one by one.
    g_director.store(nullptr, std::memory_order_release);
    delete d;
}

void Director::setView(View* view) {
    if (view == _view) return;
    if (view) view->retain();
    if (_view) _view->release();
    _view = view;
}

void Director::setAnimationInterval(double seconds) {
    if (seconds > 0.0) _animationInterval = seconds;
}

Size Director::getVisibleSize() const { return _view ? _view->getVisibleSize() : Size::ZERO; }
Vec2 Director::getVisibleOrigin() const { return _view ? _view->getVisibleOrigin() : Vec2::ZERO; }
Size Director::getDesignSize() const { return _view ? _view->getDesignResolution() : Size::ZERO; }

// Flips y about the design height, and the same flip leads back: at height 320, y 100 becomes 220
// and 220 becomes 100.
Vec2 Director::convertToGL(const Vec2& p) const { return Vec2(p.x, getDesignSize().height - p.y); }
Vec2 Director::convertToUI(const Vec2& p) const { return Vec2(p.x, getDesignSize().height - p.y); }

void Director::runWithScene(Scene* scene) {
    if (_runningScene) {
        diag("director", "runWithScene while a scene runs; treated as replaceScene");
    }
    replaceScene(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        diag("director", "replaceScene with no scene");
        return;
    }
    if (_ended || _endRequested) return;
    // This reference passes to _runningScene at the switch. Retaining before the release below
    // keeps a scene alive that is requested twice.
    scene->retain();
    if (_nextScene) _nextScene->release();  // the last request wins
    _nextScene = scene;
}

bool Director::isInTransition() const { return _runningScene && _runningScene->isTransition(); }

void Director::pause() { _paused = true; }
void Director::resume() { _paused = false; }

void Director::end() {
    if (_endRequested) return;
    _endRequested = true;
}

void Director::transitionFinished(Scene* transition) {
    // Only marks the transition; applySceneSwitch() takes it down in the loop's switch step, not
    // inside the call that reported it.
    if (transition && transition == _runningScene) _finishedTransition = transition;
}

void Director::runOnEngineThread(std::function<void()> fn) {
    if (!fn) return;
    std::lock_guard<std::mutex> lock(_taskMutex);
    _tasks.push_back(std::move(fn));
}

bool Director::isEngineThread() const { return _engineThread.load() == std::this_thread::get_id(); }

size_t Director::pendingEngineTasks() const {
    std::lock_guard<std::mutex> lock(_taskMutex);
    return _tasks.size();
}

void Director::runEngineTasks() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(_taskMutex);
        // Swapped out so the tasks run without the lock and may queue others, which wait for the
        // next frame.
        tasks.swap(_tasks);
    }
    for (auto& t : tasks) t();
}

void Director::recordSwitch(Scene* incoming, const char* kind, float duration) {
    TransitionRecord r;
    r.frame = _totalFrames;
    r.simTime = _totalTime;
    r.kind = kind;
    r.duration = duration;
    if (incoming && !incoming->getChildren().empty()) r.incomingType = incoming->getChildren().at(0)->typeNameForTests();
    _transitions.push_back(r);
}

void Director::applySceneSwitch() {
    if (_finishedTransition && _finishedTransition == _runningScene) {
        auto* tr = static_cast<FadeTransition*>(_finishedTransition);
        _finishedTransition = nullptr;
        Scene* in = tr->getInScene();
        Scene* out = tr->getOutScene();
        // Becomes the director's reference to the running scene, in place of the one on the
        // transition released below.
        in->retain();
        tr->onExit();  // out leaves, in is done entering
        if (out) out->cleanup();
        tr->cleanup();
        _runningScene = in;
        tr->setOutScene(nullptr);  // the outgoing scene goes now
        tr->release();
        return;  // a pending request waits for the next switch step
    }
    if (!_nextScene || isInTransition()) return;
    Scene* next = _nextScene;
    // Cleared before the scene callbacks, so a replaceScene() made in onEnter() stays pending for
    // a later frame.
    _nextScene = nullptr;
    Scene* out = _runningScene;
    if (auto* tr = dynamic_cast<FadeTransition*>(next)) {
        tr->setOutScene(out);
        if (out) out->release();  // the transition holds it from here
        _runningScene = tr;
        recordSwitch(tr->getInScene(), "fade", tr->getDuration());
        tr->onEnter();
        return;
    }
    if (out) {
        out->onExitTransitionStart();
        out->onExit();
        out->cleanup();
        _runningScene = nullptr;
        out->release();
    }
    _runningScene = next;
    recordSwitch(next, "none", 0.f);
    next->onEnter();
    next->onEnterTransitionDone();
}

// The running scene (both sides of a transition) exits and cleans up; a pending one is dropped.
void Director::dropScenes() {
    if (Scene* running = _runningScene) {
        _runningScene = nullptr;
        if (auto* tr = dynamic_cast<FadeTransition*>(running)) {
            for (Scene* s : {tr->getOutScene(), tr->getInScene()}) {
                if (!s) continue;
                if (s->isRunning()) s->onExit();
                s->cleanup();
            }
        }
        if (running->isRunning()) running->onExit();
        running->cleanup();
        running->release();
    }
    if (_nextScene) {
        _nextScene->release();
        _nextScene = nullptr;
    }
}

void Director::purge() {
    dropScenes();
    runPurgeHooks();
    AutoreleasePool::drainAll();
    _ended = true;
}

void Director::mainLoop(float dt) {
    // Until the first frame the engine thread is the one that created the director; the first
    // mainLoop() call sets it to the calling thread, once.
    if (!_engineThreadFromLoop.exchange(true)) _engineThread.store(std::this_thread::get_id());
    if (_ended) return;
    if (dt < 0.f) dt = 0.f;
    _deltaTime = dt;
    // Counted before the tasks run, so work in the first frame sees frame 1. Paused frames count
    // too, while _totalTime stands still.
    ++_totalFrames;

    runEngineTasks();
    if (!_paused) {
        _totalTime += dt;
        _scheduler->update(dt);
    }
    applySceneSwitch();
    if (_runningScene) {
        _runningScene->visit(_renderer, AffineTransform::IDENTITY);
        _renderer->render();
    }
    // Drained after drawing, so objects autoreleased earlier in the frame are still there for it.
    AutoreleasePool::drainAll();
    if (_endRequested && !_ended) purge();
}

void resetForTests() {
    Director::destroyInstance();
    AutoreleasePool::drainAll();
    // The audio player's hook deletes its player here, after the drains above have dropped pending
    // effect markers.
    detail::runResetHooks();
    AutoreleasePool::drainAll();
    Director::destroyInstance();  // in case a hook brought one up
    AutoreleasePool::drainAll();
    PackedTextures::reset();
    View::resetContextAttributes();
    clearLog();
    clearDiagnostics();
    Clock::reset();
}

}  // namespace engine
