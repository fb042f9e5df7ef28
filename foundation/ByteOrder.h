// Big-endian integer packing (widths of 1 to 4 bytes) and 32-bit bit strings.
#pragma once

int bytesToInt(const unsigned char* bytes, unsigned int n);
unsigned int bytesTouInt(const unsigned char* bytes, unsigned int n);
void intToByte(int value, unsigned char* out, int n);
void intToByte(unsigned int value, unsigned char* out, int n);

// The text lives in a buffer owned by each function; the next call overwrites it.
const char* intToBinary(int value);
const char* uintToBinary(unsigned int value);
int binaryToInt(const char* text);
unsigned int binaryToUint(const char* text);
