// The game's own consent screen: the consent popup for a device with a usable country, or a
// spinner while the address check runs and then the popup or the logo.
#pragma once

#include "foundation/TnLayer.h"

namespace engine {
class Scene;
class ColorLayer;
}  // namespace engine

class GdprScene : public TnLayer {
 public:
    static engine::Scene* scene();
    static GdprScene* create();

    bool init() override;
    void addConsentPopup();
    void checkTick(float dt);

    void onClick_DetailView();
    void onClick_Agree();
    void onClick_Quit();

    void onEnterTransitionDone() override;
    void onExitTransitionStart() override;
    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    std::string typeNameForTests() const override { return "GdprScene"; }

    engine::ColorLayer* m_grayLayer = nullptr;
};
