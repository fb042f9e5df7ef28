// The places where the screen hands over to the menu's other work: the side panels and their
// links, the popup chain, the versus lobby, the rewarded video and the shop. The buttons keep
// their guards; what they open comes with that work, and until then the hooks do nothing.
#include "bridge/JavaCalls.h"
#include "core/AppManager.h"
#include "scenes/menu/MenuScene.h"

namespace {
AppManager* app() { return AppManager::peekAppManager(); }
}  // namespace

// ---- top bar ----

bool MenuScene::onClick_Gplus(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return guardedClick(inside, kAllFive, event, &MenuScene::showGplus);
}

bool MenuScene::onClick_Option(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return guardedClick(inside, kAllFive, event, &MenuScene::showOption);
}

bool MenuScene::onClick_GameAchiv(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return guardedClick(inside, kGplusMoving | kOptionMoving | kOptionOpen, event, nullptr);
}

bool MenuScene::onClick_GameLeader(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return guardedClick(inside, kMsgPop | kGplusMoving | kOptionMoving | kOptionOpen, event, nullptr);
}

bool MenuScene::onClick_GoFaceUrl(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return guardedClick(inside, kAllFive, event, nullptr);
}

bool MenuScene::onClick_GoYoutube(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return guardedClick(inside, kAllFive, event, nullptr);
}

bool MenuScene::onClick_GoShare(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!guardPasses(inside, kAllFive)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    if (app()) app()->playSoundEffect("MH_BTN_CLICK");
    goshare(4);
    return true;
}

bool MenuScene::onClick_More(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    if (!guardPasses(inside, kAllFive)) return false;
    if (event == CLICK_EVENT_BEGAN || event == CLICK_EVENT_MOVED) return true;
    if (event != CLICK_EVENT_ENDED) return false;
    if (app()) app()->playSoundEffect("MH_BTN_CLICK");
    openMoreGames();
    return true;
}

// ---- gold, shop, rewarded video, versus ----

bool MenuScene::onClick_rubyback(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return guardedClick(inside, kAllFive, event, nullptr);
}

bool MenuScene::onClick_RewardPop(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return guardedClick(inside, kMsgPop | kGplusOpen | kGplusMoving | kOptionOpen, event, nullptr);
}

bool MenuScene::onClick_MultiPlayer(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return guardedClick(inside, kGplusMoving | kOptionMoving | kOptionOpen, event, nullptr);
}

void MenuScene::onChangeState(bool) {}
void MenuScene::onReward(int) {}
void MenuScene::onPurchasedEnd(std::string) {}
void MenuScene::closeShop() {}
void MenuScene::purchaseBuyTimer(float) {}

// ---- side panels ----

void MenuScene::buildSidePanels() {}
void MenuScene::showGplus() {}
void MenuScene::hideGplus() {}
void MenuScene::hideGplusEnd() {}
void MenuScene::showOption() {}
void MenuScene::hideOption() {}
void MenuScene::checkGoogleLogin() {}

// ---- popup chain and gifts ----

void MenuScene::checkPopUpProcess() {}
void MenuScene::OnClick_daygift_get_fullad_timer(float) {}

// ---- versus lobby ----

void MenuScene::checkGoogleInvite() {}
void MenuScene::leaveMatch() {}
void MenuScene::checkinitGameAckMessage(float) {}
void MenuScene::doMultiAi(float) {}
void MenuScene::goMultiGameAi(float) {}
void MenuScene::goMultiGame(float) {}
