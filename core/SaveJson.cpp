/*
 * Reads values out of parsed JSON so that a wrong kind or an out-of-range number becomes a usable
 * one, and converts bytes to and from hex text. The typed readers find their value through member,
 * which answers a missing one with a shared null; integer and integer64 then go through wide and
 * clampDouble, so both treat reals and booleans alike. saturateInt32 applies the same kind of
 * limits to a plain double.
 */
#include "core/SaveJson.h"

#include <cmath>
#include <limits>
#include <memory>

namespace savejson {

namespace {
// One static null, so that member and at can return a reference that outlives the call.
const Json::Value& nullValue() {
    static const Json::Value v;
    return v;
}

template <class T>
T clampDouble(double d) {
    if (std::isnan(d)) return 0;
    d = std::trunc(d);
    if (d <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    // Tested with >= because the 64-bit maximum rounds up to 2^63 as a double, and casting that
    // value back would be undefined.
    if (d >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(d);
}

long long wide(const Json::Value& v, long long def, bool* ok) {
    *ok = true;
    if (v.isBool()) return v.asBool() ? 1 : 0;
    if (v.isInt64()) return v.asInt64();
    if (v.isUInt64()) return std::numeric_limits<long long>::max();  // beyond int64
    // What is left here are reals with a fraction or outside the 64-bit range, since jsoncpp
    // counts a whole real such as 5.0 as an Int64.
    if (v.isDouble()) return clampDouble<long long>(v.asDouble());
    *ok = false;
    return def;
}

}  // namespace

bool parse(const std::string& text, Json::Value& out, safejson::Comments comments) {
    safejson::Options options;
    options.comments = comments;
    return safejson::parse(text, out, options);
}

const Json::Value& member(const Json::Value& v, const char* key) {
    if (!v.isObject()) return nullValue();
    const Json::Value* found = v.find(key, key + std::char_traits<char>::length(key));
    return found ? *found : nullValue();
}

const Json::Value& at(const Json::Value& v, Json::ArrayIndex i) {
    if (!v.isArray() || i >= v.size()) return nullValue();
    return v[i];
}

Json::ArrayIndex arraySize(const Json::Value& v, const char* key) {
    const Json::Value& m = member(v, key);
    return m.isArray() ? m.size() : 0;
}

std::string str(const Json::Value& v, const char* key, const std::string& def) {
    const Json::Value& m = member(v, key);
    // jsoncpp would turn a null into an empty text, so null is not in this list and falls through
    // to def.
    if (m.isString() || m.isNumeric() || m.isBool()) return m.asString();
    return def;
}

int integer(const Json::Value& v, const char* key, int def) {
    bool ok = false;
    long long w = wide(member(v, key), def, &ok);
    if (!ok) return def;
    if (w < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (w > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(w);
}

long long integer64(const Json::Value& v, const char* key, long long def) {
    bool ok = false;
    long long w = wide(member(v, key), def, &ok);
    return ok ? w : def;
}

bool boolean(const Json::Value& v, const char* key, bool def) {
    const Json::Value& m = member(v, key);
    if (m.isBool()) return m.asBool();
    // Compared as a double, so 0.5 is true here, while integer would cut it to 0.
    if (m.isNumeric()) return m.asDouble() != 0.0;
    return def;
}

std::string styled(const Json::Value& v) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["commentStyle"] = "None";
    return Json::writeString(builder, v) + "\n";
}

}  // namespace savejson

namespace savehex {

std::string encode(const unsigned char* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    if (bytes == nullptr) return out;
    out.resize(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // High nibble first: 0xA7 is written as 'a', then '7'.
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return out;
}

namespace {
unsigned digit(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return 255;
}
}  // namespace

std::vector<unsigned char> decode(const char* text) {
    std::vector<unsigned char> out;
    if (text == nullptr) return out;
    size_t n = std::char_traits<char>::length(text) / 2;
    out.resize(n);
    // A pair that is not hex still yields a byte: "zz" gives 255 x 16 + 255 = 4335, whose low 8
    // bits are 239.
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>((digit(text[2 * i]) * 16 + digit(text[2 * i + 1])) & 0xFF);
    return out;
}

}  // namespace savehex

int saturateInt32(double value) {
    // NaN fails every comparison below and would reach the cast, so it is answered first.
    // Otherwise 123.9 gives 123 and 3e9 gives 2147483647.
    if (std::isnan(value)) return 0;
    value = std::trunc(value);
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
