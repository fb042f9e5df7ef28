#pragma once
// What the Shisen-sho board engine needs of the process-wide manager and the Shisen-sho save
// model: sounds, skeleton effects, stage counts, tutorial flags, the review counter, the local
// player's record, saves and the stored results. The application core installs its
// implementation; until it does, the neutral base below answers (no sound, no effect node,
// zeros, nothing stored).

#include <string>

#include "board/BoardManagerServices.h"

class GameServices : public BoardManagerServices {
public:
    // ---- manager (the rest is shared: BoardManagerServices) ----
    virtual bool getTutorEnd(int index) { (void)index; return false; }
    virtual void setTutorEnd(int index, bool done, bool save) { (void)index, (void)done, (void)save; }

    // ---- Shisen-sho progress ----
    virtual float getAppData(int main, int sub) { (void)main, (void)sub; return 0.0f; }
    // The stored integer itself, for values no float holds exactly.
    virtual int getAppDataInt(int main, int sub) { (void)main, (void)sub; return 0; }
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
