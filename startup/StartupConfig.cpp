/*
 * Keeps one process-wide set of server settings, filled from build macros the first time it is
 * asked for and then overlaid field by field from a parsed settings text. Overrides only affect
 * later reads, so they belong before the first use.
 */
#include "startup/StartupConfig.h"

#include <type_traits>

#include "startup/JsonRead.h"
#include "engine/JsonParse.h"

StartupConfig::StartupConfig()
    : documentServer(GAME_DOCUMENT_SERVER),
      policyServer(GAME_POLICY_SERVER),
      consentInfoHost(GAME_CONSENT_INFO_HOST),
      billServerIp(GAME_BILL_SERVER_IP),
      billMask(static_cast<uint8_t>(GAME_BILL_MASK)) {}

StartupConfig& startupConfig() {
    static StartupConfig config;
    return config;
}

bool StartupConfig::applyJson(const std::string& text) {
    Json::Value v;
    if (!safejson::parse(text, v, safejson::fileText()) || !v.isObject()) return false;
    auto text_ = [&](const char* key, std::string& field) {
        if (jsonread::member(v, key).isString()) field = jsonread::member(v, key).asString();
    };
    // The range test runs on the int before the cast because the fields are narrower: a billMask
    // of 256 would become 0 in a uint8_t, but here it fails the test and the old value stays.
    auto number = [&](const char* key, long lo, long hi, auto& field) {
        const Json::Value& m = jsonread::member(v, key);
        if (m.isInt() && m.asInt() >= lo && m.asInt() <= hi) field = static_cast<std::remove_reference_t<decltype(field)>>(m.asInt());
    };
    text_("documentServer", documentServer);
    text_("policyServer", policyServer);
    text_("consentInfoHost", consentInfoHost);
    text_("billServerIp", billServerIp);
    number("billLivePort", 1, 65535, billLivePort);
    number("billTestPort", 1, 65535, billTestPort);
    number("billMask", 0, 255, billMask);
    return true;
}
