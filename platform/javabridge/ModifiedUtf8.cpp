/*
 * Converts between standard UTF-8 and the modified form that JNI strings use, one code point at a
 * time. The two differ in U+0000, which the modified form writes as two bytes, and in code points
 * from U+10000, which it writes as two surrogates of three bytes each. Both directions share
 * decode(), which is told what its input may contain, and put U+FFFD in place of malformed input
 * instead of failing.
 */
#include "javabridge/ModifiedUtf8.h"

#include <cstdint>

namespace javabridge {

namespace {

void put3(std::string& out, uint32_t u) {  // one UTF-16 unit as up to three bytes
    // Zero is kept out of the one-byte form and falls to the next branch, giving C0 80.
    if (u != 0 && u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

void putUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes one sequence of up to `maxLen` bytes at s[i] (standard rules, no surrogates
// unless allowSurrogates); returns false and consumes one byte when malformed.
bool decode(const std::string& s, size_t& i, uint32_t& cp, int maxLen, bool allowSurrogates) {
    auto b = [&](size_t k) { return uint8_t(s[k]); };
    uint8_t c = b(i);
    int len;
    uint32_t min;
    if (c < 0x80) { cp = c; ++i; return true; }
    // The lead byte sets the length, its payload bits and the smallest value that needs that
    // length. Stray continuation bytes, and four-byte leads when maxLen is 3, end in the last
    // branch.
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0 && maxLen >= 4) { len = 4; cp = c & 0x07; min = 0x10000; }
    else { ++i; return false; }
    // Checked before any continuation byte is read. A cut-off E2 82 thus fails twice, once per
    // byte, and yields two replacements.
    if (i + len > s.size()) { ++i; return false; }
    for (int k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) { ++i; return false; }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    bool overlong = cp < min && !(len == 2 && cp == 0 && allowSurrogates);  // C0 80 is NUL in modified form
    // C1 81 would decode to 0x41, below the minimum 0x80, and is refused as overlong.
    if (overlong || cp > 0x10FFFF || (!allowSurrogates && cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return false; }
    i += len;
    return true;
}

}  // namespace

std::string utf8ToModified(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        uint32_t cp;
        if (!decode(in, i, cp, 4, false)) cp = 0xFFFD;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper ten bits give D83D and lower ten DE00, written as
            // ED A0 BD ED B8 80.
            cp -= 0x10000;
            put3(out, 0xD800 | (cp >> 10));
            put3(out, 0xDC00 | (cp & 0x3FF));
        } else {
            put3(out, cp);
        }
    }
    return out;
}

std::string modifiedToUtf8(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size();) {
        uint32_t cp;
        // decode() has already stepped over one byte, so the loop moves on even through garbage.
        if (!decode(in, i, cp, 3, true)) { putUtf8(out, 0xFFFD); continue; }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // Looks ahead on a copy of the index. If no low surrogate follows, i stays put and the
            // next unit is decoded by itself: D83D followed by A gives U+FFFD and A.
            size_t j = i;
            uint32_t lo;
            if (j < in.size() && decode(in, j, lo, 3, true) && lo >= 0xDC00 && lo <= 0xDFFF) {
                i = j;
                // Undoes the split: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
                putUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00));
                continue;
            }
            cp = 0xFFFD;  // lone high surrogate
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // lone low surrogate
        }
        putUtf8(out, cp);
    }
    return out;
}

}  // namespace javabridge
