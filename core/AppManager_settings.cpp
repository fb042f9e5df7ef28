// Per-device settings and counters in the engine's key-value store; every write is flushed.
#include <cstdio>

#include "core/AppFlags.h"
#include "core/AppManager.h"
#include "engine/KeyValueStore.h"

namespace {

engine::KeyValueStore* store() { return engine::KeyValueStore::getInstance(); }

// Builds the key of a numbered entry from a format with one %d: "USERACHIV%d" with 7 gives
// "USERACHIV7". snprintf cuts the result at 63 characters, so a format must stay short enough for
// its number to survive the cut; otherwise two numbers would share one entry.
std::string indexed(const char* format, int n) {
    char key[64];
    std::snprintf(key, sizeof key, format, n);
    return key;
}

// The default is not written back by a read. It lives only in the getter's own call, so changing
// it there also changes what a device without a stored value reports.
bool readBool(const std::string& key, bool def) { return store()->getBool(key, def); }
int readInt(const std::string& key, int def) { return store()->getInt(key, def); }

// Set and flush go together, so a setter returns with nothing left for a later flush. That cost
// falls on each call, which suits a changed setting better than a value updated every frame.
void writeBool(const std::string& key, bool value) {
    store()->setBool(key, value);
    store()->flush();
}

void writeInt(const std::string& key, int value) {
    store()->setInt(key, value);
    store()->flush();
}

}  // namespace

// The key strings name values already stored on devices: after a rename the getter no longer finds
// the old value. A getter and its setter must keep the same string and type. Music and sound start
// on; the other switches here start off.
bool AppManager::getMusicOn() { return readBool("music_on", true); }
void AppManager::setMusicOn(bool on) { writeBool("music_on", on); }
bool AppManager::getSoundOn() { return readBool("snd_on", true); }
void AppManager::setSoundOn(bool on) { writeBool("snd_on", on); }
bool AppManager::getAgree() { return readBool("agree", false); }
void AppManager::setAgree(bool on) { writeBool("agree", on); }
bool AppManager::getReviewOk() { return readBool("rvwk", false); }
void AppManager::setReviewOk(bool on) { writeBool("rvwk", on); }
int AppManager::getReviewPlayCnt() { return readInt("reviewplay", 0); }
void AppManager::setReviewPlayCnt(int n) { writeInt("reviewplay", n); }
bool AppManager::getCloudRest() { return readBool("clorest", false); }
void AppManager::setCloudRest(bool on) {
    writeBool("clorest", on);
    // Keeps the global copy in step with the stored flag. The getter reads the store, not this
    // copy, so a write to "clorest" that bypasses this setter would leave the two apart.
    g_cloudResetMirror = on;
}
bool AppManager::getYoutubeShowOn() { return readBool("ytbshwn", false); }
void AppManager::setYoutubeShowOn(bool on) { writeBool("ytbshwn", on); }
bool AppManager::getVerIng() { return readBool("vrfyxprded", false); }
void AppManager::setVerIng(bool on) { writeBool("vrfyxprded", on); }
int AppManager::getPlayCnt() { return readInt("plcnt", 0); }
void AppManager::setPlayCnt(int n) { writeInt("plcnt", n); }
int AppManager::getFullAdPoint() { return readInt("FULLADPNT", 0); }
void AppManager::setFullAdPoint(int n) { writeInt("FULLADPNT", n); }
int AppManager::getMenuShowKInd() { return readInt("MNUSHWKND", 0); }
void AppManager::setMenuShowKInd(int n) { writeInt("MNUSHWKND", n); }

std::string AppManager::getUUID() { return store()->getString("UUID", "1777262808680620"); }
// Sets and flushes by itself, since the write helpers above cover only bool and int.
void AppManager::setUUID(const std::string& id) {
    store()->setString("UUID", id);
    store()->flush();
}

bool AppManager::getStageOpenOn() { return readBool("STAGE_OPEN_ON", false); }
void AppManager::setStageOpenOn(bool on) { writeBool("STAGE_OPEN_ON", on); }
bool AppManager::getSavedPopEnd() { return readBool("SVD_POP_END", false); }
void AppManager::setSavedPopEnd(bool on) { writeBool("SVD_POP_END", on); }
// Gives the stored index, which after setGameSpeed can differ from m_gameSpeed until the next
// start.
int AppManager::getGameSpeed() { return readInt("GMSPDIDX", 0); }
// The stored index only; m_gameSpeed is read once at start.
void AppManager::setGameSpeed(int n) { writeInt("GMSPDIDX", n); }
int AppManager::getEventPlayCnt() { return readInt("FRBEVNTPLYCNT", 0); }
void AppManager::setEventPlayCnt(int n) { writeInt("FRBEVNTPLYCNT", n); }
// Stored as an int, so values other than 0 and 1 are kept; CoreGameServices_mh reduces them to
// zero or non-zero.
int AppManager::getEventRegistered(int n) { return readInt(indexed("FRBEVNTLG%d", n), 0); }
void AppManager::setEventRegistered(int n, int value) { writeInt(indexed("FRBEVNTLG%d", n), value); }
bool AppManager::getTutorLocalEnd_mh(int n) { return readBool(indexed("TTRLCND%d", n), false); }
void AppManager::setTutorLocalEnd_mh(int n, bool done) { writeBool(indexed("TTRLCND%d", n), done); }
// The "SC_" prefix keeps these flags apart from the _mh ones: number 2 is "SC_TTRLCND2" here and
// "TTRLCND2" there.
bool AppManager::getTutorLocalEnd(int n) { return readBool(indexed("SC_TTRLCND%d", n), false); }
void AppManager::setTutorLocalEnd(int n, bool done) { writeBool(indexed("SC_TTRLCND%d", n), done); }
int AppManager::getTutorPlayCnt(int n) { return readInt(indexed("TTRPLYCNT%d", n), 0); }
void AppManager::setTutorPlayCnt(int n, int value) { writeInt(indexed("TTRPLYCNT%d", n), value); }
// The total is slot 0 of the numbered counters, not a sum made here. Whoever raises another slot
// must also write slot 0 through setTutorPlayCnt.
int AppManager::getTutorTotalPlayCnt() { return getTutorPlayCnt(0); }
bool AppManager::getAchivRegistered(int n) { return readBool(indexed("USERACHIV%d", n), false); }
void AppManager::setAchivRegistered(int n, bool done) { writeBool(indexed("USERACHIV%d", n), done); }
