// The Mahjong progress of the current user, with the gold of both games in app data (0, 1).
// App data is held as value x 100 and handed out as floats.
#pragma once

#include "core/SaveDataBase.h"

class SaveData_mh : public SaveDataBase {
public:
    SaveData_mh();
    ~SaveData_mh();

    // value x 100 in single precision, truncated toward zero; kept within 32 bits.
    float getAppData(int main, int sub);
    void setAppData(int main, int sub, float value);

    long long getEventEndTime();
    void setEventEndTime(long long ms);
    bool getEventOn();
    void setEventOn(bool on);
    int getEventStartStage();
    void setEventStartStage(int stage);
    int getEventStartRate();
    void setEventStartRate(int rate);
    int getEventStageCleared(int n);
    void setEventStageCleared(int n, int value);
};
