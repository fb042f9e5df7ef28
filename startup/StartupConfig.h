// Addresses of the maker's servers and the purchase-report protocol constant. They are
// configuration, not code: the defaults come from the build settings (startup/settings.cmake)
// and the application may override them from its settings file before launch.
#pragma once

#include <cstdint>
#include <string>

struct StartupConfig {
    StartupConfig();  // the build defaults

    // Base URL (scheme, host, optional port, no trailing "/") of the document server holding
    // the policy version and the more-games catalogue.
    std::string documentServer;
    // Base URL of the web server with the terms and privacy pages.
    std::string policyServer;
    // Host of the consent-information page; reached over plain HTTP on port 33364.
    std::string consentInfoHost;
    // IPv4 address of the purchase-report server.
    std::string billServerIp;
    uint16_t billLivePort = 34500;
    uint16_t billTestPort = 34599;
    // The byte every payload byte of a purchase report is XORed with.
    uint8_t billMask;

    // Overrides from a JSON object: "documentServer", "policyServer", "consentInfoHost",
    // "billServerIp" (texts), "billLivePort", "billTestPort", "billMask" (numbers). Members of
    // another kind are ignored. False (nothing changed) when the text is not a JSON object.
    bool applyJson(const std::string& text);
};

// The process-wide configuration.
StartupConfig& startupConfig();
