#pragma once
// What the Shisen-sho board engine needs of the process-wide manager and the Shisen-sho save
// model: sounds, skeleton effects, stage counts, tutorial flags, the review counter, the local
// player's record, saves and the stored results. The application core installs its
// implementation; until it does, the neutral base below answers (no sound, no effect node,
// zeros, nothing stored).

#include <string>

namespace engine {
namespace skel {
class SkeletonNode;
}
}  // namespace engine

class GameServices {
public:
    virtual ~GameServices() = default;

    // ---- manager ----
    virtual unsigned playSoundEffect(const char* key) { (void)key; return 0; }
    virtual engine::skel::SkeletonNode* createWithFile(const std::string& json, const std::string& atlas,
                                                       float scale) {
        (void)json, (void)atlas, (void)scale;
        return nullptr;
    }
    virtual int getStageFileCount() { return 0; }       // m_stageFileCount
    virtual int getStageCount() { return 0; }           // m_stageCount
    virtual void setStageLoop(int loop) { (void)loop; }  // m_stageLoop
    virtual bool getTutorEnd(int index) { (void)index; return false; }
    virtual void setTutorEnd(int index, bool done, bool save) { (void)index, (void)done, (void)save; }
    virtual bool getReviewOk() { return false; }
    virtual int getReviewPlayCnt() { return 0; }
    virtual void setReviewPlayCnt(int n) { (void)n; }
    virtual void sendMyWinLose() {}
    virtual void saveSaveData() {}
    // Win and loss counts of the local player's record (m_myInfo).
    virtual void addMyInfoWin(int n) { (void)n; }
    virtual void addMyInfoLose(int n) { (void)n; }

    // ---- Shisen-sho progress ----
    virtual float getAppData(int main, int sub) { (void)main, (void)sub; return 0.0f; }
    virtual void setAppData(int main, int sub, float value) { (void)main, (void)sub, (void)value; }
    virtual long long getSingleStageScore(int m, int l, int s) { (void)m, (void)l, (void)s; return 0; }
    virtual void setSingleStageScore(int m, int l, int s, long long v) { (void)m, (void)l, (void)s, (void)v; }
    virtual int getSingleStageStarPoint(int m, int l, int s) { (void)m, (void)l, (void)s; return 0; }
    virtual void setSingleStageStarPoint(int m, int l, int s, int v) { (void)m, (void)l, (void)s, (void)v; }
    virtual bool getSingleStageCleared(int m, int l, int s) { (void)m, (void)l, (void)s; return false; }
    virtual void setSingleStageCleared(int m, int l, int s, int v) { (void)m, (void)l, (void)s, (void)v; }
    virtual void setSingleStageLocked(int m, int l, int s, int v) { (void)m, (void)l, (void)s, (void)v; }
    virtual int getSingleStagePlayCnt(int m, int l, int s) { (void)m, (void)l, (void)s; return 0; }
    virtual void setSingleStagePlayCnt(int m, int l, int s, int v) { (void)m, (void)l, (void)s, (void)v; }
    virtual int getQuestIndex(int m, int l) { (void)m, (void)l; return 0; }
    virtual void setQuestIndex(int m, int l, int v) { (void)m, (void)l, (void)v; }
    virtual int getWin() { return 0; }
    virtual void setWin(int v) { (void)v; }
    virtual int getLose() { return 0; }
    virtual void setLose(int v) { (void)v; }
};

// The installed services (never null: the neutral base when none is installed). The caller
// keeps ownership; install null to go back to the neutral base.
GameServices* gameServices();
void setGameServices(GameServices* services);
