// Values crossing the Java boundary, as the registry and the call log hold them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace javabridge {

using JValue = std::variant<std::monostate, bool, int32_t, int64_t, float, double,
                            std::optional<std::string>,  // jstring; nullopt = null
                            std::vector<int64_t>>;       // long[]
using Args = std::vector<JValue>;

inline JValue jstr(const std::string& s) { return std::optional<std::string>(s); }
inline JValue jnull() { return std::optional<std::string>(); }

// Readable form for test messages and logs: 5, 5L, 1.5f, true, "text", null, [1, 2].
std::string describe(const JValue& v);
std::string describe(const Args& args);

}  // namespace javabridge
