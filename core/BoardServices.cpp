#include "core/BoardServices.h"

#include "core/AppManager.h"
#include "core/PlayerDataInfo.h"

unsigned CoreGameServices_mh::playSoundEffect(const char* key) { return m->playSoundEffect(key); }
engine::skel::SkeletonNode* CoreGameServices_mh::createWithFile(const std::string& json, const std::string& atlas,
                                                                float scale) {
    return m->createWithFile(json, atlas, scale);
}
int CoreGameServices_mh::getStageFileCount() { return m->m_stageFileCount_mh; }
int CoreGameServices_mh::getStageCount() { return m->m_stageCount_mh; }
void CoreGameServices_mh::setStageLoop(int loop) { m->m_stageLoop_mh = loop; }
int CoreGameServices_mh::getEventPlayCnt() { return m->getEventPlayCnt(); }
void CoreGameServices_mh::setEventPlayCnt(int n) { m->setEventPlayCnt(n); }
bool CoreGameServices_mh::getEventRegistered(int n) { return m->getEventRegistered(n) != 0; }
void CoreGameServices_mh::setEventRegistered(int n, int value) { m->setEventRegistered(n, value); }
bool CoreGameServices_mh::getReviewOk() { return m->getReviewOk(); }
int CoreGameServices_mh::getReviewPlayCnt() { return m->getReviewPlayCnt(); }
void CoreGameServices_mh::setReviewPlayCnt(int n) { m->setReviewPlayCnt(n); }
void CoreGameServices_mh::addMyInfoWin(int n) {
    if (m->m_myInfo) m->m_myInfo->m_win += n;
}
void CoreGameServices_mh::addMyInfoLose(int n) {
    if (m->m_myInfo) m->m_myInfo->m_lose += n;
}

unsigned CoreGameServices::playSoundEffect(const char* key) { return m->playSoundEffect(key); }
engine::skel::SkeletonNode* CoreGameServices::createWithFile(const std::string& json, const std::string& atlas,
                                                             float scale) {
    return m->createWithFile(json, atlas, scale);
}
int CoreGameServices::getStageFileCount() { return m->m_stageFileCount; }
int CoreGameServices::getStageCount() { return m->m_stageCount; }
void CoreGameServices::setStageLoop(int loop) { m->m_stageLoop = loop; }
bool CoreGameServices::getReviewOk() { return m->getReviewOk(); }
int CoreGameServices::getReviewPlayCnt() { return m->getReviewPlayCnt(); }
void CoreGameServices::setReviewPlayCnt(int n) { m->setReviewPlayCnt(n); }
void CoreGameServices::addMyInfoWin(int n) {
    if (m->m_myInfo) m->m_myInfo->m_win += n;
}
void CoreGameServices::addMyInfoLose(int n) {
    if (m->m_myInfo) m->m_myInfo->m_lose += n;
}
