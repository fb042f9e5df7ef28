// Conversions between UTF-8 and the modified UTF-8 of JNI's string functions
// (NUL as C0 80, characters above U+FFFF as two encoded surrogates).
#pragma once

#include <string>

namespace javabridge {

// Malformed input bytes become U+FFFD, so outside text never yields an invalid Java string.
std::string utf8ToModified(const std::string& utf8);
std::string modifiedToUtf8(const std::string& modified);

}  // namespace javabridge
