// Reading game messages and the texts they carry (peer, Java side): parsing that never
// throws and member reads that give a default for a member of the wrong kind.
#pragma once

#include <json/json.h>

#include <string>

namespace msgjson {

// Parses a text from the peer or the Java side: false for invalid JSON, for a comment and for
// nesting deeper than any message of the game; never throws.
bool parse(const std::string& text, Json::Value& out);

// A string member; anything else (absent, null, number, object...) reads as def.
std::string stringMember(const Json::Value& object, const char* key, const std::string& def = std::string());
// A member read as text: strings as they are, numbers and booleans in jsoncpp's text form;
// absent, null, arrays and objects read as def.
std::string textMember(const Json::Value& object, const char* key, const std::string& def = std::string());
// An integer member in the 32-bit range; anything else reads as def.
int intMember(const Json::Value& object, const char* key, int def = 0);

// Json::StyledWriter's text of the value.
std::string styled(const Json::Value& value);

}  // namespace msgjson
