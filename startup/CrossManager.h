// The native end of cross-promotion: settings shared with the Java side that describe a short
// list of promotion entries and a few notification preferences, plus the calls into the Java
// class com/tovelan/util/CrossManager.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "engine/Ref.h"

// setCrossCDNOrientation takes one of these values, while getCrossCDNOrientation gives a
// std::string, so what the getter returns cannot be passed straight back to the setter.
enum Oriental_ { ORIENTAL_ROW = 0, ORIENTAL_COL = 1 };

// The constructor is private, so other code gets its object from getInstance and ends it with
// purgeCrossManager. The object is counted through engine::Ref. Getters and setters that take an
// int first argument work on one promotion entry, the others on a single setting.
class CrossManager : public engine::Ref {
 public:
    static CrossManager* getInstance();
    static void purgeCrossManager();

    bool init();
    void setCrossKind(std::string kind);

    void setCrossCDNEnable(bool on);
    // This getter reads the member directly and is const. The other getters are neither inline nor
    // const, so they cannot be called through a const reference.
    bool getCrossCDNEnable() const { return m_bCrossCDNEnable; }

    bool getCrossOn();
    void setCrossOn(bool on);
    int getCrossCnt();
    void setCrossCnt(int n);
    int getCrossIndex();
    void setCrossIndex(int i);
    std::string getCrossUrl(int i);
    void setCrossUrl(int i, const std::string& s);
    std::string getCrossPackage(int i);
    void setCrossPackage(int i, const std::string& s);
    std::string getNotiOnKoreanAppname();
    void setNotiOnKoreanAppname(const std::string& name);
    std::string getCountry();
    void setCountry(const std::string& s);
    std::string getLanguage();
    void setLanguage(const std::string& s);
    std::string getAID();
    void setAID(const std::string& s);
    int getPlayCnt();
    void setPlayCnt(int n);
    bool getNotiOn();
    void setNotiOn(bool on);
    std::string getCrossOs();
    void setCrossOs(const std::string& s);
    std::string getCrossSize();
    void setCrossSize(const std::string& s);
    std::string getCrossImgExt();
    void setCrossImgExt(const std::string& s);
    std::string getNotiOnLang();
    void setNotiOnLang(const std::string& s);
    bool getNotiRegEnd();
    void setNotiRegEnd(bool on);
    int getCDNCrossStartPlayCnt();
    void setCDNCrossStartPlayCnt(int n);
    bool getCDNCrossStartOn();
    void setCDNCrossStartOn(bool on);
    int getCDNCrossDelayPlayCnt();
    void setCDNCrossDelayPlayCnt(int n);
    int getCDNCrossSkipPlayCnt();
    void setCDNCrossSkipPlayCnt(int n);
    std::string getCrossCDNOrientation();
    void setCrossCDNOrientation(Oriental_ o);

    // Ingest of promotion documents and the notification topics (driven by the Java side).
    void setCrossJson(const std::string& json);
    void setCrossCDNJson(const std::string& json);
    void checkPushTopic();
    void setPushTopic(bool on);
    // Being static, this can be called without creating the singleton, and the caller owns the
    // vector that receives the pieces.
    static void parse(std::vector<std::string>& out, const std::string& text, char delimiter);
    // "notion_" and the language's topic code.
    std::string getNotiTopic();

    ~CrossManager() override;

 private:
    CrossManager();
    // An entry whose image file name could leave the writable directory is not taken.
    bool imageNameUsable(const std::string& url);
    // Both strings have the same type, so a call with url and package swapped still compiles; keep
    // the order.
    void addEntry(int index, const std::string& url, const std::string& package);
    void finishEntries(int count);
    void showNotiToast(const char* notice);
    bool m_bCrossCDNEnable = false;
    // One pointer shared by the whole program. This line only declares it, so exactly one source
    // file has to define it.
    static CrossManager* m_Instance;
};

// The cross_ functions are free functions, so calling them takes no CrossManager object.
void cross_goMarketApp(int kind, const std::string& package);
std::string cross_getDeviceCountry();
std::string cross_getDeviceLanguage();
void cross_setSubscribeTopic(const std::string& topic);
void cross_setUnsubscribeTopic(const std::string& topic);
void cross_toast(const char* text);
void cross_sendAnalytics(const std::string& event, const std::string& params);

// Java finds this function by its exported name, which spells the package, class and method;
// renaming any of them on one side only breaks the lookup. The jclass argument means the Java
// method is static. Its parameters must stay in this order: three strings, an int, then two
// strings, with an int returned.
extern "C" JNIEXPORT jint JNICALL Java_com_tovelan_util_CrossManager_NativeCrossSet(JNIEnv* env, jclass cls,
                                                                                    jstring s1, jstring s2,
                                                                                    jstring s3, jint x, jstring s4,
                                                                                    jstring s5);
