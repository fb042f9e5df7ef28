#pragma once
// What the Mahjong board engine needs of the process-wide manager and the Mahjong save model:
// sounds, skeleton effects, stage counts, analytics, the review counter, saves and the stored
// results. The application core installs its implementation; until it does, the neutral base
// below answers (no sound, no effect node, zeros, nothing stored).

#include <string>

#include "board/BoardManagerServices.h"

class GameServices_mh : public BoardManagerServices {
public:
    // ---- manager (the rest is shared: BoardManagerServices) ----
    virtual int getEventPlayCnt() { return 0; }
    virtual void setEventPlayCnt(int n) { (void)n; }
    virtual bool getEventRegistered(int n) { (void)n; return false; }
    virtual void setEventRegistered(int n, int value) { (void)n, (void)value; }
    virtual void sendAnalytics_Play(const std::string& event, int n) { (void)event, (void)n; }
    virtual void sendAnalytics_Stage(const std::string& event, int n) { (void)event, (void)n; }
    virtual void sendAnalytics(const std::string& event, const std::string& params) { (void)event, (void)params; }
    virtual void sendAnalyticsFacebook(const std::string& event, const std::string& params) {
        (void)event, (void)params;
    }

    // ---- Mahjong progress ----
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
    virtual bool getEventOn() { return false; }
    virtual void setEventOn(bool on) { (void)on; }
    virtual int getEventStartStage() { return 0; }
    virtual bool getEventStageCleared(int n) { (void)n; return false; }
    virtual void setEventStageCleared(int n, int v) { (void)n, (void)v; }
};

// The installed services (never null: the neutral base when none is installed). The caller
// keeps ownership; install null to go back to the neutral base.
GameServices_mh* gameServices_mh();
void setGameServices_mh(GameServices_mh* services);
