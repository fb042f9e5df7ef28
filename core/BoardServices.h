// The manager's side of the board engines' service seams: sounds, skeleton effects, stage
// counts, settings counters and the local player's record. The save-model operations keep
// the seams' neutral answers until the save models exist; the save work overrides them.
#pragma once

#include "board/GameServices.h"
#include "board/GameServices_mh.h"

class AppManager;

class CoreGameServices_mh : public GameServices_mh {
public:
    explicit CoreGameServices_mh(AppManager* manager) : m(manager) {}
    unsigned playSoundEffect(const char* key) override;
    engine::skel::SkeletonNode* createWithFile(const std::string& json, const std::string& atlas,
                                               float scale) override;
    int getStageFileCount() override;
    int getStageCount() override;
    void setStageLoop(int loop) override;
    int getEventPlayCnt() override;
    void setEventPlayCnt(int n) override;
    bool getEventRegistered(int n) override;
    void setEventRegistered(int n, int value) override;
    bool getReviewOk() override;
    int getReviewPlayCnt() override;
    void setReviewPlayCnt(int n) override;
    void addMyInfoWin(int n) override;
    void addMyInfoLose(int n) override;

protected:
    AppManager* m;
};

class CoreGameServices : public GameServices {
public:
    explicit CoreGameServices(AppManager* manager) : m(manager) {}
    unsigned playSoundEffect(const char* key) override;
    engine::skel::SkeletonNode* createWithFile(const std::string& json, const std::string& atlas,
                                               float scale) override;
    int getStageFileCount() override;
    int getStageCount() override;
    void setStageLoop(int loop) override;
    bool getReviewOk() override;
    int getReviewPlayCnt() override;
    void setReviewPlayCnt(int n) override;
    void addMyInfoWin(int n) override;
    void addMyInfoLose(int n) override;

protected:
    AppManager* m;
};
