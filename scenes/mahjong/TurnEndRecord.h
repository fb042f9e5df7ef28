#pragma once
// The 16-byte big-endian versus turn record, one per removed or restored tile, shared by both
// play scenes: "kwpz", record id 1004, remaining tiles (2), action (1: 0 removed, 1 restored),
// removed-tile count (2), floor, column, row (1 each).

#include "foundation/ByteOrder.h"

constexpr int kTurnEndRecordSize = 16;
constexpr int kTurnEndRecordId = 1004;

inline void buildTurnEndRecord(int remaining, int removedCount, int floor, int column, int row, int action,
                               unsigned char out[kTurnEndRecordSize]) {
    out[0] = 'k';
    out[1] = 'w';
    out[2] = 'p';
    out[3] = 'z';
    intToByte(kTurnEndRecordId, out + 4, 4);
    intToByte(remaining, out + 8, 2);
    intToByte(action, out + 10, 1);
    intToByte(removedCount, out + 11, 2);
    intToByte(floor, out + 13, 1);
    intToByte(column, out + 14, 1);
    intToByte(row, out + 15, 1);
}
