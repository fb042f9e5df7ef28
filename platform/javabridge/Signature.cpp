/*
 * Turns JNI method descriptors into kinds, makes and converts values of those kinds, and builds
 * exported function names. parseSignature walks a descriptor with one index, which readType moves
 * past each type it reads. coerceTo falls back on neutralValue when a numeric kind is given no
 * value. jniShortName works on names alone, and nothing is kept between calls.
 */
#include "javabridge/Signature.h"

#include <cstdio>

namespace javabridge {

namespace {

// Reads one field descriptor at s[i]; advances i. Returns false on a malformed descriptor.
bool readType(const std::string& s, size_t& i, Kind& out) {
    if (i >= s.size()) return false;
    char c = s[i++];
    switch (c) {
        case 'V': out = Kind::Void; return true;
        case 'Z': out = Kind::Boolean; return true;
        case 'B': out = Kind::Byte; return true;
        case 'C': out = Kind::Char; return true;
        case 'S': out = Kind::Short; return true;
        case 'I': out = Kind::Int; return true;
        case 'J': out = Kind::Long; return true;
        case 'F': out = Kind::Float; return true;
        case 'D': out = Kind::Double; return true;
        case 'L': {
            size_t end = s.find(';', i);
            // A missing ';' and an empty name, as in "L;", are both malformed.
            if (end == std::string::npos || end == i) return false;
            out = s.compare(i, end - i, "java/lang/String") == 0 ? Kind::String : Kind::Object;
            i = end + 1;
            return true;
        }
        case '[': {
            Kind elem;
            size_t start = i;
            // The recursion reads the element type, so each '[' is one level; "[V" is refused
            // because no array holds void.
            if (!readType(s, i, elem) || elem == Kind::Void) return false;
            // "[J" gives LongArray. For "[[J" the inner call already answers LongArray, not Long,
            // so the outer one gives Object, as "[I" does.
            out = (elem == Kind::Long && i == start + 1) ? Kind::LongArray : Kind::Object;
            return true;
        }
        default: return false;
    }
}

}  // namespace

Signature parseSignature(const std::string& d) {
    Signature sig;
    if (d.empty() || d[0] != '(') return sig;
    size_t i = 1;
    while (i < d.size() && d[i] != ')') {
        Kind k;
        // Failing returns a fresh Signature, so the params read so far never reach the caller.
        if (!readType(d, i, k) || k == Kind::Void) return Signature{};
        sig.params.push_back(k);
    }
    if (i >= d.size()) return Signature{};
    ++i;
    // The index must land exactly on the end of the text: "()I" passes, "()II" does not.
    if (!readType(d, i, sig.result) || i != d.size()) return Signature{};
    sig.valid = true;
    return sig;
}

JValue neutralValue(Kind k) {
    switch (k) {
        case Kind::Void: return std::monostate{};
        case Kind::Boolean: return false;
        case Kind::Byte: case Kind::Char: case Kind::Short: case Kind::Int: return int32_t(0);
        case Kind::Long: return int64_t(0);
        case Kind::Float: return 0.f;
        case Kind::Double: return 0.0;
        case Kind::String: return std::optional<std::string>();
        case Kind::LongArray: return std::vector<int64_t>();
        case Kind::Object: return std::monostate{};
    }
    return std::monostate{};
}

namespace {

// Fills both forms, so that a long keeps its exact integer (a double loses digits above 2^53) and
// a fraction survives in d.
bool numeric(const JValue& v, double& d, int64_t& i) {
    if (auto p = std::get_if<bool>(&v)) { i = *p; d = *p; return true; }
    if (auto p = std::get_if<int32_t>(&v)) { i = *p; d = *p; return true; }
    if (auto p = std::get_if<int64_t>(&v)) { i = *p; d = double(*p); return true; }
    if (auto p = std::get_if<float>(&v)) { d = *p; i = int64_t(*p); return true; }
    if (auto p = std::get_if<double>(&v)) { d = *p; i = int64_t(*p); return true; }
    return false;
}

}  // namespace

bool coerceTo(Kind k, const JValue& in, JValue& out) {
    double d = 0;
    int64_t i = 0;
    switch (k) {
        case Kind::Void:
        // Whatever the handler answered is dropped here, and that counts as success.
        case Kind::Object:
            out = std::monostate{};
            return true;
        case Kind::String:
            if (std::holds_alternative<std::optional<std::string>>(in)) { out = in; return true; }
            if (std::holds_alternative<std::monostate>(in)) { out = jnull(); return true; }
            return false;
        case Kind::LongArray:
            if (std::holds_alternative<std::vector<int64_t>>(in)) { out = in; return true; }
            return false;
        default:
            break;
    }
    if (std::holds_alternative<std::monostate>(in)) { out = neutralValue(k); return true; }
    if (!numeric(in, d, i)) return false;
    switch (k) {
        // An answer of 0.5 truncates to i == 0, but d is still nonzero, so it reads as true.
        case Kind::Boolean: out = (i != 0 || d != 0); return true;
        // Keeps the low 32 bits and narrows no further: 300 for a byte method stays 300.
        case Kind::Byte: case Kind::Char: case Kind::Short: case Kind::Int: out = int32_t(i); return true;
        case Kind::Long: out = i; return true;
        case Kind::Float: out = float(d); return true;
        case Kind::Double: out = d; return true;
        default: return false;
    }
}

std::string jniShortName(const std::string& classPath, const std::string& method) {
    auto mangle = [](const std::string& s, std::string& out) {
        for (unsigned char c : s) {
            if (c == '/') out += '_';
            else if (c == '_') out += "_1";
            else if (c == ';') out += "_2";
            else if (c == '[') out += "_3";
            else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) out += char(c);
            else {
                // '$' (0x24) becomes "_00024"; with its terminator that takes 7 of the 8 bytes.
                char buf[8];
                std::snprintf(buf, sizeof buf, "_0%04x", c);
                out += buf;
            }
        }
    };
    std::string out = "Java_";
    mangle(classPath, out);
    // Added outside mangle so that the separator stays a bare '_': "a/b_c" and "run" give
    // "Java_a_b_1c_run". No descriptor goes in, so overloads share one name.
    out += '_';
    mangle(method, out);
    return out;
}

}  // namespace javabridge
