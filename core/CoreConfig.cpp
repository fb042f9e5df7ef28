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
    for (int i = 0; i < 4; ++i) c.packedTextureKey[i] = kDefaultTextureKey[i];
    return c;
}

CoreConfig& instance() {
    static CoreConfig config = makeDefaults();
    return config;
}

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

    CoreConfig next = instance();
    if (root.isMember("downListKey")) {
        const Json::Value& v = root["downListKey"];
        if (!v.isIntegral() || !v.isInt() || v.asInt() < 0 || v.asInt() > 255) return false;
        next.downListKey = static_cast<unsigned char>(v.asInt());
    }
    if (root.isMember("saveScrambleKey")) {
        const Json::Value& v = root["saveScrambleKey"];
        if (!v.isString() || v.asString().size() != 3) return false;
        next.saveScrambleKey = v.asString();
    }
    if (root.isMember("packedTextureKey")) {
        const Json::Value& v = root["packedTextureKey"];
        if (!v.isArray() || v.size() != 4) return false;
        for (Json::ArrayIndex i = 0; i < 4; ++i)
            if (!isWord(v[i])) return false;
        for (Json::ArrayIndex i = 0; i < 4; ++i) next.packedTextureKey[i] = static_cast<uint32_t>(v[i].asUInt64());
    }
    instance() = next;
    return true;
}
