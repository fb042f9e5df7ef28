/*
 * Keeps cross-promotion and notification settings in the key-value store, so they outlast the
 * object, and reaches the device through static Java calls. setCrossJson() and setCrossCDNJson()
 * turn documents into numbered URL and package entries through addEntry() and finishEntries();
 * both write the same slots, so the later document replaces the earlier. The image extension must
 * be stored before either runs, and setCrossJson() also needs the app id, country, size, OS and
 * play count. checkPushTopic() and setPushTopic() keep the topic subscriptions in line with the
 * stored language.
 */
#include "startup/CrossManager.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileService.h"
#include "engine/KeyValueStore.h"
#include "foundation/tnutils.h"
#include "http/Client.h"
#include "http/Request.h"
#include "http/Response.h"
#include "javabridge/Jni.h"
#include "startup/CacheName.h"
#include "startup/CountryFilter.h"
#include "startup/JavaStatic.h"
#include "startup/JsonRead.h"

namespace {

using countryfilter::isEmptyValue;

constexpr const char* kCrossClass = "com/tovelan/util/CrossManager";

engine::KeyValueStore* store() { return engine::KeyValueStore::getInstance(); }

// The format must hold exactly one %d: "CDN_CROSS_URL%d" with 3 gives "CDN_CROSS_URL3".
std::string indexed(const char* format, int i) {
    char key[64];
    std::snprintf(key, sizeof key, format, i);
    return key;
}

// This and the two helpers below flush after each write, so a setting does not wait for a later
// save.
void putBool(const std::string& key, bool v) {
    store()->setBool(key, v);
    store()->flush();
}
void putInt(const std::string& key, int v) {
    store()->setInt(key, v);
    store()->flush();
}
void putString(const std::string& key, const std::string& v) {
    store()->setString(key, v);
    store()->flush();
}

}  // namespace

CrossManager* CrossManager::m_Instance = nullptr;

CrossManager::CrossManager() = default;
CrossManager::~CrossManager() = default;

CrossManager* CrossManager::getInstance() {
    if (!m_Instance) {
        m_Instance = new CrossManager();
        m_Instance->init();
    }
    return m_Instance;
}

void CrossManager::purgeCrossManager() {
    if (!m_Instance) return;
    CrossManager* old = m_Instance;
    // Cleared before the release, so a getInstance() call during destruction cannot return the
    // dying object.
    m_Instance = nullptr;
    old->release();
}

bool CrossManager::init() { return true; }
void CrossManager::setCrossKind(std::string) {}

// Switching off resets the flag, count and index but leaves the URL and package slots stored; a
// count of 0 marks them as unused.
void CrossManager::setCrossCDNEnable(bool on) {
    m_bCrossCDNEnable = on;
    if (on) return;
    setCrossOn(false);
    setCrossCnt(0);
    setCrossIndex(0);
}

bool CrossManager::getCrossOn() { return store()->getBool("CDN_CROSS_ON", false); }
void CrossManager::setCrossOn(bool on) { putBool("CDN_CROSS_ON", on); }
int CrossManager::getCrossCnt() { return store()->getInt("CDN_CROSS_CNT", 0); }
void CrossManager::setCrossCnt(int n) { putInt("CDN_CROSS_CNT", n); }
int CrossManager::getCrossIndex() { return store()->getInt("CDN_CROSS_IDX", 0); }
void CrossManager::setCrossIndex(int i) { putInt("CDN_CROSS_IDX", i); }
// An unset slot reads as "empty", which isEmptyValue() treats as absent.
std::string CrossManager::getCrossUrl(int i) { return store()->getString(indexed("CDN_CROSS_URL%d", i), "empty"); }
void CrossManager::setCrossUrl(int i, const std::string& s) { putString(indexed("CDN_CROSS_URL%d", i), s); }
std::string CrossManager::getCrossPackage(int i) {
    return store()->getString(indexed("CDN_CROSS_PACKAGE%d", i), "empty");
}
void CrossManager::setCrossPackage(int i, const std::string& s) { putString(indexed("CDN_CROSS_PACKAGE%d", i), s); }
std::string CrossManager::getNotiOnKoreanAppname() { return store()->getString("CDN_CROSS_NOTION_KOAPPNAME", ""); }
void CrossManager::setNotiOnKoreanAppname(const std::string& name) { putString("CDN_CROSS_NOTION_KOAPPNAME", name); }
std::string CrossManager::getCountry() { return store()->getString("CDN_CROSS_COUNTRY", ""); }
void CrossManager::setCountry(const std::string& s) { putString("CDN_CROSS_COUNTRY", s); }
std::string CrossManager::getLanguage() { return store()->getString("CDN_CROSS_LANG", ""); }
void CrossManager::setLanguage(const std::string& s) { putString("CDN_CROSS_LANG", s); }
std::string CrossManager::getAID() { return store()->getString("CDN_CROSS_APPID", ""); }
void CrossManager::setAID(const std::string& s) { putString("CDN_CROSS_APPID", s); }
int CrossManager::getPlayCnt() { return store()->getInt("CDN_CROSS_PLCNT", 0); }
void CrossManager::setPlayCnt(int n) { putInt("CDN_CROSS_PLCNT", n); }
// On by default, so notifications count as accepted until something stores false.
bool CrossManager::getNotiOn() { return store()->getBool("CDN_CROSS_NOTION", true); }
void CrossManager::setNotiOn(bool on) { putBool("CDN_CROSS_NOTION", on); }
std::string CrossManager::getCrossOs() { return store()->getString("CDN_CROSS_OS", ""); }
void CrossManager::setCrossOs(const std::string& s) { putString("CDN_CROSS_OS", s); }
std::string CrossManager::getCrossSize() { return store()->getString("CDN_CROSS_SIZE", ""); }
void CrossManager::setCrossSize(const std::string& s) { putString("CDN_CROSS_SIZE", s); }
std::string CrossManager::getCrossImgExt() { return store()->getString("CDN_CROSS_IMGEXT", ""); }
void CrossManager::setCrossImgExt(const std::string& s) { putString("CDN_CROSS_IMGEXT", s); }
std::string CrossManager::getNotiOnLang() { return store()->getString("CDN_CROSS_NOTION_LANG", ""); }
void CrossManager::setNotiOnLang(const std::string& s) { putString("CDN_CROSS_NOTION_LANG", s); }
bool CrossManager::getNotiRegEnd() { return store()->getBool("CDN_CROSS_NOTIREGEND", false); }
void CrossManager::setNotiRegEnd(bool on) { putBool("CDN_CROSS_NOTIREGEND", on); }
int CrossManager::getCDNCrossStartPlayCnt() { return store()->getInt("CDN_CROSS_START_CNT", 0); }
void CrossManager::setCDNCrossStartPlayCnt(int n) { putInt("CDN_CROSS_START_CNT", n); }
bool CrossManager::getCDNCrossStartOn() { return store()->getBool("CDN_CROSS_START_ON", false); }
void CrossManager::setCDNCrossStartOn(bool on) { putBool("CDN_CROSS_START_ON", on); }
int CrossManager::getCDNCrossDelayPlayCnt() { return store()->getInt("CDN_CROSS_DELAY_CNT", 0); }
void CrossManager::setCDNCrossDelayPlayCnt(int n) { putInt("CDN_CROSS_DELAY_CNT", n); }
int CrossManager::getCDNCrossSkipPlayCnt() { return store()->getInt("CDN_CROSS_SKIP_CNT", 0); }
void CrossManager::setCDNCrossSkipPlayCnt(int n) { putInt("CDN_CROSS_SKIP_CNT", n); }
std::string CrossManager::getCrossCDNOrientation() {
    // A missing value counts as 1 and gives "col"; any stored value other than 1 gives "row".
    return store()->getInt("CDN_CROSS_SCREEN_ORIENTAL", 1) == 1 ? "col" : "row";
}
void CrossManager::setCrossCDNOrientation(Oriental_ o) { putInt("CDN_CROSS_SCREEN_ORIENTAL", int(o)); }

void cross_goMarketApp(int kind, const std::string& package) {
    // The signature stands for an int and a String with no result; the arguments of callVoid()
    // must keep to it.
    JavaStatic call(kCrossClass, "cross_goMarketApp", "(ILjava/lang/String;)V");
    if (!call.ok()) return;
    call.callVoid(jint(kind), call.str(package));
}

std::string cross_getDeviceCountry() { return javaStaticString(kCrossClass, "cross_getCountry"); }
std::string cross_getDeviceLanguage() { return javaStaticString(kCrossClass, "cross_getLanguage"); }
void cross_setSubscribeTopic(const std::string& topic) {
    javaStaticVoidString(kCrossClass, "cross_setSubscribeTopic", topic);
}
void cross_setUnsubscribeTopic(const std::string& topic) {
    javaStaticVoidString(kCrossClass, "cross_setUnsubscribeTopic", topic);
}
void cross_toast(const char* text) { javaStaticVoidString(kCrossClass, "cross_makeToast", text ? text : ""); }

void cross_sendAnalytics(const std::string& event, const std::string& params) {
    JavaStatic call(kCrossClass, "cross_sendAnalytics", "(Ljava/lang/String;Ljava/lang/String;)V");
    if (!call.ok()) return;
    jstring e = call.str(event);
    jstring p = call.str(params);
    call.callVoid(e, p);
}

extern "C" JNIEXPORT jint JNICALL Java_com_tovelan_util_CrossManager_NativeCrossSet(JNIEnv* env, jclass, jstring s1,
                                                                                    jstring s2, jstring s3, jint,
                                                                                    jstring s4, jstring s5) {
    // The texts are copied (and their Java chars released) but change no setting.
    const std::string copies[5] = {javabridge::Jni::toUtf8(env, s1), javabridge::Jni::toUtf8(env, s2),
                                   javabridge::Jni::toUtf8(env, s3), javabridge::Jni::toUtf8(env, s4),
                                   javabridge::Jni::toUtf8(env, s5)};
    (void)copies;
    // The singleton belongs to the engine thread.
    engine::Director* director = engine::Director::peekInstance();
    // Only a call from another thread is queued. With no director, or already on the engine
    // thread, the instance is created at once.
    if (director && !director->isEngineThread())
        director->runOnEngineThread([] { CrossManager::getInstance(); });
    else
        CrossManager::getInstance();
    return 0;
}

// ---- ingest of promotion documents and notification topics ----

namespace {

bool beginsWith(const std::string& s, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return s.size() >= n && tnutils::iequals(s.substr(0, n), prefix);
}

// Fetches the image into the writable directory under the URL's last path part unless that
// file is there; a name that could leave the directory is not used.
void downloadImage(const std::string& url) {
    const std::string local = cachename::writablePathFor(cachename::lastPathPart(url));
    // Any size from 0 up means the file exists, so an image is not fetched again under the same
    // name; changed artwork needs a new file name.
    if (local.empty() || engine::FileService::getInstance()->fileSize(local) >= 0) return;
    http::Request* request = http::Request::create();
    request->setUrl(url);
    request->setMethod(http::Method::GET);
    // Captures just the path, by value, so the reply does not depend on CrossManager still
    // existing. A failed request writes nothing, which leaves the next ingest free to try again.
    request->setCallback([local](http::Client*, http::Response* response) {
        if (!response || !response->succeeded() || response->status() != 200) return;
        const std::vector<char>& body = response->body();
        engine::FileService::getInstance()->writeBytes(local, std::vector<uint8_t>(body.begin(), body.end()));
    });
    http::Client::getInstance()->send(request);
}

}  // namespace

// Tests the same URL plus extension that addEntry() builds: "img/a" with "png" is judged as
// "a.png". Callers ask first, so a refused name takes no slot.
bool CrossManager::imageNameUsable(const std::string& url) {
    return cachename::isSafe(cachename::lastPathPart(url + "." + getCrossImgExt()));
}

void CrossManager::parse(std::vector<std::string>& out, const std::string& text, char delimiter) {
    tnutils::parse(out, text, delimiter);
}

void CrossManager::addEntry(int index, const std::string& url, const std::string& package) {
    // The extension is joined here, so the stored URL is complete and later changes to the
    // extension do not affect it.
    const std::string full = url + "." + getCrossImgExt();
    setCrossUrl(index, full);
    setCrossPackage(index, package);
    setCrossOn(true);
    downloadImage(full);
}

// Runs after the entries are written. When a list shrinks from five to two, slots 2 to 4 keep old
// values, and the count of 2 is what excludes them.
void CrossManager::finishEntries(int count) {
    setCrossCnt(count);
    setCrossIndex(0);
}

// Text that does not parse, a deny list naming this app, too few plays or an unfinished wait each
// end the call early, leaving the entries of an earlier document in place.
void CrossManager::setCrossJson(const std::string& json) {
    Json::Value doc;
    if (!jsonread::parse(json, doc)) return;
    const std::string ownId = getAID();

    const std::string deny = jsonread::str(doc, "DENY_APPID", "empty");
    if (!isEmptyValue(deny)) {
        std::vector<std::string> ids;
        parse(ids, deny, '|');
        for (const std::string& id : ids)
            if (tnutils::iequals(id, ownId)) return;
    }

    const int startCount = jsonread::integer(doc, "START_PLAY_COUNT", 0);
    const int execCount = jsonread::integer(doc, "EXEC_PLAY_COUNT", 0);
    // Stored before the play-count test, so the newest thresholds are kept even when the document
    // goes no further.
    setCDNCrossStartPlayCnt(startCount);
    setCDNCrossDelayPlayCnt(execCount);
    if (getPlayCnt() < startCount) return;
    // Seeding the counter with execCount lets the first eligible document through at once. With
    // execCount 3 it goes 3, then 4, and passes; after the reset to 0 the next two calls stop at 1
    // and 2, and the third passes again.
    if (!getCDNCrossStartOn()) {
        setCDNCrossStartOn(true);
        setCDNCrossSkipPlayCnt(execCount);
    }
    setCDNCrossSkipPlayCnt(getCDNCrossSkipPlayCnt() + 1);
    if (getCDNCrossSkipPlayCnt() < execCount) return;

    std::string country = getCountry();
    // The text "null" is treated as an unknown country, for which keeps() admits only entries with
    // both lists open.
    if (tnutils::iequals(country, "null")) country.clear();
    // These settings serve as member names within each entry, so the stored size picks the image
    // URL and the stored OS picks the package.
    const std::string urlKey = getCrossSize();
    const std::string packageKey = getCrossOs();
    int kept = 0;
    const Json::Value& packages = jsonread::member(doc, "PACKAGE");
    if (packages.isArray()) {
        for (Json::ArrayIndex k = 0; k < packages.size(); ++k) {
            const Json::Value& entry = packages[k];
            const std::string allow = jsonread::str(entry, "ALLOW_CONTRY_CODE", "empty");
            const std::string denied = jsonread::str(entry, "DENY_CONTRY_CODE", "empty");
            const std::string url = jsonread::str(entry, urlKey, "empty");
            const std::string package = jsonread::str(entry, packageKey, "empty");
            if (isEmptyValue(url) || isEmptyValue(package)) continue;
            // The app does not promote itself.
            if (tnutils::iequals(package, ownId)) continue;
            const bool keep = countryfilter::keeps(allow, denied, country);
            if (!keep || !imageNameUsable(url)) continue;
            // The index grows only for entries that pass, so slots have no gaps: if entries 0 and
            // 2 of three pass, they fill slots 0 and 1.
            addEntry(kept++, url, package);
        }
    }
    // Also reached when PACKAGE is missing or not an array; the count then becomes 0.
    finishEntries(kept);
    // While the flag is off the counter stays at or above execCount, so the next document with the
    // same value is tried without a new wait.
    if (getCrossOn()) setCDNCrossSkipPlayCnt(0);
}

// Unlike setCrossJson(), applies no play-count, country or own-app test. The id goes into the
// package slot, and a document without a usable list sets the count to 0.
void CrossManager::setCrossCDNJson(const std::string& json) {
    Json::Value doc;
    if (!jsonread::parse(json, doc)) return;
    int kept = 0;
    const Json::Value& list = jsonread::member(doc, "notilist");
    if (list.isArray()) {
        for (Json::ArrayIndex k = 0; k < list.size(); ++k) {
            const std::string url = jsonread::str(list[k], "url", "empty");
            const std::string id = jsonread::str(list[k], "id", "empty");
            if (isEmptyValue(url) || isEmptyValue(id) || !imageNameUsable(url)) continue;
            addEntry(kept++, url, id);
        }
    }
    finishEntries(kept);
}

// Maps the stored language to one topic by its first two letters: "ko_KR" gives "notion_ko", and a
// language not handled here, such as "pl", gives "notion_en".
std::string CrossManager::getNotiTopic() {
    const std::string lang = getLanguage();
    const std::string two = lang.substr(0, 2);
    static const char* const kOwn[] = {"ko", "ja", "es", "ru", "pt", "de", "fr", "it", "th", "vi", "hi", "tr"};
    std::string code = "en";
    for (const char* c : kOwn)
        if (tnutils::iequals(two, c)) code = c;
    // Indonesian has an older code, "in", and a current one, "id"; both lead to "notion_in".
    if (tnutils::iequals(two, "in") || tnutils::iequals(two, "id")) code = "in";
    // Chinese is split by the longer prefix: "zh_HK" gives "zh_tw", while "zh_CN" matches none of
    // the prefixes and gives "zh_cn".
    if (tnutils::iequals(two, "zh"))
        code = beginsWith(lang, "zh_TW") || beginsWith(lang, "zh_HK") || beginsWith(lang, "zh-hant") ||
                       beginsWith(lang, "zh-hk")
                   ? "zh_tw"
                   : "zh_cn";
    char topic[64];
    std::snprintf(topic, sizeof topic, "notion_%s", code.c_str());
    return topic;
}

void CrossManager::showNotiToast(const char* notice) {
    const std::tm t = engine::Clock::localTime();
    char text[1024];
    // tm_year counts from 1900 and tm_mon from 0, so 100, 0 and 5 print as 2000-01-05.
    std::snprintf(text, sizeof text, "[%s] %s (%02d-%02d-%02d)", getNotiOnKoreanAppname().c_str(), notice,
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    cross_toast(text);
}

// The first run registers the device and turns notifications on; later runs act only when the
// language has led to a different topic.
void CrossManager::checkPushTopic() {
    const std::string topic = getNotiTopic();
    const bool korean = topic == "notion_ko";
    if (!getNotiRegEnd()) {
        setNotiRegEnd(true);
        setNotiOn(true);
        setNotiOnLang(topic);
        cross_setSubscribeTopic(topic);
        // Devices with any topic but the Korean one also join a shared topic, so both
        // subscriptions have to change together.
        if (!korean) cross_setSubscribeTopic("notion_other");
        if (korean) showNotiToast("푸시 수신동의가 처리되었습니다.");
        return;
    }
    const std::string stored = getNotiOnLang();
    if (tnutils::iequals(topic, stored)) return;
    if (!stored.empty()) {
        // The old topics go before the new ones are added. From "notion_ja" to "notion_ko" the
        // shared topic must end up removed; from "notion_ja" to "notion_fr" it is dropped here and
        // joined again below.
        cross_setUnsubscribeTopic(stored);
        cross_setUnsubscribeTopic("notion_other");
    }
    // Recorded even while notifications are off, so the next check finds no change; a later
    // setPushTopic(true) does the subscribing.
    setNotiOnLang(topic);
    if (getNotiOn()) {
        cross_setSubscribeTopic(topic);
        if (!korean) cross_setSubscribeTopic("notion_other");
    }
}

// Stores the choice, which checkPushTopic() respects on a later language change, then acts on the
// topic worked out from the current language, not on the recorded one.
void CrossManager::setPushTopic(bool on) {
    setNotiOn(on);
    const std::string topic = getNotiTopic();
    const bool korean = topic == "notion_ko";
    if (on)
        cross_setSubscribeTopic(topic);
    else
        cross_setUnsubscribeTopic(topic);
    if (!korean) {
        if (on)
            cross_setSubscribeTopic("notion_other");
        else
            cross_setUnsubscribeTopic("notion_other");
    } else {
        // Only the Korean topic shows a notice, with separate wording for consent and refusal.
        showNotiToast(on ? "푸시 수신동의가 처리되었습니다." : "푸시 수신거부가 처리되었습니다.");
    }
}
