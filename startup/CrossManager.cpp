#include "startup/CrossManager.h"

#include <cstdio>

#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "javabridge/Jni.h"
#include "startup/JavaStatic.h"

namespace {

constexpr const char* kCrossClass = "com/tovelan/util/CrossManager";

engine::KeyValueStore* store() { return engine::KeyValueStore::getInstance(); }

std::string indexed(const char* format, int i) {
    char key[64];
    std::snprintf(key, sizeof key, format, i);
    return key;
}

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
    m_Instance = nullptr;
    old->release();
}

bool CrossManager::init() { return true; }
void CrossManager::setCrossKind(std::string) {}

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
    return store()->getInt("CDN_CROSS_SCREEN_ORIENTAL", 1) == 1 ? "col" : "row";
}
void CrossManager::setCrossCDNOrientation(Oriental_ o) { putInt("CDN_CROSS_SCREEN_ORIENTAL", int(o)); }

void cross_goMarketApp(int kind, const std::string& package) {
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
    if (director && !director->isEngineThread())
        director->runOnEngineThread([] { CrossManager::getInstance(); });
    else
        CrossManager::getInstance();
    return 0;
}
