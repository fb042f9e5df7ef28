#pragma once
// The Mahjong board without a screen: the slot grid of tiles, the free-tile rule, the lists
// derived from it, pair counts, the deal of kinds and the shuffles. The board engine builds on
// it; tests and benchmarks use it with image-less tiles.

#include <cstdint>
#include <vector>

#include "board/BoardTypes_mh.h"

class StageData_mh;

class BoardModel_mh {
public:
    static constexpr int kFloors = 8;
    static constexpr int kRows = 17;
    static constexpr int kCols = 17;
    // Caps of the random retry loops; reaching one ends the loop with a consistent board.
    static constexpr int kMaxDraws = 100000;
    static constexpr int kMaxShuffleRounds = 200;
    static constexpr int kMaxCoarseRounds = 1000;

    // The tile at each slot, read-only: every write goes through setBlockDatas (or the model's
    // own moves), which keeps the occupancy bits below in step with it.
    BoardTile_mh* const (&board)[kFloors][kRows][kCols];
    std::vector<_Point3_mh> sideList;
    std::vector<_Block3Chk_mh> freeList;
    std::vector<_RemovePointPair_mh> pairList;
    std::vector<_RemovePointPair_mh> undoList;
    int pairCount;
    int remaining;

    BoardModel_mh();
    BoardModel_mh(const BoardModel_mh&) = delete;
    BoardModel_mh& operator=(const BoardModel_mh&) = delete;

    void clearBoard();
    BoardTile_mh* at(int floor, int row, int column) const;
    // Stores the tile at the slot (null clears it) and writes the slot into the tile.
    void setBlockDatas(int floor, int row, int column, BoardTile_mh* tile);
    int tileCountOnBoard() const;

    // ---- queries and the free-tile rule ----
    static bool chkBoardIn(int floor, int row, int column);
    bool chkBoardUp4Blank(int floor, int row, int column) const;
    bool chkBoardDir2Blocked(int floor, int row, int column) const;
    bool chkBoardDir4Blocked(int floor, int row, int column) const;
    // False when tiles of the slot's own floor together cover the slot's area in one of the
    // arrangements below; true otherwise and on the board's edge rows and columns.
    bool chkBoardUpRT4Blank(int floor, int row, int column) const;
    bool canSelect(int floor, int row, int column) const;
    int getCanSelectCnt() const;
    bool canElimination(int floor1, int row1, int column1, int floor2, int row2, int column2) const;
    void checkBlockState();
    int getEliminations();
    void checkSideBlock(int floor, int row, int column);

    // ---- shuffles ----
    // Returns false when a retry cap ended the shuffle before a free pair existed.
    bool procShuffle();
    bool procShuffle_2Card();
    bool getPosAtValue(int kind, int* floor, int* row, int* column) const;
    bool canShuffle() const;
    // The hint pair: a random free tile with a free partner (slots drawn floor, row, column)
    // and its first free partner in ascending slot order. `out` gets floor, row, column of
    // both; false when no pair is left.
    bool findHint(int out[6]);
    // The occupancy bits name exactly the occupied slots (for tests).
    bool occupancyMatchesBoard() const;

    // ---- deal ----
    // Kind table order for a tile set: set 0 puts kinds 9..45 first, every other set 0..45.
    static void fillKindTable(int tileSet, int table[46]);
    // The deal of a record: the effective slot map (occupied cells; with an odd number of them
    // the cell of the first slot code in record order is left out), the kinds drawn for it and
    // the creation queue (floor 0 up, row 0 up, column 16 down). Returns the tiles queued.
    static int planDeal(const StageData_mh& record, int tileSet, signed char effectiveMap[8][17][17],
                        std::vector<_Block3_mh>& queue);

private:
    // Bit column + 2 of occ[floor][row + 1] is set when the slot holds a tile; the margins (two
    // bits each side, one row above and below) stay clear, so neighbour tests need no bounds.
    using RowBits = std::uint32_t;
    static constexpr RowBits kColumnBits = ((RowBits{1} << kCols) - 1) << 2;
    static RowBits bitOf(int column) { return RowBits{1} << (column + 2); }

    BoardTile_mh* m_grid[kFloors][kRows][kCols];
    RowBits occ[kFloors][kRows + 2];
    std::uint32_t rowsInUse[kFloors];  // bit r: row r of the floor holds a tile
    // Scratch of the counts and pickers, kept to spare an allocation per call.
    std::vector<int> m_partner;
    std::vector<int> m_otherKinds;
    mutable std::vector<_Point3_mh> m_sameKind;
    mutable std::vector<_Point3_mh> m_sameKindFree;

    auto occupied() const {
        return [this](int floor, int row, int column) { return at(floor, row, column) != nullptr; };
    }
    void setSlot(int floor, int row, int column, BoardTile_mh* tile) {
        m_grid[floor][row][column] = tile;
        if (tile) occ[floor][row + 1] |= bitOf(column);
        else occ[floor][row + 1] &= ~bitOf(column);
        if (occ[floor][row + 1]) rowsInUse[floor] |= 1u << row;
        else rowsInUse[floor] &= ~(1u << row);
    }
    void syncOccupancy();
    RowBits rowsAround(int floor, int row) const { return occ[floor][row] | occ[floor][row + 1] | occ[floor][row + 2]; }
    // Calls visit(floor, row, bits of the free tiles) for every row holding a tile, floors from
    // the top down and rows ascending; the occupancy alone decides.
    template <class Visit>
    void forEachFreeRow(const Visit& visit) const;
    void freeBits(RowBits out[kFloors][kRows]) const;
    int countFree() const;
    void rebuildFreeList();
    void drawSlot(int* floor, int* row, int* column) const;
    bool drawOccupied(BoardTile_mh* const grid[8][17][17], int* floor, int* row, int* column) const;
    void moveTile(BoardTile_mh* tile, int floor, int row, int column);
};
