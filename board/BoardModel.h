#pragma once
// The Shisen-sho board without a screen: the padded grid of tiles with its cell types, the path
// rule, the selectable-tile list with its random pairing, the pair counts, the hint search, the
// random pickers, the shuffles and the deal of kinds. The board engine builds on it; tests and
// benchmarks use it with image-less tiles.

#include <cstdint>
#include <deque>
#include <vector>

#include "board/BoardTypes.h"

class StageData;

class BoardModel {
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

    BoardModel();
    virtual ~BoardModel() = default;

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
    bool chkBoardIn(int, int row, int column) const {
        return row >= 0 && row < NR && column >= 0 && column < NC && !board.empty();
    }
    bool isBarricade(int row, int column) const {
        if (row < 0 || row >= NR || column < 0 || column >= NC || cellTypes.empty()) return false;
        return cellTypes[row * NC + column] == 2;
    }
    bool isBlocked(int row, int column) const {
        const int n = row * NC + column;
        return board[n] != nullptr || cellTypes[n] == 2;
    }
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

    // ---- deal ----
    // Kinds for every tile cell of the record and the creation queue (row 0 up, column 0 up);
    // fills cellTypes (the grid must be allocated at the record's size) and pairsPerKind.
    // Returns the tiles queued; nothing happens for a record without tiles.
    int planDeal(const StageData& record, std::deque<_Block3>& queue);

    // While one lives, nothing changes which cell holds which tile, or a tile's kind, but the
    // model's own shuffles: the board is then compared with what the lists were taken from once
    // for all the lists and counts asked meanwhile, not at every one.
    struct KeepBlockedBits;

private:
    using Grid = std::vector<BoardTile*>;

    // Blocked cells (a tile or a barricade) as bits, by row and by column, with every bit past
    // the grid's edge set. Taken from the live board at the start of each operation that asks
    // many path questions while the board stands still; grids wider or taller than 63 cells go
    // through the cell-by-cell search instead.
    struct BlockedBits {
        bool usable = false;
        std::uint64_t byRow[63];
        std::uint64_t byColumn[63];
        std::uint64_t tilesByRow[63];  // bit c: a tile at (r, c)
        std::uint64_t liveByRow[63];   // bit c: a tile not on a barricade at (r, c)
        // What the last take changed, when it compared the board row by row: the cells whose
        // tile or type changed and the blocked bits that flipped.
        bool changesKnown = false;
        std::uint64_t changedByRow[63];
        std::uint64_t flippedByRow[63];
    };
    mutable BlockedBits m_blocked;
    mutable Grid m_bitsBoard;                   // the grid the bits were taken from
    mutable std::vector<signed char> m_bitsTypes;
    mutable int m_bitsRows = 0, m_bitsColumns = 0;
    mutable bool m_keepBits = false;     // inside a shuffle: ...
    mutable bool m_bitsCurrent = false;  // ... and the bits still match the board
    // ... and the count lists' kinds match the board but at the cells noted since.
    mutable bool m_kindsCurrent = false;
    static constexpr int kKindNoteRoom = 16;
    int m_kindNote[kKindNoteRoom];
    int m_kindNotes = 0;
    mutable unsigned m_bitsTaken = 0;     // counts the takes that found the grid changed
    // Scratch of the counts and pickers, kept to spare an allocation per call.
    mutable std::vector<int> m_cand, m_cand2;
    mutable std::vector<int> m_kindStart;
    mutable std::vector<int> m_kindCells;
    mutable std::vector<int> m_groupPos;
    mutable std::vector<signed char> m_done;
    mutable std::vector<signed char> m_state;
    mutable std::vector<int> m_nextOpen;
    mutable std::vector<std::uint64_t> m_rowReach, m_columnReach;
    int m_openHead[64];
    // Every listed tile (open or shut in) by row and kind, at [row * 64 + kind], as column bits:
    // the count of one kind walks them. Taken when a count of one kind first needs them and
    // kept with the lists while only a few tiles change kind at once (a mixing pass changes
    // most, and its count walks the whole board anyway).
    std::vector<std::uint64_t> m_kindRows;
    bool m_kindRowsValid = false;
    int m_relistsLeft = 0;
    static constexpr int kFewRelists = 16;
    void takeKindRows();
    bool m_listsOfBoard = false;  // the quick count's lists were last taken from `board`
    unsigned m_listsTaken = 0;    // m_bitsTaken when they were taken
    std::vector<signed char> m_listKinds;  // the kind of each tile cell then
    std::vector<signed char> m_entryShut;  // checkBlockState without the lists: shut in, by entry
    std::vector<int> m_nextOfKind;  // pairSelectable: the next entry of the same kind
    std::vector<int> m_entryCell;   // pairSelectable: the cell of each entry
    std::vector<int> m_entryOfCell;  // pairSelectable: the entry of each cell (-1: none)
    std::vector<unsigned char> m_cellRow, m_cellColumn;  // the row and column of each cell
    int m_cellTableColumns = 0;                          // NC they were made for
    enum : signed char { kNoTile = 0, kShutIn = 1, kOpenTile = 2 };
    static constexpr int kBytePad = 64;  // room past the cells of m_state and m_listKinds
    struct CountEntry {
        int row, column;
        bool open;  // selectable on the live board
        bool shut;  // no open cell beside it
    };
    mutable std::vector<CountEntry> m_entries;
    // The quick count's pairs of each kind on the live board, for the lists of generation
    // m_kindTotalsOf (0: none), and the kinds traded in place since.
    static constexpr int kFewKinds = 12;
    int m_kindTotal[64] = {};
    unsigned m_listsGeneration = 1;
    unsigned m_kindTotalsOf = 0;
    std::uint64_t m_kindsTraded = 0;
    void newListsGeneration() {
        if (++m_listsGeneration == 0) m_listsGeneration = 1;
    }

    // Takes the blocked bits from the live board; false when the grid is too large for them.
    bool takeBlockedBits() const;
    // Whether a path joins the two cells, as canRemove answers it, from the blocked bits (or
    // the cell-by-cell search when they are not usable).
    bool joined(int row1, int column1, int row2, int column2) const;
    bool joinedReach(int row1, int column1, std::uint64_t h1, std::uint64_t v1, int row2, int column2,
                     std::uint64_t h2, std::uint64_t v2) const;
    bool noMatchAt(int row, int column) const;
    void joinedCells(int row, int column, std::uint64_t out[63]) const;
    bool shutIn(int row, int column) const;
    // Sorts the tiles of `grid` by kind, cells ascending within a kind, into m_kindStart and
    // m_kindCells; false when a kind lies outside 0..63.
    bool groupByKind(const Grid& grid) const;
    bool quickCountLists(const Grid& grid);
    bool followKinds();
    bool followKindAt(int n);
    void noteKindsAt(int n1, int n2);
    bool unlinkOpen(int n, int kind);
    void linkOpen(int n, int kind);
    bool unlistTile(int n, int kind);
    void listTile(int n, int kind);
    std::uint64_t middleKinds(int row, int column) const;
    bool updateLists(bool* noteKinds);
    static constexpr int kFewFlips = 4;
    void groupSelectable();
    // checkBlockState over the quick count's lists of the live board.
    void pairSelectable();
    // Which count the board asks for: the quick one, but the full one (with its random partner
    // draws) once a deal of at most two pairs per kind is down to 12 tiles or fewer.
    bool quickCountApplies() const { return pairsPerKind > 2 || remaining > 12; }
    int quickCount(const Grid& grid, int bound = 1 << 30);
    int countUpTo(int bound);
    int partnerIn(int n, int r, int c, int k, int* first) const;
    void recountKind(int k);
    int fullCount(const Grid& grid);
    void placeAll(Grid& grid);
    bool swapCells(BoardTile** grid, int row1, int column1, int row2, int column2);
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
    bool pickFromRows(const std::uint64_t* rows, _Point3* p) const;
    bool listKindsExact() const;
};

// Inside a shuffle every change of which cells hold a tile is the shuffle's own (mixing and
// repairs only exchange tiles): the blocked bits are taken again only after such a change.
// Outside one, a caller holds it over queries of a board that stands still.
struct BoardModel::KeepBlockedBits {
    const BoardModel& model;
    explicit KeepBlockedBits(const BoardModel& m) : model(m) {
        model.m_keepBits = true, model.m_bitsCurrent = model.m_kindsCurrent = false;
    }
    ~KeepBlockedBits() { model.m_keepBits = model.m_bitsCurrent = model.m_kindsCurrent = false; }
    KeepBlockedBits(const KeepBlockedBits&) = delete;
    KeepBlockedBits& operator=(const KeepBlockedBits&) = delete;
};
