#pragma once
// What both board engines need alike of the process-wide manager: sounds, skeleton effects, the
// stage counts and loop of the game's own stage file, the review counter, saves and the local
// player's record. Each game's services (GameServices, GameServices_mh) add their own part; the
// neutral answers here hold until the application core installs its implementation.

#include <string>

namespace engine {
namespace skel {
class SkeletonNode;
}
}  // namespace engine

class BoardManagerServices {
public:
    virtual ~BoardManagerServices() = default;

    virtual unsigned playSoundEffect(const char* key) { (void)key; return 0; }
    virtual engine::skel::SkeletonNode* createWithFile(const std::string& json, const std::string& atlas,
                                                       float scale) {
        (void)json, (void)atlas, (void)scale;
        return nullptr;
    }
    // The game's m_stageFileCount, m_stageCount and m_stageLoop (the _mh ones for Mahjong).
    virtual int getStageFileCount() { return 0; }
    virtual int getStageCount() { return 0; }
    virtual void setStageLoop(int loop) { (void)loop; }
    virtual bool getReviewOk() { return false; }
    virtual int getReviewPlayCnt() { return 0; }
    virtual void setReviewPlayCnt(int n) { (void)n; }
    virtual void sendMyWinLose() {}
    virtual void saveSaveData() {}
    // Win and loss counts of the local player's record (m_myInfo).
    virtual void addMyInfoWin(int n) { (void)n; }
    virtual void addMyInfoLose(int n) { (void)n; }
};
