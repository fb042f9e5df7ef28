/*
 * Converts between bytes and Base64 text, three bytes to four symbols. The encoder indexes
 * kAlphabet and the decoder reverses that through sixBits, so the two must agree.
 */
#include "foundation/base64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sixBits(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string base64_encode(const unsigned char* bytes, unsigned int length) {
    std::string out;
    if (bytes == nullptr || length == 0) return out;
    out.reserve((length + 2) / 3 * 4);
    unsigned int i = 0;
    // Splits 24 bits into four groups of six: "Man" gives 19, 22, 5, 46, which is "TWFu". Writing
    // i + 3 <= length avoids the unsigned underflow of length - 3 on short input.
    for (; i + 3 <= length; i += 3) {
        unsigned char b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
        out += kAlphabet[b0 >> 2];
        out += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out += kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
        out += kAlphabet[b2 & 63];
    }
    unsigned int rest = length - i;
    // One leftover byte gives two symbols and two pads, "M" becoming "TQ=="; two give three
    // symbols and one pad, "Ma" becoming "TWE=".
    if (rest > 0) {
        unsigned char b0 = bytes[i];
        unsigned char b1 = rest > 1 ? bytes[i + 1] : 0;
        out += kAlphabet[b0 >> 2];
        out += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out += rest > 1 ? kAlphabet[(b1 & 15) << 2] : '=';
        out += '=';
    }
    return out;
}

std::string base64_decode(const std::string& text) {
    std::string out;
    int group[4];
    int k = 0;
    for (unsigned char c : text) {
        int v = sixBits(c);
        if (v < 0) break;  // "=" and every other outside character end the input
        group[k++] = v;
        if (k == 4) {
            out += static_cast<char>((group[0] << 2) | (group[1] >> 4));
            out += static_cast<char>(((group[1] & 15) << 4) | (group[2] >> 2));
            out += static_cast<char>(((group[2] & 3) << 6) | group[3]);
            k = 0;
        }
    }
    // Unpadded endings decode too: two symbols carry one byte and three carry two. A single
    // leftover symbol has only six bits and is dropped.
    if (k >= 2) {
        for (int j = k; j < 4; ++j) group[j] = 0;
        out += static_cast<char>((group[0] << 2) | (group[1] >> 4));
        if (k == 3) out += static_cast<char>(((group[1] & 15) << 4) | (group[2] >> 2));
    }
    return out;
}
