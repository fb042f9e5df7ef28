#include "foundation/Seed.h"

#include <cstring>

#include "foundation/tnutils.h"

namespace {

// The two S-boxes are built from their algebraic definition: S(x) = A * x^e + c in
// GF(2^8) modulo x^8 + x^6 + x^5 + x + 1, with S1: e = 247, c = 169 and S2: e = 251,
// c = 56. Each matrix is given by its rows: output bit j is the parity of row j AND x^e.
constexpr unsigned char kA1[8] = {0x14, 0x88, 0x21, 0x45, 0x42, 0x85, 0xFE, 0x8A};
constexpr unsigned char kA2[8] = {0x14, 0x42, 0x88, 0x8A, 0x21, 0xFE, 0x85, 0x45};

constexpr unsigned int gfMul(unsigned int a, unsigned int b) {
    unsigned int r = 0;
    while (b != 0) {
        if (b & 1) r ^= a;
        b >>= 1;
        a <<= 1;
        if (a & 0x100) a ^= 0x163;
    }
    return r;
}

constexpr unsigned int gfPow(unsigned int x, unsigned int e) {
    unsigned int r = 1;
    while (e != 0) {
        if (e & 1) r = gfMul(r, x);
        x = gfMul(x, x);
        e >>= 1;
    }
    return r;
}

constexpr unsigned int parity(unsigned int v) {
    unsigned int p = 0;
    while (v != 0) {
        p ^= v & 1;
        v >>= 1;
    }
    return p;
}

constexpr unsigned int sbox(const unsigned char* rows, unsigned int e, unsigned int c, unsigned int x) {
    unsigned int y = gfPow(x, e);
    unsigned int out = 0;
    for (int j = 0; j < 8; ++j) out |= parity(rows[j] & y) << j;
    return out ^ c;
}

// The four extended tables of the G function: SSk[x] puts S(x) through the masks
// m0 = FC, m1 = F3, m2 = CF, m3 = 3F in the rotation of byte position k.
struct Tables {
    unsigned int ss[4][256];
};

constexpr unsigned int spread(unsigned int y, unsigned int a, unsigned int b, unsigned int c, unsigned int d) {
    return ((y & a) << 24) | ((y & b) << 16) | ((y & c) << 8) | (y & d);
}

constexpr Tables buildTables() {
    Tables t{};
    for (unsigned int x = 0; x < 256; ++x) {
        unsigned int s1 = sbox(kA1, 247, 169, x);
        unsigned int s2 = sbox(kA2, 251, 56, x);
        t.ss[0][x] = spread(s1, 0x3F, 0xCF, 0xF3, 0xFC);
        t.ss[1][x] = spread(s2, 0xFC, 0x3F, 0xCF, 0xF3);
        t.ss[2][x] = spread(s1, 0xF3, 0xFC, 0x3F, 0xCF);
        t.ss[3][x] = spread(s2, 0xCF, 0xF3, 0xFC, 0x3F);
    }
    return t;
}

constexpr Tables kTables = buildTables();

inline unsigned int G(unsigned int x) {
    return kTables.ss[0][x & 0xFF] ^ kTables.ss[1][(x >> 8) & 0xFF] ^ kTables.ss[2][(x >> 16) & 0xFF] ^
           kTables.ss[3][(x >> 24) & 0xFF];
}

// Key-schedule constants: the golden-ratio word rotated left by the round index.
inline unsigned int KC(int i) {
    const unsigned int kc0 = 0x9E3779B9u;
    return i == 0 ? kc0 : ((kc0 << i) | (kc0 >> (32 - i)));
}

inline unsigned int load32(const unsigned char* p) {
    return (static_cast<unsigned int>(p[0]) << 24) | (static_cast<unsigned int>(p[1]) << 16) |
           (static_cast<unsigned int>(p[2]) << 8) | p[3];
}

inline void store32(unsigned char* p, unsigned int v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// F on the 64-bit half (c, d) with one round's two key words; returns the new pair.
inline void F(unsigned int& c, unsigned int& d, unsigned int k0, unsigned int k1) {
    unsigned int a = c ^ k0;
    unsigned int b = (d ^ k1) ^ a;
    b = G(b);
    a = G(a + b);
    b = G(b + a);
    a += b;
    c = a;
    d = b;
}

void crypt(unsigned char block[16], const unsigned int rk[32], bool decrypt) {
    unsigned int l0 = load32(block), l1 = load32(block + 4);
    unsigned int r0 = load32(block + 8), r1 = load32(block + 12);
    for (int i = 0; i < 16; ++i) {
        int k = decrypt ? 15 - i : i;
        unsigned int c = r0, d = r1;
        F(c, d, rk[2 * k], rk[2 * k + 1]);
        unsigned int nl0 = r0, nl1 = r1;
        r0 = l0 ^ c;
        r1 = l1 ^ d;
        l0 = nl0;
        l1 = nl1;
    }
    // No swap after the last round.
    store32(block, r0);
    store32(block + 4, r1);
    store32(block + 8, l0);
    store32(block + 12, l1);
}

const int kEncryptArea = 10240;
const int kDecryptArea = 102400;

}  // namespace

void SeedRoundKey(unsigned int roundKeys[32], const unsigned char key[16]) {
    unsigned int k0 = load32(key), k1 = load32(key + 4), k2 = load32(key + 8), k3 = load32(key + 12);
    for (int i = 0; i < 16; ++i) {
        roundKeys[2 * i] = G(k0 + k2 - KC(i));
        roundKeys[2 * i + 1] = G(k1 - k3 + KC(i));
        if (i % 2 == 0) {  // rounds 1, 3, 5...: (k0 || k1) rotated right by 8
            unsigned int t = k0;
            k0 = (k0 >> 8) | (k1 << 24);
            k1 = (k1 >> 8) | (t << 24);
        } else {  // rounds 2, 4, 6...: (k2 || k3) rotated left by 8
            unsigned int t = k2;
            k2 = (k2 << 8) | (k3 >> 24);
            k3 = (k3 << 8) | (t >> 24);
        }
    }
}

void SeedEncrypt(unsigned char block[16], const unsigned int roundKeys[32]) { crypt(block, roundKeys, false); }

void SeedDecrypt(unsigned char block[16], const unsigned int roundKeys[32]) { crypt(block, roundKeys, true); }

namespace tnutils {

int SEED_CBC_PKCS5_ENCRYPT(const char* key, const char* iv, const char* in, int length, char* out) {
    // The padded text must fit the work area.
    if (key == nullptr || iv == nullptr || out == nullptr || length < 0 || length > kEncryptArea - 1 ||
        (in == nullptr && length > 0))
        return -1;
    unsigned int rk[32];
    SeedRoundKey(rk, reinterpret_cast<const unsigned char*>(key));
    static thread_local unsigned char area[kEncryptArea];
    std::memset(area, 0, sizeof area);
    if (length > 0) std::memcpy(area, in, static_cast<size_t>(length));
    const int pad = 16 - length % 16;
    const int total = length + pad;
    std::memset(area + length, pad, static_cast<size_t>(pad));

    unsigned char chain[16];
    std::memcpy(chain, iv, 16);
    for (int off = 0; off < total; off += 16) {
        unsigned char* b = area + off;
        for (int i = 0; i < 16; ++i) b[i] ^= chain[i];
        SeedEncrypt(b, rk);
        std::memcpy(chain, b, 16);
    }
    std::memcpy(out, area, static_cast<size_t>(total));
    return total;
}

int SEED_CBC_PKCS5_DECRYPT(const char* key, const char* iv, const char* in, int length, char* out) {
    // Only whole blocks decrypt: a partial one would be padded out and written past `length`.
    if (key == nullptr || iv == nullptr || out == nullptr || length <= 0 || length % 16 != 0 ||
        length > kDecryptArea || in == nullptr)
        return -1;
    unsigned int rk[32];
    SeedRoundKey(rk, reinterpret_cast<const unsigned char*>(key));
    static thread_local unsigned char area[kDecryptArea];
    std::memset(area, 0, sizeof area);
    std::memcpy(area, in, static_cast<size_t>(length));
    const int n = length;

    unsigned char chain[16];
    std::memcpy(chain, iv, 16);
    for (int off = 0; off < n; off += 16) {
        unsigned char* b = area + off;
        unsigned char c[16];
        std::memcpy(c, b, 16);
        SeedDecrypt(b, rk);
        for (int i = 0; i < 16; ++i) b[i] ^= chain[i];
        std::memcpy(chain, c, 16);
    }
    // Only well-formed padding yields a length; anything else is refused.
    const int pad = area[n - 1];
    if (pad < 1 || pad > 16 || pad > n) return -1;
    for (int i = n - pad; i < n; ++i)
        if (area[i] != pad) return -1;
    std::memcpy(out, area, static_cast<size_t>(n));
    return n - pad;
}

}  // namespace tnutils
