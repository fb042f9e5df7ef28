// Calendar days on the game clock: the login check, the day change, the daily gift, the
// attendance calendar's clearing and hot time.
#include "core/AppManager.h"
#include "core/SaveData_mh.h"
#include "core/SaveInfoData_mh.h"

namespace {

const long long kDayMs = 86400000LL;

// Date order of two calendar times: year, then month, then day; hours are ignored.
int compareDates(const _timeData* a, const _timeData* b) {
    if (a->year != b->year) return a->year < b->year ? -1 : 1;
    if (a->mon != b->mon) return a->mon < b->mon ? -1 : 1;
    if (a->mday != b->mday) return a->mday < b->mday ? -1 : 1;
    return 0;
}

void clearAttendance(SaveInfoData_mh* info) {
    info->setAppData(1, 0, 0.f);
    for (int d = 0; d < 28; ++d) {
        info->setAppData(2, d, 0.f);
        info->setAppData(3, d, 0.f);
    }
}

}  // namespace

bool AppManager::checkLogOnTimeOldDay(_timeData* a, _timeData* b) { return compareDates(a, b) < 0; }

bool AppManager::checkLogOnTimeDiffDay(_timeData* a, _timeData* b) { return compareDates(a, b) > 0; }

bool AppManager::checkLogIn() {
    _timeData now = *getTime();
    _timeData login;
    tnutils::gettime(&login, m_saveData_mh->getLoginTime());

    if (checkLogOnTimeOldDay(&now, &login)) {
        // The clock went back: no gift, no event, and the calendar starts over.
        clearAttendance(m_saveInfoData);
        m_saveData_mh->setDayGetend(true);
        m_saveData_mh->setEventOn(false);
        saveSaveData();
        saveSaveDataInfo();
        return false;
    }
    if (!checkLogOnTimeDiffDay(&now, &login)) return false;

    m_saveData_mh->setLoginTime(m_clockMs);
    changeDay(&now);
    saveSaveData();
    syncSavedGameData();
    if (now.mday == 1 || now.mon != login.mon) {
        clearAttendance(m_saveInfoData);
        saveSaveDataInfo();
    }
    return true;
}

void AppManager::changeDay(_timeData* now) {
    _timeData midnight = {};
    midnight.year = now->year;
    midnight.mon = now->mon;
    midnight.mday = now->mday;
    const long long next = tnutils::_gettimems(&midnight) + kDayMs;
    if (m_saveData_mh->getDayChangeTime() >= next) return;
    m_saveData_mh->setDayChangeTime(next);
    m_saveData_mh->setDayGetend(false);
    saveSaveData();
    syncSavedGameData();
}

bool AppManager::isHotTime() {
    refreshTime();
    return static_cast<unsigned>(m_time.hour - 18) < 4u;
}

void AppManager::treasureEventCheck() { m_saveData_mh->setEventOn(false); }

void AppManager::getDayGift() { m_saveData_mh->setDayGetend(true); }

// Compared without subtracting the stored time, which a save text may set to any 64-bit value.
bool AppManager::checkItemZeroTime() { return m_saveData_mh->getItemZeroTime() < m_clockMs - 2700000LL; }

void AppManager::setLoginTime(long long ms) { m_saveData_mh->setLoginTime(ms); }

long long AppManager::getLoginTime() { return m_saveData_mh->getLoginTime(); }
