// Settings of the bridge that are configuration rather than code: the realtime service's
// application id and version.
#pragma once

#include <string>

struct BridgeConfig {
    // A 36-character UUID text (hex groups of 8, 4, 4, 4 and 12 joined by '-').
    std::string realtimeAppId;
    std::string realtimeAppVersion;
};

BridgeConfig& bridgeConfig();
void resetBridgeConfig();
// Overrides from a JSON object {"realtimeAppId": "<uuid>"}. False (nothing changed) when the
// text is not an object or the id is not in the UUID form.
bool applyBridgeConfigJson(const std::string& text);
bool isUuidText(const std::string& text);
