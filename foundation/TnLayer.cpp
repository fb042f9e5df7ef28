/*
 * Stacks layers on top of a host layer and decides which of them receive touches and keys.
 * addLayer pushes an entry and adds the child; removeLayer takes entries out and lets
 * enableByStack work out the switches again from the modal flags; removeLayerLater puts the same
 * removal off to a timer tick. The listeners live as long as the layer, but are registered in
 * onEnter and taken out in onExit.
 */
#include "foundation/TnLayer.h"

#include <algorithm>
#include <iterator>

#include "engine/Director.h"
#include "foundation/AppLink.h"

using namespace engine;

TnLayer::TnLayer()
    : m_touchListener(TouchListenerAllAtOnce::create()), m_keyListener(KeyboardListener::create()),
      m_parentLayer(nullptr), m_bEntered(false) {
    // The layer's own reference keeps the listeners alive after onExit removes them, ready for
    // another onEnter.
    m_touchListener->retain();
    m_keyListener->retain();
    // Bound through the virtual handlers so that subclasses receive the events.
    m_touchListener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
    m_touchListener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
    m_touchListener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
    m_touchListener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) {
        onTouchesCancelled(t, e);
    };
    m_keyListener->onKeyPressed = [this](KeyCode k, Event* e) { onKeyPressed(k, e); };
    m_keyListener->onKeyReleased = [this](KeyCode k, Event* e) { onKeyReleased(k, e); };
}

TnLayer::~TnLayer() {
    for (_LayerData* d : m_upperLayers) delete d;
    m_upperLayers.clear();
    m_removeLaterLayers.clear();
    // The listener lambdas capture this, so neither may stay registered once the layer is gone.
    if (Director* director = Director::peekInstance()) {
        director->getEventDispatcher()->removeListener(m_touchListener);
        director->getEventDispatcher()->removeListener(m_keyListener);
    }
    m_touchListener->release();
    m_keyListener->release();
}

TnLayer* TnLayer::create() {
    TnLayer* layer = new TnLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void TnLayer::setInputEnabled(bool on) {
    m_touchListener->setEnabled(on);
    m_keyListener->setEnabled(on);
}

bool TnLayer::init() {
    if (!ColorLayer::init()) return false;
    setInputEnabled(true);
    return true;
}

bool TnLayer::init(bool scaleToScreen) {
    // The qualified call runs this class's init() even when a subclass overrides it.
    if (!TnLayer::init()) return false;
    if (scaleToScreen) {
        setScaleX(tnapp::screenScaleX());
        setScaleY(tnapp::screenScaleY());
    }
    return true;
}

bool TnLayer::init(const Color4B& color) {
    if (!ColorLayer::initWithColor(color)) return false;
    setInputEnabled(true);
    return true;
}

bool TnLayer::addLayer(TnLayer* layer, bool modal, int zOrder) {
    layer->m_parentLayer = this;
    if (modal) {
        // Runs before the push, so the new layer's own switches are left alone.
        for (_LayerData* d : m_upperLayers) d->layer->setInputEnabled(false);
        setInputEnabled(false);
    }
    m_upperLayers.push_back(new _LayerData{layer, modal, zOrder});
    addChild(layer, zOrder);
    onAddedLayer();
    return true;
}

bool TnLayer::removeLayer(TnLayer* layer) {
    if (m_upperLayers.empty()) return false;
    // One entry at a time from the top, so that a handler of onRemovedLayer that touches
    // the stack never sees a freed entry.
    for (;;) {
        auto it = std::find_if(m_upperLayers.rbegin(), m_upperLayers.rend(),
                               [layer](_LayerData* d) { return d->layer == layer; });
        if (it == m_upperLayers.rend()) break;
        _LayerData* d = *it;
        // A reverse iterator's base() points one element further on, so stepping once first gives
        // the forward iterator of the entry just found.
        m_upperLayers.erase(std::next(it).base());
        // The child may already be gone if a caller removed it by hand.
        if (d->layer->getParent() == this) removeChild(d->layer, true);
        delete d;
        onRemovedLayer();
    }
    enableByStack();
    return true;
}

// Top-down: each entry is on unless the entry directly above it is modal.
void TnLayer::enableByStack() {
    // Nothing lies above the top entry, so it starts on; the value left after the loop is for this
    // layer. With A (modal) below B (not modal), B and A are on and this layer is off. An empty
    // stack turns this layer on.
    bool on = true;
    for (auto it = m_upperLayers.rbegin(); it != m_upperLayers.rend(); ++it) {
        (*it)->layer->setInputEnabled(on);
        on = !(*it)->modal;
    }
    setInputEnabled(on);
}

bool TnLayer::removeLayerLater(TnLayer* layer) {
    m_removeLaterLayers.push_back(layer);
    schedule(ENGINE_TIMER(TnLayer::removeLayerLaterTimer), 0.01f);
    return true;
}

void TnLayer::removeLayerLaterTimer(float) {
    // Stopping the timer and swapping the queue out come first, so a removal requested from
    // onRemovedLayer goes into the emptied queue and schedules a new tick instead of disturbing
    // the loop below.
    unschedule(ENGINE_TIMER(TnLayer::removeLayerLaterTimer));
    std::vector<TnLayer*> queued;
    queued.swap(m_removeLaterLayers);
    for (TnLayer* layer : queued) removeLayer(layer);
}

// Looks at the whole stack, not just the top entry.
bool TnLayer::isUpLayerExistAndModal() {
    return std::any_of(m_upperLayers.begin(), m_upperLayers.end(), [](_LayerData* d) { return d->modal; });
}

void TnLayer::onEnter() {
    ColorLayer::onEnter();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->addListenerForNode(m_touchListener, this);
    dispatcher->addListenerForNode(m_keyListener, this);
    m_bEntered = true;
}

void TnLayer::onEnterTransitionDone() {
    ColorLayer::onEnterTransitionDone();
    m_bEntered = true;
}

void TnLayer::onExitTransitionStart() {
    ColorLayer::onExitTransitionStart();
    m_bEntered = false;
}

void TnLayer::onExit() {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->removeListener(m_touchListener);
    dispatcher->removeListener(m_keyListener);
    ColorLayer::onExit();
    m_bEntered = false;
}
