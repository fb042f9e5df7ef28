// Named values held Base64-encoded in memory (names and values alike), with typed
// access to strings and 32- and 64-bit integers.
#pragma once

#include <map>
#include <string>

class UVarEncrypt {
public:
    UVarEncrypt();
    virtual ~UVarEncrypt();

    void SetVar(const char* name, const char* value, int length);
    std::string GetVar(const char* name);

    void SetVarString(const char* name, const char* value);
    std::string GetVarString(const char* name);
    std::string GetVarString(const char* name, const char* defaultValue);

    void SetVarInt32(const char* name, int value);
    int GetVarInt32(const char* name);
    int GetVarInt32(const char* name, int defaultValue);

    void SetVarInt64(const char* name, long long value);
    long long GetVarInt64(const char* name);
    long long GetVarInt64(const char* name, long long defaultValue);

    // key: Base64 of the name; value: Base64 of the value's bytes.
    std::map<std::string, std::string> m_varMap;
};
