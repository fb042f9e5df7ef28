// Calls into versus play that come with later work on this screen: the mini boards, the
// opponent's rematch and the versus result's own buttons. Until then each has a neutral body:
// the button takes no touch, nothing changes.
#include "scenes/mahjong/PlayScene_mh.h"

#define MH_NO_TOUCH(name) \
    bool PlayScene_mh::name(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool) { return false; }

MH_NO_TOUCH(OnClick_multiresult_menu)
MH_NO_TOUCH(OnClick_multiresult_retry)

#undef MH_NO_TOUCH

void PlayScene_mh::initMultiMyBoard() {}
void PlayScene_mh::initOppBoard() {}
void PlayScene_mh::setOppRetry(bool) {}
void PlayScene_mh::removeOppBlockSprite(int, int, int) {}
void PlayScene_mh::addMultiMyBlockSprite(int, int, int) {}
void PlayScene_mh::removeMultiMyBlockSprite(int, int, int) {}
void PlayScene_mh::reFreshOppBoard() {}
void PlayScene_mh::reFreshMultiMyBoard() {}
