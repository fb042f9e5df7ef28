// Login days on the game clock: new day, same day, clock set back, the calendar's clearing,
// the day change and hot time.
#include <climits>
#include <string>

#include "engine/Clock.h"
#include "savedata_fixture.h"

namespace {

// Turns a calendar date into game clock milliseconds. Months are passed as 1 to 12 and stored as 0
// to 11, and fields that are not set stay zero.
long long msOf(int year, int mon, int mday, int hour = 0, int min = 0, int sec = 0) {
    _timeData t = {};
    t.year = year;
    t.mon = mon - 1;
    t.mday = mday;
    t.hour = hour;
    t.min = min;
    t.sec = sec;
    return tnutils::_gettimems(&t);
}

// Adds a launched game and a small attendance calendar to the save fixture. The two calendar
// helpers must name the same cells, or a clearing would go unnoticed.
class DaysTest : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        firstLaunch();
    }

    // Attendance calendar with some days marked.
    void markCalendar() {
        SaveInfoData_mh* info = manager->m_saveInfoData;
        info->setAppData(1, 0, 9.f);
        info->setAppData(2, 4, 1.f);
        info->setAppData(3, 27, 1.f);
    }
    bool calendarCleared() {
        SaveInfoData_mh* info = manager->m_saveInfoData;
        return info->getAppData(1, 0) == 0.f && info->getAppData(2, 4) == 0.f && info->getAppData(3, 27) == 0.f;
    }
};

TEST_F(DaysTest, LoginCheckByDate) {
    // One login check: the stored login time and the clock, then the expected return value,
    // whether the calendar is emptied, and whether the gift flag is still set afterwards.
    struct Case {
        const char* what;
        long long login, now;
        bool newDay, cleared, giftTaken;
    };
    // A later date is a new day and frees the gift. The calendar is emptied when the month number
    // differs or the clock went back; June 2023 to June 2024 keeps it, since the year does not
    // count there. A login time of 0 falls in January 1970, so against July it counts as a changed
    // month.
    const Case cases[] = {
        {"first day of a month", msOf(2024, 3, 31, 15), msOf(2024, 4, 1, 0, 5), true, true, false},
        {"last day, same month", msOf(2024, 3, 30, 8), msOf(2024, 3, 31, 23, 59), true, false, false},
        {"same date", msOf(2024, 5, 10, 1), msOf(2024, 5, 10, 23, 59), false, false, true},
        {"clock went back", msOf(2024, 5, 10, 12), msOf(2024, 5, 9, 12), false, true, true},
        {"next year, same month number", msOf(2023, 6, 20), msOf(2024, 6, 25), true, false, false},
        {"month changed", msOf(2024, 6, 30), msOf(2024, 7, 2), true, true, false},
        {"never logged in", 0, msOf(2024, 7, 2), true, true, false},
    };
    for (const Case& c : cases) {
        SaveData_mh* mh = manager->m_saveData_mh;
        mh->setLoginTime(c.login);
        // The cases do not run in date order. Without this reset, the midnight stored by the first
        // case, 2 April, would still lie ahead of the second case's 31 March.
        mh->setDayChangeTime(0);
        mh->setDayGetend(true);
        mh->setEventOn(true);
        markCalendar();
        manager->m_clockMs = c.now;
        // Read after the setters above, so a changed index can only come from checkLogIn().
        const long long index = mh->getSaveIdx();
        javabridge::JavaSide::instance().clearCalls();

        EXPECT_EQ(manager->checkLogIn(), c.newDay) << c.what;
        EXPECT_EQ(calendarCleared(), c.cleared) << c.what;
        EXPECT_EQ(mh->getDayGetend(), c.giftTaken) << c.what;
        if (c.newDay) {
            EXPECT_EQ(mh->getLoginTime(), c.now) << c.what;
            // The expected day change is the midnight after the clock's date: 1 April 00:05 gives
            // 2 April 00:00. The month goes back up by one because msOf() counts from 1.
            _timeData day;
            tnutils::gettime(&day, c.now);
            EXPECT_EQ(mh->getDayChangeTime(), msOf(day.year, day.mon + 1, day.mday) + 86400000LL) << c.what;
            EXPECT_FALSE(commands("changejavadata").empty()) << c.what;
        } else {
            // A clock set back does not move the login time, so the later date remains the one to
            // pass.
            EXPECT_EQ(mh->getLoginTime(), c.login) << c.what;
            EXPECT_TRUE(commands("changejavadata").empty()) << c.what;
        }
        if (std::string(c.what) == "same date") {
            EXPECT_EQ(mh->getSaveIdx(), index) << "nothing written";
            EXPECT_TRUE(mh->getEventOn());
        }
        if (std::string(c.what) == "clock went back") {
            EXPECT_FALSE(mh->getEventOn());
            // Equal indexes in memory and in the file show that the switched-off event was also
            // saved.
            EXPECT_EQ(fileIndex("tnsave0.sav"), mh->getSaveIdx());
        }
    }
}

TEST_F(DaysTest, FirstCheckOnTheDeviceClock) {
    // The world's device clock stands at 2026-01-01 12:00:00; the game clock starts there.
    EXPECT_EQ(manager->m_clockMs, msOf(2026, 1, 1, 12));
    EXPECT_TRUE(manager->checkLogIn());
    EXPECT_EQ(manager->m_saveData_mh->getLoginTime(), msOf(2026, 1, 1, 12));
    EXPECT_EQ(manager->m_saveData_mh->getDayChangeTime(), msOf(2026, 1, 2));
    // Later the same day, after frames of play: nothing new.
    world->advance(2.f);
    EXPECT_GT(manager->m_clockMs, msOf(2026, 1, 1, 12));
    EXPECT_FALSE(manager->checkLogIn());
    // The next start on the next day sees a new day.
    engine::Clock::advance(86400.0);
    // The game clock takes the device time at start and then runs on frames, so the relaunch is
    // what brings the extra day in.
    relaunch();
    EXPECT_TRUE(manager->checkLogIn());
}

TEST_F(DaysTest, DayChangeActsOncePerDate) {
    SaveData_mh* mh = manager->m_saveData_mh;
    _timeData now;
    // A leap day: the next midnight has to be 1 March.
    tnutils::gettime(&now, msOf(2024, 2, 29, 13));
    mh->setDayGetend(true);
    manager->changeDay(&now);
    EXPECT_EQ(mh->getDayChangeTime(), msOf(2024, 3, 1));
    EXPECT_FALSE(mh->getDayGetend());
    const long long index = mh->getSaveIdx();
    // The flag is set again as a probe. A second change for the same date has to leave it alone
    // and write no save.
    mh->setDayGetend(true);
    manager->changeDay(&now);
    EXPECT_TRUE(mh->getDayGetend());
    EXPECT_EQ(mh->getSaveIdx(), index);

    manager->getDayGift();
    EXPECT_TRUE(mh->getDayGetend());
    manager->treasureEventCheck();
    EXPECT_FALSE(mh->getEventOn());
}

TEST_F(DaysTest, HotTimeAndItemZeroTime) {
    // Hot time runs from 18:00:00 inclusive to 22:00:00 exclusive, so each edge is tried together
    // with the second before it.
    const struct {
        int h, m, s;
        bool hot;
    } cases[] = {{17, 59, 59, false}, {18, 0, 0, true}, {21, 59, 59, true}, {22, 0, 0, false}, {3, 0, 0, false}};
    for (const auto& c : cases) {
        manager->m_clockMs = msOf(2025, 8, 8, c.h, c.m, c.s);
        EXPECT_EQ(manager->isHotTime(), c.hot) << c.h << ":" << c.m;
        // Only m_clockMs was assigned, so isHotTime() itself brings m_time up to date.
        EXPECT_EQ(manager->m_time.hour, c.h);
    }
    // 2700000 ms are 45 minutes. Exactly that long is not yet over; one millisecond more is.
    manager->m_saveData_mh->setItemZeroTime(manager->m_clockMs - 2700000);
    EXPECT_FALSE(manager->checkItemZeroTime());
    manager->m_saveData_mh->setItemZeroTime(manager->m_clockMs - 2700001);
    EXPECT_TRUE(manager->checkItemZeroTime());

    _timeData a, b;
    tnutils::gettime(&a, msOf(2024, 1, 1, 23));
    tnutils::gettime(&b, msOf(2024, 1, 2, 0));
    // The times are one hour apart, but only the dates count. Argument order matters: the old-day
    // check is true when the first date is earlier, the other check when the first date is later,
    // and equal dates give false.
    EXPECT_TRUE(AppManager::checkLogOnTimeOldDay(&a, &b));
    EXPECT_FALSE(AppManager::checkLogOnTimeDiffDay(&a, &b));
    EXPECT_TRUE(AppManager::checkLogOnTimeDiffDay(&b, &a));
    EXPECT_FALSE(AppManager::checkLogOnTimeDiffDay(&a, &a));
}

// Stored times come from files and cloud copies: the farthest values a text can hold give a
// new login day or a clock set back, never an overflow.
TEST_F(DaysTest, FarStoredTimesFromATextAreHandled) {
    // Subtracting the first value from a present-day clock does not fit in 64 bits, so a plain
    // difference would overflow. -1 lies just before the epoch.
    const long long far[] = {LLONG_MIN + 1000, -1, LLONG_MAX};
    for (long long t : far) {
        SaveData_mh* mh = manager->m_saveData_mh;
        Json::Value v = parse(mh->toJsonStr());
        // The index is one above the current one, so the text stands for a newer save.
        v["m_saveIdx"] = static_cast<Json::Int64>(mh->getSaveIdx() + 1);
        v["logtime"] = static_cast<Json::Int64>(t);
        v["zerotime"] = static_cast<Json::Int64>(t);
        v["daychtm"] = static_cast<Json::Int64>(t);
        ASSERT_TRUE(mh->setData(Json::FastWriter().write(v))) << t;
        manager->m_clockMs = msOf(2025, 8, 8, 12);
        // Negative times lie far in the past, so the day is new and the 45 minutes are over.
        // LLONG_MAX lies ahead of the clock, which counts as a clock set back, and both checks
        // answer false.
        EXPECT_EQ(manager->checkLogIn(), t < 0) << t;
        EXPECT_EQ(manager->checkItemZeroTime(), t < 0) << t;
    }
}

}  // namespace
