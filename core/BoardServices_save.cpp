// The board engines' view of the progress models: stage results, app data and saves.
#include <cmath>

#include "core/AppManager.h"
#include "core/BoardServices.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"

// ---------------------------------------------------------------- Mahjong

void CoreGameServices_mh::saveSaveData() { m->saveSaveData(); }
float CoreGameServices_mh::getAppData(int main, int sub) { return m->m_saveData_mh->getAppData(main, sub); }
void CoreGameServices_mh::setAppData(int main, int sub, float value) { m->m_saveData_mh->setAppData(main, sub, value); }
long long CoreGameServices_mh::getSingleStageScore(int a, int l, int s) {
    return m->m_saveData_mh->getSingleStageScore(a, l, s);
}
void CoreGameServices_mh::setSingleStageScore(int a, int l, int s, long long v) {
    m->m_saveData_mh->setSingleStageScore(a, l, s, v);
}
int CoreGameServices_mh::getSingleStageStarPoint(int a, int l, int s) {
    return m->m_saveData_mh->getSingleStageStarPoint(a, l, s);
}
void CoreGameServices_mh::setSingleStageStarPoint(int a, int l, int s, int v) {
    m->m_saveData_mh->setSingleStageStarPoint(a, l, s, v);
}
bool CoreGameServices_mh::getSingleStageCleared(int a, int l, int s) {
    return m->m_saveData_mh->getSingleStageCleared(a, l, s) != 0;
}
void CoreGameServices_mh::setSingleStageCleared(int a, int l, int s, int v) {
    m->m_saveData_mh->setSingleStageCleared(a, l, s, v);
}
void CoreGameServices_mh::setSingleStageLocked(int a, int l, int s, int v) {
    m->m_saveData_mh->setSingleStageLocked(a, l, s, v);
}
int CoreGameServices_mh::getSingleStagePlayCnt(int a, int l, int s) {
    return m->m_saveData_mh->getSingleStagePlayCnt(a, l, s);
}
void CoreGameServices_mh::setSingleStagePlayCnt(int a, int l, int s, int v) {
    m->m_saveData_mh->setSingleStagePlayCnt(a, l, s, v);
}
int CoreGameServices_mh::getQuestIndex(int a, int l) { return m->m_saveData_mh->getQuestIndex(a, l); }
void CoreGameServices_mh::setQuestIndex(int a, int l, int v) { m->m_saveData_mh->setQuestIndex(a, l, v); }
int CoreGameServices_mh::getWin() { return m->m_saveData_mh->getWin(); }
void CoreGameServices_mh::setWin(int v) { m->m_saveData_mh->setWin(v); }
int CoreGameServices_mh::getLose() { return m->m_saveData_mh->getLose(); }
void CoreGameServices_mh::setLose(int v) { m->m_saveData_mh->setLose(v); }
bool CoreGameServices_mh::getEventOn() { return m->m_saveData_mh->getEventOn(); }
void CoreGameServices_mh::setEventOn(bool on) { m->m_saveData_mh->setEventOn(on); }
int CoreGameServices_mh::getEventStartStage() { return m->m_saveData_mh->getEventStartStage(); }
bool CoreGameServices_mh::getEventStageCleared(int n) { return m->m_saveData_mh->getEventStageCleared(n) != 0; }
void CoreGameServices_mh::setEventStageCleared(int n, int v) { m->m_saveData_mh->setEventStageCleared(n, v); }

// ---------------------------------------------------------------- Shisen-sho (app data as plain integers)

bool CoreGameServices::getTutorEnd(int index) { return m->getTutorEnd(index); }
void CoreGameServices::setTutorEnd(int index, bool done, bool save) { m->setTutorEnd(index, done, save); }
void CoreGameServices::saveSaveData() { m->saveSaveData(); }
float CoreGameServices::getAppData(int main, int sub) {
    return static_cast<float>(m->m_saveData->getAppDataInt(main, sub));
}
void CoreGameServices::setAppData(int main, int sub, float value) {
    m->m_saveData->setAppDataInt(main, sub, static_cast<int>(std::trunc(value)));
}
long long CoreGameServices::getSingleStageScore(int a, int l, int s) { return m->m_saveData->getSingleStageScore(a, l, s); }
void CoreGameServices::setSingleStageScore(int a, int l, int s, long long v) {
    m->m_saveData->setSingleStageScore(a, l, s, v);
}
int CoreGameServices::getSingleStageStarPoint(int a, int l, int s) {
    return m->m_saveData->getSingleStageStarPoint(a, l, s);
}
void CoreGameServices::setSingleStageStarPoint(int a, int l, int s, int v) {
    m->m_saveData->setSingleStageStarPoint(a, l, s, v);
}
bool CoreGameServices::getSingleStageCleared(int a, int l, int s) {
    return m->m_saveData->getSingleStageCleared(a, l, s) != 0;
}
void CoreGameServices::setSingleStageCleared(int a, int l, int s, int v) {
    m->m_saveData->setSingleStageCleared(a, l, s, v);
}
void CoreGameServices::setSingleStageLocked(int a, int l, int s, int v) { m->m_saveData->setSingleStageLocked(a, l, s, v); }
int CoreGameServices::getSingleStagePlayCnt(int a, int l, int s) { return m->m_saveData->getSingleStagePlayCnt(a, l, s); }
void CoreGameServices::setSingleStagePlayCnt(int a, int l, int s, int v) {
    m->m_saveData->setSingleStagePlayCnt(a, l, s, v);
}
int CoreGameServices::getQuestIndex(int a, int l) { return m->m_saveData->getQuestIndex(a, l); }
void CoreGameServices::setQuestIndex(int a, int l, int v) { m->m_saveData->setQuestIndex(a, l, v); }
int CoreGameServices::getWin() { return m->m_saveData->getWin(); }
void CoreGameServices::setWin(int v) { m->m_saveData->setWin(v); }
int CoreGameServices::getLose() { return m->m_saveData->getLose(); }
void CoreGameServices::setLose(int v) { m->m_saveData->setLose(v); }
