/*
 * Carries a screen switch from the request to the fade. loadScene puts the layer on its parent and
 * sets the target, startLoadingThread asks the manager for the resources and starts a timer,
 * readLoadingThread polls until they are there, and loadEnd builds the new scene and replaces the
 * running one. m_target, m_bPollDone and m_bLoadEndDone carry the state between these steps and
 * keep a finished switch from running again.
 */
#include "core/LoadingLayer.h"

#include "core/AppManager.h"
#include "engine/Action.h"
#include "engine/Director.h"
#include "engine/Scheduler.h"
#include "engine/Sprite.h"
#include "engine/Transition.h"
#include "scenes/mahjong/PlayScene_mh.h"
#include "scenes/menu/MenuScene.h"
#include "scenes/shisen/PlayScene.h"

namespace {
engine::Scheduler* scheduler() { return engine::Director::getInstance()->getScheduler(); }
}  // namespace

LoadingLayer* LoadingLayer::create() {
    LoadingLayer* layer = new LoadingLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    // From here the autorelease pool holds the creation reference, so a caller that wants to keep
    // the layer must retain it or add it to a parent.
    layer->autorelease();
    return layer;
}

engine::Scene* LoadingLayer::scene() {
    engine::Scene* s = engine::Scene::create();
    if (LoadingLayer* layer = LoadingLayer::create()) s->addChild(layer);
    return s;
}

LoadingLayer::LoadingLayer()
    : m_elapsed(0.f), m_target(LOADING_IDLE), m_bLoadEndDone(false), m_bPollDone(false), m_nextScene(nullptr),
      m_bSpinnerBuilt(false), m_spinner(nullptr), m_bLoaded(false) {}

LoadingLayer::~LoadingLayer() {
    // The timer points at this object, so it has to go before the memory does. peekInstance with
    // its null test covers a director that is already gone.
    if (engine::Director* director = engine::Director::peekInstance())
        director->getScheduler()->unschedule(ENGINE_TIMER(LoadingLayer::readLoadingThread), this);
    if (m_nextScene) m_nextScene->release();
}

bool LoadingLayer::init() {
    if (!TnLayer::init()) return false;
    setInputEnabled(true);
    setColor(engine::Color3B(0, 0, 0));
    setOpacity(196);
    AppManager* manager = AppManager::peekAppManager();
    float sx = manager ? manager->m_screenScaleX : 1.f;
    float sy = manager ? manager->m_screenScaleY : 1.f;
    // The layer takes the inverse of the manager's scale, so 1.25 gives 0.8. A zero scale falls
    // back to 1 instead of dividing by zero.
    setScaleX(sx != 0.f ? 1.f / sx : 1.f);
    setScaleY(sy != 0.f ? 1.f / sy : 1.f);
    return true;
}

void LoadingLayer::onEnter() { TnLayer::onEnter(); }
void LoadingLayer::onExit() { TnLayer::onExit(); }

// On a stack only while it has a parent; m_parentLayer is stale once removed.
void LoadingLayer::leaveParent() {
    if (getParent() != nullptr && m_parentLayer != nullptr) m_parentLayer->removeLayer(this);
}

void LoadingLayer::loadScene(TnLayer* parent, int target) {
    // Asking for LOADING_IDLE while idle ends here too, so an idle layer is never put on a stack
    // without a target.
    if (target == m_target) return;  // a switch to that target is under way
    if (parent == nullptr) return;

    // Re-targeting while on a stack: stay on the same parent, or leave the old one first,
    // so that the layer is never added twice.
    const bool onSameParent = getParent() != nullptr && m_parentLayer == parent;
    if (!onSameParent) leaveParent();

    if (!m_bSpinnerBuilt) {
        m_spinner = engine::Sprite::createFromFrameName("common/mh/loading.webp");
        if (m_spinner) {
            m_spinner->setOpacity(196);
            m_spinner->setPosition(engine::Vec2(360.f, 640.f));
            addChild(m_spinner);
            // Set only once the sprite exists, so a failed creation is tried again at the next
            // switch.
            m_bSpinnerBuilt = true;
        }
    }
    if (m_spinner) {
        // A spinner left over from an earlier switch still has its endless rotation; a second one
        // on top would add to its speed.
        m_spinner->stopAllActions();
        m_spinner->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.f, -360.f)));
    }
    if (!onSameParent) parent->addLayer(this, true, 0);

    if (m_nextScene) {
        m_nextScene->release();
        m_nextScene = nullptr;
    }
    m_target = target;
    // Both flags are still set from the previous switch. Without this reset the first poll, and
    // later loadEnd, would return at once.
    m_bLoadEndDone = false;
    m_bPollDone = false;
    startLoadingThread();
}

// Reads m_target to pick the resource set, so loadScene must set the target before it calls this.
void LoadingLayer::startLoadingThread() {
    m_elapsed = 0.f;
    // Drops a timer left by a switch that was re-targeted midway, before the new one is scheduled
    // below.
    scheduler()->unschedule(ENGINE_TIMER(LoadingLayer::readLoadingThread), this);
    m_bLoaded = false;
    AppManager* manager = AppManager::peekAppManager();
    if (manager) {
        if (m_target == LOADING_PLAY_MH || m_target == LOADING_PLAY)
            manager->loadResource(2);
        else if (m_target == LOADING_MENU)
            manager->loadResource(1);
    }
    scheduler()->schedule(ENGINE_TIMER(LoadingLayer::readLoadingThread), this, 0.1f, false);
}

// Each tick ends in one of three ways: still waiting, given up after more than 60 seconds of
// summed dt, or loaded, which stops the timer and goes on to loadEnd.
void LoadingLayer::readLoadingThread(float dt) {
    if (m_bPollDone) return;
    AppManager* manager = AppManager::peekAppManager();
    if (manager && manager->checkLoadResourceEnd()) {
        // m_bLoaded may also have been set by checkLoading. The test below then lets the switch
        // finish even if the manager does not report the end on this tick.
        m_bLoaded = true;
    } else if (!m_bLoaded) {
        if (m_touchListener) m_touchListener->setEnabled(false);
        m_elapsed += dt;
        if (m_elapsed > 60.f) {
            // Give up: the player stays on the current screen, and the same target may be
            // asked for again.
            scheduler()->unschedule(ENGINE_TIMER(LoadingLayer::readLoadingThread), this);
            m_bPollDone = true;
            // Leaving the parent can drop the last reference, and members are still used below, so
            // the layer holds itself until the end of the block.
            retain();
            leaveParent();
            if (m_nextScene) {
                m_nextScene->release();
                m_nextScene = nullptr;
            }
            // Back to idle, or loadScene would take a new request for the same target as one
            // already under way.
            m_target = LOADING_IDLE;
            if (m_touchListener) m_touchListener->setEnabled(true);
            release();
        }
        return;
    }
    // The timer stops before loadEnd, which may replace the scene and let go of this layer.
    scheduler()->unschedule(ENGINE_TIMER(LoadingLayer::readLoadingThread), this);
    m_bPollDone = true;
    if (m_touchListener) m_touchListener->setEnabled(true);
    loadEnd();
}

void LoadingLayer::loadEnd() {
    if (m_bLoadEndDone) return;
    m_bLoadEndDone = true;
    retain();  // the manager's reference keeps it, but not while a test holds the only one
    leaveParent();

    engine::Scene* next = nullptr;
    if (m_target == LOADING_PLAY)
        next = PlayScene::scene();
    else if (m_target == LOADING_PLAY_MH)
        next = PlayScene_mh::scene();
    else if (m_target == LOADING_MENU)
        next = MenuScene::scene();
    // A target without a scene of its own changes nothing on screen; the layer has left its parent
    // and just goes idle.
    if (next) {
        if (m_nextScene) m_nextScene->release();
        m_nextScene = next;
        // This reference keeps the scene alive while the transition is built and handed to the
        // director, and is given back right after.
        m_nextScene->retain();
        engine::Director::getInstance()->replaceScene(engine::FadeTransition::create(0.5f, m_nextScene));
        m_nextScene->release();
        m_nextScene = nullptr;
    }
    m_target = LOADING_IDLE;
    release();
}

bool LoadingLayer::checkLoading() {
    AppManager* manager = AppManager::peekAppManager();
    bool done = manager && manager->checkLoadResourceEnd();
    // Only remembers the result; the switch itself is finished by the next readLoadingThread tick.
    if (done) m_bLoaded = true;
    return done;
}

void LoadingLayer::cancelLoading() {
    if (engine::Director* director = engine::Director::peekInstance())
        director->getScheduler()->unschedule(ENGINE_TIMER(LoadingLayer::readLoadingThread), this);
    // Makes a late poll return at once. The next loadScene clears the flag again.
    m_bPollDone = true;
    m_target = LOADING_IDLE;
}

// ---------------------------------------------------------------- LoadingThread

LoadingThread::LoadingThread() : m_done(0), m_result(0), m_third(0), m_layer(nullptr) {}

LoadingThread::~LoadingThread() { Close(); }

void LoadingThread::_init(LoadingLayer* layer) {
    // A plain pointer without a reference: the layer must outlive the run, since _Run writes to
    // it.
    m_layer = layer;
    m_lock.Lock();
    m_done = 0;
    m_result = 0;
    m_third = 0;
    m_lock.Unlock();
    m_bAutoDelete = false;
    m_bRunning = true;
}

void LoadingThread::_stop() {
    m_bRunning = false;
    m_lock.Lock();
    // m_result is left alone, so a stop before the run completes shows as done with result 0.
    m_done = 1;
    m_lock.Unlock();
}

void LoadingThread::_Run() {
    m_lock.Lock();
    m_result = 0;
    m_lock.Unlock();
    AppManager* manager = AppManager::peekAppManager();
    if (m_layer && manager && manager->checkLoadResourceEnd()) m_layer->m_bLoaded = true;
    m_lock.Lock();
    // Done and result change under one lock, so a reader that takes the lock sees both or neither
    // of these two writes.
    m_done = 1;
    m_result = 1;
    m_lock.Unlock();
}
