/*
 * Edits and reads a word in place through one-bit masks; a position outside 0 to 31 gives an empty
 * mask.
 */
#include "foundation/BitCalc.h"

namespace {
// Shifts outside the word give 0 instead of undefined behaviour.
unsigned int shl(unsigned int v, int n) { return (n >= 0 && n < 32) ? (v << n) : 0u; }
}  // namespace

void BitCalc::insertMiddleValue(unsigned int* word, int from, int to, int value) {
    // Clears both ends inclusive, then merges. Word 0xFF, from 2, to 4, value 5: 0xE3 | 0x14 =
    // 0xF7. The value must fit the range.
    for (int b = from; b <= to; ++b) *word &= ~shl(1u, b);
    *word |= shl(static_cast<unsigned int>(value), from);
}

void BitCalc::setValue(unsigned int* word, int bit, int value) {
    if (value == 1) {
        *word |= shl(1u, bit);
        return;
    }
    *word &= ~shl(1u, bit);
    if (value != 0) *word |= shl(static_cast<unsigned int>(value), bit);
}

void BitCalc::addValue(unsigned int* word, int value) { *word = (*word << 1) | static_cast<unsigned int>(value); }

bool BitCalc::getValue(unsigned int* word, int bit) { return (*word & shl(1u, bit)) != 0; }

int BitCalc::getValuesCnt(unsigned int* word, int count, int value) {
    if (count <= 0 || (value != 0 && value != 1)) return 0;
    int n = 0;
    // Word 0b1011 with count 4 and value 0 gives 1; counts above 32 stop at 32.
    for (int b = 0; b < count && b < 32; ++b) {
        bool set = (*word & (1u << b)) != 0;
        if (set == (value == 1)) ++n;
    }
    return n;
}

bool BitCalc::isContainKind(int a, int b) { return (a & b) != 0; }
