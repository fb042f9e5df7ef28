// Calls into the flows that come with later work on this screen: the item bar and the item
// purchase, the continue offer and the rewarded videos, the treasure and the stage-clear gift,
// the result panels, and versus play (mini boards, the opponent's rematch). Until then each
// has a neutral body: the button takes no touch, the overlay stays hidden, nothing changes.
#include "scenes/mahjong/PlayScene_mh.h"

#define MH_NO_TOUCH(name) \
    bool PlayScene_mh::name(engine::Ref*, engine::Touch*, tagCLICK_EVENT_ID, int, bool) { return false; }

MH_NO_TOUCH(OnClick_Shuffle)
MH_NO_TOUCH(OnClick_Hint)
MH_NO_TOUCH(OnClick_Undo)
MH_NO_TOUCH(OnClick_Bomb)
MH_NO_TOUCH(OnClick_Item_BuyClose)
MH_NO_TOUCH(OnClick_Item_Buy)
MH_NO_TOUCH(OnClick_gameendnomove_continuebyitem)
MH_NO_TOUCH(OnClick_gameendnomove_continuebygold)
MH_NO_TOUCH(OnClick_gameendnomove_exit)
MH_NO_TOUCH(onClick_ContinueRewardContinuePop)
MH_NO_TOUCH(onClick_ContinueRewardPop)
MH_NO_TOUCH(onClick_RewardPop)
MH_NO_TOUCH(OnClick_treasure_open)
MH_NO_TOUCH(OnClick_treasure_get)
MH_NO_TOUCH(OnClick_playerresult_menu)
MH_NO_TOUCH(OnClick_playerresult_retry)
MH_NO_TOUCH(OnClick_playerresult_next)
MH_NO_TOUCH(onClick_GoShare)
MH_NO_TOUCH(OnClick_arcaderesult_menu)
MH_NO_TOUCH(OnClick_arcaderesult_retry)

#undef MH_NO_TOUCH

void PlayScene_mh::showResultLayer(int) {}
void PlayScene_mh::showTreasureLayer(int) {}
void PlayScene_mh::showMultiResultLayer(int) {}
void PlayScene_mh::closeStageClearGiftPop() {}
