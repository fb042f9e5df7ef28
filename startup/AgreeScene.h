// The terms-and-privacy agreement screen: two check boxes, two links to the policy pages and
// an OK button that becomes active when both boxes are ticked; the back key quits.
#pragma once

#include "engine/Types.h"
#include "foundation/TnLayer.h"

namespace engine {
class Scene;
class Sprite;
class MenuItem;
class KeyboardListener;
}  // namespace engine

class AgreeScene : public TnLayer {
 public:
    enum { TAG_SERVICE_CHECK = 0, TAG_PRIVACY_CHECK = 1, TAG_SERVICE_LINK = 2, TAG_PRIVACY_LINK = 3, TAG_OK = 4 };

    static engine::Scene* scene();
    static AgreeScene* create();

    AgreeScene();
    ~AgreeScene() override;
    bool init() override;

    void cb_button_touched(engine::Ref* sender);
    void agreeEndTime(float dt);

    void onKeyReleased(engine::KeyCode key, engine::Event* event) override;

    std::string typeNameForTests() const override { return "AgreeScene"; }

    engine::Size m_visibleSize;
    engine::Vec2 m_visibleOrigin;
    engine::MenuItem* m_okItem = nullptr;
    engine::Sprite* m_serviceCheck = nullptr;
    engine::Sprite* m_privacyCheck = nullptr;
    engine::KeyboardListener* m_extraKeyListener = nullptr;
    bool m_bServiceChecked = false;
    bool m_bPrivacyChecked = false;

 private:
    void backKey();
};
