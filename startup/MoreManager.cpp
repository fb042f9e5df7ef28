/*
 * Builds the catalogue in steps driven by HTTP answers. connect_cdn resets the state and asks for
 * the main document, setMoreJson_main finds this app's category document in it, and setMoreJson
 * fills g_etcInfo and m_icons, counting images already on disk and requesting the others. onImage
 * stores arriving images and raises m_artCount or m_iconCount; when both are complete,
 * package_install_check can set m_bReady, which isMoreViewOk and getIconlist depend on. The Java
 * entry points at the end pass their data to the engine thread, where this state belongs.
 */
#include "startup/MoreManager.h"

#include <cstdio>
#include <cstdlib>

#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileService.h"
#include "engine/Sprite.h"
#include "foundation/tnutils.h"
#include "http/Client.h"
#include "http/Request.h"
#include "http/Response.h"
#include "javabridge/Jni.h"
#include "startup/CacheName.h"
#include "startup/CountryFilter.h"
#include "startup/JsonRead.h"
#include "startup/StartupConfig.h"

_EtcImgInfo g_etcInfo[ETC_COUNT];

namespace {

using countryfilter::isEmptyValue;

bool beginsWithNone(const std::string& s) { return s.size() >= 4 && tnutils::iequals(s.substr(0, 4), "none"); }

bool imageLoads(const std::string& path) {
    return !path.empty() && engine::Sprite::createFromFile(path) != nullptr;
}

// Only status 200 counts, so the body of an error page is neither parsed as a document nor cached
// as an image.
bool answered(http::Response* response) {
    return response && response->succeeded() && response->status() == 200;
}

// Writes the body under the last path part of the request's URL; "" when the name is not safe
// or the write failed.
std::string storeBody(http::Response* response) {
    const std::string local = cachename::writablePathFor(cachename::lastPathPart(response->getRequest()->getUrl()));
    if (local.empty()) return "";
    const std::vector<char>& body = response->body();
    if (!engine::FileService::getInstance()->writeBytes(local, std::vector<uint8_t>(body.begin(), body.end())))
        return "";
    return local;
}

}  // namespace

MoreManager* MoreManager::m_Instance = nullptr;

MoreManager::MoreManager() : m_mainUrl(startupConfig().documentServer + "/moregame/main.json") {}
MoreManager::~MoreManager() = default;

MoreManager* MoreManager::getInstance() {
    if (!m_Instance) m_Instance = new MoreManager();
    return m_Instance;
}

void MoreManager::closeInstance() {
    if (!m_Instance) return;
    MoreManager* old = m_Instance;
    m_Instance = nullptr;
    old->release();
}

// Starts over but keeps m_installed, so packages reported before this call still count.
// m_bFirstCheck is set again, which makes the next isMoreViewOk a first check once more; 10 is the
// rate until a document brings its own.
void MoreManager::connect_cdn(TOVE_OS os, TOVE_IMGTYPE imgType, TOVE_SCREEN screen, const std::string& ownId,
                              const std::string& country, bool noAutoShow) {
    m_bNoAutoShow = noAutoShow;
    m_rate = 10;
    m_bReady = false;
    m_bFirstCheck = true;
    m_iconCount = 0;
    m_artCount = 0;
    m_icons.clear();
    for (_EtcImgInfo& e : g_etcInfo) e = _EtcImgInfo();

    m_os = os;
    m_screen = screen;
    m_imgExt = imgType == TOVE_IMGTYPE_PNG ? ".png" : ".webp";
    m_ownId = ownId;
    m_country = country;
    requestDocument(m_mainUrl, &MoreManager::setMoreJson_main);
}

void MoreManager::requestDocument(const std::string& url, void (MoreManager::*apply)(std::string)) {
    http::Request* request = http::Request::create();
    request->setUrl(url);
    request->setMethod(http::Method::GET);
    // The callback holds a bare pointer and no reference, so it compares self with m_Instance
    // before it touches a member. closeInstance clears m_Instance ahead of the release for the
    // same reason.
    MoreManager* self = this;
    request->setCallback([self, apply](http::Client*, http::Response* response) {
        if (m_Instance != self || !answered(response)) return;
        const std::vector<char>& body = response->body();
        (self->*apply)(std::string(body.begin(), body.end()));
    });
    http::Client::getInstance()->send(request);
}

void MoreManager::requestImage(const std::string& url, bool art) {
    http::Request* request = http::Request::create();
    request->setUrl(url);
    request->setMethod(http::Method::GET);
    MoreManager* self = this;
    request->setCallback([self, art](http::Client*, http::Response* response) {
        if (m_Instance == self) self->onImage(response, art);
    });
    http::Client::getInstance()->send(request);
}

// Two lookups lead to the next address: APPS maps the own id to a category, and CATEGORYS maps
// that category to a URL. If APPS gives "puzzle" for this app, the URL is the "puzzle" member of
// CATEGORYS. A missing entry, or a value that begins with "none", ends the chain and the catalogue
// stays not ready.
void MoreManager::setMoreJson_main(std::string json) {
    Json::Value doc;
    if (!jsonread::parse(json, doc)) return;
    const std::string category = jsonread::str(jsonread::member(doc, "APPS"), m_ownId, "none");
    if (beginsWithNone(category)) return;
    const std::string url = jsonread::str(jsonread::member(doc, "CATEGORYS"), category, "none");
    if (beginsWithNone(url)) return;
    connect_cdn_new(url.c_str());
}

void MoreManager::connect_cdn_new(const char* url) {
    requestDocument(url ? url : "", &MoreManager::setMoreJson);
}

void MoreManager::setMoreJson(std::string json) {
    Json::Value doc;
    if (!jsonread::parse(json, doc)) return;

    const std::string deny = jsonread::str(doc, "DENY_APPID", "empty");
    if (!isEmptyValue(deny)) {
        std::vector<std::string> ids;
        parse(ids, deny, '|');
        for (const std::string& id : ids)
            if (tnutils::iequals(id, m_ownId)) return;
    }

    m_rate = int16_t(jsonread::integer(doc, "RATE", 10));

    // The order must match the ETC_ enum, because the index i goes straight into g_etcInfo. Only
    // the background differs between the row and column layouts.
    const char* artKeys[ETC_COUNT] = {m_screen == TOVE_SCREEN_ROW ? "BG_IMG_URL_ROW" : "BG_IMG_URL_COL",
                                      "GOTIT_IMG_URL",
                                      "ICONBACK_IMG_URL",
                                      "MORE_IMG_URL",
                                      "START_IMG_URL",
                                      "X_IMG_URL"};
    for (int i = 0; i < ETC_COUNT; ++i) {
        g_etcInfo[i].path = jsonread::str(doc, artKeys[i], "empty");
        // One missing art key ends the whole document: m_artCount can then not reach ETC_COUNT, so
        // icons would be fetched for nothing.
        if (tnutils::iequals(g_etcInfo[i].path, "empty")) return;
        setEtcProc(char(i));
    }

    const bool ios = m_os == TOVE_OS_IOS;
    const Json::Value& packages = jsonread::member(doc, "PACKAGE");
    if (packages.isArray()) {
        for (Json::ArrayIndex k = 0; k < packages.size(); ++k) {
            const Json::Value& app = packages[k];
            const std::string allow = jsonread::str(app, ios ? "IOS_ALLOW_CONTRY_CODE" : "AOS_ALLOW_CONTRY_CODE", "empty");
            const std::string denied = jsonread::str(app, ios ? "IOS_DENY_CONTRY_CODE" : "AOS_DENY_CONTRY_CODE", "empty");
            const std::string id = jsonread::str(app, ios ? "iOS_APPID" : "AOS_PACKAGE", "empty");
            std::string url = jsonread::str(app, "IMG_URL", "empty");

            if (isEmptyValue(id) || isEmptyValue(url)) continue;
            if (tnutils::iequals(id, m_ownId)) continue;
            const bool keep = countryfilter::keeps(allow, denied, m_country);
            if (!keep) continue;

            // IMG_URL comes without an extension: with webp images, one ending in icons/a becomes
            // icons/a.webp, and a.webp is the name looked for in the cache.
            url += m_imgExt;
            // An address whose file name could reach outside the cache is not taken.
            const std::string local = cachename::writablePathFor(cachename::lastPathPart(url));
            if (local.empty()) continue;
            _IconInfo info;
            info.id = id;
            if (is_exist_file(local)) {
                info.state = 1;
                info.path = local;
            } else {
                info.path = url;
            }
            m_icons.push_back(info);
        }
    }

    // Counting and requesting wait until the list is whole, because m_icons.size() is the target
    // that onImage compares m_iconCount with.
    for (const _IconInfo& info : m_icons) {
        if (info.state == 1)
            ++m_iconCount;
        else
            requestImage(info.path, false);
    }
    // With everything on disk no answer will arrive to start the check, so it is started here.
    // With 12 icons present out of 14 it is left to onImage; art that is still missing is caught
    // inside the check itself.
    if (m_iconCount >= 12 && size_t(m_iconCount) == m_icons.size()) package_install_check();
}

// The entry's path stays the full URL until a file is there, since onImage finds the entry by
// comparing it with the request's URL.
void MoreManager::setEtcProc(char i) {
    if (i < 0 || i >= ETC_COUNT) return;
    _EtcImgInfo& e = g_etcInfo[int(i)];
    e.path += m_imgExt;
    const std::string local = cachename::writablePathFor(cachename::lastPathPart(e.path));
    // An unusable file name can never be cached: the catalogue then stays not ready.
    if (local.empty()) return;
    if (is_exist_file(local)) {
        ++m_artCount;
        e.path = local;
        e.state = 1;
    } else {
        requestImage(e.path, true);
    }
}

// One answer can serve several entries: if two apps share an icon URL, the first answer switches
// both to the local path and adds 2 to m_iconCount. The second answer then matches nothing, grew
// stays 0 and no check follows.
void MoreManager::onImage(http::Response* response, bool art) {
    if (!answered(response)) return;
    const std::string local = storeBody(response);
    if (local.empty()) return;
    const std::string& url = response->getRequest()->getUrl();
    int grew = 0;
    if (art) {
        for (_EtcImgInfo& e : g_etcInfo) {
            if (e.path != url) continue;
            e.state = 1;
            e.path = local;
            ++m_artCount;
            ++grew;
        }
        // The check runs once per growth and never again once the catalogue is ready.
        if (grew > 0 && m_artCount == ETC_COUNT) package_install_check();
    } else {
        for (_IconInfo& info : m_icons) {
            if (info.path != url) continue;
            info.state = 1;
            info.path = local;
            ++m_iconCount;
            ++grew;
        }
        if (grew > 0 && size_t(m_iconCount) == m_icons.size() && m_iconCount > 11) package_install_check();
    }
}

// The last gate before m_bReady. Images are loaded one by one up to the first failure; that file
// is deleted, so a later connect_cdn finds it missing and requests it again. The meaning of an
// icon's state changes here: allPresent first takes in the old value, 1 for file present, then
// state is zeroed and set to 1 again just for ids in m_installed.
void MoreManager::package_install_check() {
    if (m_bReady) return;
    if (m_artCount != ETC_COUNT || m_iconCount < 12 || size_t(m_iconCount) != m_icons.size()) return;

    engine::FileService* files = engine::FileService::getInstance();
    for (_EtcImgInfo& e : g_etcInfo) {
        if (e.path.empty()) return;
        if (!imageLoads(e.path)) {
            files->removeFile(e.path);
            e.path.clear();
            e.state = 0;
            return;
        }
    }
    bool allPresent = true;
    for (_IconInfo& info : m_icons) {
        if (info.state != 1) allPresent = false;
        info.state = 0;
        if (info.path.empty()) return;
        if (!imageLoads(info.path)) {
            files->removeFile(info.path);
            info.path.clear();
            return;
        }
    }
    if (!allPresent) return;
    for (const _EtcImgInfo& e : g_etcInfo)
        if (e.state != 1) return;

    for (const std::string& id : m_installed)
        for (_IconInfo& info : m_icons)
            if (tnutils::iequals(info.id, id)) info.state = 1;
    m_bReady = true;
}

// The first call after connect_cdn uses up the draw even if the catalogue is not ready yet. With
// m_rate 10, remainders 0 to 9 out of 0 to 99 say yes, about one time in ten; a rate of 0 says no
// and 100 says yes. Later calls return m_bReady without a draw.
bool MoreManager::isMoreViewOk() {
    if (m_bFirstCheck) {
        m_bFirstCheck = false;
        if (m_bNoAutoShow || !m_bReady) return false;
        std::srand(unsigned(engine::Clock::nowSeconds()));
        return std::rand() % 100 < m_rate;
    }
    return m_bReady;
}

// Draws without repeats: a picked entry is erased from the copy, so m_icons itself stays whole.
// The final check demands at least 12 icons, so a ready catalogue fills every slot; before that
// the arguments are left untouched.
void MoreManager::getIconlist(_IconInfo (&icons)[12], _MoreEtcImgInfo& art) {
    if (!m_bReady) return;
    for (int i = 0; i < ETC_COUNT; ++i) art.path[i] = g_etcInfo[i].path;
    std::srand(unsigned(engine::Clock::nowSeconds()));
    std::vector<_IconInfo> remaining = m_icons;
    for (int k = 0; k < 12 && !remaining.empty(); ++k) {
        const size_t pick = size_t(std::rand()) % remaining.size();
        icons[k] = remaining[pick];
        remaining.erase(remaining.begin() + long(pick));
    }
}

void MoreManager::parse(std::vector<std::string>& out, const std::string& text, char delimiter) {
    tnutils::parse(out, text, delimiter);
}

void MoreManager::setPackagename(char* id) {
    if (id) m_installed.push_back(id);
}

bool MoreManager::is_exist_file(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

namespace {

// The Java side calls from its own threads; the catalogue belongs to the engine thread.
void onEngineThread(std::function<void()> fn) {
    // Without a director, or when already on the engine thread, fn runs at once on the calling
    // thread.
    engine::Director* director = engine::Director::peekInstance();
    if (director && !director->isEngineThread())
        director->runOnEngineThread(std::move(fn));
    else
        fn();
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL Java_com_tovelan_util_MoreManager_NativeMoreSet(JNIEnv* env, jclass, jstring osKey,
                                                                                 jstring imgType, jstring country,
                                                                                 jstring ownAppId, jstring extra,
                                                                                 jint screen, jint autoFlag) {
    // The Java strings are converted before the hand-over, because jstring arguments are local
    // references, valid only during this call and on this thread. An unknown os or image type, or
    // a null ownAppId or extra, changes nothing; the result is 0 in every case.
    const std::string os = javabridge::Jni::toUtf8(env, osKey);
    TOVE_OS osValue;
    if (osKey && os == "AOS_PACKAGE")
        osValue = TOVE_OS_ANDROID;
    else if (osKey && os == "iOS_APPID")
        osValue = TOVE_OS_IOS;
    else
        return 0;
    const std::string type = javabridge::Jni::toUtf8(env, imgType);
    TOVE_IMGTYPE typeValue;
    if (imgType && type == "webp")
        typeValue = TOVE_IMGTYPE_WEBP;
    else if (imgType && type == "png")
        typeValue = TOVE_IMGTYPE_PNG;
    else
        return 0;
    if (!ownAppId || !extra) return 0;
    const std::string own = javabridge::Jni::toUtf8(env, ownAppId);
    const std::string countryText = javabridge::Jni::toUtf8(env, country);
    const TOVE_SCREEN screenValue = screen != 0 ? TOVE_SCREEN_COL : TOVE_SCREEN_ROW;
    const bool noAutoShow = autoFlag == 1;
    onEngineThread([=] {
        MoreManager::getInstance()->connect_cdn(osValue, typeValue, screenValue, own, countryText, noAutoShow);
    });
    return 0;
}

extern "C" JNIEXPORT void JNICALL Java_com_tovelan_util_MoreManager_NativeInstallPackage(JNIEnv* env, jclass,
                                                                                        jstring packageId) {
    const std::string id = javabridge::Jni::toUtf8(env, packageId);
    // Ids are matched with icons in the final check, so one that arrives after m_bReady is set
    // marks no icon until the catalogue is built again.
    onEngineThread([id] { MoreManager::getInstance()->m_installed.push_back(id); });
}
