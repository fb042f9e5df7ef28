#pragma once
// The Mahjong free-tile rule over an occupancy test `occupied(floor, row, column)` that answers
// false for cells off the board. The engine's tile grid and the simulated opponent's own copy of
// the layout both decide freeness with it.

namespace freetile_mh {

constexpr int kFloors = 8;

// No slot on `floor` within one row and one column: nothing there overlaps a tile at the slot.
template <class Occupied>
bool up4Blank(const Occupied& occupied, int floor, int row, int column) {
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            if (occupied(floor, row + dr, column + dc)) return false;
    return true;
}

// Held on both long sides: a slot two columns left and one two columns right, each within a row.
template <class Occupied>
bool dir2Blocked(const Occupied& occupied, int floor, int row, int column) {
    bool left = false, right = false;
    for (int dr = -1; dr <= 1; ++dr) {
        if (occupied(floor, row + dr, column - 2)) left = true;
        if (occupied(floor, row + dr, column + 2)) right = true;
    }
    return left && right;
}

// A tile is free when nothing on a higher floor overlaps it and it is not held on both sides.
template <class Occupied>
bool isFree(const Occupied& occupied, int floor, int row, int column) {
    if (!occupied(floor, row, column)) return false;
    for (int g = floor + 1; g < kFloors; ++g)
        if (!up4Blank(occupied, g, row, column)) return false;
    return !dir2Blocked(occupied, floor, row, column);
}

}  // namespace freetile_mh
