/*
 * Pins the built-in defaults of the two variable stores, VarList_mh and VarList, and the way their
 * setters override them. Each store is a single shared instance made on demand, so a value set
 * anywhere stays until that store is purged. The fixture purges both after every test, which lets
 * each test start from the defaults.
 */
#include <gtest/gtest.h>

#include "core/VarList.h"
#include "core/VarList_mh.h"

namespace {

class VarListTest : public ::testing::Test {
protected:
    // Without this, a price or country set in one test would be read as a default in the next.
    void TearDown() override {
        VarList_mh::purgeSharedVarLIst();
        VarList::purgeSharedVarLIst();
    }
};

struct IntCase {
    const char* name;
    // A pointer to member, so that getters of the same signature can share one table and one loop.
    int (VarList_mh::*get)(int);
    int index;
    int expected;
};

TEST_F(VarListTest, MahjongDefaults) {
    // Rows marked "no key" ask for an index that has no entry and must read 0. For tutorial pages
    // such gaps lie inside the range: 1 and 10 have a value, 3 has none.
    const IntCase cases[] = {
        {"shop count 0", &VarList_mh::getShop_ItemCnt, 0, 2000},
        {"shop count 5", &VarList_mh::getShop_ItemCnt, 5, 150000},
        {"shop price 3", &VarList_mh::getShop_ItemPrice, 3, 30000},
        {"item count 5", &VarList_mh::getBuy_ItemCount, 5, 5},
        {"item price 1", &VarList_mh::getBuy_ItemPrice, 1, 1200},
        {"card price 0", &VarList_mh::getBuy_CardPrice, 0, 0},
        {"card price 8", &VarList_mh::getBuy_CardPrice, 8, 8400},
        {"card price 9 (no key)", &VarList_mh::getBuy_CardPrice, 9, 0},
        {"daily gift", &VarList_mh::getDayGift_ItemCount, 0, 20},
        {"open stage 4", &VarList_mh::get_ItemOpenStage, 4, 9},
        {"continue 0", &VarList_mh::getBuy_ContinuePrice, 0, 1000},
        {"continue 9", &VarList_mh::getBuy_ContinuePrice, 9, 10000},
        {"treasure gold 2", &VarList_mh::getTreasure_Gift_RubyCnt, 2, 75},
        {"treasure hint 0", &VarList_mh::getTreasure_Gift_Hint, 0, 1},
        {"treasure shuffle 1", &VarList_mh::getTreasure_Gift_Shuffle, 1, 1},
        {"treasure bomb 2", &VarList_mh::getTreasure_Gift_Bomb, 2, 1},
        {"stage star gold 2", &VarList_mh::getReward_StageStarGold, 2, 5},
        {"arcade star gold 1", &VarList_mh::getReward_ArcadeStarGold, 1, 5},
        {"arcade threshold 2", &VarList_mh::getReward_ArcadeStarRemoveCnt, 2, 288000},
        {"versus gold", &VarList_mh::getReward_MultiStarGold, 0, 5},
        {"tutorial page 1", &VarList_mh::getTutor_EndPage, 1, 3},
        {"tutorial page 10", &VarList_mh::getTutor_EndPage, 10, 1},
        {"tutorial page 3 (no key)", &VarList_mh::getTutor_EndPage, 3, 0},
    };
    VarList_mh* v = VarList_mh::getInstance();
    for (const IntCase& c : cases) EXPECT_EQ((v->*c.get)(c.index), c.expected) << c.name;
    // Six products, 0 to 5, start with the same placeholder text; index 6 is past them and reads
    // as empty.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v->getShop_ItemPriceString(i), "BUY") << i;
    EXPECT_EQ(v->getShop_ItemPriceString(6), "");
}

TEST_F(VarListTest, ShisenDefaults) {
    // The getters share names with VarList_mh but the values are separate: the daily gift is 50
    // here and 20 there, and card price 7 has no entry here while the other store goes on to 8.
    VarList* v = VarList::getInstance();
    EXPECT_EQ(v->getBuy_OneItemPrice(3), 6000);
    EXPECT_EQ(v->getBuy_OneItemPrice(0), 2000);
    EXPECT_EQ(v->get_ItemOpenStage(2), 0);
    EXPECT_EQ(v->getBuy_CardPrice(6), 6000);
    EXPECT_EQ(v->getBuy_CardPrice(7), 0);
    EXPECT_EQ(v->getBuy_ItemPrice(4), 32000);
    EXPECT_EQ(v->getBuy_ItemCount(4), 5);
    EXPECT_EQ(v->getDayGift_ItemCount(0), 50);
    EXPECT_EQ(v->getTutor_EndPage(5), 1);
    EXPECT_EQ(v->getTutor_EndPage(2), 0);
    EXPECT_EQ(v->getShop_ItemCnt(5), 150000);
    EXPECT_EQ(v->getShop_ItemPriceString(0), "BUY");
}

TEST_F(VarListTest, IdentityDefaultsAndOverrides) {
    VarList_mh* v = VarList_mh::getInstance();
    EXPECT_EQ(v->getSVR_VAR_Country(), "none");
    EXPECT_EQ(v->getSVR_VAR_Language(), "en");
    EXPECT_EQ(v->getSVR_VAR_DeviceId(), "");
    EXPECT_EQ(v->getSVR_VAR_Version(), 0);
    EXPECT_EQ(VarList::getInstance()->getSVR_VAR_Country(), "none");
    EXPECT_EQ(VarList::getInstance()->getSVR_VAR_Language(), "en");

    v->setSVR_VAR_Country("KR");
    v->setSVR_VAR_Language("ko_KR");
    EXPECT_EQ(v->getSVR_VAR_Country(), "KR");
    EXPECT_EQ(v->getSVR_VAR_Language(), "ko_KR");
    v->setSVR_VAR_Country("");  // an empty answer reads as the default again
    EXPECT_EQ(v->getSVR_VAR_Country(), "none");

    // Each capital O and A in the given text reads back as the digit 0, and the other characters
    // stay: "xOAy" becomes "x00y". The AID below is treated the same way.
    v->setCross_Link("xOAy", 0);
    EXPECT_EQ(v->getCross_Link(0), "x00y");
    v->setSVR_VAR_AID("OAOA-1");
    EXPECT_EQ(v->getSVR_VAR_AID(), "0000-1");
    EXPECT_FALSE(v->getCrossOn());
    v->setCrossOn(true);
    EXPECT_TRUE(v->getCrossOn());
}

TEST_F(VarListTest, StorePriceTextReplacesOneProduct) {
    VarList_mh* v = VarList_mh::getInstance();
    v->setShop_ItemPriceString(2, "$4.99");
    // The other five products must keep the placeholder.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v->getShop_ItemPriceString(i), i == 2 ? "$4.99" : "BUY") << i;
}

TEST_F(VarListTest, PurgeGivesFreshDefaults) {
    VarList_mh* first = VarList_mh::getInstance();
    EXPECT_EQ(first, VarList_mh::getInstance());
    // 7 and "x" differ from the defaults, so a value surviving the purge would show.
    first->setShop_ItemCnt(0, 7);
    first->setShop_ItemPriceString(0, "x");
    VarList_mh::purgeSharedVarLIst();
    VarList_mh* second = VarList_mh::getInstance();
    // Values are compared and not the two pointers, since a new object may be given the old one's
    // address. The first pointer must not be used after the purge.
    EXPECT_EQ(second->getShop_ItemCnt(0), 2000);
    EXPECT_EQ(second->getShop_ItemPriceString(0), "BUY");
    VarList_mh::purgeSharedVarLIst();
    VarList_mh::purgeSharedVarLIst();  // nothing left: no effect
}

}  // namespace
