/*
 * Converts app data between the caller's floats and the integer cells of SaveDataBase, and keeps
 * the event values beside them in the inherited m_var store. The constructor's true selects the
 * Mahjong twin of the base class. Each event getter supplies its own default for a key that was
 * not set.
 */
#include "core/SaveData_mh.h"

#include <cstdio>

#include "core/SaveJson.h"
#include "foundation/UVarEncrypt.h"

SaveData_mh::SaveData_mh() : SaveDataBase(true) {}
SaveData_mh::~SaveData_mh() {}

// The stored integer converts to float exactly only up to 16777216 (a value of 167772.16); larger
// cells may come back rounded.
float SaveData_mh::getAppData(int main, int sub) { return static_cast<float>(getAppDataStored(main, sub)) / 100.f; }

void SaveData_mh::setAppData(int main, int sub, float value) {
    // The product is taken in single precision, as the stored values always were; only its
    // conversion is kept inside the 32-bit cell.
    float product = value * 100.f;
    setAppDataStored(main, sub, saturateInt32(static_cast<double>(product)));
}

long long SaveData_mh::getEventEndTime() { return m_var->GetVarInt64("SVDT_TEVTENDGTM", 0); }
void SaveData_mh::setEventEndTime(long long ms) { m_var->SetVarInt64("SVDT_TEVTENDGTM", ms); }
// Only a stored 1 counts as on; an absent key or another number reads as off.
bool SaveData_mh::getEventOn() { return m_var->GetVarInt32("SVDT_TEVTON", 0) == 1; }
void SaveData_mh::setEventOn(bool on) { m_var->SetVarInt32("SVDT_TEVTON", on ? 1 : 0); }
int SaveData_mh::getEventStartStage() { return m_var->GetVarInt32("SVDT_TEVTSTRTSTG", 0); }
void SaveData_mh::setEventStartStage(int stage) { m_var->SetVarInt32("SVDT_TEVTSTRTSTG", stage); }
// Reads 50 until a rate is set, where the other event numbers start at 0.
int SaveData_mh::getEventStartRate() { return m_var->GetVarInt32("SVDT_TEVTSTRTRT", 50); }
void SaveData_mh::setEventStartRate(int rate) { m_var->SetVarInt32("SVDT_TEVTSTRTRT", rate); }

int SaveData_mh::getEventStageCleared(int n) {
    char key[64];
    std::snprintf(key, sizeof key, "SVDT_EVTSTAGE%dCLRD", n);
    return m_var->GetVarInt32(key, 0);
}

void SaveData_mh::setEventStageCleared(int n, int value) {
    char key[64];
    std::snprintf(key, sizeof key, "SVDT_EVTSTAGE%dCLRD", n);
    m_var->SetVarInt32(key, value);
}
