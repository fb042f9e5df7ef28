// The Shisen-sho progress, one for all users. Its app data holds plain integers (no gold:
// that is the Mahjong progress's (0, 1)).
#pragma once

#include "core/SaveDataBase.h"

class SaveData : public SaveDataBase {
public:
    SaveData();
    ~SaveData();

    int getAppDataInt(int main, int sub);
    void setAppDataInt(int main, int sub, int value);
    // The Mahjong-style access: stored / 100, and value x 100 truncated.
    float getAppDataFloat(int main, int sub);
    void setAppDataFloat(int main, int sub, float value);
};
