// The main menu as far as the core reaches it: its factory, its place among the game-message
// listeners, the listener operations and the once-per-run new-day check. The screen itself
// (tabs, stage maps, lobby, popups, shop entry) comes with the menu work; until then the
// listener operations have neutral bodies.
#pragma once

#include <string>

#include "core/TnPlayGameListener.h"
#include "foundation/TnLayer.h"
#include "scenes/SceneLink.h"

namespace engine {
class Scene;
}

// The game messages reach SceneLink's neutral receivers until the lobby and invitations come.
class MenuScene : public TnLayer, public SceneLink, public RewardListener, public PurchasedListener {
public:
    // A new scene holding a new menu layer; the layer joins the game-message listeners and
    // the menu is marked active.
    static engine::Scene* scene();

    MenuScene();
    ~MenuScene() override;

    bool init() override;
    void onEnterTransitionDone() override;
    void onExitTransitionStart() override;

    // ---- RewardListener ----
    void onChangeState(bool available) override;
    void onReward(int amount) override;

    // ---- PurchasedListener: the menu credits its purchases in its own polling path ----
    void onPurchasedEnd(std::string text) override;

    std::string typeNameForTests() const override { return "MenuScene"; }

    // Set by the new-day check for the popup chain: the daily gift, the treasure notice.
    bool m_bDayGiftDue;
    bool m_bTreasureDue;

private:
    void checkNewDay();
    void leaveManager();
};
