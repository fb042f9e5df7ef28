#pragma once
// The versus mini boards: one small tile per slot of the map, placed by floor, row and column
// so that higher floors sit up and to the right and cover the floors below.

#include "engine/Types.h"

// The slot a mini-board tile stands for; the tile sprite's user data, freed with the tile.
struct MiniTileTag {
    int column;
    int row;
    int floor;
};

namespace miniboard {

inline engine::Vec2 tilePosition(int floor, int row, int column) {
    return engine::Vec2(static_cast<float>(17 + 5 * column + floor), static_cast<float>(125 - 6 * row + floor));
}

inline int tileZ(int floor, int row, int column) { return 289 * floor + 17 * row - column + 17; }

}  // namespace miniboard
