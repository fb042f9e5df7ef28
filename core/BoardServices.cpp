/*
 * Gives the boards of both games one narrow way to the shared manager and to their own progress.
 * Sounds, skeletons, review settings and win/lose totals go to the manager, while stage results,
 * quest indexes and win counts go to the object that progress() returns. The common part is a
 * template compiled here for the two service interfaces, and small classes add the stage counts.
 * The progress setters do not save by themselves, so a board calls saveSaveData after its changes.
 */
#include "core/BoardServices.h"

#include "core/AppManager.h"
#include "core/PlayerDataInfo.h"
#include "core/SaveDataBase.h"
#include "core/SaveJson.h"

// ---------------------------------------------------------------- both games

template <class S>
unsigned CoreServicesBase<S>::playSoundEffect(const char* key) {
    return m->playSoundEffect(key);
}
template <class S>
engine::skel::SkeletonNode* CoreServicesBase<S>::createWithFile(const std::string& json, const std::string& atlas,
                                                                float scale) {
    // The manager caches skeleton data by the json path alone, so atlas and scale count only on
    // the first successful load: a path loaded at 1.0 and asked for again at 0.5 still comes back
    // at 1.0. The result is null when the atlas or the json cannot be read.
    return m->createWithFile(json, atlas, scale);
}
template <class S>
bool CoreServicesBase<S>::getReviewOk() {
    return m->getReviewOk();
}
template <class S>
int CoreServicesBase<S>::getReviewPlayCnt() {
    return m->getReviewPlayCnt();
}
template <class S>
void CoreServicesBase<S>::setReviewPlayCnt(int n) {
    // Unlike the stage setters, this value goes to the key-value store and is flushed at once,
    // without saveSaveData.
    m->setReviewPlayCnt(n);
}
template <class S>
void CoreServicesBase<S>::addMyInfoWin(int n) {
    // The sum is made in 64 bits, so 2147483647 + 1 does not overflow before saturateInt32 brings
    // it back to int range. Without a player record the call does nothing. Sending the totals is a
    // separate step, sendMyWinLose.
    if (m->m_myInfo) m->m_myInfo->m_win = saturateInt32(static_cast<long long>(m->m_myInfo->m_win) + n);
}
template <class S>
void CoreServicesBase<S>::addMyInfoLose(int n) {
    if (m->m_myInfo) m->m_myInfo->m_lose = saturateInt32(static_cast<long long>(m->m_myInfo->m_lose) + n);
}
template <class S>
void CoreServicesBase<S>::sendMyWinLose() {
    m->sendMyWinLose();
}

// Every save writes both progress files.
template <class S>
void CoreServicesBase<S>::saveSaveData() {
    // The success flag of the save is not passed on, so a board cannot tell from this call whether
    // the files were written.
    m->saveSaveData();
}
template <class S>
long long CoreServicesBase<S>::getSingleStageScore(int a, int l, int s) {
    return progress()->getSingleStageScore(a, l, s);
}
template <class S>
void CoreServicesBase<S>::setSingleStageScore(int a, int l, int s, long long v) {
    progress()->setSingleStageScore(a, l, s, v);
}
template <class S>
int CoreServicesBase<S>::getSingleStageStarPoint(int a, int l, int s) {
    return progress()->getSingleStageStarPoint(a, l, s);
}
template <class S>
void CoreServicesBase<S>::setSingleStageStarPoint(int a, int l, int s, int v) {
    progress()->setSingleStageStarPoint(a, l, s, v);
}
template <class S>
bool CoreServicesBase<S>::getSingleStageCleared(int a, int l, int s) {
    // The flag is stored as an int, and any non-zero value counts as cleared.
    return progress()->getSingleStageCleared(a, l, s) != 0;
}
template <class S>
void CoreServicesBase<S>::setSingleStageCleared(int a, int l, int s, int v) {
    progress()->setSingleStageCleared(a, l, s, v);
}
template <class S>
void CoreServicesBase<S>::setSingleStageLocked(int a, int l, int s, int v) {
    progress()->setSingleStageLocked(a, l, s, v);
}
template <class S>
int CoreServicesBase<S>::getSingleStagePlayCnt(int a, int l, int s) {
    return progress()->getSingleStagePlayCnt(a, l, s);
}
template <class S>
void CoreServicesBase<S>::setSingleStagePlayCnt(int a, int l, int s, int v) {
    progress()->setSingleStagePlayCnt(a, l, s, v);
}
template <class S>
int CoreServicesBase<S>::getQuestIndex(int a, int l) {
    return progress()->getQuestIndex(a, l);
}
template <class S>
void CoreServicesBase<S>::setQuestIndex(int a, int l, int v) {
    progress()->setQuestIndex(a, l, v);
}
template <class S>
int CoreServicesBase<S>::getWin() {
    return progress()->getWin();
}
template <class S>
void CoreServicesBase<S>::setWin(int v) {
    progress()->setWin(v);
}
template <class S>
int CoreServicesBase<S>::getLose() {
    return progress()->getLose();
}
template <class S>
void CoreServicesBase<S>::setLose(int v) {
    progress()->setLose(v);
}

// The template bodies exist only in this source file, so these two lines produce the code that
// other files link against. Another service interface would need its own line here.
template class CoreServicesBase<GameServices_mh>;
template class CoreServicesBase<GameServices>;

// ---------------------------------------------------------------- stage counts and counters

int CoreGameServices_mh::getStageFileCount() { return m->m_stageFileCount_mh; }
int CoreGameServices_mh::getStageCount() { return m->m_stageCount_mh; }
// Changes only the manager's field; nothing is written to disk here.
void CoreGameServices_mh::setStageLoop(int loop) { m->m_stageLoop_mh = loop; }
int CoreGameServices_mh::getEventPlayCnt() { return m->getEventPlayCnt(); }
void CoreGameServices_mh::setEventPlayCnt(int n) { m->setEventPlayCnt(n); }
// The stored int is reduced to a flag, so a value of 2 reads as registered while the setter still
// stores it whole.
bool CoreGameServices_mh::getEventRegistered(int n) { return m->getEventRegistered(n) != 0; }
void CoreGameServices_mh::setEventRegistered(int n, int value) { m->setEventRegistered(n, value); }

// The fields without the _mh suffix hold this game's own counts, so setting the loop of one game
// leaves the other's alone.
int CoreGameServices::getStageFileCount() { return m->m_stageFileCount; }
int CoreGameServices::getStageCount() { return m->m_stageCount; }
void CoreGameServices::setStageLoop(int loop) { m->m_stageLoop = loop; }
