#include "bridge/BridgeConfig.h"

#include <cctype>

#include "core/MessageJson.h"
#include "engine/JsonParse.h"

namespace {

BridgeConfig makeDefaults() {
    BridgeConfig c;
    c.realtimeAppId = "7c1e4b2a-0d35-4f6e-9a88-3b5d2c71e604";
    c.realtimeAppVersion = "1.0.1";
    return c;
}

BridgeConfig& instance() {
    static BridgeConfig config = makeDefaults();
    return config;
}

}  // namespace

BridgeConfig& bridgeConfig() { return instance(); }

void resetBridgeConfig() { instance() = makeDefaults(); }

bool isUuidText(const std::string& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

bool applyBridgeConfigJson(const std::string& text) {
    Json::Value root;
    if (!safejson::parse(text, root, safejson::fileText()) || !root.isObject()) return false;
    if (root.isMember("realtimeAppId")) {
        const std::string id = msgjson::stringMember(root, "realtimeAppId");
        if (!isUuidText(id)) return false;
        instance().realtimeAppId = id;
    }
    return true;
}
