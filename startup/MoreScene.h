// Twelve of the maker's other apps as an icon grid over a full-screen background, with start
// and close buttons that lead to the menu and a more button to the maker's store page. All
// images are files cached by MoreManager. Opened without a ready catalogue (or with art that
// does not load) it goes straight back to the menu.
#pragma once

#include "foundation/TnLayer.h"
#include "startup/MoreManager.h"

namespace engine {
class Scene;
class KeyboardListener;
}  // namespace engine

class MoreScene : public TnLayer {
 public:
    static engine::Scene* scene();
    static MoreScene* create();

    MoreScene();
    ~MoreScene() override;
    bool init() override;

    void menuItemsCallback(engine::Ref* sender);
    void menuStartCallback(engine::Ref* sender);
    void menuMoreCallback(engine::Ref* sender);

    void onEnter() override;
    void onEnterTransitionDone() override;
    void onExit() override;

    std::string typeNameForTests() const override { return "MoreScene"; }

    _IconInfo m_icons[12];
    // Delivers the back key; its enabled flag is also the scene's input latch.
    engine::KeyboardListener* m_keyListener;
    // Nothing to show: the scene leaves for the menu as soon as it is on stage.
    bool m_bGoBack = false;

 private:
    bool buildScreen();
    void backToMenu();
    bool latched() const;
};
