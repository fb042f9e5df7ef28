// The manager's side of the board engines' service seams: sounds, skeleton effects, stage
// counts, settings counters, the local player's record and the two progress models.
#pragma once

#include "board/GameServices.h"
#include "board/GameServices_mh.h"

class AppManager;
class SaveDataBase;

// What both games' seams answer alike: sounds, effects, review counters, the player record
// and the stage records of the game's own progress model (BoardServices.cpp).
template <class Services>
class CoreServicesBase : public Services {
public:
    explicit CoreServicesBase(AppManager* manager) : m(manager) {}
    unsigned playSoundEffect(const char* key) override;
    engine::skel::SkeletonNode* createWithFile(const std::string& json, const std::string& atlas,
                                               float scale) override;
    bool getReviewOk() override;
    int getReviewPlayCnt() override;
    void setReviewPlayCnt(int n) override;
    void addMyInfoWin(int n) override;
    void addMyInfoLose(int n) override;
    // The versus end bookkeeping's updated record to the opponent.
    void sendMyWinLose() override;

    void saveSaveData() override;
    long long getSingleStageScore(int m, int l, int s) override;
    void setSingleStageScore(int m, int l, int s, long long v) override;
    int getSingleStageStarPoint(int m, int l, int s) override;
    void setSingleStageStarPoint(int m, int l, int s, int v) override;
    bool getSingleStageCleared(int m, int l, int s) override;
    void setSingleStageCleared(int m, int l, int s, int v) override;
    void setSingleStageLocked(int m, int l, int s, int v) override;
    int getSingleStagePlayCnt(int m, int l, int s) override;
    void setSingleStagePlayCnt(int m, int l, int s, int v) override;
    int getQuestIndex(int m, int l) override;
    void setQuestIndex(int m, int l, int v) override;
    int getWin() override;
    void setWin(int v) override;
    int getLose() override;
    void setLose(int v) override;

protected:
    // The game's progress model, read through the manager on every call: a fresh start
    // replaces the model.
    virtual SaveDataBase* progress() = 0;
    AppManager* m;
};

class CoreGameServices_mh : public CoreServicesBase<GameServices_mh> {
public:
    explicit CoreGameServices_mh(AppManager* manager) : CoreServicesBase(manager) {}
    int getStageFileCount() override;
    int getStageCount() override;
    void setStageLoop(int loop) override;
    int getEventPlayCnt() override;
    void setEventPlayCnt(int n) override;
    bool getEventRegistered(int n) override;
    void setEventRegistered(int n, int value) override;

    // The Mahjong progress (BoardServices_save.cpp).
    float getAppData(int main, int sub) override;
    void setAppData(int main, int sub, float value) override;
    bool getEventOn() override;
    void setEventOn(bool on) override;
    int getEventStartStage() override;
    bool getEventStageCleared(int n) override;
    void setEventStageCleared(int n, int v) override;

protected:
    SaveDataBase* progress() override;
};

class CoreGameServices : public CoreServicesBase<GameServices> {
public:
    explicit CoreGameServices(AppManager* manager) : CoreServicesBase(manager) {}
    int getStageFileCount() override;
    int getStageCount() override;
    void setStageLoop(int loop) override;

    // The Shisen-sho progress and its tutorial flags (BoardServices_save.cpp).
    bool getTutorEnd(int index) override;
    void setTutorEnd(int index, bool done, bool save) override;
    float getAppData(int main, int sub) override;
    int getAppDataInt(int main, int sub) override;
    void setAppData(int main, int sub, float value) override;

protected:
    SaveDataBase* progress() override;
};
