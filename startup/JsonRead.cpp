/*
 * Turns JSON members into plain values: str, integer and isArray go through member, whose shared
 * null value makes a missing key and a non-object look alike.
 */
#include "startup/JsonRead.h"

#include <cmath>
#include <limits>
#include <memory>

#include "engine/JsonParse.h"

namespace jsonread {

bool parse(const std::string& text, Json::Value& out) { return safejson::parse(text, out); }

// The result refers into v or to the static null, so it must not outlive v.
const Json::Value& member(const Json::Value& v, const std::string& key) {
    static const Json::Value kNull;
    if (!v.isObject()) return kNull;
    const Json::Value* m = v.find(key.data(), key.data() + key.size());
    return m ? *m : kNull;
}

std::string str(const Json::Value& v, const std::string& key, const std::string& def) {
    const Json::Value& m = member(v, key);
    if (m.isString() || m.isNumeric() || m.isBool()) return m.asString();
    return def;
}

int integer(const Json::Value& v, const std::string& key, int def) {
    const Json::Value& m = member(v, key);
    if (m.isBool()) return m.asBool() ? 1 : 0;
    if (m.isInt()) return m.asInt();
    // The cast truncates, so the bounds reach one past int: 2147483647.9 gives 2147483647, while
    // 2147483648.0, infinity and NaN give def.
    if (m.isDouble()) {
        double d = m.asDouble();
        if (std::isfinite(d) && d > double(std::numeric_limits<int>::min()) - 1.0 &&
            d < double(std::numeric_limits<int>::max()) + 1.0)
            return int(d);
    }
    return def;
}

bool isArray(const Json::Value& v, const std::string& key) { return member(v, key).isArray(); }

}  // namespace jsonread
