/*
 * Keeps a board of tile pointers beside a table of cell types and answers which cells can be
 * joined, how many pairs are open and which tile to pick at random; it also reshuffles the board.
 * Path questions go to the path search, which reads the live board through isBlocked. The shuffles
 * mix the tiles, then simulate play by taking pairs off the live board while a second grid, the
 * arrangement, keeps the full layout and receives the same exchanges. At the end the arrangement
 * becomes the board again. Random choices share one generator, so an added, dropped or reordered
 * draw changes the choices that follow.
 */
#include "ss_reference_model.h"

#include <algorithm>
#include <cstdlib>

#include "board/PathSearch.h"
#include "foundation/tnutils.h"

namespace {
// Unsigned on purpose: a draw taken modulo a positive size then lies between 0 and size - 1.
unsigned rnd() { return tnutils::rand(); }
}  // namespace

SsReferenceModel::SsReferenceModel() : NR(0), NC(0), pairCount(0), remaining(0), pairsPerKind(0), targetPairs(1) {}

// Cells are stored row by row, cell (row, column) at row * NC + column, in two tables of equal
// length. Negative sizes become 0. Tile pointers held before are overwritten, not deleted.
void SsReferenceModel::allocBoard(int rows, int cols) {
    NR = rows > 0 ? rows : 0;
    NC = cols > 0 ? cols : 0;
    board.assign(static_cast<size_t>(NR) * NC, nullptr);
    cellTypes.assign(static_cast<size_t>(NR) * NC, -1);
}

// Drops the pointers without deleting the tiles and leaves NR and NC as they were, so the sizes
// alone do not tell whether a board exists; other methods test for empty tables.
void SsReferenceModel::freeBoard() {
    board.clear();
    cellTypes.clear();
}

int SsReferenceModel::tileCountOnBoard() const {
    int n = 0;
    for (BoardTile* t : board) n += t != nullptr;
    return n;
}

// ---------------------------------------------------------------- cells and paths

bool SsReferenceModel::chkBoardIn(int, int row, int column) const {
    return row >= 0 && row < NR && column >= 0 && column < NC && !board.empty();
}

// Cells outside the board are no barricade. Only the value 2 counts, so the initial -1 leaves a
// cell open.
bool SsReferenceModel::isBarricade(int row, int column) const {
    if (row < 0 || row >= NR || column < 0 || column >= NC || cellTypes.empty()) return false;
    return cellTypes[row * NC + column] == 2;
}

// Has no range check: the caller must pass a cell inside an allocated board.
bool SsReferenceModel::isBlocked(int row, int column) const {
    const int n = row * NC + column;
    return board[n] != nullptr || cellTypes[n] == 2;
}

bool SsReferenceModel::canSelect(int, int row, int column) const { return at(row, column) && !isBarricade(row, column); }

namespace {
// Lets the path search ask the model about a cell at the moment it needs it, so tiles taken off or
// exchanged count at once in the next search. It holds a bare pointer and must not outlive the
// model.
struct LiveBlocked {
    const SsReferenceModel* m;
    bool operator()(int r, int c) const { return m->isBlocked(r, c); }
};
}  // namespace

bool SsReferenceModel::canRemove(int row1, int column1, int row2, int column2, int* c1x, int* c1y, int* c2x,
                           int* c2y) const {
    // After freeBoard the sizes may still be positive, and a search would index empty tables.
    if (board.empty()) return false;
    LiveBlocked b{this};
    return makePathSearch(NR, NC, b).canRemove(row1, column1, row2, column2, c1x, c1y, c2x, c2y);
}

bool SsReferenceModel::scYX(int j, int columnA, int rowA, int rowB, int columnB) const {
    LiveBlocked b{this};
    return makePathSearch(NR, NC, b).scYX(j, columnA, rowA, rowB, columnB);
}

bool SsReferenceModel::scXY(int i, int rowL, int columnL, int columnR, int rowR) const {
    LiveBlocked b{this};
    return makePathSearch(NR, NC, b).scXY(i, rowL, columnL, columnR, rowR);
}

// Adds to the path test that both ends hold a tile off any barricade. Kinds are not compared here;
// the counting methods do that before they call.
bool SsReferenceModel::canElimination(int, int row1, int column1, int, int row2, int column2) const {
    const bool ends = canSelect(0, row1, column1) && canSelect(0, row2, column2);
    const bool path = canRemove(row1, column1, row2, column2);
    return ends && path;
}

bool SsReferenceModel::isMatchBlockExist() const {
    for (int r = 0; r < NR; ++r)
        for (int c = NC - 1; c >= 0; --c) {
            if (!at(r, c)) continue;
            for (int r2 = 0; r2 < NR; ++r2)
                for (int c2 = NC - 1; c2 >= 0; --c2)
                    if ((r2 != r || c2 != c) && at(r2, c2) && canRemove(r, c, r2, c2)) return true;
        }
    return false;
}

// True as soon as one tile reaches no other. This is not the opposite of isMatchBlockExist: with
// two joined tiles and a third one walled in, both return true.
bool SsReferenceModel::isNoMatchBlockExist() const {
    for (int r = 0; r < NR; ++r)
        for (int c = NC - 1; c >= 0; --c)
            if (at(r, c) && isNoMatchBlock(r, c)) return true;
    return false;
}

bool SsReferenceModel::isNoMatchBlock(int row, int column) const {
    // An empty cell counts as unmatched, which is why isNoMatchBlockExist tests for a tile first;
    // otherwise any gap on the board would make it true.
    if (!at(row, column)) return true;
    for (int r2 = 0; r2 < NR; ++r2)
        for (int c2 = NC - 1; c2 >= 0; --c2)
            if ((r2 != row || c2 != column) && at(r2, c2) && canRemove(row, column, r2, c2)) return false;
    return true;
}

int SsReferenceModel::getCanSelectCnt() const {
    int n = 0;
    for (int r = 0; r < NR; ++r)
        for (int c = 0; c < NC; ++c) n += canSelect(0, r, c);
    return n;
}

// ---------------------------------------------------------------- lists and counts

void SsReferenceModel::checkBlockState() {
    // Lists the selectable tiles from the top row down and each row from right to left. That order
    // decides which tile chooses its partner first.
    freeList.clear();
    for (int r = 0; r < NR; ++r)
        for (int c = NC - 1; c >= 0; --c) {
            BoardTile* t = at(r, c);
            if (t && !isBarricade(r, c)) freeList.push_back({c, r, 0, t->kind, false});
        }
    pairList.clear();
    std::vector<size_t> cand;
    for (size_t a = 0; a < freeList.size(); ++a) {
        _Block3Chk& A = freeList[a];
        if (A.taken) continue;
        // Set before a partner is known, so a tile that finds none is not offered to later tiles
        // again.
        A.taken = true;
        cand.clear();
        for (size_t b = 0; b < freeList.size(); ++b) {
            const _Block3Chk& B = freeList[b];
            if (B.taken || B.value != A.value || (B.x == A.x && B.y == A.y)) continue;
            if (canRemove(A.y, A.x, B.y, B.x)) cand.push_back(b);
        }
        if (cand.empty()) continue;
        // Each pair is joined on the full live board and no tile is in two pairs. With three tiles
        // of a kind that all reach each other, the first has two candidates; a draw of 5 gives
        // index 5 % 2 = 1, the third tile, and the second stays single.
        _Block3Chk& B = freeList[cand[rnd() % cand.size()]];
        B.taken = true;
        pairList.push_back({A.x, A.y, 0, B.x, B.y, 0, A.value});
    }
}

int SsReferenceModel::getEliminations() {
    // Both counters store their result in pairCount. The full one may also draw random numbers, so
    // even a plain count can shift later choices.
    return (pairsPerKind > 2 || remaining > 12) ? getEliminationsQuick() : getEliminationsFull();
}

// Pairs each tile with the first later one of its kind that can be eliminated with it. The copy
// only keeps a tile from being counted twice; paths are tested on the live board, so a counted
// pair opens no way for the next. Three tiles of a kind that all reach each other count as one
// pair.
int SsReferenceModel::getEliminationsQuick(const std::vector<BoardTile*>& grid) {
    int total = 0;
    const int cells = NR * NC;
    if (cells >= 2 && grid.size() == static_cast<size_t>(cells)) {
        Grid copy = grid;
        for (int n = 0; n <= cells - 2; ++n) {
            BoardTile* x = copy[n];
            if (!x) continue;
            for (int m = n + 1; m < cells; ++m) {
                BoardTile* y = copy[m];
                if (!y || y->kind != x->kind) continue;
                if (!canElimination(0, n / NC, n % NC, 0, m / NC, m % NC)) continue;
                copy[n] = copy[m] = nullptr;
                ++total;
                break;
            }
        }
    }
    pairCount = total;
    return total;
}

// Like the quick count, but gathers all partners of a tile before choosing, since the choice
// affects what is left for the others.
int SsReferenceModel::getEliminationsFull(const std::vector<BoardTile*>& grid) {
    int total = 0;
    const int cells = NR * NC;
    if (cells >= 2 && grid.size() == static_cast<size_t>(cells)) {
        Grid copy = grid;
        std::vector<int> cand;
        for (int n = 0; n <= cells - 2; ++n) {
            BoardTile* x = copy[n];
            if (!x) continue;
            cand.clear();
            for (int m = 0; m < cells; ++m) {
                BoardTile* y = copy[m];
                if (!y || m == n || y->kind != x->kind) continue;
                if (canElimination(0, n / NC, n % NC, 0, m / NC, m % NC)) cand.push_back(m);
            }
            if (cand.empty()) continue;
            // A single partner is taken as it is, two to five give the one with the highest cell
            // index, and a random draw is made only from six upwards.
            int pick;
            if (cand.size() == 1) pick = cand[0];
            else if (cand.size() <= 5) pick = cand.back();
            else pick = cand[rnd() % cand.size()];
            copy[n] = copy[pick] = nullptr;
            ++total;
        }
    }
    pairCount = total;
    return total;
}

bool SsReferenceModel::findHint(int* row1, int* column1, int* row2, int* column2) {
    // The count is refreshed first, so no draws are spent when nothing is open; the size tests
    // keep the modulo below from dividing by zero.
    if (getEliminations() < 1 || remaining < 1 || NR < 1 || NC < 1) return false;
    // Draws cells until a tile with an open partner turns up. Empty cells use up draws too, so
    // false can also mean that the draws ran out. The outputs are written only on success.
    for (int draws = 0; draws < kMaxDraws; ++draws) {
        const int r = static_cast<int>(rnd() % static_cast<unsigned>(NR));
        const int c = static_cast<int>(rnd() % static_cast<unsigned>(NC));
        BoardTile* x = at(r, c);
        if (!x || isBarricade(r, c)) continue;
        for (int r2 = 0; r2 < NR; ++r2)
            for (int c2 = 0; c2 < NC; ++c2) {
                BoardTile* y = at(r2, c2);
                if (!y || y == x || y->kind != x->kind || isBarricade(r2, c2)) continue;
                if (!canRemove(r2, c2, r, c)) continue;
                *row1 = r;
                *column1 = c;
                *row2 = r2;
                *column2 = c2;
                return true;
            }
    }
    return false;
}

// Looks for a tile more than one row or column away from the first tile in reading order. With the
// first at (2, 3), tiles at (2, 4) and (3, 2) give false, while one at (2, 5) gives true. An empty
// board or a single tile gives false.
bool SsReferenceModel::canShuffle() const {
    const BoardTile* ref = nullptr;
    int rr = 0, rc = 0;
    for (int r = 0; r < NR; ++r)
        for (int c = 0; c < NC; ++c) {
            if (!at(r, c)) continue;
            if (!ref) {
                ref = at(r, c);
                rr = r;
                rc = c;
            } else if (std::abs(r - rr) > 1 || std::abs(c - rc) > 1) {
                return true;
            }
        }
    return false;
}

bool SsReferenceModel::getPosAtValue(int kind, int* floor, int* row, int* column) const {
    std::vector<int> all, preferred;
    for (int r = 0; r < NR; ++r)
        for (int c = 0; c < NC; ++c) {
            BoardTile* t = at(r, c);
            // The cell passed in through row and column is left out of the search; the same
            // variables receive the result and keep their values on failure.
            if (!t || t->kind != kind || (r == *row && c == *column)) continue;
            all.push_back(r * NC + c);
            if (!isBarricade(r, c)) preferred.push_back(r * NC + c);
        }
    // Tiles on a barricade are used only when the kind has no other.
    const std::vector<int>& from = preferred.empty() ? all : preferred;
    if (from.empty()) return false;
    const int n = from[rnd() % from.size()];
    *floor = 0;
    *row = n / NC;
    *column = n % NC;
    return true;
}

// ---------------------------------------------------------------- pickers

template <class Pred>
BoardTile* SsReferenceModel::pickTile(_Point3* p, const Pred& pred) const {
    // Collects the tiles the predicate accepts and draws one with equal weight. With no candidate
    // it returns null, leaves the point unchanged and draws nothing, so callers can try again with
    // a wider predicate.
    std::vector<int> cand;
    for (int r = 0; r < NR; ++r)
        for (int c = NC - 1; c >= 0; --c) {
            BoardTile* t = at(r, c);
            if (t && pred(t, r, c)) cand.push_back(r * NC + c);
        }
    if (cand.empty()) return nullptr;
    // Splits the index back into a cell: with 5 columns, 13 is column 13 % 5 = 3 in row 13 / 5 =
    // 2.
    const int n = cand[rnd() % cand.size()];
    p->x = n % NC;
    p->y = n / NC;
    p->z = 0;
    return at(n / NC, n % NC);
}

bool SsReferenceModel::getRandomBlockPoint(_Point3* p) const {
    return pickTile(p, [](BoardTile*, int, int) { return true; }) != nullptr;
}

bool SsReferenceModel::getRandomBlockPointValue(_Point3* p, int kind) const {
    return pickTile(p, [kind](BoardTile* t, int, int) { return t->kind == kind; }) != nullptr;
}

// The point works both ways: it brings in the cell to leave out and takes back the cell picked.
BoardTile* SsReferenceModel::getRandomBlockValue(_Point3* p, int kind) const {
    const int pr = p->y, pc = p->x;
    return pickTile(p, [=](BoardTile* t, int r, int c) { return t->kind == kind && (r != pr || c != pc); });
}

// Prefers a tile of the kind in another row and falls back to any other cell. The first try leaves
// the point alone when it fails, so the excluded cell is still right for the second.
BoardTile* SsReferenceModel::getRandomBlockValueWOH(_Point3* p, int kind) const {
    const int pr = p->y, pc = p->x;
    BoardTile* t = pickTile(p, [=](BoardTile* x, int r, int) { return x->kind == kind && r != pr; });
    if (t) return t;
    return pickTile(p, [=](BoardTile* x, int r, int c) { return x->kind == kind && (r != pr || c != pc); });
}

BoardTile* SsReferenceModel::getRandomBlockValueWOV(_Point3* p, int kind) const {
    const int pr = p->y, pc = p->x;
    BoardTile* t = pickTile(p, [=](BoardTile* x, int, int c) { return x->kind == kind && c != pc; });
    if (t) return t;
    return pickTile(p, [=](BoardTile* x, int r, int c) { return x->kind == kind && (r != pr || c != pc); });
}

bool SsReferenceModel::getSameValueBlockPosPoint(int row, int column, _Point3* p) const {
    BoardTile* s = at(row, column);
    if (!s) return false;
    const int k = s->kind;
    return pickTile(p, [=](BoardTile* t, int r, int c) { return t->kind == k && (r != row || c != column); });
}

// Prefers a joined tile of the same kind and otherwise takes a joined tile of any kind, so true
// does not mean that the two match.
bool SsReferenceModel::getRemovalbeBlockPosPoint(int row, int column, _Point3* p) const {
    BoardTile* s = at(row, column);
    if (!s) return false;
    const int k = s->kind;
    auto joined = [=](BoardTile*, int r, int c) { return (r != row || c != column) && canRemove(row, column, r, c); };
    if (pickTile(p, [&](BoardTile* t, int r, int c) { return t->kind == k && joined(t, r, c); })) return true;
    return pickTile(p, joined) != nullptr;
}

bool SsReferenceModel::getRandomBlockPointWOChecked(_Point3* p, const std::vector<signed char>& marks) const {
    return pickTile(p, [&](BoardTile*, int r, int c) { return marks[r * NC + c] == 1; }) != nullptr;
}

bool SsReferenceModel::getRemovalbeBlockPosPointWOChecked(int row, int column, _Point3* p,
                                                    const std::vector<signed char>& marks) const {
    BoardTile* s = at(row, column);
    if (!s) return false;
    const int k = s->kind;
    auto ok = [&](BoardTile*, int r, int c) {
        return (r != row || c != column) && marks[r * NC + c] == 1 && canRemove(row, column, r, c);
    };
    if (pickTile(p, [&](BoardTile* t, int r, int c) { return t->kind == k && ok(t, r, c); })) return true;
    return pickTile(p, ok) != nullptr;
}

// Also accepts mark 2, a tile that reached no unchecked partner: the repair only wants to move it
// to another cell, so its own paths do not matter.
bool SsReferenceModel::getSameValueBlockPosPointWOChecked(int row, int column, _Point3* p,
                                                    const std::vector<signed char>& marks) const {
    BoardTile* s = at(row, column);
    if (!s) return false;
    const int k = s->kind;
    return pickTile(p, [&](BoardTile* t, int r, int c) {
               const int m = marks[r * NC + c];
               return t->kind == k && (r != row || c != column) && (m == 1 || m == 2);
           }) != nullptr;
}

bool SsReferenceModel::getRandomBlockPointRemovable(int row, int column, _Point3* p) const {
    if (!at(row, column)) return false;
    std::vector<int> cand;
    for (int r = 0; r < NR; ++r)
        for (int c = NC - 1; c >= 0; --c) {
            // Only empty inner cells qualify, which keeps the outer ring clear of tiles; a board
            // with fewer than three rows or columns has none.
            if (at(r, c) || isBarricade(r, c) || r < 1 || r > NR - 2 || c < 1 || c > NC - 2) continue;
            if (canRemove(row, column, r, c)) cand.push_back(r * NC + c);
        }
    if (cand.empty()) return false;
    const int n = cand[rnd() % cand.size()];
    p->x = n % NC;
    p->y = n / NC;
    p->z = 0;
    return true;
}

// ---------------------------------------------------------------- shuffles

bool SsReferenceModel::swapBlock(std::vector<BoardTile*>& grid, int row1, int column1, int row2, int column2) {
    // The grid may be the live board or an arrangement of the same size, and both cells must hold
    // a tile.
    if (!chkBoardIn(0, row1, column1) || !chkBoardIn(0, row2, column2) || grid.size() != board.size()) return false;
    BoardTile*& a = grid[row1 * NC + column1];
    BoardTile*& b = grid[row2 * NC + column2];
    if (!a || !b) return false;
    std::swap(a, b);
    // The references name cells, not tiles: after the swap a is the tile now standing in the first
    // cell, so it gets the first position.
    a->setPos(0, row1, column1);
    b->setPos(0, row2, column2);
    onTileMoved(a);
    onTileMoved(b);
    return true;
}

// Writes every tile's cell from the grid it sits in.
void SsReferenceModel::placeAll(Grid& grid) {
    for (int n = 0; n < NR * NC; ++n)
        if (grid[n]) {
            grid[n]->setPos(0, n / NC, n % NC);
            onTileMoved(grid[n]);
        }
}

// One mixing pass over the tiles of the live board; with an arrangement every exchange is
// repeated there (both grids hold the same tiles at the cells the live board still holds).
void SsReferenceModel::mixingPass(Grid* arrangement) {
    for (int r = 0; r < NR; ++r)
        for (int c = 0; c < NC; ++c) {
            if (!at(r, c)) continue;
            int xr = -1, xc = -1;
            for (int draws = 0; draws < kMaxDraws; ++draws) {
                const int dr = static_cast<int>(rnd() % static_cast<unsigned>(NR));
                const int dc = static_cast<int>(rnd() % static_cast<unsigned>(NC));
                if (at(dr, dc)) {
                    xr = dr;
                    xc = dc;
                    break;
                }
            }
            // All draws hit empty cells, so this tile stays where it is. A draw may also hit the
            // tile itself, which leaves it in place too.
            if (xr < 0) continue;
            swapBlock(board, r, c, xr, xc);
            if (arrangement) swapBlock(*arrangement, r, c, xr, xc);
        }
}

// Mixing passes while the count lies below t (at most 21 such passes) or above t + 2 (at most
// 21); after the 21st pass above, the first board of the smallest count above comes back.
int SsReferenceModel::mixingLoop(int t, Grid* arrangement, Grid& bestBoard, Grid* bestArr, int* best) {
    int below = 0, above = 0, c = 0;
    do {
        mixingPass(arrangement);
        c = getEliminations();
        if (c >= t + 3) {
            ++above;
            // Strictly smaller, so among equal counts the first board is kept.
            if (c < *best) {
                *best = c;
                bestBoard = board;
                if (arrangement && bestArr) *bestArr = *arrangement;
            }
        }
        // The accepted band is t to t + 2: for t = 3, counts 3, 4 and 5 end the loop. Low and high
        // passes are counted apart, so at most 41 passes run in all.
        if (c < t) ++below;
    } while ((c < t && below < 21) || (c >= t + 3 && above <= 20));
    // Only the board and the tile positions go back; the returned count stays that of the last
    // pass. Both callers replace it with takeAway's count before relying on it for the next level.
    if (c >= t + 3) {
        board = bestBoard;
        placeAll(board);
        if (arrangement && bestArr) {
            *arrangement = *bestArr;
            placeAll(*arrangement);
        }
    }
    return c;
}

// Takes the random disjoint pairs of the selectable list off the live board.
int SsReferenceModel::takeAway(int* simRemain) {
    // The pairs can come off in any order, because removing a tile only opens paths. They leave
    // the live board alone and remain in the arrangement.
    checkBlockState();
    for (const _RemovePointPair& p : pairList) {
        setAt(p.y1, p.x1, nullptr);
        setAt(p.y2, p.x2, nullptr);
        *simRemain -= 2;
    }
    pairList.clear();
    return getEliminations();
}

// One upwards repair step; false ends the repair (a picker found nothing).
bool SsReferenceModel::repairStep(Grid& arrangement, std::vector<signed char>& marks, int* unchecked, int* c) {
    _Point3 P{}, Q{}, S{};
    if (!getRandomBlockPointWOChecked(&P, marks)) return false;
    if (!getRemovalbeBlockPosPointWOChecked(P.y, P.x, &Q, marks)) {
        // P reaches no unchecked tile, so it is set aside and only the unchecked count drops.
        // Marks never return to 1 within a level, so this stays true.
        marks[P.y * NC + P.x] = 2;
        --*unchecked;
        return true;
    }
    if (at(Q.y, Q.x)->kind == at(P.y, P.x)->kind) {
        marks[P.y * NC + P.x] = 0;
        marks[Q.y * NC + Q.x] = 0;
        *unchecked -= 2;
        *c = getEliminations();
        return true;
    }
    if (!getSameValueBlockPosPointWOChecked(P.y, P.x, &S, marks)) return false;
    // Brings a tile of P's kind to Q's cell, which P already reaches, and so opens a pair. S keeps
    // its mark: marks belong to cells, and reach depends on the cell, not on the kind standing
    // there.
    swapBlock(arrangement, Q.y, Q.x, S.y, S.x);
    // A plain swap is enough here, since swapBlock has already written the new positions into the
    // same two tiles.
    std::swap(board[Q.y * NC + Q.x], board[S.y * NC + S.x]);
    marks[P.y * NC + P.x] = 0;
    marks[Q.y * NC + Q.x] = 0;
    *unchecked -= 2;
    *c = getEliminations();
    return true;
}

bool SsReferenceModel::shuffleEntry() {
    if (board.empty()) return false;
    // Exchanging tiles keeps the same cells occupied, so it cannot help when no two tiles are
    // joined at all. The free shuffle, which moves tiles into gaps, then does the whole job.
    if (!isMatchBlockExist()) {
        setShuffleFree();
        return false;
    }
    if (isNoMatchBlockExist()) setShuffleFree();
    return true;
}

// Starts a level: 1 is a tile not yet handled, 0 an empty or paired cell, and the repair adds 2
// for a tile set aside.
int SsReferenceModel::markTiles(std::vector<signed char>& marks) const {
    marks.assign(board.size(), 0);
    int unchecked = 0;
    for (size_t n = 0; n < board.size(); ++n)
        if (board[n]) {
            marks[n] = 1;
            ++unchecked;
        }
    return unchecked;
}

// A level that takes nothing away and cannot repair would repeat for ever: after a run of such
// levels the attempt counts as stuck.
bool SsReferenceModel::levelStuck(bool stuck, int before, int simRemain, int* idle, int* stuckTotal) const {
    *idle = simRemain == before ? *idle + 1 : 0;
    // The idle count starts again whenever a level takes tiles away, so only an unbroken run
    // reaches the limit.
    if (!stuck && *idle < kMaxIdleLevels) return false;
    ++*stuckTotal;
    return true;
}

void SsReferenceModel::procShuffle_1(bool) {
    if (!shuffleEntry()) return;
    const int t = targetPairs < 1 ? 1 : targetPairs;
    const size_t cells = board.size();
    // lastWithMove stays empty until an attempt ends with an open pair, and is tested that way
    // after the loop.
    Grid arrangement(cells), bestBoard(cells), bestArr(cells), lastWithMove;
    int stuckTotal = 0;
    int c = 0;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        int best = 100000;
        c = mixingLoop(t, nullptr, bestBoard, nullptr, &best);
        // Must be copied before takeAway strips the live board, as it is the only full layout left
        // during the simulation.
        arrangement = board;
        int simRemain = remaining;
        c = takeAway(&simRemain);
        bool attemptStuck = false;
        int idle = 0;
        std::vector<signed char> marks;
        do {
            const int before = simRemain;
            int unchecked = markTiles(marks);
            if (c < t) {
                // Near the end fewer than t pairs can exist: for t = 3, ten tiles ask for 3 pairs
                // but four tiles for only 2.
                const int g = simRemain >= 2 * t ? t : simRemain / 2;
                do {
                    if (!repairStep(arrangement, marks, &unchecked, &c)) break;
                } while (c < g);
            } else if (c >= t + 3) {
                bestBoard = board;
                bestArr = arrangement;
                int lbest = c;
                c = mixingLoop(t, &arrangement, bestBoard, &bestArr, &lbest);
            }
            // Has to be evaluated before takeAway replaces c with the count of the next level.
            const bool stuck = unchecked == 0 && c == 0 && simRemain > 0;
            c = takeAway(&simRemain);
            attemptStuck = levelStuck(stuck, before, simRemain, &idle, &stuckTotal);
        } while (simRemain >= 1 && !attemptStuck);
        board = arrangement;
        placeAll(board);
        c = getEliminations();
        if (c > 0) lastWithMove = board;
        // Tries again when no pair is open, or after a stuck attempt while fewer than 11 have been
        // stuck; the eleventh is accepted if it has a move.
        if (!((attemptStuck && stuckTotal < 11) || c == 0)) break;
    }
    // Attempts ran out without an open pair: an earlier layout that had one is better than the
    // last, and without any the free shuffle takes over.
    if (c == 0) {
        if (!lastWithMove.empty()) {
            board = lastWithMove;
            placeAll(board);
            getEliminations();
        } else {
            setShuffleFree();
        }
    }
    freeList.clear();
    pairList.clear();
    undoList.clear();
}

void SsReferenceModel::procShuffle_2(bool) {
    if (!shuffleEntry()) return;
    const int t = targetPairs < 1 ? 1 : targetPairs;
    const size_t cells = board.size();
    Grid arrangement(cells);
    int stuckTotal = 0;
    int c = 0;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        // Mixes just once, whatever the count, and leaves it to the repair below to create the
        // missing pairs.
        mixingPass(nullptr);
        c = getEliminations();
        arrangement = board;
        int simRemain = remaining;
        // Takes pairs away while at least t are open; the guard caps the rounds at the number of
        // cells.
        for (int guard = 0; c >= t && guard < static_cast<int>(cells); ++guard) c = takeAway(&simRemain);
        bool attemptStuck = false;
        int idle = 0;
        std::vector<signed char> marks;
        do {
            const int before = simRemain;
            int unchecked = markTiles(marks);
            bool pickerEnded = false;
            const int g = simRemain >= 2 * t ? t : simRemain / 2;
            do {
                if (!repairStep(arrangement, marks, &unchecked, &c)) {
                    pickerEnded = true;
                    break;
                }
            } while (c < g);
            const bool stuck = unchecked == 0 && c == 0 && simRemain > 0;
            // Below t pairs it normally stops so that the next level can repair, but goes on when
            // under 2 * t tiles are left or the picker gave up. For t = 3 and 2 pairs, ten tiles
            // stop and four go on.
            for (int guard = 0; c >= 1 && (c >= t || simRemain < 2 * t || pickerEnded) &&
                                guard < static_cast<int>(cells);
                 ++guard)
                c = takeAway(&simRemain);
            attemptStuck = levelStuck(stuck, before, simRemain, &idle, &stuckTotal);
        } while (simRemain >= 1 && !attemptStuck);
        board = arrangement;
        placeAll(board);
        c = getEliminations();
        // The same retry rule as in procShuffle_1, but without a stored layout to return to: the
        // board of the last attempt stays.
        if (!((attemptStuck && stuckTotal < 11) || c == 0)) break;
    }
    freeList.clear();
    pairList.clear();
    undoList.clear();
}

void SsReferenceModel::setShuffleFree() {
    if (board.empty()) return;
    std::vector<BoardTile*> visited;
    std::vector<int> cand;
    for (int r = 0; r < NR; ++r)
        for (int c = NC - 1; c >= 0; --c) {
            BoardTile* x = at(r, c);
            visited.push_back(x);
            if (!x) continue;
            cand.clear();
            bool fine = false;
            for (int r2 = 0; r2 < NR && !fine; ++r2)
                for (int c2 = NC - 1; c2 >= 0; --c2) {
                    BoardTile* y = at(r2, c2);
                    if (!y || y == x || y->kind != x->kind) continue;
                    // Compares tiles rather than cells, because tiles move during the scan.
                    if (std::find(visited.begin(), visited.end(), y) != visited.end()) continue;
                    if (canRemove(r, c, r2, c2)) {
                        fine = true;
                        break;
                    }
                    cand.push_back(r2 * NC + c2);
                }
            if (fine || cand.empty()) continue;
            const int yn = cand[rnd() % cand.size()];
            _Point3 p{};
            // The search runs while x is still in its old cell; clearing that cell afterwards can
            // only open more paths, so the new cell stays joined to y. Without a suitable gap x
            // stays put.
            if (!getRandomBlockPointRemovable(yn / NC, yn % NC, &p)) continue;
            setAt(p.y, p.x, x);
            x->setPos(0, p.y, p.x);
            onTileMoved(x);
            setAt(r, c, nullptr);
            // The partner is used up, so no later tile will choose it.
            visited.push_back(at(yn / NC, yn % NC));
        }
    // Tiles have moved, so pairCount is brought up to date.
    getEliminations();
}
