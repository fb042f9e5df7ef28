// The board engines' view of what differs between the progress models: app data forms,
// the Mahjong treasure-event values and the Shisen-sho tutorial flags.
#include <cmath>

#include "core/AppManager.h"
#include "core/BoardServices.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"

// ---------------------------------------------------------------- Mahjong

SaveDataBase* CoreGameServices_mh::progress() { return m->m_saveData_mh; }
// Mahjong app data passes through as a float in both directions, with no conversion at this layer;
// the Shisen-sho pair further down converts to and from integers.
float CoreGameServices_mh::getAppData(int main, int sub) { return m->m_saveData_mh->getAppData(main, sub); }
void CoreGameServices_mh::setAppData(int main, int sub, float value) { m->m_saveData_mh->setAppData(main, sub, value); }
bool CoreGameServices_mh::getEventOn() { return m->m_saveData_mh->getEventOn(); }
void CoreGameServices_mh::setEventOn(bool on) { m->m_saveData_mh->setEventOn(on); }
int CoreGameServices_mh::getEventStartStage() { return m->m_saveData_mh->getEventStartStage(); }
// The model answers with a number and any nonzero value counts as cleared, so 2 reads as true. The
// setter below hands its int on unreduced.
bool CoreGameServices_mh::getEventStageCleared(int n) { return m->m_saveData_mh->getEventStageCleared(n) != 0; }
void CoreGameServices_mh::setEventStageCleared(int n, int v) { m->m_saveData_mh->setEventStageCleared(n, v); }

// ---------------------------------------------------------------- Shisen-sho (app data as plain integers)

SaveDataBase* CoreGameServices::progress() { return m->m_saveData; }
// The tutorial flags go through the manager itself, while the app data around them goes straight
// to the progress model.
bool CoreGameServices::getTutorEnd(int index) { return m->getTutorEnd(index); }
void CoreGameServices::setTutorEnd(int index, bool done, bool save) { m->setTutorEnd(index, done, save); }
// A float holds every integer exactly only up to 16777216; beyond that this form may round, while
// getAppDataInt returns the stored integer.
float CoreGameServices::getAppData(int main, int sub) {
    return static_cast<float>(m->m_saveData->getAppDataInt(main, sub));
}
int CoreGameServices::getAppDataInt(int main, int sub) { return m->m_saveData->getAppDataInt(main, sub); }
// The fraction is cut toward zero before storing: 2.9 becomes 2 and -2.9 becomes -2. The value
// must fit an int, because the cast is undefined for anything larger or for NaN.
void CoreGameServices::setAppData(int main, int sub, float value) {
    m->m_saveData->setAppDataInt(main, sub, static_cast<int>(std::trunc(value)));
}
