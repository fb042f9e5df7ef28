#include <gtest/gtest.h>

#include <limits>

#include "foundation/tnutils.h"

namespace {

TEST(TnRand, SequencesFromKnownSeeds) {
    // Unseeded state equals seed 1; must run before any other test seeds it.
    EXPECT_EQ(tnutils::rand(), 1231121991u);
    EXPECT_EQ(tnutils::rand(), 3399545143u);
    EXPECT_EQ(tnutils::rand(), 3129986794u);

    const unsigned int seed1[] = {1231121991u, 3399545143u, 3129986794u, 819383309u,
                                  408636399u,  3366565726u, 2124461908u, 3264949886u};
    tnutils::srand(1);
    for (unsigned int v : seed1) EXPECT_EQ(tnutils::rand(), v);

    const unsigned int seed0[] = {1231121986u, 3399545116u, 3129986647u, 819382504u, 408631993u};
    tnutils::srand(0);
    for (unsigned int v : seed0) EXPECT_EQ(tnutils::rand(), v);
}

struct Civil {
    int year, mon, mday, hour, min, sec, ms;
};

_timeData fields(const Civil& c) { return _timeData{c.ms, c.sec, c.min, c.hour, c.mday, c.mon, c.year}; }

void expectFields(const _timeData& d, const Civil& c) {
    EXPECT_EQ(d.year, c.year);
    EXPECT_EQ(d.mon, c.mon);
    EXPECT_EQ(d.mday, c.mday);
    EXPECT_EQ(d.hour, c.hour);
    EXPECT_EQ(d.min, c.min);
    EXPECT_EQ(d.sec, c.sec);
    EXPECT_EQ(d.ms, c.ms);
}

TEST(TnTime, MillisecondsToFieldsAndBack) {
    struct Case {
        long long t;
        Civil c;
    } cases[] = {
        {0, {1970, 0, 1, 0, 0, 0, 0}},
        {1767225599999LL, {2025, 11, 31, 23, 59, 59, 999}},
        {1767225600000LL, {2026, 0, 1, 0, 0, 0, 0}},
        {1709164800000LL, {2024, 1, 29, 0, 0, 0, 0}},   // leap day
        {1835395200000LL, {2028, 1, 29, 0, 0, 0, 0}},
        {4107542400000LL, {2100, 2, 1, 0, 0, 0, 0}},    // 2100 is no leap year
        {951782400000LL, {2000, 1, 29, 0, 0, 0, 0}},    // 2000 is one
        {2208988800123LL, {2040, 0, 1, 0, 0, 0, 123}},  // past 2038
        {-1, {1969, 11, 31, 23, 59, 59, 999}},          // before 1970
        {-68083200000LL, {1967, 10, 5, 0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        _timeData d{};
        tnutils::gettime(&d, k.t);
        expectFields(d, k.c);
        EXPECT_EQ(tnutils::_gettimems(&d), k.t);
        _timeData g{};
        EXPECT_EQ(tnutils::_gmtime_r(&k.t, &g), &g);
        expectFields(g, k.c);
    }
}

TEST(TnTime, RoundTripOverManyInstants) {
    for (long long t = 0; t < 4200000000000LL; t += 7777777777LL) {
        _timeData d{};
        tnutils::gettime(&d, t);
        ASSERT_EQ(tnutils::_gettimems(&d), t);
    }
}

// A corrupt saved time can be any 64-bit count: far instants convert (by whole 400-year
// cycles) with fields in range, and back within the calendar's years.
TEST(TnTime, FarInstantsAndFieldsAcrossWholeCycles) {
    const long long kCycleMs = 146097LL * 86400000LL;
    for (long long t : {-62167219200000LL, -1LL, 1767225599999LL, 4000000000000000000LL, 9223372036854775807LL,
                        9223372036854775807LL - kCycleMs}) {
        _timeData d{};
        tnutils::gettime(&d, t);
        EXPECT_GE(d.mon, 0);
        EXPECT_LE(d.mon, 11);
        EXPECT_GE(d.mday, 1);
        EXPECT_LE(d.mday, 31);
        _timeData back = d;
        // Back to a count only for the years 1..9999; fields naming any other year give -1.
        const bool inCalendar = d.year >= 1 && d.year <= 9999;
        EXPECT_EQ(tnutils::_gettimems(&back), inCalendar ? t : -1) << t;
        if (t <= 9223372036854775807LL - kCycleMs) {
            _timeData later{};
            tnutils::gettime(&later, t + kCycleMs);
            d.year += 400;
            expectFields(later, {d.year, d.mon, d.mday, d.hour, d.min, d.sec, d.ms});
        }
    }
    // The lowest count a save text can clamp to converts without overflow, fields in range.
    _timeData lowest{};
    tnutils::gettime(&lowest, std::numeric_limits<long long>::min());
    EXPECT_EQ(lowest.ms, 192);
    EXPECT_GE(lowest.mon, 0);
    EXPECT_LE(lowest.mon, 11);
    EXPECT_GE(lowest.mday, 1);

    // The year 0 is the first one counted; 1 January of year 0 is the count above.
    _timeData first{};
    tnutils::gettime(&first, -62167219200000LL);
    expectFields(first, {0, 0, 1, 0, 0, 0, 0});

    // A day of the month far out of range carries into years at once.
    _timeData far = fields({2026, 0, 146097 + 1, 0, 0, 0, 0});
    const long long t = tnutils::_gettimems(&far);
    expectFields(far, {2426, 0, 1, 0, 0, 0, 0});
    _timeData check{};
    tnutils::gettime(&check, t);
    expectFields(check, {2426, 0, 1, 0, 0, 0, 0});
}

TEST(TnTime, NormalisesOutOfRangeFields) {
    struct Case {
        Civil in;
        Civil out;
    } cases[] = {
        {{2026, 0, 1, 0, 0, -1, 0}, {2025, 11, 31, 23, 59, 59, 0}},
        {{2026, 12, 1, 0, 0, 0, 0}, {2027, 0, 1, 0, 0, 0, 0}},
        {{2026, 0, 32, 0, 0, 0, 0}, {2026, 1, 1, 0, 0, 0, 0}},
        {{2026, 0, 0, 0, 0, 0, 0}, {2025, 11, 31, 0, 0, 0, 0}},
        {{2026, 0, 1, -1, 0, 0, 0}, {2025, 11, 31, 23, 0, 0, 0}},
        {{2026, 0, 1, 0, 0, 60, 0}, {2026, 0, 1, 0, 1, 0, 0}},
        {{2024, 1, 30, 0, 0, 0, 0}, {2024, 2, 1, 0, 0, 0, 0}},
        {{2026, -1, 1, 0, 0, 0, 0}, {2025, 11, 1, 0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        _timeData d = fields(k.in);
        long long t = tnutils::_gettimems(&d);
        expectFields(d, k.out);
        _timeData expected = fields(k.out);
        EXPECT_EQ(t, tnutils::_gettimems(&expected));
    }

    // The ms field is added as it stands.
    _timeData d = fields({1970, 0, 1, 0, 0, 0, 1500});
    EXPECT_EQ(tnutils::_gettimems(&d), 1500);

    _timeData negative = fields({-5, 0, 1, 0, 0, 0, 0});
    EXPECT_EQ(tnutils::_gettimems(&negative), -1);
}

// Fields from a text can be anywhere in the int range: no step may overflow, and a date
// outside the years 1..9999 is refused.
TEST(TnTime, FieldsFarOutOfRangeGiveMinusOne) {
    const int kMax = std::numeric_limits<int>::max();
    const int kMin = std::numeric_limits<int>::min();
    const Civil refused[] = {
        {300000000, 0, 1, 0, 0, 0, 0}, {kMax, 0, 1, 0, 0, 0, 0},    {kMax, kMax, kMax, kMax, kMax, kMax, kMax},
        {kMin, kMin, kMin, kMin, kMin, kMin, kMin}, {0, 0, 1, 0, 0, 0, 0}, {10000, 0, 1, 0, 0, 0, 0},
        {9999, 12, 1, 0, 0, 0, 0},  {2026, 0, kMax, 0, 0, 0, 0},   {1, 0, 0, 0, 0, 0, 0},
    };
    for (const Civil& c : refused) {
        _timeData d = fields(c);
        EXPECT_EQ(tnutils::_gettimems(&d), -1) << c.year << " " << c.mon << " " << c.mday;
    }
    // The edges of the calendar still convert, and carries that land inside it too.
    _timeData first = fields({1, 0, 1, 0, 0, 0, 0});
    EXPECT_EQ(tnutils::_gettimems(&first), -62135596800000LL);
    _timeData last = fields({9999, 11, 31, 23, 59, 59, 999});
    EXPECT_EQ(tnutils::_gettimems(&last), 253402300799999LL);
    _timeData carried = fields({2026, 0, 1, 0, 0, kMax, 0});
    const long long t = tnutils::_gettimems(&carried);
    EXPECT_EQ(t, 1767225600000LL + static_cast<long long>(kMax) * 1000);
}

TEST(TnTime, DurationBreakdownAndLeapRule) {
    _timeData d{};
    tnutils::gettime2(&d, 90061001LL);
    expectFields(d, {0, 0, 1, 1, 1, 1, 1});

    EXPECT_TRUE(tnutils::IsLeapYear(2024));
    EXPECT_TRUE(tnutils::IsLeapYear(2000));
    EXPECT_FALSE(tnutils::IsLeapYear(2100));
    EXPECT_FALSE(tnutils::IsLeapYear(2026));
}

}  // namespace
