// Base of every screen layer and popup: a colour layer with its own touch and key
// listeners and a stack of upper layers, each marked modal or not.
#pragma once

#include <list>
#include <vector>

#include "engine/Events.h"
#include "engine/Layer.h"

class TnLayer;

class LayerListener {
public:
    virtual void onResume() = 0;
    virtual void onPause() = 0;
    virtual void onAddedLayer() = 0;
    virtual void onRemovedLayer() = 0;
};

struct _LayerData {
    TnLayer* layer;  // not owned; the child list holds it
    bool modal;
    int zOrder;
};

class TnLayer : public engine::ColorLayer, public LayerListener {
public:
    TnLayer();
    ~TnLayer() override;

    static TnLayer* create();

    // Plain initialisation: transparent colour layer, both listeners on.
    bool init() override;
    // As init(); with true the layer is also scaled by the screen scale factors.
    virtual bool init(bool scaleToScreen);
    virtual bool init(const engine::Color4B& color);

    void onResume() override {}
    void onPause() override {}
    void onAddedLayer() override {}
    void onRemovedLayer() override {}

    bool addLayer(TnLayer* layer, bool modal, int zOrder);
    bool removeLayer(TnLayer* layer);
    bool removeLayerLater(TnLayer* layer);
    void removeLayerLaterTimer(float dt);
    bool isUpLayerExistAndModal();

    void onEnter() override;
    void onEnterTransitionDone() override;
    void onExitTransitionStart() override;
    void onExit() override;

    std::string typeNameForTests() const override { return "TnLayer"; }

    // The stack, bottom first; entries owned by this layer.
    std::list<_LayerData*> m_upperLayers;
    std::vector<TnLayer*> m_removeLaterLayers;
    // Their enabled flags are the layer's touch and key switches.
    engine::TouchListenerAllAtOnce* m_touchListener;
    engine::KeyboardListener* m_keyListener;
    TnLayer* m_parentLayer;
    bool m_bEntered;

protected:
    void setInputEnabled(bool on);
    void enableByStack();
};
