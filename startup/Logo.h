// The splash screen: the maker's logo on a white page. Keeps the player on it for at least
// 3.1 s and until the Java side's consent process has ended, then hands over once, to the
// more-games scene or, through the loading layer, to the menu.
#pragma once

#include "foundation/TnLayer.h"

namespace engine {
class Scene;
}

class Logo : public TnLayer {
 public:
    static engine::Scene* scene();
    static Logo* create();

    Logo();
    ~Logo() override;
    bool init() override;

    void timer(float dt);

    void onEnterTransitionDone() override;
    void onExitTransitionStart() override;
    void onTouchesBegan(const std::vector<engine::Touch*>&, engine::Event*) override {}
    void onTouchesMoved(const std::vector<engine::Touch*>&, engine::Event*) override {}
    void onTouchesEnded(const std::vector<engine::Touch*>&, engine::Event*) override {}
    void onTouchesCancelled(const std::vector<engine::Touch*>&, engine::Event*) override {}

    std::string typeNameForTests() const override { return "Logo"; }

    float m_elapsedTime = 0.f;
    bool m_bHandedOver = false;
};
