// Client of the maker's more-games catalogue: fetches the main and the category document,
// keeps the apps meant for this device and app, caches their icons and six art images in the
// writable directory, verifies that every cached image loads, marks installed apps and then
// reports itself ready.
#pragma once

#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Ref.h"

namespace http {
class Client;
class Response;
}  // namespace http

enum TOVE_OS : uint8_t { TOVE_OS_ANDROID = 0, TOVE_OS_IOS = 1 };
enum TOVE_IMGTYPE : uint8_t { TOVE_IMGTYPE_WEBP = 0, TOVE_IMGTYPE_PNG = 1 };
enum TOVE_SCREEN : uint8_t { TOVE_SCREEN_ROW = 0, TOVE_SCREEN_COL = 1 };

// One catalogue app.
struct _IconInfo {
    int state = 0;     // 1 = image file present; after the final check 1 = app installed
    std::string path;  // the image URL until the file is present, then the local path
    std::string id;    // the app's store id
};

struct _EtcImgInfo {
    int state = 0;  // 1 = file present
    std::string path;
};

enum { ETC_BG = 0, ETC_GOTIT, ETC_ICONBACK, ETC_MORE, ETC_START, ETC_CLOSE, ETC_COUNT };

// The six art paths in the order of g_etcInfo.
struct _MoreEtcImgInfo {
    std::string path[ETC_COUNT];
};

extern _EtcImgInfo g_etcInfo[ETC_COUNT];

class MoreManager : public engine::Ref {
 public:
    static MoreManager* getInstance();
    static void closeInstance();

    void connect_cdn(TOVE_OS os, TOVE_IMGTYPE imgType, TOVE_SCREEN screen, const std::string& ownId,
                     const std::string& country, bool noAutoShow);
    void setMoreJson_main(std::string json);
    void connect_cdn_new(const char* url);
    void setMoreJson(std::string json);
    void setEtcProc(char i);
    void package_install_check();
    bool isMoreViewOk();
    void getIconlist(_IconInfo (&icons)[12], _MoreEtcImgInfo& art);
    static void parse(std::vector<std::string>& out, const std::string& text, char delimiter);
    void setPackagename(char* id);
    bool is_exist_file(const std::string& path);

    ~MoreManager() override;

    TOVE_OS m_os = TOVE_OS_ANDROID;
    TOVE_SCREEN m_screen = TOVE_SCREEN_COL;
    int16_t m_rate = 10;
    bool m_bReady = false;
    bool m_bFirstCheck = true;
    bool m_bNoAutoShow = false;
    int16_t m_iconCount = 0;
    uint16_t m_artCount = 0;
    std::string m_imgExt;
    std::string m_ownId;
    std::string m_country;
    std::vector<_IconInfo> m_icons;
    std::vector<std::string> m_installed;

    static MoreManager* m_Instance;

 private:
    MoreManager();
    void requestDocument(const std::string& url, void (MoreManager::*apply)(std::string));
    void requestImage(const std::string& url, bool art);
    void onImage(http::Response* response, bool art);

    std::string m_mainUrl;
};

extern "C" {
JNIEXPORT jint JNICALL Java_com_tovelan_util_MoreManager_NativeMoreSet(JNIEnv* env, jclass cls, jstring osKey,
                                                                      jstring imgType, jstring country,
                                                                      jstring ownAppId, jstring extra, jint screen,
                                                                      jint autoFlag);
JNIEXPORT void JNICALL Java_com_tovelan_util_MoreManager_NativeInstallPackage(JNIEnv* env, jclass cls,
                                                                             jstring packageId);
}
