// Decides at launch whether the terms-and-privacy agreement must be shown (Korean devices),
// fetches the current policy version, keeps the accepted version and the check interval in
// the settings store, and opens the two policy pages.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Ref.h"

class AgreeManager : public engine::Ref {
 public:
    static AgreeManager* getInstance();
    static void closeInstance();

    bool is_AgreeSceneView();
    void cdn_connect();
    void json_proc(std::string text);
    void cdn_data_save();
    void click_service_policy();
    void click_personal_policy();
    std::string get_nowTimeString();

    ~AgreeManager() override;

    std::string m_packageName;
    std::string m_os;
    bool m_bShowScreen = false;
    int m_savedPolicyVer = 0;
    int m_savedChkDay = 0;
    int m_cdnPolicyVer = 0;
    int m_cdnChkDay = 0;
    int64_t m_now = 0;
    uint8_t m_cdnState = 0;

    static AgreeManager* m_Instance;

 private:
    AgreeManager();
};

std::string agm_getDeviceLanguage();
std::string agm_getPackageName();
void agm_openUrl(const std::string& url);
