// JNI method descriptors: "(Ljava/lang/String;I)V" read into parameter and return kinds.
#pragma once

#include <string>
#include <vector>

#include "javabridge/JValue.h"

namespace javabridge {

enum class Kind { Void, Boolean, Byte, Char, Short, Int, Long, Float, Double, String, LongArray, Object };

struct Signature {
    bool valid = false;
    std::vector<Kind> params;
    Kind result = Kind::Void;
};

Signature parseSignature(const std::string& descriptor);

// The neutral value of a kind: monostate for void, false, 0, null string, empty array.
JValue neutralValue(Kind k);

// A handler's answer brought to the kind the method returns (an int answer for a boolean
// method reads as value != 0); false when the two cannot meet (a text for an int method).
bool coerceTo(Kind k, const JValue& in, JValue& out);

// The exported-function name a virtual machine binds a native method to:
// "Java_" + class path with '/' as '_' + "_" + method, with '_' escaped as "_1".
std::string jniShortName(const std::string& classPath, const std::string& method);

}  // namespace javabridge
