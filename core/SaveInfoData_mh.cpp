/*
 * Keeps a table of app data cells and a list of user names in one key-value store, and turns both
 * into JSON text and back. The setters and setData write the same keys that the getters and
 * toJsonStr read, so a loaded text shows at once in getAppData and getUserName. Cell (0, 0) ties
 * the two halves together: toJsonStr takes the number of names to write from it.
 */
#include "core/SaveInfoData_mh.h"

#include <algorithm>
#include <cstdio>

#include "core/SaveJson.h"
#include "foundation/UVarEncrypt.h"

namespace {

// Sub-codes listed for main codes 0 to 3, 59 cells in all. A cell outside these counts can be set
// and read but is left out of toJsonStr, so a new sub-code needs its count raised here.
const int kRanges[4] = {2, 1, 28, 28};

void appKey(char* out, size_t size, int main, int sub) { std::snprintf(out, size, "SVIFODT_MAINCD%dSUBCD%d", main, sub); }

}  // namespace

// The object owns this store; copying is deleted in the header, so the destructor frees it once.
SaveInfoData_mh::SaveInfoData_mh() : m_var(new UVarEncrypt()) {}
SaveInfoData_mh::~SaveInfoData_mh() { delete m_var; }

float SaveInfoData_mh::getAppData(int main, int sub) {
    char key[64];
    appKey(key, sizeof key, main, sub);
    return static_cast<float>(m_var->GetVarInt32(key, 0)) / 100.f;
}

void SaveInfoData_mh::setAppData(int main, int sub, float value) {
    char key[64];
    appKey(key, sizeof key, main, sub);
    m_var->SetVarInt32(key, saturateInt32(static_cast<double>(value * 100.f)));
}

std::string SaveInfoData_mh::getUserName(int n) {
    char key[64];
    std::snprintf(key, sizeof key, "SVIFODT_UIDX_%d", n);
    return m_var->GetVarString(key, "local");
}

void SaveInfoData_mh::setUserIndexName(int n, const std::string& name) {
    char key[64];
    std::snprintf(key, sizeof key, "SVIFODT_UIDX_%d", n);
    m_var->SetVarString(key, name.c_str());
}

std::string SaveInfoData_mh::toJsonStr() {
    Json::Value root(Json::objectValue);
    Json::Value list(Json::arrayValue);
    for (int m = 0; m < 4; ++m) {
        for (int s = 0; s < kRanges[m]; ++s) {
            char key[64];
            appKey(key, sizeof key, m, s);
            Json::Value e(Json::objectValue);
            e["maincode"] = m;
            e["subcode"] = s;
            e["value"] = static_cast<double>(m_var->GetVarInt32(key, 0)) / 100.0;
            list.append(e);
        }
    }
    root["appdatacnt"] = static_cast<int>(list.size());
    root["appdatalist"] = list;

    char key[64];
    appKey(key, sizeof key, 0, 0);
    // The cell holds the count x 100, so 300 gives 3 names; a negative cell gives none.
    const int count = std::min(std::max(0, m_var->GetVarInt32(key, 0) / 100), kMaxListedUsers);
    Json::Value names(Json::arrayValue);
    for (int n = 0; n < count; ++n) {
        Json::Value e(Json::objectValue);
        e["uid"] = n;
        e["uname"] = getUserName(n);
        names.append(e);
    }
    root["saveidcnt"] = count;
    root["saveidnamelist"] = names;
    return savejson::styled(root);
}


bool SaveInfoData_mh::setData(const std::string& text) {
    Json::Value root;
    if (!savejson::parse(text, root) || !root.isObject()) return false;
    savejson::forEachCounted(root, "appdatacnt", "appdatalist", [this](const Json::Value& e) {
        int m = savejson::integer(e, "maincode", 0);
        int s = savejson::integer(e, "subcode", 0);
        int v = savejson::integer(e, "value", 0);
        char key[64];
        appKey(key, sizeof key, m, s);
        // Widened before the multiplication: 30000000 x 100 is 3000000000, beyond 32 bits, and is
        // stored as 2147483647.
        m_var->SetVarInt32(key, saturateInt32(static_cast<long long>(v) * 100));
    });
    savejson::forEachCounted(root, "saveidcnt", "saveidnamelist", [this](const Json::Value& e) {
        setUserIndexName(savejson::integer(e, "uid", 0), savejson::str(e, "uname", "local"));
    });
    return true;
}
