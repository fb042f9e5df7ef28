/*
 * Keeps a game's progress as named values in m_var and turns it into JSON text and back. Getters
 * and setters build a key and go straight to m_var, so the totals, toJsonStr and setData all work
 * on the same store. Mode 0's stage records travel as a hex-coded block of bytes, the other modes'
 * as a JSON list. The number of stages lives in the manager when there is one, so loading a text
 * can change it there as well. m_mahjong picks the manager fields, the app data ranges and the
 * extra event members.
 */
#include "core/SaveDataBase.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/AppManager.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "core/SaveJson.h"
#include "foundation/ByteOrder.h"
#include "foundation/UVarEncrypt.h"

namespace {

// Keys are built in a 64-byte buffer, as the save files have always used them.
struct Key {
    // The longest key is a stage key: 13 characters, "L", "S" and three ints of up to 11
    // characters make 48, so it fits with its terminator. A longer format would be cut short by
    // snprintf and different records could then share a key.
    char text[64];
    Key(const char* format) { std::snprintf(text, sizeof text, "%s", format); }
    Key(const char* format, int a) { std::snprintf(text, sizeof text, format, a); }
    Key(const char* format, int a, int b) { std::snprintf(text, sizeof text, format, a, b); }
    Key(const char* format, int a, int b, int c) { std::snprintf(text, sizeof text, format, a, b, c); }
    // Lets a temporary Key go straight into an m_var call. The pointer is valid only until the end
    // of that statement, so it must not be stored.
    operator const char*() const { return text; }
};

const int kMahjongRanges[4] = {12, 6, 24, 11};
// Entry m is the number of sub codes saved for main code m, so the pair (2, 14) is saved because
// 14 is below 24. A pair beyond its range can be set and read in memory but is not written to the
// text.
const int kShisenRanges[4] = {11, 2, 24, 11};

// Never more stages than this through a loaded text or a saved quest index.
const int kStageCap = 5000;

}  // namespace

// m_mahjong must be true only for an object that really is a SaveData_mh, because toJsonStr and
// setData cast to that type on its word. m_var is owned here and deleted in the destructor.
SaveDataBase::SaveDataBase(bool mahjong) : m_var(new UVarEncrypt()), m_mahjong(mahjong), m_localStageCount(0) {}

SaveDataBase::~SaveDataBase() { delete m_var; }

// ---------------------------------------------------------------- named values

std::string SaveDataBase::getSaveName() { return m_var->GetVarString("SVDT_SVNAME", "local"); }
void SaveDataBase::setSaveName(const std::string& name) { m_var->SetVarString("SVDT_SVNAME", name.c_str()); }
// Flags are stored as an int and only 1 reads as true; an absent key gives the default 0, hence
// false.
bool SaveDataBase::getSaveSvrNameOn() { return m_var->GetVarInt32("SVDT_SVNAMEON", 0) == 1; }
void SaveDataBase::setSaveSvrNameOn(bool on) { m_var->SetVarInt32("SVDT_SVNAMEON", on ? 1 : 0); }
long long SaveDataBase::getSaveIdx() { return m_var->GetVarInt64("SVDT_SVIDX", 0); }
void SaveDataBase::setSaveIdx(long long index) { m_var->SetVarInt64("SVDT_SVIDX", index); }
int SaveDataBase::getFileVersion() { return m_var->GetVarInt32("SVDT_FLVRSN", 0); }
void SaveDataBase::setFileVersion(int version) { m_var->SetVarInt32("SVDT_FLVRSN", version); }
bool SaveDataBase::getReviewClicked() { return m_var->GetVarInt32("SVDT_RVWCLKD", 0) == 1; }
void SaveDataBase::setReviewClicked(bool clicked) { m_var->SetVarInt32("SVDT_RVWCLKD", clicked ? 1 : 0); }
int SaveDataBase::getWin() { return m_var->GetVarInt32("SVDT_WIN", 0); }
void SaveDataBase::setWin(int n) { m_var->SetVarInt32("SVDT_WIN", n); }
int SaveDataBase::getDraw() { return m_var->GetVarInt32("SVDT_DRAW", 0); }
void SaveDataBase::setDraw(int n) { m_var->SetVarInt32("SVDT_DRAW", n); }
int SaveDataBase::getLose() { return m_var->GetVarInt32("SVDT_LOSE", 0); }
void SaveDataBase::setLose(int n) { m_var->SetVarInt32("SVDT_LOSE", n); }
long long SaveDataBase::getItemZeroTime() { return m_var->GetVarInt64("SVDT_ITMZROTM", 0); }
void SaveDataBase::setItemZeroTime(long long ms) { m_var->SetVarInt64("SVDT_ITMZROTM", ms); }
long long SaveDataBase::getDayChangeTime() { return m_var->GetVarInt64("SVDT_ITMDYCHGTM", 0); }
void SaveDataBase::setDayChangeTime(long long ms) { m_var->SetVarInt64("SVDT_ITMDYCHGTM", ms); }
long long SaveDataBase::getLoginTime() { return m_var->GetVarInt64("SVDT_LGNTM", 0); }
void SaveDataBase::setLoginTime(long long ms) { m_var->SetVarInt64("SVDT_LGNTM", ms); }
int SaveDataBase::getAttendanceCnt() { return m_var->GetVarInt32("SVDT_HNTCNT", 0); }
void SaveDataBase::setAttendanceCnt(int n) { m_var->SetVarInt32("SVDT_HNTCNT", n); }
// Of these counters only n = 1 goes into the saved text, as "notigold"; other numbers stay in
// m_var.
int SaveDataBase::getNotiGiftCnt(int n) { return m_var->GetVarInt32(Key("SVDT_NTIGFT%dK", n), 0); }
void SaveDataBase::setNotiGiftCnt(int n, int value) { m_var->SetVarInt32(Key("SVDT_NTIGFT%dK", n), value); }
bool SaveDataBase::getDayGetend() { return m_var->GetVarInt32("SVDT_DYGFTGTED", 0) == 1; }
void SaveDataBase::setDayGetend(bool taken) { m_var->SetVarInt32("SVDT_DYGFTGTED", taken ? 1 : 0); }
int SaveDataBase::getQuestIndex(int mode, int level) {
    return m_var->GetVarInt32(Key("SVDT_QSTIDXMD%dLV%d", mode, level), 0);
}
void SaveDataBase::setQuestIndex(int mode, int level, int value) {
    m_var->SetVarInt32(Key("SVDT_QSTIDXMD%dLV%d", mode, level), value);
}

// ---------------------------------------------------------------- stage records

int SaveDataBase::getSingleStageStarPoint(int m, int l, int s) {
    // A stage is addressed by mode, level and stage. The numbers are not checked here, and a
    // record that was never set reads as 0, so the totals can walk stages that have not been
    // played.
    return m_var->GetVarInt32(Key("SVDT_SSSPM%dL%dS%d", m, l, s), 0);
}
void SaveDataBase::setSingleStageStarPoint(int m, int l, int s, int value) {
    m_var->SetVarInt32(Key("SVDT_SSSPM%dL%dS%d", m, l, s), value);
}
long long SaveDataBase::getSingleStageScore(int m, int l, int s) {
    return m_var->GetVarInt64(Key("SVDT_SSSCRM%dL%dS%d", m, l, s), 0);
}
void SaveDataBase::setSingleStageScore(int m, int l, int s, long long value) {
    m_var->SetVarInt64(Key("SVDT_SSSCRM%dL%dS%d", m, l, s), value);
}
int SaveDataBase::getSingleStageLocked(int m, int l, int s) {
    return m_var->GetVarInt32(Key("SVDT_SSLOCKM%dL%dS%d", m, l, s), 0);
}
void SaveDataBase::setSingleStageLocked(int m, int l, int s, int value) {
    m_var->SetVarInt32(Key("SVDT_SSLOCKM%dL%dS%d", m, l, s), value);
}
int SaveDataBase::getSingleStagePlayCnt(int m, int l, int s) {
    return m_var->GetVarInt32(Key("SVDT_SSPLCNTM%dL%dS%d", m, l, s), 0);
}
void SaveDataBase::setSingleStagePlayCnt(int m, int l, int s, int value) {
    m_var->SetVarInt32(Key("SVDT_SSPLCNTM%dL%dS%d", m, l, s), value);
}
int SaveDataBase::getSingleStageCleared(int m, int l, int s) {
    return m_var->GetVarInt32(Key("SVDT_SSCLREDM%dL%dS%d", m, l, s), 0);
}
void SaveDataBase::setSingleStageCleared(int m, int l, int s, int value) {
    m_var->SetVarInt32(Key("SVDT_SSCLREDM%dL%dS%d", m, l, s), value);
}

// Returns a reference so that readBlob can raise the count in place. With a manager this is the
// manager's own field for the game, seen by each model of that game; m_localStageCount serves only
// when there is no manager. The reference must not be kept beyond the manager's life.
int& SaveDataBase::stageCountRef() {
    AppManager* manager = AppManager::peekAppManager();
    if (manager == nullptr) return m_localStageCount;
    return m_mahjong ? manager->m_stageCount_mh : manager->m_stageCount;
}

int SaveDataBase::stageFileCount() {
    AppManager* manager = AppManager::peekAppManager();
    if (manager == nullptr) return 0;
    return m_mahjong ? manager->m_stageFileCount_mh : manager->m_stageFileCount;
}

// Asks the model the manager holds, which need not be this object: a second model being filled
// from a text still gets the manager's quest index. Without a manager, or when it has no model for
// this game, this object answers.
int SaveDataBase::managerQuestIndex() {
    AppManager* manager = AppManager::peekAppManager();
    SaveDataBase* model = this;
    if (manager != nullptr) {
        if (m_mahjong && manager->m_saveData_mh) model = manager->m_saveData_mh;
        if (!m_mahjong && manager->m_saveData) model = manager->m_saveData;
    }
    return model->getQuestIndex(0, 0);
}

int SaveDataBase::stageCountOf(int mode) {
    // Only mode 0 has a variable number of stages, with a negative count taken as 0. The other
    // valid modes have one stage each, and an unknown mode has none, so loops over it do nothing.
    if (mode == 0) return std::max(0, stageCountRef());
    return mode > 0 && mode < kModeCount ? 1 : 0;
}

int SaveDataBase::getSingleStageStarLevelTotalPoint(int m, int l) {
    // A level outside the mode adds nothing and gives 0. The score and cleared totals follow the
    // same rule.
    if (l < 0 || l >= levelCountOf(m)) return 0;
    int total = 0;
    for (int s = 0, n = stageCountOf(m); s < n; ++s) total += getSingleStageStarPoint(m, l, s);
    return total;
}

long long SaveDataBase::getSingleStageScoreLevelTotalPoint(int m, int l) {
    if (l < 0 || l >= levelCountOf(m)) return 0;
    // Scores are summed in 64 bits, as each stored score is already a 64-bit value.
    long long total = 0;
    for (int s = 0, n = stageCountOf(m); s < n; ++s) total += getSingleStageScore(m, l, s);
    return total;
}

int SaveDataBase::getSingleStageClearedLevelTotal(int m, int l) {
    if (l < 0 || l >= levelCountOf(m)) return 0;
    int total = 0;
    for (int s = 0, n = stageCountOf(m); s < n; ++s) total += getSingleStageCleared(m, l, s);
    return total;
}

int SaveDataBase::getSingleStageStarAllTotalPoint(int m) {
    int total = 0;
    // Adds up the level totals, so the result covers the stages counted by stageCountOf and not
    // records stored beyond that count.
    for (int l = 0; l < levelCountOf(m); ++l) total += getSingleStageStarLevelTotalPoint(m, l);
    return total;
}

long long SaveDataBase::getSingleStageScoreAllTotalPoint(int m) {
    long long total = 0;
    for (int l = 0; l < levelCountOf(m); ++l) total += getSingleStageScoreLevelTotalPoint(m, l);
    return total;
}

int SaveDataBase::getSingleStageClearedAllTotal(int m) {
    int total = 0;
    for (int l = 0; l < levelCountOf(m); ++l) total += getSingleStageClearedLevelTotal(m, l);
    return total;
}

// ---------------------------------------------------------------- app data

const int* SaveDataBase::appDataRanges() const { return m_mahjong ? kMahjongRanges : kShisenRanges; }

// Works on the stored int without converting it. In a Mahjong model that int is in hundredths, in
// a Shisen-sho model it is the plain value.
int SaveDataBase::getAppDataStored(int main, int sub) {
    return m_var->GetVarInt32(Key("SVDT_MAINCD%dSUBCD%d", main, sub), 0);
}

void SaveDataBase::setAppDataStored(int main, int sub, int stored) {
    m_var->SetVarInt32(Key("SVDT_MAINCD%dSUBCD%d", main, sub), stored);
}

// Writes one entry for each pair in the ranges, zeros included, so the list has a fixed length: 12
// + 6 + 24 + 11 = 53 for Mahjong and 48 for Shisen-sho. A stored Mahjong value of 1200 goes out as
// 12.0.
void SaveDataBase::writeAppData(Json::Value& root) {
    Json::Value list(Json::arrayValue);
    const int* ranges = appDataRanges();
    for (int m = 0; m < 4; ++m) {
        for (int s = 0; s < ranges[m]; ++s) {
            Json::Value entry(Json::objectValue);
            entry["m"] = m;
            entry["s"] = s;
            int stored = getAppDataStored(m, s);
            if (m_mahjong)
                entry["v"] = static_cast<double>(stored) / 100.0;
            else
                entry["v"] = stored;
            list.append(entry);
        }
    }
    // readAppData walks the list together with this count, so it is taken from the finished list.
    root["appdatacnt"] = static_cast<int>(list.size());
    root["appdatalist"] = list;
}


void SaveDataBase::readAppData(const Json::Value& root) {
    const bool mahjong = m_mahjong;
    savejson::forEachCounted(root, "appdatacnt", "appdatalist", [this, mahjong](const Json::Value& e) {
        int m = savejson::integer(e, "m", 0);
        int s = savejson::integer(e, "s", 0);
        int v = savejson::integer(e, "v", 0);
        // Undoes the division made when writing: 12 becomes 1200 again. The product is formed in
        // 64 bits because 30,000,000 x 100 is already too large for an int, and saturateInt32 must
        // see the full value.
        setAppDataStored(m, s, mahjong ? saturateInt32(static_cast<long long>(v) * 100) : v);
    });
}

// ---------------------------------------------------------------- stage blob of mode 0

void SaveDataBase::writeBlob(Json::Value& root) {
    const size_t n = static_cast<size_t>(stageCountOf(0));
    // An 8-byte head holds the number of stages and the size of the whole block, then come 9 bytes
    // a stage. Three stages make 35 bytes, and the last record starts at 8 + 9 x 2 = 26. readBlob
    // relies on exactly this layout.
    std::vector<unsigned char> blob(9 * n + 8, 0);
    intToByte(static_cast<int>(n), &blob[0], 4);
    intToByte(static_cast<int>(9 * n + 8), &blob[4], 4);
    for (size_t i = 0; i < n; ++i) {
        int s = static_cast<int>(i);
        unsigned char* r = &blob[8 + 9 * i];
        // Record layout: stars at byte 0, score at 1 to 4, lock at 5, play count at 6 and 7,
        // cleared at 8. One byte can hold 0 to 255, and the two bytes of the play count 0 to
        // 65535.
        intToByte(getSingleStageStarPoint(0, 0, s), r, 1);
        // The block has four bytes for a score, so its low 32 bits are picked out here. The JSON
        // list for modes 1 and 2 carries the 64-bit value instead.
        intToByte(static_cast<int>(static_cast<unsigned long long>(getSingleStageScore(0, 0, s)) & 0xFFFFFFFFull),
                  r + 1, 4);
        intToByte(getSingleStageLocked(0, 0, s), r + 5, 1);
        intToByte(getSingleStagePlayCnt(0, 0, s), r + 6, 2);
        intToByte(getSingleStageCleared(0, 0, s), r + 8, 1);
    }
    root["levelStageDataString"] = savehex::encode(blob.data(), blob.size());
}

// Works in two steps: first the stage count is brought up to date, then the records are taken, all
// or none. The count can therefore rise even when the records are refused.
void SaveDataBase::readBlob(const std::string& hex) {
    std::vector<unsigned char> blob = savehex::decode(hex.c_str());
    // Both head fields are read below, so anything shorter than the head is dropped before the
    // vector is indexed.
    if (blob.size() < 8) return;
    const long long n = bytesToInt(&blob[0], 4);
    int& count = stageCountRef();
    // A count no stage file or saved game can reach is not taken (it would drive every
    // total and the next save's size).
    const long long limit = std::max(kStageCap, stageFileCount());
    // The count only grows here. A text saved with fewer stages leaves it alone, so stages already
    // known stay within the totals.
    if (n > count && n <= limit) count = static_cast<int>(n);

    const long long quest = managerQuestIndex();
    if (quest > 0) {
        // Leaves room for a whole stage file beyond the quest reached: quest 120 with 100 stages
        // in the file gives at least 220. Quest 4950 would give 5050 and is held at 5000.
        long long raised = std::max<long long>(count, quest + stageFileCount());
        count = static_cast<int>(std::min<long long>(raised, kStageCap));
    }

    const long long size = bytesToInt(&blob[4], 4);
    // n is a 64-bit value, so 9 * n cannot overflow whatever the four bytes held. The size in the
    // head must match exactly, while extra bytes after the last record are tolerated.
    const long long want = 9 * n + 8;
    if (n < 1 || size != want || static_cast<long long>(blob.size()) < want) return;
    for (long long i = 0; i < n; ++i) {
        const unsigned char* r = &blob[static_cast<size_t>(8 + 9 * i)];
        int s = static_cast<int>(i);
        // The one-byte and two-byte fields are read as unsigned, so 200 stars come back as 200 and
        // not as -56. The score is read as a signed 32-bit number.
        setSingleStageStarPoint(0, 0, s, static_cast<int>(bytesTouInt(r, 1)));
        setSingleStageScore(0, 0, s, static_cast<long long>(bytesToInt(r + 1, 4)));
        setSingleStageLocked(0, 0, s, static_cast<int>(bytesTouInt(r + 5, 1)));
        setSingleStagePlayCnt(0, 0, s, static_cast<int>(bytesTouInt(r + 6, 2)));
        setSingleStageCleared(0, 0, s, static_cast<int>(bytesTouInt(r + 8, 1)));
    }
}

// ---------------------------------------------------------------- JSON text

std::string SaveDataBase::toJsonStr() {
    // The member names are the save format and setData reads the same ones, so a name has to
    // change in both places, and texts already saved would still carry the old one.
    Json::Value root(Json::objectValue);
    root["m_savename"] = getSaveName();
    root["m_savenameon"] = getSaveSvrNameOn();
    root["m_saveIdx"] = static_cast<Json::Int64>(getSaveIdx());
    root["file_version"] = getFileVersion();
    root["breviewclicked"] = getReviewClicked();
    root["m_win"] = getWin();
    root["m_draw"] = getDraw();
    root["m_lose"] = getLose();
    root["zerotime"] = static_cast<Json::Int64>(getItemZeroTime());
    root["daychtm"] = static_cast<Json::Int64>(getDayChangeTime());
    root["logtime"] = static_cast<Json::Int64>(getLoginTime());
    root["attcnt"] = getAttendanceCnt();
    root["notigold"] = getNotiGiftCnt(1);
    root["dygetend"] = getDayGetend();
    if (m_mahjong) {
        // Relies on m_mahjong being true only for a SaveData_mh; the event members exist in that
        // class and not here.
        SaveData_mh* self = static_cast<SaveData_mh*>(this);
        root["evtendtime"] = static_cast<Json::Int64>(self->getEventEndTime());
        root["evton"] = self->getEventOn();
        root["evtstartstg"] = self->getEventStartStage();
        root["evtstartrate"] = self->getEventStartRate();
        for (int n = 0; n < 3; ++n) {
            char name[16];
            // "evtcleared0" takes 11 characters and a terminator, which fits the 16 bytes. setData
            // builds the same three names.
            std::snprintf(name, sizeof name, "evtcleared%d", n);
            root[name] = self->getEventStageCleared(n);
        }
    }

    // Each entry names its mode and level, so setData can place it without depending on the order
    // of the list.
    Json::Value quests(Json::arrayValue);
    for (int m = 0; m < kModeCount; ++m) {
        for (int l = 0; l < levelCountOf(m); ++l) {
            Json::Value e(Json::objectValue);
            e["mode"] = m;
            e["level"] = l;
            e["value"] = getQuestIndex(m, l);
            quests.append(e);
        }
    }
    root["questidxcnt"] = static_cast<int>(quests.size());
    root["questidxlist"] = quests;

    Json::Value stages(Json::arrayValue);
    // Modes 1 and 2 have a single record each, at level 0 and stage 0, so they go out as readable
    // entries. Mode 0's many stages are left to writeBlob.
    for (int m = 1; m <= 2; ++m) {
        Json::Value e(Json::objectValue);
        e["m"] = m;
        e["l"] = 0;
        e["s"] = 0;
        e["t"] = getSingleStageStarPoint(m, 0, 0);
        e["c"] = static_cast<Json::Int64>(getSingleStageScore(m, 0, 0));
        e["k"] = getSingleStageLocked(m, 0, 0);
        e["p"] = getSingleStagePlayCnt(m, 0, 0);
        e["d"] = getSingleStageCleared(m, 0, 0);
        stages.append(e);
    }
    root["levelStageDataListCnt"] = static_cast<int>(stages.size());
    root["levelStageDataList"] = stages;

    writeBlob(root);
    writeAppData(root);
    return savejson::styled(root);
}

// Takes a text only if it is newer than what this object holds, then overwrites the named values
// and reads the lists, the stage block and the app data. True means the text was accepted; a stage
// block turned down by readBlob does not change the answer.
bool SaveDataBase::setData(const std::string& text, safejson::Comments comments) {
    Json::Value root;
    if (!savejson::parse(text, root, comments) || !root.isObject()) return false;
    using namespace savejson;
    const long long index = integer64(root, "m_saveIdx", 0);
    // Equal counts as old: with index 7 held, a text with 7 is refused and one with 8 is taken. A
    // fresh object holds 0, so a text without an index is refused as well. The test stands before
    // the first setter, so a refusal leaves the object as it was.
    if (getSaveIdx() >= index) return false;

    // A member missing from the text is set to its default and does not keep the old value, so
    // named values of two saves never mix.
    setSaveName(str(root, "m_savename", "local"));
    setSaveSvrNameOn(boolean(root, "m_savenameon", false));
    setFileVersion(integer(root, "file_version", 0));
    setSaveIdx(index);
    setWin(integer(root, "m_win", 0));
    setDraw(integer(root, "m_draw", 0));
    setLose(integer(root, "m_lose", 0));
    setItemZeroTime(integer64(root, "zerotime", 0));
    setDayChangeTime(integer64(root, "daychtm", 0));
    setDayGetend(boolean(root, "dygetend", false));
    if (m_mahjong) {
        SaveData_mh* self = static_cast<SaveData_mh*>(this);
        self->setEventEndTime(integer64(root, "evtendtime", 0));
        self->setEventOn(boolean(root, "evton", false));
        self->setEventStartStage(integer(root, "evtstartstg", 0));
        // The default here is 50 where the other numbers use 0, so a text without this member
        // still gets a start rate.
        self->setEventStartRate(integer(root, "evtstartrate", 50));
        for (int n = 0; n < 3; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "evtcleared%d", n);
            self->setEventStageCleared(n, integer(root, name, 0));
        }
    }
    setLoginTime(integer64(root, "logtime", 0));
    setAttendanceCnt(integer(root, "attcnt", 0));
    setReviewClicked(boolean(root, "breviewclicked", false));
    setNotiGiftCnt(1, integer(root, "notigold", 0));

    // Must come before readBlob, which uses the quest index of mode 0, level 0 to raise the stage
    // count. Unlike the named values, a pair the list does not mention keeps what it had.
    savejson::forEachCounted(root, "questidxcnt", "questidxlist", [this](const Json::Value& e) {
        setQuestIndex(integer(e, "mode", 0), integer(e, "level", 0), integer(e, "value", 0));
    });
    savejson::forEachCounted(root, "levelStageDataListCnt", "levelStageDataList", [this](const Json::Value& e) {
        // The entry gives its own mode, level and stage, and its five values all go to that one
        // record; a missing value is written as 0.
        int m = integer(e, "m", 0), l = integer(e, "l", 0), s = integer(e, "s", 0);
        setSingleStageStarPoint(m, l, s, integer(e, "t", 0));
        setSingleStageScore(m, l, s, integer64(e, "c", 0));
        setSingleStageLocked(m, l, s, integer(e, "k", 0));
        setSingleStagePlayCnt(m, l, s, integer(e, "p", 0));
        setSingleStageCleared(m, l, s, integer(e, "d", 0));
    });
    readBlob(str(root, "levelStageDataString", ""));
    readAppData(root);
    return true;
}
