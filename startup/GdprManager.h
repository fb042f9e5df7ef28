// The game's side of the EU privacy consent: the device country from the Java side, a small
// consent state in three settings keys, the launch decision, and the Java side's consent
// process (request, end, privacy options).
#pragma once

#include <string>

#include "engine/Ref.h"

namespace http {
class Client;
class Response;
}  // namespace http

class GdprManager : public engine::Ref {
 public:
    static GdprManager* getInstance();
    static void purgeGdprManager();

    bool init();
    bool checkGdprOn();
    bool isEuCountry();

    bool getConsentOn();
    bool getConsentProcessEnd();
    static void consentRequest();
    void showPrivacyOptions();

    void setAgree();
    void setDisAgree();
    void setNoEu();

    void setGdprAgree(bool on);
    void setGdprCheckOn(bool on);
    bool getGdprAgree();
    bool getGdprCheckOn();
    std::string getCountry();
    void setCountry(const std::string& country);

    void goDetailView();

    // EU check by the address of the device: a POST to url answered "Y..." within 3 s.
    void checkIp(const std::string& url);
    void onGdprCheckIpTimer(float dt);
    void onCheckIpAnswer(http::Client* client, http::Response* response);

    ~GdprManager() override;

    bool m_bEuCountry = false;
    bool m_bCountryUnknown = false;
    bool m_bConsentOn = false;
    bool m_bShowConsentPopup = false;
    bool m_bIpCheckPending = false;
    bool m_bIpCheckTimedOut = false;
    float m_ipCheckTime = 0.f;

 private:
    GdprManager();
    static GdprManager* m_Instance;
};

std::string gdpr_getDeviceCountry();
std::string gdpr_getDeviceLanguage();
void gdpr_openUrl(const std::string& url);
