#pragma once
// The Shisen-sho board rules in their straightforward form: every question walks the whole
// grid, every path is searched cell by cell, and the counts compare each tile with every later
// cell. The board model answers the same questions from blocked-cell masks and per-kind lists;
// the differential test holds the two to the same results and random draws.
#include <vector>

#include "board/BoardTypes.h"

class SsReferenceModel {
public:
    static constexpr int kKinds = 36;
    // Caps of the loops the rules leave unbounded; reaching one ends the loop with a consistent
    // board (same tiles, every kind even).
    static constexpr int kMaxAttempts = 1000;
    static constexpr int kMaxDraws = 1000000;
    static constexpr int kMaxIdleLevels = 64;

    int NR;  // rows of the padded grid
    int NC;  // columns of the padded grid
    std::vector<BoardTile*> board;      // NR x NC, row-major; empty until a board is allocated
    std::vector<signed char> cellTypes; // NR x NC: 0 empty, 1 tile, 2 barricade, -1 no entry
    std::vector<_Block3Chk> freeList;
    std::vector<_RemovePointPair> pairList;
    std::vector<_RemovePointPair> undoList;
    int pairCount;
    int remaining;
    int pairsPerKind;
    int targetPairs;

    SsReferenceModel();
    virtual ~SsReferenceModel() = default;
    SsReferenceModel(const SsReferenceModel&) = delete;
    SsReferenceModel& operator=(const SsReferenceModel&) = delete;

    // Allocates an empty grid of rows x columns; cell types become "no entry".
    void allocBoard(int rows, int cols);
    void freeBoard();
    bool hasBoard() const { return !board.empty(); }
    BoardTile* at(int row, int column) const {
        return chkBoardIn(0, row, column) ? board[row * NC + column] : nullptr;
    }
    void setAt(int row, int column, BoardTile* t) {
        if (chkBoardIn(0, row, column)) board[row * NC + column] = t;
    }
    int getOneIndex(int row, int column) const { return row * NC + column; }
    int tileCountOnBoard() const;

    // ---- cells and the path rule ----
    bool chkBoardIn(int floor, int row, int column) const;
    bool isBarricade(int row, int column) const;
    bool isBlocked(int row, int column) const;
    bool canSelect(int floor, int row, int column) const;
    bool canRemove(int row1, int column1, int row2, int column2, int* c1x = nullptr, int* c1y = nullptr,
                   int* c2x = nullptr, int* c2y = nullptr) const;
    bool scYX(int j, int columnA, int rowA, int rowB, int columnB) const;
    bool scXY(int i, int rowL, int columnL, int columnR, int rowR) const;
    bool canElimination(int floor1, int row1, int column1, int floor2, int row2, int column2) const;
    bool isMatchBlockExist() const;
    bool isNoMatchBlockExist() const;
    bool isNoMatchBlock(int row, int column) const;
    int getCanSelectCnt() const;

    // ---- lists, counts, hint ----
    void checkBlockState();
    int getEliminations();
    int getEliminationsQuick() { return getEliminationsQuick(board); }
    int getEliminationsFull() { return getEliminationsFull(board); }
    // The same counts over a copy of another grid of this board's size; paths are still tested
    // on the live board.
    int getEliminationsQuick(const std::vector<BoardTile*>& grid);
    int getEliminationsFull(const std::vector<BoardTile*>& grid);
    // The hint pair: a random tile with a removable partner and the first such partner in row
    // order. False when the count finds no pair or no tile is left.
    bool findHint(int* row1, int* column1, int* row2, int* column2);
    bool canShuffle() const;
    bool getPosAtValue(int kind, int* floor, int* row, int* column) const;

    // ---- random pickers (rows ascending, columns descending; index rand() mod count) ----
    bool getRandomBlockPoint(_Point3* p) const;
    bool getRandomBlockPointValue(_Point3* p, int kind) const;
    BoardTile* getRandomBlockValue(_Point3* p, int kind) const;
    BoardTile* getRandomBlockValueWOH(_Point3* p, int kind) const;
    BoardTile* getRandomBlockValueWOV(_Point3* p, int kind) const;
    bool getSameValueBlockPosPoint(int row, int column, _Point3* p) const;
    bool getRemovalbeBlockPosPoint(int row, int column, _Point3* p) const;
    bool getRandomBlockPointWOChecked(_Point3* p, const std::vector<signed char>& marks) const;
    bool getRemovalbeBlockPosPointWOChecked(int row, int column, _Point3* p,
                                            const std::vector<signed char>& marks) const;
    bool getSameValueBlockPosPointWOChecked(int row, int column, _Point3* p,
                                            const std::vector<signed char>& marks) const;
    bool getRandomBlockPointRemovable(int row, int column, _Point3* p) const;

    // ---- shuffles ----
    void procShuffle_1(bool animated);
    void procShuffle(bool animated) { procShuffle_1(animated); }
    void procShuffle_2(bool animated);
    void setShuffleFree();
    bool swapBlock(std::vector<BoardTile*>& grid, int row1, int column1, int row2, int column2);


protected:
    // Called whenever a tile changes cell during a shuffle; the engine moves nothing on screen
    // there (the flip animation and the board refresh do), so the default does nothing.
    virtual void onTileMoved(BoardTile* tile) { (void)tile; }

private:
    using Grid = std::vector<BoardTile*>;
    void placeAll(Grid& grid);
    void mixingPass(Grid* arrangement);
    int mixingLoop(int t, Grid* arrangement, Grid& bestBoard, Grid* bestArr, int* best);
    int takeAway(int* simRemain);
    bool repairStep(Grid& arrangement, std::vector<signed char>& marks, int* unchecked, int* c);
    // Shared by both shuffles: the entry checks (false when the shuffle is done already), the
    // repair marks of one simulated level, and the end of a level's bookkeeping.
    bool shuffleEntry();
    int markTiles(std::vector<signed char>& marks) const;
    bool levelStuck(bool stuck, int before, int simRemain, int* idle, int* stuckTotal) const;
    template <class Pred>
    BoardTile* pickTile(_Point3* p, const Pred& pred) const;
};
