// The director: one frame of simulated time, the running scene and the engine's services.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/Types.h"

namespace engine {

class Scene;
class View;
class Scheduler;
class ActionManager;
class EventDispatcher;
class TextureCache;
class Renderer;

enum class Projection { TWO_D, THREE_D, DEFAULT };

// One scene switch as tests see it.
struct TransitionRecord {
    uint64_t frame = 0;
    double simTime = 0.0;
    std::string kind;      // "fade" or "none"
    float duration = 0.f;
    std::string incomingType;  // type of the incoming scene's first child ("" if none)
};

class Director {
public:
    static Director* getInstance();
    // The director if one exists, without creating it (for destructors and other threads).
    static Director* peekInstance();

    View* getView() const { return _view; }
    View* getOpenGLView() const { return _view; }
    void setView(View* view);
    void setOpenGLView(View* view) { setView(view); }

    void setProjection(Projection p) { _projection = p; }
    Projection getProjection() const { return _projection; }
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const { return _animationInterval; }
    void setContentScaleFactor(float f) { _contentScale = f; }
    float getContentScaleFactor() const { return _contentScale; }
    void setDisplayStats(bool on) { _displayStats = on; }
    bool isDisplayStats() const { return _displayStats; }

    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    Size getDesignSize() const;
    Size getWinSize() const { return getDesignSize(); }
    // Points in view (origin top left) to design space and back.
    Vec2 convertToGL(const Vec2& pointInView) const;
    Vec2 convertToUI(const Vec2& gl) const;

    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return _runningScene; }
    // True while a transition scene is running.
    bool isInTransition() const;

    void pause();
    void resume();
    bool isPaused() const { return _paused; }
    void stopAnimation() { _animating = false; }
    void startAnimation() { _animating = true; }
    bool isAnimating() const { return _animating; }
    void end();
    bool isEnded() const { return _ended; }
    bool isEndRequested() const { return _endRequested; }

    Scheduler* getScheduler() const { return _scheduler; }
    ActionManager* getActionManager() const { return _actionManager; }
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    Renderer* getRenderer() const { return _renderer; }
    // Defined with the texture cache (Texture.cpp).
    TextureCache* getTextureCache() const;

    // One frame (see the frame steps in Director.cpp).
    void mainLoop(float dt);
    void mainLoop() { mainLoop(static_cast<float>(_animationInterval)); }
    uint64_t getTotalFrames() const { return _totalFrames; }
    double getTotalTime() const { return _totalTime; }
    float getDeltaTime() const { return _deltaTime; }

    // Thread-safe: runs fn on the engine thread at the start of the next frame.
    void runOnEngineThread(std::function<void()> fn);
    bool isEngineThread() const;
    size_t pendingEngineTasks() const;

    const std::vector<TransitionRecord>& transitions() const { return _transitions; }
    // Touch and key events dropped during transitions.
    uint64_t droppedInputEvents() const { return _droppedInput; }
    void countDroppedInput() { ++_droppedInput; }

    // Internal: a transition scene that has run its course.
    void transitionFinished(Scene* transition);

    ~Director();

private:
    Director();
    friend void resetForTests();
    static void destroyInstance();

    void runEngineTasks();
    void applySceneSwitch();
    void setNextScene();
    void dropScenes();
    void purge();
    void recordSwitch(Scene* incoming, const char* kind, float duration);

    View* _view = nullptr;
    Projection _projection = Projection::DEFAULT;
    double _animationInterval = 1.0 / 60.0;
    float _contentScale = 1.f;
    bool _displayStats = false;

    Scene* _runningScene = nullptr;
    Scene* _nextScene = nullptr;
    Scene* _finishedTransition = nullptr;
    bool _firstSceneEntered = false;

    bool _paused = false;
    bool _animating = true;
    bool _endRequested = false;
    bool _ended = false;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    Renderer* _renderer = nullptr;

    uint64_t _totalFrames = 0;
    double _totalTime = 0.0;
    float _deltaTime = 0.f;
    uint64_t _droppedInput = 0;
    std::vector<TransitionRecord> _transitions;

    mutable std::mutex _taskMutex;
    std::deque<std::function<void()>> _tasks;
    std::atomic<std::thread::id> _engineThread;
    std::atomic<bool> _engineThreadFromLoop{false};
};

}  // namespace engine
