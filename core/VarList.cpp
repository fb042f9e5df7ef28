/*
 * Fills one shared list with built-in prices, counts and other settings, and gives each an
 * accessor pair over the inherited key-value store. The list is built and run through init on
 * first use. The macros at the end generate the accessors, which find the defaults because both
 * sides use the same key formats.
 */
#include "core/VarList.h"

#include "bridge/JavaCalls.h"
#include "core/VarListKeys.h"

namespace {
VarList* s_varList = nullptr;
}

// The lambda stands inside a member function, so it may call the private constructor.
VarList* VarList::getInstance() {
    return varlist::instance(s_varList, [] { return new VarList(); });
}

// Pointers from an earlier getInstance dangle after this. The next getInstance builds a new list
// with the defaults, so values set in the meantime are lost.
void VarList::purgeSharedVarLIst() { varlist::purge(s_varList); }

VarList::VarList() {}
VarList::~VarList() {}

bool VarList::init() {
    varlist::initShared(this);

    static const int shopCnt[6] = {2000, 5000, 11000, 36000, 65000, 150000};
    static const int shopPrice[6] = {2000, 5000, 10000, 30000, 50000, 100000};
    static const int buyCnt[5] = {3, 3, 3, 3, 5};
    static const int buyPrice[5] = {3000, 3000, 9000, 9000, 32000};
    static const int cardPrice[7] = {0, 1500, 1500, 1500, 1500, 1500, 6000};
    static const int oneItem[4] = {2000, 2000, 6000, 6000};
    static const int dayGift[1] = {50};
    static const int openStage[4] = {0, 0, 0, 0};
    static const int continuePrice[10] = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};

    // Entry i of a table goes under the key numbered i, so shopCnt[2] = 11000 is stored as
    // SVR_SHPITMCNT2. The last argument must not exceed the table's length, and the format must
    // equal the one in the accessor family below, or the getter reads 0.
    varlist::setInts(this, "SVR_SHPITMCNT%d", shopCnt, 6);
    varlist::setInts(this, "SVR_SHPITMPRCE%d", shopPrice, 6);
    // getInstance returns this same object here, because varlist::instance stores the pointer
    // before it calls init.
    for (int i = 0; i < 6; ++i) getInstance()->setShop_ItemPriceString(i, "BUY");
    varlist::setInts(this, "SVR_BYITMCNT%d", buyCnt, 5);
    varlist::setInts(this, "SVR_BYITMPRCE%d", buyPrice, 5);
    varlist::setInts(this, "SVR_BYCARDPRICE%d", cardPrice, 7);
    varlist::setInts(this, "SVR_ITMONEPRC%d", oneItem, 4);
    varlist::setInts(this, "SVR_DAYGFTITMCNT%d", dayGift, 1);
    varlist::setInts(this, "SVR_OPENITMSTAGE%d", openStage, 4);
    varlist::setInts(this, "SVR_ITMCNTNUPRC%d", continuePrice, 10);
    setTutor_EndPage(1, 1);
    setTutor_EndPage(5, 1);
    return true;
}

VARLIST_COMMON(VarList)
VARLIST_INT_FAMILY(VarList, getShop_ItemCnt, setShop_ItemCnt, "SVR_SHPITMCNT%d")
VARLIST_INT_FAMILY(VarList, getShop_ItemPrice, setShop_ItemPrice, "SVR_SHPITMPRCE%d")
VARLIST_INT_FAMILY(VarList, getBuy_ItemCount, setBuy_ItemCount, "SVR_BYITMCNT%d")
VARLIST_INT_FAMILY(VarList, getBuy_ItemPrice, setBuy_ItemPrice, "SVR_BYITMPRCE%d")
VARLIST_INT_FAMILY(VarList, getBuy_CardPrice, setBuy_CardPrice, "SVR_BYCARDPRICE%d")
VARLIST_INT_FAMILY(VarList, getBuy_OneItemPrice, setBuy_OneItemPrice, "SVR_ITMONEPRC%d")
VARLIST_INT_FAMILY(VarList, getDayGift_ItemCount, setDayGift_ItemCount, "SVR_DAYGFTITMCNT%d")
VARLIST_INT_FAMILY(VarList, get_ItemOpenStage, set_ItemOpenStage, "SVR_OPENITMSTAGE%d")
VARLIST_INT_FAMILY(VarList, getBuy_ContinuePrice, setBuy_ContinuePrice, "SVR_ITMCNTNUPRC%d")
VARLIST_INT_FAMILY(VarList, getTutor_EndPage, setTutor_EndPage, "SVR_TUTREDPG%d")
