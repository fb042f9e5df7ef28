#include "foundation/tnutils.h"

#include "foundation/DeviceClock.h"

namespace {

const int kMonthDays[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

int monthLength(int year, int mon) { return kMonthDays[tnutils::IsLeapYear(year) ? 1 : 0][mon]; }

// The calendar repeats every 400 years, which are this many days: far instants (a corrupt
// saved time, say) jump whole cycles instead of walking year by year.
constexpr long long kCycleDays = 146097;

// The years a calendar instant may name.
constexpr long long kMinYear = 1;
constexpr long long kMaxYear = 9999;

long long floorDiv(long long a, long long b) { return a / b - (a % b < 0 ? 1 : 0); }

// Leap years among the years 1..y (negative for y < 0, so that differences count any range).
long long leapsThrough(long long y) { return floorDiv(y, 4) - floorDiv(y, 100) + floorDiv(y, 400); }

}  // namespace

namespace tnutils {

// Before any seeding the state is the one that seeding with 1 gives.
detail::RandState detail::g_rand{1u, 1231121987u};

void srand(unsigned int seed) {
    detail::g_rand.s = seed;
    detail::g_rand.t = seed ^ 1231121986u;
}

void srand() { srand(static_cast<unsigned int>(foundation::deviceNowSeconds())); }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

void gettime(_timeData* out, long long t) {
    // Floor division, so that instants before 1970 also give fields in their ranges.
    // The remainder, not t - seconds * 1000, which overflows near the lower end of the range.
    long long seconds = t / 1000;
    long long ms = t % 1000;
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    out->ms = static_cast<int>(ms);
    long long days = seconds / 86400;
    if (seconds % 86400 < 0) --days;
    int secOfDay = static_cast<int>(seconds - days * 86400);
    out->hour = secOfDay / 3600;
    out->min = (secOfDay % 3600) / 60;
    out->sec = secOfDay % 60;

    int year = 1970;
    const long long cycles = floorDiv(days, kCycleDays);
    year += static_cast<int>(400 * cycles);
    days -= cycles * kCycleDays;
    while (days < 0) {
        --year;
        days += IsLeapYear(year) ? 366 : 365;
    }
    for (;;) {
        int len = IsLeapYear(year) ? 366 : 365;
        if (days < len) break;
        days -= len;
        ++year;
    }
    out->year = year;
    int mon = 0;
    while (mon < 11 && days >= monthLength(year, mon)) {
        days -= monthLength(year, mon);
        ++mon;
    }
    out->mon = mon;
    out->mday = static_cast<int>(days) + 1;
}

_timeData* _gmtime_r(const long long* t, _timeData* out) {
    gettime(out, *t);
    return out;
}

long long _gettimems(_timeData* d) {
    // Every step in 64 bits: fields read from a text can be anywhere in the int range.
    long long ms = d->ms;
    long long sec = d->sec;
    long long min = d->min;
    long long hour = d->hour;
    long long carry = floorDiv(sec, 60);
    sec -= 60 * carry;
    min += carry;
    carry = floorDiv(min, 60);
    min -= 60 * carry;
    hour += carry;
    const long long dayCarry = floorDiv(hour, 24);
    hour -= 24 * dayCarry;
    long long year = static_cast<long long>(d->year) + floorDiv(d->mon, 12);
    long long mon = d->mon - 12 * floorDiv(d->mon, 12);

    long long dayIndex = static_cast<long long>(d->mday) - 1 + dayCarry;
    const long long cycles = floorDiv(dayIndex, kCycleDays);
    year += 400 * cycles;
    dayIndex -= cycles * kCycleDays;
    // The walk below only moves forward, by less than one cycle (400 years): from outside
    // this range the date cannot land in the calendar's years.
    if (year < kMinYear - 400 || year > kMaxYear) return -1;
    int y = static_cast<int>(year);
    int m = static_cast<int>(mon);
    while (dayIndex >= monthLength(y, m)) {
        dayIndex -= monthLength(y, m);
        if (m == 11) {
            m = 0;
            y += 1;
        } else {
            m += 1;
        }
    }
    if (y < kMinYear || y > kMaxYear) return -1;
    d->sec = static_cast<int>(sec);
    d->min = static_cast<int>(min);
    d->hour = static_cast<int>(hour);
    d->mon = m;
    d->year = y;
    d->mday = static_cast<int>(dayIndex) + 1;

    // Leap years from 1970 up to (not including) the year; years before 1970 count backwards.
    long long days = 365LL * (y - 1970) + leapsThrough(y - 1LL) - leapsThrough(1969);
    for (int k = 0; k < m; ++k) days += monthLength(y, k);
    days += dayIndex;
    return (days * 86400 + hour * 3600 + min * 60 + sec) * 1000 + ms;
}

void gettime2(_timeData* out, long long t) {
    out->mday = static_cast<int>(t / 86400000);
    long long r = t % 86400000;
    out->hour = static_cast<int>(r / 3600000);
    r %= 3600000;
    out->min = static_cast<int>(r / 60000);
    r %= 60000;
    out->sec = static_cast<int>(r / 1000);
    out->ms = static_cast<int>(r % 1000);
    out->mon = 0;
    out->year = 0;
}

}  // namespace tnutils
