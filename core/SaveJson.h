// Type-checked reads of the JSON texts the save models take from files, the cloud and the
// Java side, and the hex text of the stage blobs. A member of the wrong kind, or a lookup on
// something that is not an object, reads as the caller's default; nothing throws.
#pragma once

#include <json/json.h>

#include "engine/JsonParse.h"
#include "foundation/Saturate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace savejson {

// Parses text (comments allowed in the game's own files, refused in texts from the Java side
// and the cloud); false when it is not JSON or nests too deep. Never throws.
bool parse(const std::string& text, Json::Value& out, safejson::Comments comments = safejson::Comments::Allow);

// The member, or a null value when v is not an object or has no such member.
const Json::Value& member(const Json::Value& v, const char* key);
// Entry i of an array, or a null value.
const Json::Value& at(const Json::Value& v, Json::ArrayIndex i);
// The number of entries when the member is an array, else 0.
Json::ArrayIndex arraySize(const Json::Value& v, const char* key);

// Texts as they are, numbers and booleans in jsoncpp's text form; anything else def.
std::string str(const Json::Value& v, const char* key, const std::string& def);
// Numbers (reals lose their fraction) clamped to the range, booleans as 0/1; anything else def.
int integer(const Json::Value& v, const char* key, int def);
long long integer64(const Json::Value& v, const char* key, long long def);
// Booleans, and numbers as "not zero"; anything else def.
bool boolean(const Json::Value& v, const char* key, bool def);

// Runs fn over the entries of a list whose length a count member claims. Entries past the
// list's end read as all-default (null) entries; they all write the same cells, so that entry
// is applied once, which leaves the store as the full loop would however large the count.
template <class Fn>
void forEachCounted(const Json::Value& root, const char* countKey, const char* listKey, Fn fn) {
    int count = integer(root, countKey, 0);
    if (count <= 0) return;
    const Json::Value& list = member(root, listKey);
    Json::ArrayIndex present = list.isArray() ? list.size() : 0;
    Json::ArrayIndex wanted = static_cast<Json::ArrayIndex>(count);
    Json::ArrayIndex real = present < wanted ? present : wanted;
    for (Json::ArrayIndex i = 0; i < real; ++i) fn(list[i]);
    if (wanted > real) fn(Json::Value(Json::nullValue));
}

// Styled text of a value (one member per line).
std::string styled(const Json::Value& v);

}  // namespace savejson

namespace savehex {

// 2 x count characters of "0123456789abcdef", high nibble first.
std::string encode(const unsigned char* bytes, size_t count);
// Pairs of characters, each lower-cased: '0'-'9' count 0-9, 'a'-'f' 10-15, anything else
// 255, the byte keeping the low 8 bits of high x 16 + low. A trailing single character is
// ignored.
std::vector<unsigned char> decode(const char* text);

}  // namespace savehex

// value x 100 (or any wide value) kept inside the 32-bit store: saturates instead of wrapping
// (the integer form in foundation/Saturate.h).
int saturateInt32(double value);
