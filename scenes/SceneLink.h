#pragma once
// What every screen shares in its place with the manager: the layer a new scene holds, the
// membership among the game-message listeners, and the way out of the manager's hooks, so
// that nothing calls a screen that is gone. Until a screen brings its own reactions, the
// game messages reach neutral receivers here.

#include <string>

#include "core/AppManager.h"
#include "core/TnPlayGameListener.h"
#include "engine/Layer.h"
#include "foundation/TnLayer.h"

class SceneLink : public TnPlayGameListener {
public:
    void onLoginSuccess() override {}
    void onLoginFail() override {}
    void onLogoutSuccess() override {}
    void onLogoutFail() override {}
    void onLoginInvited() override {}
    void onInvited() override {}
    void onError(std::string) override {}
    void onMessage(std::string) override {}
    void onSetData(std::string) override {}

protected:
    SceneLink() = default;
    ~SceneLink() = default;

    // The new layer in the scene once its init succeeds; otherwise it is deleted and null comes
    // back.
    template <class Layer>
    static Layer* addToScene(engine::Scene* scene, Layer* layer) {
        if (layer == nullptr) return nullptr;
        if (!layer->init()) {
            delete layer;
            return nullptr;
        }
        layer->autorelease();
        scene->addChild(layer);
        return layer;
    }

    // Joins the manager's game-message listeners; false without a manager.
    bool joinListeners() {
        AppManager* app = AppManager::peekAppManager();
        if (app == nullptr) return false;
        app->addTnPlayGameListener(this);
        m_bListening = true;
        return true;
    }

    // Out of the listeners, and out of the main-layer and purchase hooks where they still point
    // at this screen: on the way out, and at destruction for a screen that never left through a
    // transition. True when it was still listening.
    bool leaveListeners(TnLayer* layer, PurchasedListener* purchases) {
        AppManager* app = AppManager::peekAppManager();
        if (app == nullptr) return false;
        const bool was = m_bListening;
        if (m_bListening) {
            app->removeTnPlayGameListener(this);
            m_bListening = false;
        }
        if (app->getMainLayer() == layer) app->setMainLayer(nullptr);
        if (app->m_purchasedListener == purchases) app->setPurchasedListener(nullptr);
        return was;
    }

private:
    bool m_bListening = false;
};
