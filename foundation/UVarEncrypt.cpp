/*
 * Stores named values in a map with both name and value in Base64. The typed setters turn their
 * value into text and go through SetVar; the getters decode through GetVar and parse the text
 * back. Missing and empty values both read as an empty string, and the overloads with a default
 * rely on that.
 */
#include "foundation/UVarEncrypt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/base64.h"

namespace {

std::string encodeText(const char* s, size_t n) {
    return base64_encode(reinterpret_cast<const unsigned char*>(s), static_cast<unsigned int>(n));
}

}  // namespace

UVarEncrypt::UVarEncrypt() {}

UVarEncrypt::~UVarEncrypt() {}

void UVarEncrypt::SetVar(const char* name, const char* value, int length) {
    if (name == nullptr) return;
    if (value == nullptr || length < 0) length = 0;
    // Equal names encode equally, so lookups compare encoded keys without decoding any. Name "hp"
    // with value "42" is stored as "aHA=" and "NDI=". The explicit length lets a value contain
    // zero bytes.
    m_varMap[encodeText(name, std::strlen(name))] = encodeText(value != nullptr ? value : "", static_cast<size_t>(length));
}

std::string UVarEncrypt::GetVar(const char* name) {
    if (name == nullptr) return std::string();
    auto it = m_varMap.find(encodeText(name, std::strlen(name)));
    if (it == m_varMap.end()) return std::string();
    return base64_decode(it->second);
}

void UVarEncrypt::SetVarString(const char* name, const char* value) {
    SetVar(name, value, value != nullptr ? static_cast<int>(std::strlen(value)) : 0);
}

std::string UVarEncrypt::GetVarString(const char* name) { return GetVar(name); }

std::string UVarEncrypt::GetVarString(const char* name, const char* defaultValue) {
    std::string v = GetVar(name);
    // An entry stored as an empty string also gets the default.
    if (!v.empty()) return v;
    return defaultValue != nullptr ? std::string(defaultValue) : std::string();
}

void UVarEncrypt::SetVarInt32(const char* name, int value) {
    // The longest text, -2147483648, needs 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetVarString(name, text);
}

// (int)strtol and strtoll give atoi's and atoll's values for every text the game writes,
// without their undefined behaviour on out-of-range input.
int UVarEncrypt::GetVarInt32(const char* name) {
    // A missing name gives 0, as strtol does for empty text.
    return static_cast<int>(std::strtol(GetVar(name).c_str(), nullptr, 10));
}

int UVarEncrypt::GetVarInt32(const char* name, int defaultValue) {
    std::string v = GetVar(name);
    // Only empty text selects the default: a stored "0" returns 0, and so does text without
    // leading digits.
    if (v.empty()) return defaultValue;
    return static_cast<int>(std::strtol(v.c_str(), nullptr, 10));
}

void UVarEncrypt::SetVarInt64(const char* name, long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    SetVarString(name, text);
}

long long UVarEncrypt::GetVarInt64(const char* name) {
    return std::strtoll(GetVar(name).c_str(), nullptr, 10);
}

long long UVarEncrypt::GetVarInt64(const char* name, long long defaultValue) {
    std::string v = GetVar(name);
    if (v.empty()) return defaultValue;
    return std::strtoll(v.c_str(), nullptr, 10);
}
