// What the core relies on in the menu: its place among the game-message listeners while it is
// shown, and the once-per-run new-day check with the 28-slot attendance cycle.
#include "../scene_fixture.h"
#include "core/SaveData_mh.h"
#include "core/SaveInfoData_mh.h"
#include "scenes/menu/MenuScene.h"

namespace {

using scenetest::SceneTest;

long long msOf(int year, int mon, int mday, int hour = 0) {
    _timeData t = {};
    t.year = year;
    t.mon = mon - 1;
    t.mday = mday;
    t.hour = hour;
    return tnutils::_gettimems(&t);
}

class MenuTest : public SceneTest {
protected:
    // The game clock in the middle of a month, the last login the day before.
    void newDayAhead() {
        manager->m_clockMs = msOf(2026, 1, 15, 12);
        manager->m_saveData_mh->setLoginTime(msOf(2026, 1, 14, 12));
    }
    SaveInfoData_mh* info() { return manager->m_saveInfoData; }
    int slotsSet() {
        int n = 0;
        for (int i = 0; i < 28; ++i) n += (info()->getAppData(2, i) != 0.f) + (info()->getAppData(3, i) != 0.f);
        return n;
    }
    MenuScene* buildMenu() {
        world->run(MenuScene::scene());
        return world->runningLayer<MenuScene>();
    }
};

TEST_F(MenuTest, ListensWhileShownAndLeavesWithItsTransition) {
    MenuScene* menu = buildMenu();
    ASSERT_NE(menu, nullptr);
    const void* listener = static_cast<TnPlayGameListener*>(menu);
    EXPECT_EQ(listed(listener), 1);
    EXPECT_TRUE(manager->m_bMenuActive);
    manager->setPurchasedListener(menu);

    PlayScene_mh* play = switchTo<PlayScene_mh>(menu, LOADING_PLAY_MH);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(listed(listener), 0);
    EXPECT_FALSE(manager->m_bMenuActive);
    EXPECT_EQ(manager->m_purchasedListener, nullptr);
    EXPECT_TRUE(manager->m_bPlayActive);
}

TEST_F(MenuTest, NewDayCountsOneAttendanceDayOncePerRun) {
    struct Case {
        int day;        // attendance day before
        bool fullSlots; // every slot set before
        int slot;       // slot set after
        int setAfter;   // slots set after
    };
    const Case cases[] = {
        {0, true, 0, 1},    // a new cycle starts from cleared slots
        {5, false, 5, 1},
        {27, true, 27, 56}, // the last slot of a cycle clears nothing
        {28, true, 0, 1},   // and the next day starts over
    };
    for (const Case& c : cases) {
        manager->m_bMenuChecked = false;
        newDayAhead();
        for (int i = 0; i < 28; ++i) {
            info()->setAppData(2, i, c.fullSlots ? 1.f : 0.f);
            info()->setAppData(3, i, c.fullSlots ? 1.f : 0.f);
        }
        info()->setAppData(1, 0, static_cast<float>(c.day));
        MenuScene* menu = buildMenu();
        ASSERT_NE(menu, nullptr);
        // Due, and taken at once by the popup chain on entering.
        EXPECT_FALSE(menu->m_bDayGiftDue) << c.day;
        EXPECT_TRUE(world->isShown(menu->m_dayGiftPop)) << c.day;
        EXPECT_FALSE(menu->m_bTreasureDue);
        EXPECT_EQ(info()->getAppData(1, 0), static_cast<float>(c.day + 1)) << c.day;
        EXPECT_EQ(info()->getAppData(2, c.slot), 1.f) << c.day;
        EXPECT_EQ(slotsSet(), c.setAfter) << c.day;
        EXPECT_TRUE(manager->m_bMenuChecked);
    }

    // Another menu of the same run, even on a later day: no check.
    newDayAhead();
    MenuScene* again = buildMenu();
    EXPECT_FALSE(world->isShown(again->m_popBack));
    EXPECT_EQ(info()->getAppData(1, 0), 29.f);
}

TEST_F(MenuTest, SameDayMakesNothingDueButMarksTheRunChecked) {
    manager->m_clockMs = msOf(2026, 1, 15, 12);
    manager->m_saveData_mh->setLoginTime(msOf(2026, 1, 15, 8));
    info()->setAppData(1, 0, 3.f);
    MenuScene* menu = buildMenu();
    EXPECT_FALSE(world->isShown(menu->m_popBack));
    EXPECT_EQ(info()->getAppData(1, 0), 3.f);
    EXPECT_TRUE(manager->m_bMenuChecked);
}

TEST_F(MenuTest, TheCountedDayIsInTheUserListFile) {
    newDayAhead();
    info()->setAppData(1, 0, 11.f);
    buildMenu();
    ASSERT_TRUE(manager->loadSaveDataInfo());
    EXPECT_EQ(manager->m_saveInfoData->getAppData(1, 0), 12.f);
}

}  // namespace
