/*
 * Converts integers to and from big-endian bytes and '0'/'1' text; the signed forms reuse the
 * unsigned ones through casts.
 */
#include "foundation/ByteOrder.h"

unsigned int bytesTouInt(const unsigned char* bytes, unsigned int n) {
    unsigned int v = 0;
    // Bytes 0x12, 0x34 give 0x1234; with n of 0 the result is 0.
    for (unsigned int i = 0; i < n; ++i) v = (v << 8) | bytes[i];
    return v;
}

int bytesToInt(const unsigned char* bytes, unsigned int n) { return static_cast<int>(bytesTouInt(bytes, n)); }

void intToByte(unsigned int value, unsigned char* out, int n) {
    for (int i = 0; i < n; ++i) {
        int shift = 8 * (n - 1 - i);
        // Shifting by 32 or more is undefined, so fields wider than four bytes get leading zeros.
        out[i] = shift < 32 ? static_cast<unsigned char>(value >> shift) : 0;
    }
}

void intToByte(int value, unsigned char* out, int n) { intToByte(static_cast<unsigned int>(value), out, n); }

namespace {
void toBinary(char* buf, unsigned int v) {
    for (int i = 0; i < 32; ++i) buf[i] = (v & (0x80000000u >> i)) ? '1' : '0';
    buf[32] = '\0';
}
}  // namespace

const char* intToBinary(int value) {
    static char buf[33];
    toBinary(buf, static_cast<unsigned int>(value));
    return buf;
}

const char* uintToBinary(unsigned int value) {
    static char buf[33];
    toBinary(buf, value);
    return buf;
}

unsigned int binaryToUint(const char* text) {
    unsigned int v = 0;
    // Expects only '0' and '1'; "101" gives 1, 2, 5, and empty text gives 0.
    for (; *text != '\0'; ++text) v = (v << 1) | static_cast<unsigned int>(*text - '0');
    return v;
}

int binaryToInt(const char* text) { return static_cast<int>(binaryToUint(text)); }
