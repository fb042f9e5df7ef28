#pragma once
// List helpers both board engines use on their records and tile lists.

#include <algorithm>
#include <vector>

// One slot of a board: floor, row and column (the Shisen-sho floor is always 0).
struct SolverSlot {
    int floor;
    int row;
    int column;
    bool operator==(const SolverSlot& o) const { return floor == o.floor && row == o.row && column == o.column; }
};

// Removes the first entry `match` accepts; true when one was removed.
template <class T, class Match>
bool eraseFirstWhere(std::vector<T>& list, Match match) {
    auto it = std::find_if(list.begin(), list.end(), match);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Removes the entry stored at `entry` (an element of the list itself, not an equal one).
template <class T>
bool eraseEntryAt(std::vector<T>& list, const T* entry) {
    return entry && eraseFirstWhere(list, [entry](const T& e) { return &e == entry; });
}

// A pair of the free-pair or undo list names its two slots in the order of the taps; it joins
// `a` and `b` when it names them in either order.
inline bool pairJoins(const SolverSlot& first, const SolverSlot& second, const SolverSlot& a, const SolverSlot& b) {
    return (first == a && second == b) || (first == b && second == a);
}

// The tiles of a list go back to the engine's pool; the list is left empty.
template <class Tile>
void destroyAll(std::vector<Tile*>& list) {
    for (Tile* t : list) t->destroy();
    list.clear();
}
