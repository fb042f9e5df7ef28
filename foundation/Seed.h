// The SEED block cipher (128-bit block and key, 16 rounds) and its key schedule.
#pragma once

typedef unsigned int SeedRoundKeys[32];

void SeedRoundKey(unsigned int roundKeys[32], const unsigned char key[16]);
void SeedEncrypt(unsigned char block[16], const unsigned int roundKeys[32]);
void SeedDecrypt(unsigned char block[16], const unsigned int roundKeys[32]);
