// Bit-field operations on one 32-bit word.
#pragma once

// Stateless helpers on a word the caller owns; the pointer must not be null, and bit 0 is the
// lowest.
class BitCalc {
public:
    static void insertMiddleValue(unsigned int* word, int from, int to, int value);
    static void setValue(unsigned int* word, int bit, int value);
    static void addValue(unsigned int* word, int value);
    static bool getValue(unsigned int* word, int bit);
    static int getValuesCnt(unsigned int* word, int count, int value);
    static bool isContainKind(int a, int b);
};
