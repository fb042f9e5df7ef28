// Time-based (version 1) UUID text with a random node.
#pragma once

#include <cstddef>

extern unsigned long long g_nSeed;

// Writes 36 characters and a terminator into out (37 bytes); returns 1.
int M_Create_UUID(char* out);
int _rand();
void get_random(char* out);  // 14 bytes

namespace foundation {
// Source of the clock-sequence and node bits (the OS entropy source by default);
// tests may install their own. nullptr restores the default.
using EntropyFn = void (*)(unsigned char* out, size_t n);
void setUuidEntropyForTests(EntropyFn fn);
}  // namespace foundation
