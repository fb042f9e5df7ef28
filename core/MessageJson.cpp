/*
 * Wraps jsoncpp for message reading: the typed readers look a key up through member(), check the
 * kind of value found and fall back to the caller's default.
 */
#include "core/MessageJson.h"

#include <cstring>

#include "engine/JsonParse.h"

namespace msgjson {

namespace {

const Json::Value* member(const Json::Value& object, const char* key) {
    // jsoncpp's find accepts only objects and null, so an array or a number has to be turned away
    // before the call.
    if (!object.isObject()) return nullptr;
    return object.find(key, key + std::strlen(key));
}

}  // namespace

bool parse(const std::string& text, Json::Value& out) { return safejson::parse(text, out); }

std::string stringMember(const Json::Value& object, const char* key, const std::string& def) {
    const Json::Value* v = member(object, key);
    if (!v || !v->isString()) return def;
    return v->asString();
}

std::string textMember(const Json::Value& object, const char* key, const std::string& def) {
    const Json::Value* v = member(object, key);
    if (!v) return def;
    // The kinds are listed because asString fails on arrays and objects.
    if (v->isString() || v->isNumeric() || v->isBool()) return v->asString();
    return def;
}

int intMember(const Json::Value& object, const char* key, int def) {
    const Json::Value* v = member(object, key);
    // jsoncpp counts a whole-valued real as an int, so 3.0 reads as 3 while 3.5 gives def.
    if (!v || !v->isInt()) return def;  // a fraction or a number out of range is not an int
    return v->asInt();
}

std::string styled(const Json::Value& value) {
    Json::StyledWriter writer;
    return writer.write(value);
}

}  // namespace msgjson
