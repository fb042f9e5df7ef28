// Type-checked reads of JSON documents that come from outside: a member of the wrong kind,
// or a lookup on something that is not an object, reads as the caller's default.
#pragma once

#include <json/json.h>

#include <string>

namespace jsonread {

// Parses a downloaded text: false when it is not JSON, holds a comment or nests too deep;
// never throws.
bool parse(const std::string& text, Json::Value& out);

// The member, or a null value when v is not an object or has no such member.
const Json::Value& member(const Json::Value& v, const std::string& key);

// Texts as they are; numbers and booleans in jsoncpp's text form; anything else def.
std::string str(const Json::Value& v, const std::string& key, const std::string& def);
// Integral numbers within the int range, truncated reals within it, booleans as 0/1;
// anything else def.
int integer(const Json::Value& v, const std::string& key, int def);
bool isArray(const Json::Value& v, const std::string& key);

}  // namespace jsonread
