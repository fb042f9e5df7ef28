/*
 * Turns boundary values into text by visiting the variant; an argument list is assembled from the
 * single-value form.
 */
#include "javabridge/JValue.h"

#include <cstdio>

namespace javabridge {

namespace {

// Needs an overload for each alternative of JValue, or std::visit does not compile.
struct Describer {
    std::string operator()(std::monostate) const { return "void"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int32_t v) const { return std::to_string(v); }
    std::string operator()(int64_t v) const { return std::to_string(v) + "L"; }
    // %g keeps six significant digits, so 1234567 reads 1.23457e+06f, which fits the buffer.
    std::string operator()(float v) const { char b[32]; std::snprintf(b, sizeof b, "%gf", double(v)); return b; }
    std::string operator()(double v) const { char b[32]; std::snprintf(b, sizeof b, "%g", v); return b; }
    // The quotes tell the text "null" from a null string; quotes inside the text are not escaped.
    std::string operator()(const std::optional<std::string>& s) const { return s ? "\"" + *s + "\"" : "null"; }
    std::string operator()(const std::vector<int64_t>& a) const {
        std::string r = "[";
        for (size_t i = 0; i < a.size(); ++i) r += (i ? ", " : "") + std::to_string(a[i]);
        return r + "]";
    }
};

}  // namespace

std::string describe(const JValue& v) { return std::visit(Describer{}, v); }

// An int 5, a long 7 and a null string give (5, 7L, null); no arguments give ().
std::string describe(const Args& args) {
    std::string r = "(";
    for (size_t i = 0; i < args.size(); ++i) r += (i ? ", " : "") + describe(args[i]);
    return r + ")";
}

}  // namespace javabridge
