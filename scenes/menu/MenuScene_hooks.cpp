// The places where the menu hands over to the versus lobby. The versus button keeps its
// guard; the lobby panel, the search and the computer-opponent fallback come with the lobby,
// and until then these hooks do nothing.
#include "scenes/menu/MenuScene.h"

bool MenuScene::onClick_MultiPlayer(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID event, int, bool inside) {
    return guardedClick(inside, kGplusMoving | kOptionMoving | kOptionOpen, event, nullptr);
}

void MenuScene::showMultiUi() {}
void MenuScene::checkGoogleInvite() {}
void MenuScene::leaveMatch() {}
void MenuScene::checkinitGameAckMessage(float) {}
void MenuScene::doMultiAi(float) {}
void MenuScene::goMultiGameAi(float) {}
void MenuScene::goMultiGame(float) {}
