/*
 * Keeps one process-wide set of keys and addresses, filled from build macros on first use. A JSON
 * text is laid over a copy of the current values and the copy replaces the live object only after
 * every member has passed its check. Reset and override both assign into the same object, so a
 * reference from coreConfig() stays valid but its contents change. There is no lock, so a change
 * must not overlap a read on another thread.
 */
#include "core/CoreConfig.h"

#include <json/json.h>

#include <memory>
#include <sstream>

#include "engine/JsonParse.h"

namespace {

const uint32_t kDefaultTextureKey[4] = {GAME_PACKED_TEXTURE_KEY};

CoreConfig makeDefaults() {
    CoreConfig c;
    c.downListKey = static_cast<unsigned char>(GAME_DOWNLIST_KEY);
    c.saveScrambleKey = GAME_SAVE_SCRAMBLE_KEY;
    c.seedKey = GAME_SEED_KEY;
    for (int i = 0; i < 4; ++i) c.packedTextureKey[i] = kDefaultTextureKey[i];
    c.makerPageUrl = GAME_MAKER_PAGE_URL;
    c.helpCentreUrl = GAME_HELP_CENTRE_URL;
    c.webSiteUrl = GAME_WEB_SITE_URL;
    return c;
}

// A function-local static is built on the first call, so code running during static initialisation
// elsewhere can already use it.
CoreConfig& instance() {
    static CoreConfig config = makeDefaults();
    return config;
}

bool isSeedKey(const std::string& key) {
    if (key.size() != 16) return false;
    for (char ch : key)
        if (ch < '0' || ch > '9') return false;
    return true;
}

// Negative numbers, fractions and text fail isUInt64. 4294967295 is the largest word accepted;
// 4294967296 is refused rather than cut to 0.
bool isWord(const Json::Value& v) {
    if (v.isUInt64()) return v.asUInt64() <= 0xFFFFFFFFull;
    return false;
}

}  // namespace

CoreConfig& coreConfig() { return instance(); }

void resetCoreConfig() { instance() = makeDefaults(); }

bool applyCoreConfigJson(const std::string& text) {
    Json::Value root;
    if (!safejson::parse(text, root, safejson::fileText())) return false;
    if (!root.isObject()) return false;

    // The copy starts from the current values, not the defaults, so successive texts add up: one
    // may set seedKey and a later one downListKey, and both hold.
    CoreConfig next = instance();
    if (root.isMember("downListKey")) {
        const Json::Value& v = root["downListKey"];
        // isInt has to come before asInt, which fails on a number outside the int range instead of
        // returning one.
        if (!v.isIntegral() || !v.isInt() || v.asInt() < 0 || v.asInt() > 255) return false;
        next.downListKey = static_cast<unsigned char>(v.asInt());
    }
    if (root.isMember("saveScrambleKey")) {
        const Json::Value& v = root["saveScrambleKey"];
        // The size counts bytes, so three characters pass only when each takes a single byte.
        if (!v.isString() || v.asString().size() != 3) return false;
        next.saveScrambleKey = v.asString();
    }
    if (root.isMember("seedKey")) {
        const Json::Value& v = root["seedKey"];
        if (!v.isString() || !isSeedKey(v.asString())) return false;
        next.seedKey = v.asString();
    }
    if (root.isMember("packedTextureKey")) {
        const Json::Value& v = root["packedTextureKey"];
        if (!v.isArray() || v.size() != 4) return false;
        for (Json::ArrayIndex i = 0; i < 4; ++i)
            if (!isWord(v[i])) return false;
        for (Json::ArrayIndex i = 0; i < 4; ++i) next.packedTextureKey[i] = static_cast<uint32_t>(v[i].asUInt64());
    }
    // Each row ties a JSON name to the field it fills, so the loop below applies the same rule to
    // all of them: text, and not empty.
    const struct {
        const char* key;
        std::string CoreConfig::*field;
    } addresses[] = {
        {"makerPageUrl", &CoreConfig::makerPageUrl},
        {"helpCentreUrl", &CoreConfig::helpCentreUrl},
        {"webSiteUrl", &CoreConfig::webSiteUrl},
    };
    for (const auto& a : addresses) {
        if (!root.isMember(a.key)) continue;
        const Json::Value& v = root[a.key];
        if (!v.isString() || v.asString().empty()) return false;
        next.*a.field = v.asString();
    }
    instance() = next;
    return true;
}

std::string helpCentrePage(const std::string& language) {
    // The length test runs first, so an empty or one-letter code gets the English page without its
    // missing letters being read. "ko-KR" and "KO" both give the Korean one.
    const bool korean = language.size() >= 2 && (language[0] == 'k' || language[0] == 'K') &&
                        (language[1] == 'o' || language[1] == 'O');
    return instance().helpCentreUrl + (korean ? "/hc/ko" : "/hc/en-us");
}
