// What the two progress models (Mahjong and Shisen-sho) have in common: the named values, the
// stage records of the three play modes, their totals, the app data table and the JSON text.
// Each model adds its own app data form and, for Mahjong, the treasure-event values.
#pragma once

#include <json/json.h>

#include "engine/JsonParse.h"

#include <string>

class UVarEncrypt;
class AppManager;

class SaveDataBase {
public:
    SaveDataBase(const SaveDataBase&) = delete;
    SaveDataBase& operator=(const SaveDataBase&) = delete;

    // ---- named values ----
    std::string getSaveName();
    void setSaveName(const std::string& name);
    bool getSaveSvrNameOn();
    void setSaveSvrNameOn(bool on);
    long long getSaveIdx();
    void setSaveIdx(long long index);
    int getFileVersion();
    void setFileVersion(int version);
    bool getReviewClicked();
    void setReviewClicked(bool clicked);
    int getWin();
    void setWin(int n);
    int getDraw();
    void setDraw(int n);
    int getLose();
    void setLose(int n);
    long long getItemZeroTime();
    void setItemZeroTime(long long ms);
    long long getDayChangeTime();
    void setDayChangeTime(long long ms);
    long long getLoginTime();
    void setLoginTime(long long ms);
    int getAttendanceCnt();
    void setAttendanceCnt(int n);
    int getNotiGiftCnt(int n);
    void setNotiGiftCnt(int n, int value);
    bool getDayGetend();
    void setDayGetend(bool taken);
    int getQuestIndex(int mode, int level);
    void setQuestIndex(int mode, int level, int value);

    // ---- stage records (mode 0 stage map, 1 versus, 2 arcade; one level each) ----
    int getSingleStageStarPoint(int mode, int level, int stage);
    void setSingleStageStarPoint(int mode, int level, int stage, int value);
    long long getSingleStageScore(int mode, int level, int stage);
    void setSingleStageScore(int mode, int level, int stage, long long value);
    int getSingleStageLocked(int mode, int level, int stage);
    void setSingleStageLocked(int mode, int level, int stage, int value);
    int getSingleStagePlayCnt(int mode, int level, int stage);
    void setSingleStagePlayCnt(int mode, int level, int stage, int value);
    int getSingleStageCleared(int mode, int level, int stage);
    void setSingleStageCleared(int mode, int level, int stage, int value);

    // Sums over the stages of one mode and level (0 outside the grid), and over every level.
    int getSingleStageStarLevelTotalPoint(int mode, int level);
    long long getSingleStageScoreLevelTotalPoint(int mode, int level);
    int getSingleStageClearedLevelTotal(int mode, int level);
    int getSingleStageStarAllTotalPoint(int mode);
    long long getSingleStageScoreAllTotalPoint(int mode);
    int getSingleStageClearedAllTotal(int mode);

    // Stages of a mode: the manager's stage count for mode 0, one for the other two.
    int stageCountOf(int mode);
    static constexpr int kModeCount = 3;
    static int levelCountOf(int mode) { return mode >= 0 && mode < kModeCount ? 1 : 0; }

    // The app data cell as stored (Mahjong: value x 100; Shisen-sho: the value itself).
    int getAppDataStored(int main, int sub);
    void setAppDataStored(int main, int sub, int stored);

    std::string toJsonStr();
    // Applies a JSON text when its save index is greater than the model's own; true when
    // the text was taken. A copy from the cloud (through the Java side) may hold no comment.
    bool setData(const std::string& text, safejson::Comments comments = safejson::Comments::Allow);
    bool setfromJsonString(const std::string& text) { return setData(text); }

    // The owned store (every value as text under its key).
    UVarEncrypt* m_var;

protected:
    // mahjong: whether this is the Mahjong twin (treasure-event values, app data x 100, the
    // Mahjong stage counts).
    explicit SaveDataBase(bool mahjong);
    ~SaveDataBase();

private:
    // Sub-code counts of main codes 0..3 in "appdatalist".
    const int* appDataRanges() const;
    void writeAppData(Json::Value& root);
    void readAppData(const Json::Value& root);
    void writeBlob(Json::Value& root);
    void readBlob(const std::string& hex);
    int& stageCountRef();
    int stageFileCount();
    int managerQuestIndex();

    bool m_mahjong;
    // Stage count used when no manager exists (tests of the model alone).
    int m_localStageCount;
};
