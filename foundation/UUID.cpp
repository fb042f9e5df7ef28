/*
 * Makes version 1 UUID text from the device clock and eight random bytes, and offers a small
 * generator on the side. M_Create_UUID takes its random bytes from the installed entropy function
 * or, by default, from osEntropy. The generator's state is the global g_nSeed, which _rand
 * advances and both get_random and M_Create_UUID reseed, so calling either restarts the _rand
 * sequence.
 */
#include "foundation/UUID.h"

#include <sys/random.h>

#include <cstdio>

#include "foundation/DeviceClock.h"

unsigned long long g_nSeed = 0;

namespace {

foundation::EntropyFn g_entropy = nullptr;

unsigned long long step(unsigned long long s) { return s * 214013ULL + 2531011ULL; }

void osEntropy(unsigned char* out, size_t n) {
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked, so the loop continues from what has arrived;
    // an error leaves the remainder to the fallbacks.
    while (got < n) {
        ssize_t r = getrandom(out + got, n - got, 0);
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    if (got < n) {
        FILE* f = std::fopen("/dev/urandom", "rb");
        if (f != nullptr) {
            got += std::fread(out + got, 1, n - got, f);
            std::fclose(f);
        }
    }
    // Last resort, never expected on Linux: the microsecond clock through the generator.
    unsigned long long s = static_cast<unsigned long long>(foundation::deviceNowMicros());
    for (; got < n; ++got) {
        s = step(s);
        out[got] = static_cast<unsigned char>(s >> 16);
    }
}

}  // namespace

namespace foundation {
void setUuidEntropyForTests(EntropyFn fn) { g_entropy = fn; }
}  // namespace foundation

int _rand() {
    g_nSeed = step(g_nSeed);
    // Returns bits 16 to 30, a value from 0 to 32767. From seed 0 the state becomes 2531011 and
    // the result is 38.
    return static_cast<int>((g_nSeed >> 16) & 0x7FFF);
}

void get_random(char* out) {
    g_nSeed = static_cast<unsigned long long>(foundation::deviceNowSeconds());
    for (int i = 0; i < 7; ++i) {
        g_nSeed = step(g_nSeed);
        // Each step fills two bytes, the second limited to 0-127. No terminator is written, so the
        // result is not a C string.
        out[2 * i] = static_cast<char>((g_nSeed >> 16) & 0xFF);
        out[2 * i + 1] = static_cast<char>((g_nSeed >> 24) & 0x7F);
    }
}

int M_Create_UUID(char* out) {
    const long long micros = foundation::deviceNowMicros();
    const long long seconds = micros / 1000000;
    // Counts 100-nanosecond ticks from the UUID epoch in 1582; the last term is the distance to
    // 1970. A clock at 1.5 seconds adds 5000000 + 10000000 ticks to it.
    const unsigned long long t = static_cast<unsigned long long>(micros % 1000000) * 10ULL +
                                 static_cast<unsigned long long>(seconds) * 10000000ULL +
                                 122192928000000000ULL;
    g_nSeed = step(static_cast<unsigned long long>(seconds));

    // Clock sequence and node come from the OS, so that devices first started in the
    // same second still get different identities.
    unsigned char r[8];
    (g_entropy != nullptr ? g_entropy : osEntropy)(r, sizeof r);

    // The 0x1000 sets version 1 and 0x80 the variant, so r[0] = 0xFF prints as BF. The low bit set
    // in r[2] is the multicast bit, which keeps a random node apart from real network card
    // addresses.
    std::snprintf(out, 37, "%8.8X-%4.4X-%4.4X-%2.2X%2.2X-%2.2X%2.2X%2.2X%2.2X%2.2X%2.2X",
                  static_cast<unsigned int>(t & 0xFFFFFFFFULL), static_cast<unsigned int>((t >> 32) & 0xFFFF),
                  static_cast<unsigned int>(((t >> 48) & 0x0FFF) | 0x1000), 0x80u | (r[0] & 0x3Fu),
                  static_cast<unsigned int>(r[1]), r[2] | 0x01u, static_cast<unsigned int>(r[3]),
                  static_cast<unsigned int>(r[4]), static_cast<unsigned int>(r[5]),
                  static_cast<unsigned int>(r[6]), static_cast<unsigned int>(r[7]));
    return 1;
}
