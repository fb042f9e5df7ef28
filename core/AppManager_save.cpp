// The save files: names, scrambling, load, atomic save, the start-up load and cloud sync.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bridge/TnPlayGameMessage.h"
#include "core/AppManager.h"
#include "core/CoreConfig.h"
#include "core/PlayerDataInfo.h"
#include "core/SaveData.h"
#include "core/SaveData_mh.h"
#include "core/SaveInfoData_mh.h"
#include "core/SaveJson.h"
#include "engine/JsonParse.h"
#include "foundation/base64.h"
#include "foundation/tnutils.h"

namespace {

const char* const kInfoFile = "tnsi.sav";

std::string mahjongFileName(int user) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d.sav", "tnsave", user);
    return name;
}

std::string shisenFileName() {
    char name[64];
    std::snprintf(name, sizeof name, "%s.sav", "scsave");
    return name;
}

// The unscrambled text of a save file up to its first NUL; false when missing or empty.
bool readSaveText(const std::string& name, std::string& text) {
    unsigned long length = 0;
    unsigned char* data = tnutils::loadFile(name.c_str(), "rb", &length);
    if (data == nullptr) return false;
    if (length == 0 || length > static_cast<unsigned long>(INT_MAX - 1)) {
        delete[] data;
        return false;
    }
    std::vector<char> buffer(length + 1, 0);
    std::memcpy(buffer.data(), data, length);
    delete[] data;
    AppManager::decBytes(buffer.data(), static_cast<int>(length));
    text.assign(buffer.data());
    return true;
}

// Scrambles the text up to its first NUL and writes it through the kit's atomic save: the old
// file stays whole unless every byte of the new one reached the disk.
bool writeSaveText(const std::string& name, const std::string& text) {
    const size_t n = std::strlen(text.c_str());
    if (n > static_cast<size_t>(INT_MAX)) return false;
    std::vector<char> buffer(n + 1, 0);
    std::memcpy(buffer.data(), text.c_str(), n);
    AppManager::encBytes(buffer.data(), static_cast<int>(n));
    return tnutils::saveFile(name.c_str(), buffer.data(), static_cast<int>(n));
}

// Reads and applies a progress file; *taken tells whether the model took the text.
template <class Model>
bool loadModel(const std::string& name, Model* model, bool* taken) {
    if (taken) *taken = false;
    std::string text;
    if (!readSaveText(name, text)) return false;
    bool took = model != nullptr && model->setData(text);
    if (taken) *taken = took;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- scrambling and hex

void AppManager::encBytes(char* buffer, int length) {
    const std::string& key = coreConfig().saveScrambleKey;
    if (buffer == nullptr || key.size() < 3) return;
    for (int i = 0; i < length; ++i) buffer[i] = static_cast<char>(buffer[i] ^ key[static_cast<size_t>(i % 3)]);
}

void AppManager::decBytes(char* buffer, int length) { encBytes(buffer, length); }

std::string AppManager::hexStr2(const unsigned char* bytes, int count) {
    if (count <= 0) return std::string();
    return savehex::encode(bytes, static_cast<size_t>(count));
}

unsigned char* AppManager::decodeHexString(const char* text) {
    std::vector<unsigned char> bytes = savehex::decode(text);
    unsigned char* out = new unsigned char[bytes.size() + 1];
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    out[bytes.size()] = 0;
    return out;
}

// ---------------------------------------------------------------- ciphered save text

namespace {

// Output areas of both directions, zero-filled.
constexpr size_t kCipherBuffer = 102400;

bool isBase64Text(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return false;
    const size_t body = text.find_last_not_of('=') + 1;
    if (text.size() - body > 2) return false;
    for (size_t i = 0; i < body; ++i) {
        const char ch = text[i];
        const bool digit = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                           ch == '+' || ch == '/';
        if (!digit) return false;
    }
    return true;
}

}  // namespace

std::string AppManager::makeJsonData(const Json::Value& value) {
    const std::string text = Json::StyledWriter().write(value);
    const std::string& key = coreConfig().seedKey;
    if (key.size() != 16 || text.size() >= kCipherBuffer) return std::string();
    const char iv[16] = {0};
    std::vector<char> out(kCipherBuffer, 0);
    // The cipher refuses (-1) a text past its work area, and writes nothing then.
    const int n = tnutils::SEED_CBC_PKCS5_ENCRYPT(key.data(), iv, text.data(), static_cast<int>(text.size()),
                                                  out.data());
    if (n <= 0) return std::string();
    return base64_encode(reinterpret_cast<const unsigned char*>(out.data()), static_cast<unsigned>(n));
}

std::string AppManager::decriptJsonData(const std::string& text) {
    const std::string& key = coreConfig().seedKey;
    if (key.size() != 16 || !isBase64Text(text)) return std::string();
    const std::string bytes = base64_decode(text);
    if (bytes.empty() || bytes.size() > kCipherBuffer) return std::string();
    const char iv[16] = {0};
    std::vector<char> out(kCipherBuffer, 0);
    // -1 for a length the cipher does not take and for a last block without valid padding.
    const int n =
        tnutils::SEED_CBC_PKCS5_DECRYPT(key.data(), iv, bytes.data(), static_cast<int>(bytes.size()), out.data());
    if (n <= 0) return std::string();
    // The plain text ends before its padding. A damaged block that left the padding whole
    // still garbles its text: only a JSON text without a NUL is the text of a save.
    std::string plain(out.data(), static_cast<size_t>(n));
    Json::Value parsed;
    if (plain.find('\0') != std::string::npos || !safejson::parse(plain, parsed, safejson::fileText()))
        return std::string();
    return plain;
}

// ---------------------------------------------------------------- load

bool AppManager::loadSaveDataInfo() { return loadModel(kInfoFile, m_saveInfoData, nullptr); }

bool AppManager::loadSaveData() { return loadModel(mahjongFileName(m_userIndex), m_saveData_mh, nullptr); }

bool AppManager::loadSaveData_sc() { return loadModel(shisenFileName(), m_saveData, nullptr); }

std::string AppManager::loadSaveDataIndex(int n) {
    std::string text;
    if (!readSaveText(mahjongFileName(n), text)) return std::string();
    return text;
}

// ---------------------------------------------------------------- save

bool AppManager::saveSaveData() {
    bool ok = false;
    if (m_saveData_mh != nullptr) {
        m_saveData_mh->setSaveIdx(m_saveData_mh->getSaveIdx() + 1);
        ok = writeSaveText(mahjongFileName(m_userIndex), m_saveData_mh->toJsonStr());
    }
    bool okSc = saveSaveData_sc();
    return ok && okSc;
}

bool AppManager::saveSaveData_sc() {
    if (m_saveData == nullptr) return false;
    m_saveData->setSaveIdx(m_saveData->getSaveIdx() + 1);
    return writeSaveText(shisenFileName(), m_saveData->toJsonStr());
}

bool AppManager::saveSaveDataInfo() {
    if (m_saveInfoData == nullptr) return false;
    return writeSaveText(kInfoFile, m_saveInfoData->toJsonStr());
}

// ---------------------------------------------------------------- start-up load

void AppManager::loadSaveFilesAtStart() {
    loadModel(kInfoFile, m_saveInfoData, &m_bSaveInfoLoaded);
    m_userIndex = static_cast<int>(m_saveInfoData->getAppData(0, 1));
    m_userName = m_saveInfoData->getUserName(m_userIndex);

    bool tookMahjong = false;
    bool tookShisen = false;
    loadModel(mahjongFileName(m_userIndex), m_saveData_mh, &tookMahjong);
    loadModel(shisenFileName(), m_saveData, &tookShisen);
    m_bSaveDataLoaded_mh = tookMahjong;
    m_bSaveDataLoaded = tookShisen;

    // A progress that took no text (missing, empty, unreadable or refused file) starts from
    // the fresh defaults of its own game only; the other game's progress stays as loaded.
    bool save = false;
    if (!tookMahjong) {
        initSaveData_mh();
        save = true;
    }
    if (!tookShisen) {
        initSaveData_sc();
        save = true;
    }
    if (m_saveData_mh->getFileVersion() < 1) {
        m_saveData_mh->setFileVersion(1);
        save = true;
    }
    if (save) saveSaveData();

    // Owner check: a progress named by the game services for another user is replaced by the
    // current user's own file, or by fresh Mahjong defaults when none is found.
    if (m_saveData_mh->getSaveSvrNameOn() && !tnutils::iequals(m_saveData_mh->getSaveName(), m_userName)) {
        const int count = std::min(static_cast<int>(m_saveInfoData->getAppData(0, 0)), kMaxOwnerSearch);
        bool found = false;
        for (int n = 0; n < count; ++n) {
            std::string text = loadSaveDataIndex(n);
            SaveData_mh probe;
            probe.setData(text);
            if (tnutils::iequals(probe.getSaveName(), m_userName)) {
                m_saveData_mh->setData(text);
                found = true;
                break;
            }
        }
        if (!found) {
            initSaveData_mh();
            saveSaveData();
        }
    }
}

// ---------------------------------------------------------------- cloud sync

void AppManager::syncSavedGameData() {
    if (m_saveData_mh != nullptr) {
        m_saveData_mh->setSaveIdx(m_saveData_mh->getSaveIdx() + 1);
        Json::Value command(Json::objectValue);
        command["cmd"] = "changejavadata";
        command["value"] = m_saveData_mh->toJsonStr();
        tnPlayGameMessage(command);
    }
    syncSavedGameData_sc();
}

void AppManager::syncSavedGameData_sc() {
    if (m_saveData == nullptr) return;
    m_saveData->setSaveIdx(m_saveData->getSaveIdx() + 1);
    Json::Value command(Json::objectValue);
    command["cmd"] = "changejavadata_second";
    command["filename"] = "scsave.dat";
    command["value"] = m_saveData->toJsonStr();
    tnPlayGameMessage(command);
}

void AppManager::checkSaveFileIdName(std::string loginName, std::string text) {
    m_userName = loginName;
    m_saveInfoData->setUserIndexName(m_userIndex, loginName);
    saveSaveDataInfo();
    m_saveData_mh->setData(text, safejson::Comments::Refuse);
    saveSaveData();
    syncSavedGameData();
}

void AppManager::syncLoadGameData_sc(std::string fileName, std::string text) {
    (void)fileName;
    m_saveData->setData(text, safejson::Comments::Refuse);
    saveSaveData_sc();
}
