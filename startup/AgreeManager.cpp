/*
 * Decides whether a device set to Korean has to show the agreement screen, and keeps the policy
 * version, the recheck interval and the time of the last check in the key-value store.
 * is_AgreeSceneView must run first, because it sets the time, package name and state that the
 * other methods use. A policy reply never changes its answer; it only changes what is stored, and
 * so what a later call decides. m_cdnState is 0 before a usable reply, 1 once one has been taken
 * and 2 after built-in values were saved instead.
 */
#include "startup/AgreeManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/Clock.h"
#include "engine/KeyValueStore.h"
#include "foundation/tnutils.h"
#include "http/Client.h"
#include "http/Request.h"
#include "http/Response.h"
#include "startup/JavaStatic.h"
#include "startup/JsonRead.h"
#include "startup/StartupConfig.h"

namespace {

constexpr const char* kAgreeClass = "com/tovelan/util/AgreeManager";
constexpr const char* kKeySaveTime = "AGREE_SAVETIME";
constexpr const char* kKeyPolicyVer = "POLICY_VER";
constexpr const char* kKeyChkDay = "CDN_CHKDAY";

engine::KeyValueStore* store() { return engine::KeyValueStore::getInstance(); }

std::string secondsText(int64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
    return buf;
}

void writeString(const char* key, const std::string& value) {
    store()->setString(key, value);
    store()->flush();
}

void writeInt(const char* key, int value) {
    store()->setInt(key, value);
    store()->flush();
}

}  // namespace

AgreeManager* AgreeManager::m_Instance = nullptr;

AgreeManager::AgreeManager() = default;
AgreeManager::~AgreeManager() = default;

AgreeManager* AgreeManager::getInstance() {
    if (!m_Instance) m_Instance = new AgreeManager();
    return m_Instance;
}

void AgreeManager::closeInstance() {
    if (!m_Instance) return;
    AgreeManager* old = m_Instance;
    // Cleared before the release, so a getInstance call made during teardown cannot return the
    // dying object.
    m_Instance = nullptr;
    old->release();
}

bool AgreeManager::is_AgreeSceneView() {
    const std::string language = agm_getDeviceLanguage();
    // The length test keeps substr off short strings. "ko-KR" and "KO" pass; other languages
    // return here with no state set and no request sent.
    if (language.size() < 2 || !tnutils::iequals(language.substr(0, 2), "ko")) return false;

    m_packageName = agm_getPackageName();
    m_os = "aos";
    m_bShowScreen = false;
    m_savedPolicyVer = 0;
    m_savedChkDay = 0;
    m_cdnState = 0;
    m_now = static_cast<int64_t>(engine::Clock::nowSeconds());

    const std::string savedTime = store()->getString(kKeySaveTime, "");
    m_savedPolicyVer = store()->getInt(kKeyPolicyVer, 0);
    m_savedChkDay = store()->getInt(kKeyChkDay, 0);

    // All three values must be present. A stored version of 0 counts as absent, which is how
    // json_proc makes the screen come back.
    if (!savedTime.empty() && m_savedPolicyVer != 0 && m_savedChkDay != 0) {
        const long long saved = std::atoll(savedTime.c_str());
        // atoll also gives 0 for text that is not a number, so an unreadable time is treated like
        // a missing one.
        if (saved == 0) {
            m_bShowScreen = true;
            cdn_connect();
        } else {
            // Whole days, rounded toward zero: with an interval of 7, 604799 seconds give 6 and no
            // request, while 604800 give 7 and a new check.
            const long long days = static_cast<long long>(double(m_now - saved) / 86400.0);
            if (days >= m_savedChkDay) cdn_connect();
        }
    } else {
        m_bShowScreen = true;
        cdn_connect();
    }
    return m_bShowScreen;
}

void AgreeManager::cdn_connect() {
    http::Request* request = http::Request::create();
    request->setUrl(startupConfig().documentServer + "/policy_ver_check/policy.json");
    request->setMethod(http::Method::GET);
    request->setCallback([](http::Client*, http::Response* response) {
        // A failed request leaves the stored time as it was, so a check that was due is tried
        // again on the next call.
        if (!response || !response->succeeded() || response->status() != 200) return;
        const std::vector<char>& body = response->body();
        // The text stops at the first zero byte or at the end of the body, which need not be
        // terminated.
        size_t n = 0;
        while (n < body.size() && body[n] != '\0') ++n;
        AgreeManager::getInstance()->json_proc(std::string(body.data(), n));
    });
    http::Client::getInstance()->send(request);
}

void AgreeManager::json_proc(std::string text) {
    Json::Value doc;
    if (!jsonread::parse(text, doc)) return;
    m_cdnPolicyVer = jsonread::integer(doc, "version", 0);
    m_cdnChkDay = jsonread::integer(doc, "chkday", 7);
    // Only the first reply is applied, and none after cdn_data_save has stored the built-in
    // values.
    if (m_cdnState == 0) {
        m_cdnState = 1;
        if (!m_bShowScreen) {
            // With version 3 saved and 4 received, 0 is stored and the next call shows the screen.
            // A changed interval alone is saved without asking again.
            if (m_cdnPolicyVer != m_savedPolicyVer)
                writeInt(kKeyPolicyVer, 0);
            else if (m_cdnChkDay != m_savedChkDay)
                writeInt(kKeyChkDay, m_cdnChkDay);
        }
    }
    // On a first run this stores the time alone; version and interval stay absent, so the screen
    // keeps returning until cdn_data_save runs.
    writeString(kKeySaveTime, secondsText(m_now));
}

void AgreeManager::cdn_data_save() {
    // json_proc has already stored the time in this state, so just the two received values are
    // written.
    if (m_cdnState == 1) {
        writeInt(kKeyPolicyVer, m_cdnPolicyVer);
        writeInt(kKeyChkDay, m_cdnChkDay);
        return;
    }
    // Without a reply, built-in values stand in; after 7 days the next check compares this version
    // with the server's.
    writeString(kKeySaveTime, secondsText(m_now));
    writeInt(kKeyPolicyVer, 20220101);
    writeInt(kKeyChkDay, 7);
    m_cdnState = 2;
}

void AgreeManager::click_service_policy() {
    JavaStatic call(kAgreeClass, "agm_openUrl", "(Ljava/lang/String;)V");
    if (!call.ok()) return;
    call.callVoid(call.str(startupConfig().policyServer + "/terms?game=" + m_packageName + "&lang=ko&os=" + m_os));
}

void AgreeManager::click_personal_policy() {
    JavaStatic call(kAgreeClass, "agm_openUrl", "(Ljava/lang/String;)V");
    if (!call.ok()) return;
    call.callVoid(
        call.str(startupConfig().policyServer + "/personal?game=" + m_packageName + "&lang=ko&os=" + m_os));
}

// Gives the time taken by the last is_AgreeSceneView call that passed the language test, not the
// current time.
std::string AgreeManager::get_nowTimeString() { return secondsText(m_now); }

std::string agm_getDeviceLanguage() { return javaStaticString(kAgreeClass, "agm_getLanguage"); }
std::string agm_getPackageName() { return javaStaticString(kAgreeClass, "agm_getPackage"); }
void agm_openUrl(const std::string& url) { javaStaticVoidString(kAgreeClass, "agm_openUrl", url); }
