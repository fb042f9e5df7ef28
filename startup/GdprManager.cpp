/*
 * Decides whether the consent popup is due and keeps the outcome in a key-value store that is
 * flushed after each write. On creation the manager copies the device country from Java into the
 * store and derives its flags from it, which checkGdprOn then reads. checkIp is the second route:
 * a server answer and a 3-second timer compete, and the first to arrive settles the result. Either
 * route ends by setting the popup flag or by recording that no consent is needed. GdprScene polls
 * the public flags instead of being called back.
 */
#include "startup/GdprManager.h"

#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Scheduler.h"
#include "foundation/tnutils.h"
#include "http/Client.h"
#include "http/Request.h"
#include "http/Response.h"
#include "startup/JavaStatic.h"
#include "startup/StartupConfig.h"

namespace {

constexpr const char* kGdprClass = "com/tovelan/util/GdprManager";
constexpr const char* kKeyCountry = "GDPR_COUNTRY";
constexpr const char* kKeyAgree = "GDPR_AGREE";
constexpr const char* kKeyCheckOn = "GDPR_CHECK_ON";
constexpr const char* kIpTimerKey = "GdprManager.checkIp";

// Besides EU members the list holds GB, IS, LI and NO, so isEuCountry is true for them too. It is
// searched from start to end, so the order does not matter.
const char* const kEuCountries[] = {"AT", "BE", "BG", "CY", "CZ", "DE", "DK", "EE", "ES", "FI", "FR",
                                    "GB", "GR", "HR", "HU", "IE", "IT", "LT", "LU", "LV", "MT", "NL",
                                    "PL", "PT", "RO", "SE", "SI", "SK", "IS", "LI", "NO"};

engine::KeyValueStore* store() { return engine::KeyValueStore::getInstance(); }

}  // namespace

GdprManager* GdprManager::m_Instance = nullptr;

GdprManager::GdprManager() = default;

// The timer's lambda holds this pointer, so it has to be unscheduled before the object goes away.
// The director may already be gone by then, hence the null test.
GdprManager::~GdprManager() {
    if (engine::Director* d = engine::Director::peekInstance())
        d->getScheduler()->unschedule(kIpTimerKey, this);
}

GdprManager* GdprManager::getInstance() {
    if (!m_Instance) {
        m_Instance = new GdprManager();
        m_Instance->init();
    }
    return m_Instance;
}

void GdprManager::purgeGdprManager() {
    if (!m_Instance) return;
    GdprManager* old = m_Instance;
    // The pointer is cleared before the release, so a late address answer fails its comparison
    // with m_Instance and leaves the old object alone.
    m_Instance = nullptr;
    old->release();
}

bool GdprManager::init() {
    store()->getString(kKeyCountry, "");
    // This has to come before the flags below, because isEuCountry and getCountry read the country
    // back from the store, not from the device.
    setCountry(gdpr_getDeviceCountry());
    m_bConsentOn = getGdprAgree();
    m_bEuCountry = isEuCountry();
    const std::string country = getCountry();
    // A country that arrives as the text "null", in any letter case, counts as unknown just like
    // an empty one.
    m_bCountryUnknown = country.empty() || tnutils::iequals(country, "null");
    m_bShowConsentPopup = false;
    return true;
}

// With nothing stored yet the check is on. "DE" then sets the popup flag and returns true, while
// "US" goes through setNoEu, which stores the check as off, so the next launch already returns
// false on the first line.
bool GdprManager::checkGdprOn() {
    if (!getGdprCheckOn()) return false;
    if (!m_bCountryUnknown && m_bEuCountry) {
        m_bConsentOn = true;
        m_bShowConsentPopup = true;
        return true;
    }
    setNoEu();
    return false;
}

// Only the first two letters count, in any case: "de_AT" is compared as "de" and matches "DE". A
// text shorter than two letters is never a match.
bool GdprManager::isEuCountry() {
    const std::string country = getCountry();
    if (country.size() < 2) return false;
    const std::string code = country.substr(0, 2);
    for (const char* eu : kEuCountries)
        if (tnutils::iequals(code, eu)) return true;
    return false;
}

// These calls ask the Java side each time and touch neither m_bConsentOn nor the stored keys, so
// the two can differ.
bool GdprManager::getConsentOn() { return javaStaticBool(kGdprClass, "getConsentOn"); }
bool GdprManager::getConsentProcessEnd() { return javaStaticBool(kGdprClass, "getConsentProcessEnd"); }
void GdprManager::consentRequest() { javaStaticVoid(kGdprClass, "consentRequest"); }
void GdprManager::showPrivacyOptions() { javaStaticVoid(kGdprClass, "showPrivacyOptions"); }

void GdprManager::setAgree() {
    setGdprAgree(true);
    setGdprCheckOn(false);
    m_bConsentOn = true;
}

// Unlike setAgree and setNoEu, this leaves the check on, so checkGdprOn can ask again.
void GdprManager::setDisAgree() {
    setGdprAgree(false);
    setGdprCheckOn(true);
    m_bConsentOn = false;
}

void GdprManager::setNoEu() {
    setGdprAgree(false);
    setGdprCheckOn(false);
    m_bConsentOn = false;
}

void GdprManager::setGdprAgree(bool on) {
    store()->setBool(kKeyAgree, on);
    store()->flush();
}

void GdprManager::setGdprCheckOn(bool on) {
    store()->setBool(kKeyCheckOn, on);
    store()->flush();
}

bool GdprManager::getGdprAgree() { return store()->getBool(kKeyAgree, false); }
// The default is true, so a device with no stored answer gets checked.
bool GdprManager::getGdprCheckOn() { return store()->getBool(kKeyCheckOn, true); }
std::string GdprManager::getCountry() { return store()->getString(kKeyCountry, ""); }

void GdprManager::setCountry(const std::string& country) {
    store()->setString(kKeyCountry, country);
    store()->flush();
}

void GdprManager::goDetailView() {
    gdpr_openUrl("http://" + startupConfig().consentInfoHost + ":33364/GdprServer/aosdesc.html");
}

void GdprManager::checkIp(const std::string& url) {
    // The state is reset before the request goes out, so a second call starts a fresh 3 seconds
    // and the answer always finds the pending flag already set.
    m_bIpCheckPending = true;
    m_bIpCheckTimedOut = false;
    m_ipCheckTime = 0.f;
    engine::Director::getInstance()->getScheduler()->schedule([this](float dt) { onGdprCheckIpTimer(dt); }, this,
                                                              1.f / 60.f, false, kIpTimerKey);

    http::Client* client = http::Client::getInstance();
    // The client is shared, so its timeouts are saved here and put back after the send; otherwise
    // later requests would inherit the value 3.
    const int connectTimeout = client->getConnectTimeout();
    const int readTimeout = client->getReadTimeout();
    client->setConnectTimeout(3);
    client->setReadTimeout(3);
    http::Request* request = http::Request::create();
    request->setUrl(url);
    request->setMethod(http::Method::POST);
    // The answer finds the manager through the singleton, so one that was purged meanwhile
    // is never touched.
    GdprManager* self = this;
    request->setCallback([self](http::Client* c, http::Response* r) {
        if (m_Instance == self) self->onCheckIpAnswer(c, r);
    });
    client->send(request);
    client->setConnectTimeout(connectTimeout);
    client->setReadTimeout(readTimeout);
}

void GdprManager::onGdprCheckIpTimer(float dt) {
    m_ipCheckTime += dt;
    // At 60 ticks a second the limit is reached after about 180 ticks. The small tolerance keeps
    // float rounding in the sum from costing one more tick.
    if (m_ipCheckTime + 1e-4f < 3.0f) return;
    engine::Director::getInstance()->getScheduler()->unschedule(kIpTimerKey, this);
    if (m_bIpCheckPending) {
        m_bIpCheckPending = false;
        m_bIpCheckTimedOut = true;
        setNoEu();
    }
}

// An answer after the timeout is dropped, because setNoEu has already been stored. In time, "Y" or
// "yes" asks for the popup; "N", an empty body or a failed request all end in setNoEu.
void GdprManager::onCheckIpAnswer(http::Client*, http::Response* response) {
    m_bIpCheckPending = false;
    if (m_bIpCheckTimedOut) return;
    if (response && response->succeeded() && !response->body().empty() &&
        (response->body()[0] == 'Y' || response->body()[0] == 'y')) {
        m_bConsentOn = true;
        m_bShowConsentPopup = true;
        return;
    }
    setNoEu();
}

std::string gdpr_getDeviceCountry() { return javaStaticString(kGdprClass, "gdpr_getCountry"); }
std::string gdpr_getDeviceLanguage() { return javaStaticString(kGdprClass, "gdpr_getLanguage"); }
void gdpr_openUrl(const std::string& url) { javaStaticVoidString(kGdprClass, "gdpr_openUrl", url); }
