/*
 * Gives the app data of the base class two views, as plain integers and as hundredths, over the
 * same stored int.
 */
#include "core/SaveData.h"

#include "core/SaveJson.h"

SaveData::SaveData() : SaveDataBase(false) {}
SaveData::~SaveData() {}

int SaveData::getAppDataInt(int main, int sub) { return getAppDataStored(main, sub); }
void SaveData::setAppDataInt(int main, int sub, int value) { setAppDataStored(main, sub, value); }

float SaveData::getAppDataFloat(int main, int sub) { return static_cast<float>(getAppDataStored(main, sub)) / 100.f; }

void SaveData::setAppDataFloat(int main, int sub, float value) {
    // Storing 2.5 writes 250, which getAppDataInt reads as 250 and getAppDataFloat as 2.5.
    setAppDataStored(main, sub, saturateInt32(static_cast<double>(value * 100.f)));
}
