#include "core/MessageJson.h"

#include <cstring>

namespace msgjson {

namespace {

// Far above the depth of any message (three levels), far below the reader's own limit.
constexpr int kMaxDepth = 64;

bool shallowEnough(const std::string& text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return false;
        } else if (c == ']' || c == '}') {
            if (depth > 0) --depth;
        }
    }
    return true;
}

const Json::Value* member(const Json::Value& object, const char* key) {
    if (!object.isObject()) return nullptr;
    return object.find(key, key + std::strlen(key));
}

}  // namespace

bool parse(const std::string& text, Json::Value& out) {
    out = Json::Value();
    if (!shallowEnough(text)) return false;
    Json::Reader reader;
    Json::Value value;
    if (!reader.parse(text, value, true)) return false;
    out.swap(value);
    return true;
}

std::string stringMember(const Json::Value& object, const char* key, const std::string& def) {
    const Json::Value* v = member(object, key);
    if (!v || !v->isString()) return def;
    return v->asString();
}

std::string textMember(const Json::Value& object, const char* key, const std::string& def) {
    const Json::Value* v = member(object, key);
    if (!v) return def;
    if (v->isString() || v->isNumeric() || v->isBool()) return v->asString();
    return def;
}

int intMember(const Json::Value& object, const char* key, int def) {
    const Json::Value* v = member(object, key);
    if (!v || !v->isInt()) return def;  // a fraction or a number out of range is not an int
    return v->asInt();
}

std::string styled(const Json::Value& value) {
    Json::StyledWriter writer;
    return writer.write(value);
}

}  // namespace msgjson
