/*
 * Keeps one shared table of integer settings under "SVR_" keys for the Mahjong game. init writes
 * the built-in defaults by key pattern, and the accessors generated by the macros at the end read
 * and write those same patterns. The pattern string is thus the only link between a default and
 * its getter, so both places have to change together.
 */
#include "core/VarList_mh.h"

#include "bridge/JavaCalls.h"
#include "core/VarListKeys.h"

namespace {
VarList_mh* s_varList_mh = nullptr;
}

VarList_mh* VarList_mh::getInstance() {
    // init calls getInstance again while it fills the price texts, so the shared pointer has to be
    // set by the time init runs.
    return varlist::instance(s_varList_mh, [] { return new VarList_mh(); });
}

void VarList_mh::purgeSharedVarLIst() { varlist::purge(s_varList_mh); }

VarList_mh::VarList_mh() {}
VarList_mh::~VarList_mh() {}

bool VarList_mh::init() {
    // Runs before the tables below, so a key written in both places ends up with the value from
    // the tables.
    varlist::initShared(this);

    // The two shop tables pair up by position: the third entry gives 11000 for a price of 10000,
    // the last 150000 for 100000.
    static const int shopCnt[6] = {2000, 5000, 11000, 36000, 65000, 150000};
    static const int shopPrice[6] = {2000, 5000, 10000, 30000, 50000, 100000};
    // Also paired by position: the first entry is 3 pieces for 3000, the last 5 pieces for 20000.
    static const int buyCnt[6] = {3, 3, 3, 3, 3, 5};
    static const int buyPrice[6] = {3000, 1200, 1800, 6000, 9000, 20000};
    static const int cardPrice[9] = {0, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 8400};
    static const int dayGift[1] = {20};
    static const int openStage[5] = {1, 4, 7, 8, 9};
    // A straight ramp: each further step costs 1000 more, from 1000 up to 10000.
    static const int continuePrice[10] = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
    static const int ruby[3] = {25, 50, 75};
    // Read hint, shuffle and bomb as columns: each of the three positions grants exactly one kind,
    // first a hint, then a shuffle, then a bomb.
    static const int hint[3] = {1, 0, 0};
    static const int shuffle[3] = {0, 1, 0};
    static const int bomb[3] = {0, 0, 1};
    static const int stageGold[3] = {1, 3, 5};
    static const int arcadeGold[3] = {1, 5, 10};
    static const int arcadeRemove[3] = {2880, 150000, 288000};
    static const int multiGold[1] = {5};

    // The last argument has to match the array's length, since the array arrives without its size.
    varlist::setInts(this, "SVR_SHPITMCNT%d", shopCnt, 6);
    varlist::setInts(this, "SVR_SHPITMPRCE%d", shopPrice, 6);
    // The price texts go through the instance, as the store's price handler later does.
    for (int i = 0; i < 6; ++i) getInstance()->setShop_ItemPriceString(i, "BUY");
    varlist::setInts(this, "SVR_BYITMCNT%d", buyCnt, 6);
    varlist::setInts(this, "SVR_BYITMPRCE%d", buyPrice, 6);
    varlist::setInts(this, "SVR_BYCARDPRICE%d", cardPrice, 9);
    varlist::setInts(this, "SVR_DAYGFTITMCNT%d", dayGift, 1);
    varlist::setInts(this, "SVR_OPENITMSTAGE%d", openStage, 5);
    varlist::setInts(this, "SVR_ITMCNTNUPRC%d", continuePrice, 10);
    varlist::setInts(this, "SVR_TRSRCNCNT%d", ruby, 3);
    varlist::setInts(this, "SVR_TRSRHINTCNT%d", hint, 3);
    varlist::setInts(this, "SVR_TRSRSHUFFLECNT%d", shuffle, 3);
    varlist::setInts(this, "SVR_TRSRNOTOUCHCNT%d", bomb, 3);
    varlist::setInts(this, "SVR_RWDSTGSTRGLD%d", stageGold, 3);
    varlist::setInts(this, "SVR_RWDARCDSTRGLD%d", arcadeGold, 3);
    varlist::setInts(this, "SVR_RWDARCDSTRRMVCT%d", arcadeRemove, 3);
    varlist::setInts(this, "SVR_RWDMLTDSTRGLD%d", multiGold, 1);
    // These numbers have gaps (2 to 5, 5 to 8), so each is stored through the setter under its own
    // number; 1 gets end page 3, the others 1.
    static const int tutorStage[6] = {1, 2, 5, 8, 9, 10};
    static const int tutorPage[6] = {3, 1, 1, 1, 1, 1};
    for (int i = 0; i < 6; ++i) setTutor_EndPage(tutorStage[i], tutorPage[i]);
    return true;
}

// Each family line names a getter, a setter and their key pattern. A pattern that differs from the
// one in init would leave the getter without its default.
VARLIST_COMMON(VarList_mh)
VARLIST_INT_FAMILY(VarList_mh, getShop_ItemCnt, setShop_ItemCnt, "SVR_SHPITMCNT%d")
VARLIST_INT_FAMILY(VarList_mh, getShop_ItemPrice, setShop_ItemPrice, "SVR_SHPITMPRCE%d")
VARLIST_INT_FAMILY(VarList_mh, getBuy_ItemCount, setBuy_ItemCount, "SVR_BYITMCNT%d")
VARLIST_INT_FAMILY(VarList_mh, getBuy_ItemPrice, setBuy_ItemPrice, "SVR_BYITMPRCE%d")
VARLIST_INT_FAMILY(VarList_mh, getBuy_CardPrice, setBuy_CardPrice, "SVR_BYCARDPRICE%d")
VARLIST_INT_FAMILY(VarList_mh, getDayGift_ItemCount, setDayGift_ItemCount, "SVR_DAYGFTITMCNT%d")
VARLIST_INT_FAMILY(VarList_mh, get_ItemOpenStage, set_ItemOpenStage, "SVR_OPENITMSTAGE%d")
VARLIST_INT_FAMILY(VarList_mh, getBuy_ContinuePrice, setBuy_ContinuePrice, "SVR_ITMCNTNUPRC%d")
VARLIST_INT_FAMILY(VarList_mh, getTreasure_Gift_RubyCnt, setTreasure_Gift_RubyCnt, "SVR_TRSRCNCNT%d")
VARLIST_INT_FAMILY(VarList_mh, getTreasure_Gift_Hint, setTreasure_Gift_Hint, "SVR_TRSRHINTCNT%d")
VARLIST_INT_FAMILY(VarList_mh, getTreasure_Gift_Shuffle, setTreasure_Gift_Shuffle, "SVR_TRSRSHUFFLECNT%d")
VARLIST_INT_FAMILY(VarList_mh, getTreasure_Gift_Bomb, setTreasure_Gift_Bomb, "SVR_TRSRNOTOUCHCNT%d")
VARLIST_INT_FAMILY(VarList_mh, getReward_StageStarGold, setReward_StageStarGold, "SVR_RWDSTGSTRGLD%d")
VARLIST_INT_FAMILY(VarList_mh, getReward_ArcadeStarGold, setReward_ArcadeStarGold, "SVR_RWDARCDSTRGLD%d")
VARLIST_INT_FAMILY(VarList_mh, getReward_ArcadeStarRemoveCnt, setReward_ArcadeStarRemoveCnt, "SVR_RWDARCDSTRRMVCT%d")
VARLIST_INT_FAMILY(VarList_mh, getReward_MultiStarGold, setReward_MultiStarGold, "SVR_RWDMLTDSTRGLD%d")
VARLIST_INT_FAMILY(VarList_mh, getTutor_EndPage, setTutor_EndPage, "SVR_TUTREDPG%d")
