/*
 * Holds the rules of a stacked tile board: which tiles are free, how they pair, how they are
 * shuffled and how kinds are dealt. The tile pointers in m_grid are mirrored by one bit mask per
 * row in occ and by rowsInUse, and the free-tile scan, counts and lists read those masks, so a
 * write to m_grid that fills or empties a slot has to reach them too. forEachFreeRow feeds the
 * free list, the pair count, the hint and the shuffle. Shuffling and dealing draw from
 * tnutils::rand, so the order and number of draws decide the result for a given generator state.
 */
#include "board/BoardModel_mh.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/FreeTileRule_mh.h"
#include "board/StageData_mh.h"
#include "foundation/tnutils.h"

bool valueUpOrderPair(const _RemovePointPair_mh* a, const _RemovePointPair_mh* b) { return a->kind < b->kind; }
bool valueUpOrderBlock(_Block3_mh a, _Block3_mh b) { return a.value < b.value; }

namespace {
// The bit helpers need a non-zero argument, since the count-zeros builtins are undefined for 0.
// Callers test the mask first or loop while it is non-zero. A bit index minus 2 is the column.
int lowestBit(std::uint32_t b) { return __builtin_ctz(b); }
int highestBit(std::uint32_t b) { return 31 - __builtin_clz(b); }
int bitCount(std::uint32_t b) { return __builtin_popcount(b); }
}  // namespace

BoardModel_mh::BoardModel_mh() : board(m_grid), pairCount(0), remaining(0) { clearBoard(); }

// Empties the slots without deleting the tiles they point to. The lists and the pair counts are
// left as they are.
void BoardModel_mh::clearBoard() {
    std::memset(m_grid, 0, sizeof(m_grid));
    std::memset(occ, 0, sizeof(occ));
    std::memset(rowsInUse, 0, sizeof(rowsInUse));
}

// Rebuilds both masks from m_grid, for use after the grid was written directly, as procShuffle
// does with memcpy. Row r is stored at occ[f][r + 1], so that the rows next to the first and last
// can be read without a bounds test.
void BoardModel_mh::syncOccupancy() {
    std::memset(occ, 0, sizeof(occ));
    std::memset(rowsInUse, 0, sizeof(rowsInUse));
    for (int f = 0; f < kFloors; ++f)
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                if (m_grid[f][r][c]) {
                    occ[f][r + 1] |= bitOf(c);
                    rowsInUse[f] |= 1u << r;
                }
}

// Consistency check between the grid and its masks: the margin rows and margin columns must be
// zero, a rowsInUse bit must be set exactly when its row has a tile, and each column bit must
// agree with its pointer. It changes nothing.
bool BoardModel_mh::occupancyMatchesBoard() const {
    for (int f = 0; f < kFloors; ++f) {
        if (occ[f][0] || occ[f][kRows + 1]) return false;
        for (int r = 0; r < kRows; ++r) {
            if (occ[f][r + 1] & ~kColumnBits) return false;
            if (((rowsInUse[f] >> r) & 1u) != (occ[f][r + 1] != 0)) return false;
            for (int c = 0; c < kCols; ++c)
                if (((occ[f][r + 1] & bitOf(c)) != 0) != (m_grid[f][r][c] != nullptr)) return false;
        }
    }
    return true;
}

BoardTile_mh* BoardModel_mh::at(int f, int r, int c) const {
    return chkBoardIn(f, r, c) ? m_grid[f][r][c] : nullptr;
}

// Slots outside the board are ignored, and a null tile empties the slot. The slot the tile held
// before is not cleared here; moveTile does that for a tile already on the board.
void BoardModel_mh::setBlockDatas(int f, int r, int c, BoardTile_mh* tile) {
    if (!chkBoardIn(f, r, c)) return;
    setSlot(f, r, c, tile);
    if (tile) tile->setPos(f, r, c);
}

int BoardModel_mh::tileCountOnBoard() const {
    int n = 0;
    for (int f = 0; f < kFloors; ++f)
        for (int r = 1; r <= kRows; ++r) n += bitCount(occ[f][r]);
    return n;
}

// A slot is free when no tile on a higher floor lies within a row and a column of it and it
// does not have a tile two columns to the left and one two columns to the right (each within
// a row). Row by row that is a handful of shifts over the occupancy bits.
template <class Visit>
void BoardModel_mh::forEachFreeRow(const Visit& visit) const {
    // The scan goes from the top floor down, so above holds just the higher floors when a floor is
    // visited. The row order is ascending, and a row in use is visited even when none of its tiles
    // is free.
    RowBits above[kRows + 2] = {0};  // tiles of the floors above, by row (one row of margin)
    for (int f = kFloors - 1; f >= 0; --f) {
        for (std::uint32_t rows = rowsInUse[f]; rows; rows &= rows - 1) {
            const int r = lowestBit(rows);
            const RowBits cover = above[r] | above[r + 1] | above[r + 2];
            const RowBits near = rowsAround(f, r);
            // Spreads every covering tile one column to each side. A tile above in column 6 is bit
            // 8, giving bits 7 to 9, so columns 5 to 7 below it are covered.
            const RowBits covered = (cover << 1) | cover | (cover >> 1);
            // A bit survives here when both the column two to the left and the column two to the
            // right hold a tile in the three rows around r. The two need not be in the same row:
            // one at r - 1 and the other at r + 1 also hold the tile.
            const RowBits held = (near << 2) & (near >> 2);
            visit(f, r, occ[f][r + 1] & ~covered & ~held);
        }
        // This floor is added to above after all its rows were visited. Doing it inside the first
        // loop would make tiles cover their neighbours on the same floor.
        for (std::uint32_t rows = rowsInUse[f]; rows; rows &= rows - 1) {
            const int r = lowestBit(rows);
            above[r + 1] |= occ[f][r + 1];
        }
    }
}

// The array is zeroed first because rows without tiles are not visited. Unlike occ, out has no
// margin row: row r is at out[f][r], while the column bits keep their offset of 2.
void BoardModel_mh::freeBits(RowBits out[kFloors][kRows]) const {
    std::memset(out, 0, sizeof(RowBits) * kFloors * kRows);
    forEachFreeRow([out](int f, int r, RowBits bits) { out[f][r] = bits; });
}

int BoardModel_mh::countFree() const {
    int n = 0;
    forEachFreeRow([&n](int, int, RowBits bits) { n += bitCount(bits); });
    return n;
}

bool BoardModel_mh::chkBoardIn(int f, int r, int c) {
    return f >= 0 && f < kFloors && r >= 0 && r < kRows && c >= 0 && c < kCols;
}

bool BoardModel_mh::chkBoardUp4Blank(int f, int r, int c) const { return freetile_mh::up4Blank(occupied(), f, r, c); }

bool BoardModel_mh::chkBoardDir2Blocked(int f, int r, int c) const {
    return freetile_mh::dir2Blocked(occupied(), f, r, c);
}

// Tests the four sides on one floor, each side being three slots at distance two. Since at() gives
// null outside the board, a tile within two slots of an edge is not blocked on that side.
bool BoardModel_mh::chkBoardDir4Blocked(int f, int r, int c) const {
    bool left = false, right = false, up = false, down = false;
    for (int d = -1; d <= 1; ++d) {
        if (at(f, r + d, c - 2)) left = true;
        if (at(f, r + d, c + 2)) right = true;
        if (at(f, r - 2, c + d)) up = true;
        if (at(f, r + 2, c + d)) down = true;
    }
    return left && right && up && down;
}

// Slots on the outermost rows and columns, or off the board, pass at once; the patterns below are
// tested for inner slots.
bool BoardModel_mh::chkBoardUpRT4Blank(int f, int r, int c) const {
    if (f < 0 || f >= kFloors || r <= 0 || r >= kRows - 1 || c <= 0 || c >= kCols - 1) return true;
    auto tile = [this, f](int row, int column) { return at(f, row, column) != nullptr; };
    // One row up and one row down in the same column.
    if (tile(r - 1, c) && tile(r + 1, c)) return false;
    // The four diagonal slots.
    if (tile(r - 1, c - 1) && tile(r - 1, c + 1) && tile(r + 1, c - 1) && tile(r + 1, c + 1)) return false;
    // The two upper diagonal slots and the slot one row down.
    if (tile(r - 1, c - 1) && tile(r - 1, c + 1) && tile(r + 1, c)) return false;
    // A tile on the slot with the one two rows down, or with the one two columns left.
    if (tile(r, c) && (tile(r + 2, c) || tile(r, c - 2))) return false;
    return true;
}

// Applies the rule of forEachFreeRow to a single slot, so a change to one must be made in both or
// the free list and this answer will disagree. An empty or outside slot is not selectable.
bool BoardModel_mh::canSelect(int f, int r, int c) const {
    if (!chkBoardIn(f, r, c) || !m_grid[f][r][c]) return false;
    const RowBits span = RowBits{7} << (c + 1);  // columns c - 1 .. c + 1
    for (int g = f + 1; g < kFloors; ++g)
        if (rowsAround(g, r) & span) return false;
    const RowBits near = rowsAround(f, r);
    // Bit c stands for column c - 2 and bit c + 4 for column c + 2. For column 5 these are bits 5
    // and 9, which are columns 3 and 7.
    return !((near & (RowBits{1} << c)) && (near & (RowBits{1} << (c + 4))));
}

int BoardModel_mh::getCanSelectCnt() const { return countFree(); }

// Tests that both tiles are present and free; it compares neither their kinds nor their positions,
// so the same slot given twice passes when its tile is free.
bool BoardModel_mh::canElimination(int f1, int r1, int c1, int f2, int r2, int c2) const {
    return at(f1, r1, c1) && at(f2, r2, c2) && canSelect(f1, r1, c1) && canSelect(f2, r2, c2);
}

// Lists free tiles from the top floor down, rows ascending and columns descending, hence the
// highest bit first. The pairing in checkBlockState and the random picks in procShuffle depend on
// this order.
void BoardModel_mh::rebuildFreeList() {
    freeList.clear();
    forEachFreeRow([this](int f, int r, RowBits bits) {
        for (RowBits b = bits; b; b &= ~(RowBits{1} << highestBit(b))) {
            const int c = highestBit(b) - 2;
            freeList.push_back({c, r, f, m_grid[f][r][c]->kind, false});
        }
    });
}

// Rebuilds the free list and the pair list from the live grid. pairCount is not touched;
// getEliminations sets it.
void BoardModel_mh::checkBlockState() {
    rebuildFreeList();
    pairList.clear();
    // Each entry pairs with the next entry of its kind not yet taken; every earlier entry is
    // taken by then, so per kind the entries pair up in list order: first with second, third
    // with fourth. Pairs are listed in the order of their first entry.
    const size_t n = freeList.size();
    // Kinds 0 to 63 can index the pending table below. One kind outside that range sends the whole
    // list through the nested search, which yields the same pairs in quadratic time.
    bool smallKinds = true;
    for (const _Block3Chk_mh& e : freeList) smallKinds = smallKinds && e.kind >= 0 && e.kind < 64;
    if (!smallKinds) {
        for (size_t i = 0; i < n; ++i) {
            _Block3Chk_mh& a = freeList[i];
            if (a.taken) continue;
            a.taken = true;
            for (size_t j = i + 1; j < n; ++j) {
                _Block3Chk_mh& b = freeList[j];
                if (b.taken || b.kind != a.kind) continue;
                b.taken = true;
                pairList.push_back({a.column, a.row, a.floor, b.column, b.row, b.floor, a.kind});
                break;
            }
        }
        return;
    }
    // pending holds, per kind, the entry still waiting for a partner, or -1. For kinds 5, 7, 5, 5,
    // entry 0 gets partner 2, while entries 1 and 3 stay waiting and form no pair.
    int pending[64];
    std::fill(pending, pending + 64, -1);
    m_partner.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        int& p = pending[freeList[i].kind];
        if (p < 0) {
            p = static_cast<int>(i);
        } else {
            m_partner[p] = static_cast<int>(i);
            p = -1;
        }
    }
    // The partner is recorded at the earlier entry of a pair only, so each pair is pushed once.
    // Entries without a partner are marked taken as well, as in the nested search.
    for (size_t i = 0; i < n; ++i) {
        _Block3Chk_mh& a = freeList[i];
        a.taken = true;
        if (m_partner[i] < 0) continue;
        const _Block3Chk_mh& b = freeList[m_partner[i]];
        pairList.push_back({a.column, a.row, a.floor, b.column, b.row, b.floor, a.kind});
    }
}

// Counts pairs without building the lists, and stores the result in pairCount as well as returning
// it.
int BoardModel_mh::getEliminations() {
    // Every free tile of a kind can pair with every other, so the greedy pairing in slot order
    // gives, per kind, half the free tiles of the kind (rounded down).
    int perKind[64] = {0};
    int count = 0;
    m_otherKinds.clear();
    forEachFreeRow([&](int f, int r, RowBits bits) {
        for (RowBits b = bits; b; b &= b - 1) {
            const int k = m_grid[f][r][lowestBit(b) - 2]->kind;
            if (k < 0 || k >= 64) {
                // perKind toggles between 0 and 1, and each second tile of a kind adds a pair.
                // Kinds that do not fit the table are collected for the sort below.
                m_otherKinds.push_back(k);
            } else if (++perKind[k] == 2) {
                perKind[k] = 0;
                ++count;
            }
        }
    });
    // After sorting, equal kinds are neighbours and are consumed two at a time. For 70, 70, 70, 81
    // the first two give one pair, and the third 70 and the 81 are stepped over.
    if (!m_otherKinds.empty()) {
        std::sort(m_otherKinds.begin(), m_otherKinds.end());
        for (size_t i = 0; i + 1 < m_otherKinds.size();) {
            if (m_otherKinds[i] == m_otherKinds[i + 1]) {
                ++count;
                i += 2;
            } else {
                ++i;
            }
        }
    }
    pairCount = count;
    return count;
}

// Replaces sideList with the tiles that can hold a slot from the left or right: columns c - 2 and
// c + 2, within one row, on the same floor. The slot itself need not hold a tile.
void BoardModel_mh::checkSideBlock(int f, int r, int c) {
    sideList.clear();
    static const int offsets[6][2] = {{-1, -2}, {0, -2}, {1, -2}, {-1, 2}, {0, 2}, {1, 2}};
    for (const auto& o : offsets) {
        const int rr = r + o[0], cc = c + o[1];
        if (at(f, rr, cc)) sideList.push_back({cc, rr, f});
    }
}

void BoardModel_mh::drawSlot(int* f, int* r, int* c) const {
    *f = static_cast<int>(tnutils::rand() & 7u);
    *r = static_cast<int>(tnutils::rand() % 17u);
    *c = static_cast<int>(tnutils::rand() % 17u);
}

// Draws slots until one is occupied in the given grid. There are 8 x 17 x 17 = 2312 slots, so with
// two tiles left a hit takes 1156 draws on average. False means the grid is empty, and the outputs
// then hold the last draw.
bool BoardModel_mh::drawOccupied(BoardTile_mh* const grid[8][17][17], int* f, int* r, int* c) const {
    for (int i = 0; i < kMaxDraws; ++i) {
        drawSlot(f, r, c);
        if (grid[*f][*r][*c]) return true;
    }
    // Cap reached: take the first occupied slot, so the step still ends consistently.
    for (int ff = 0; ff < kFloors; ++ff)
        for (int rr = 0; rr < kRows; ++rr)
            for (int cc = 0; cc < kCols; ++cc)
                if (grid[ff][rr][cc]) {
                    *f = ff, *r = rr, *c = cc;
                    return true;
                }
    return false;
}

// Finds another tile of the kind. On entry f, r and c name a slot to leave out; on success they
// hold the partner's slot. Free tiles are preferred, and covered or held ones are used when no
// free one exists. On failure the outputs stay unchanged and no random number is drawn.
bool BoardModel_mh::getPosAtValue(int kind, int* f, int* r, int* c) const {
    std::vector<_Point3_mh>& all = m_sameKind;
    std::vector<_Point3_mh>& free = m_sameKindFree;
    all.clear();
    free.clear();
    for (int ff = 0; ff < kFloors; ++ff)
        for (int rr = 0; rr < kRows; ++rr)
            for (RowBits b = occ[ff][rr + 1]; b; b &= b - 1) {
                const int cc = lowestBit(b) - 2;
                if (m_grid[ff][rr][cc]->kind != kind) continue;
                if (ff == *f && rr == *r && cc == *c) continue;
                all.push_back({cc, rr, ff});
                if (canSelect(ff, rr, cc)) free.push_back({cc, rr, ff});
            }
    const std::vector<_Point3_mh>* from = !free.empty() ? &free : (!all.empty() ? &all : nullptr);
    if (!from) return false;
    const _Point3_mh& p = (*from)[tnutils::rand() % static_cast<unsigned>(from->size())];
    *f = p.floor, *r = p.row, *c = p.column;
    return true;
}

// Each round mixes the tiles over their present slots, then rearranges them by simulating a
// clearing. The rounds end at the first board that has a pair or fewer than two free tiles. False
// means the last round's board had no pair, but it is still left in place.
bool BoardModel_mh::procShuffle() {
    // With fewer than two free slots no exchange of tiles among the same slots can make a pair, so
    // the version that moves tiles to empty slots is used.
    if (countFree() < 2) return procShuffle_2Card();

    bool result = false;
    for (int round = 0; round < kMaxShuffleRounds; ++round) {
        // Mix: swap every tile with a randomly drawn occupied slot (the occupied slots stay).
        for (int f = kFloors - 1; f >= 0; --f)
            for (int r = 0; r < kRows; ++r)
                for (RowBits bits = occ[f][r + 1]; bits; bits &= bits - 1) {
                    // Swapping the pointers directly is enough, since both slots stay occupied and
                    // the masks do not change; that also keeps the loop's bits valid. A draw of
                    // the tile's own slot leaves it where it is.
                    const int c = lowestBit(bits) - 2;
                    BoardTile_mh* t = m_grid[f][r][c];
                    int f2, r2, c2;
                    if (!drawOccupied(board, &f2, &r2, &c2)) continue;
                    BoardTile_mh* u = m_grid[f2][r2][c2];
                    m_grid[f][r][c] = u;
                    m_grid[f2][r2][c2] = t;
                    u->setPos(f, r, c);
                    t->setPos(f2, r2, c2);
                }

        // Replay the clearing of the board on the live grid, placing tiles into R so that
        // every step of that order has a free pair.
        BoardTile_mh* mixed[kFloors][kRows][kCols];
        // mixed is the fallback if the replay cannot place every tile. R receives the final
        // arrangement while m_grid is emptied pair by pair.
        std::memcpy(mixed, m_grid, sizeof(m_grid));
        BoardTile_mh* R[kFloors][kRows][kCols];
        std::memcpy(R, m_grid, sizeof(m_grid));
        bool randomMode = false;
        auto place = [&R](BoardTile_mh* t, int f, int r, int c) {
            R[f][r][c] = t;
            t->setPos(f, r, c);
        };
        // Each step normally takes two tiles off the live grid, so k follows the number left. A
        // step that finds no partner changes nothing, and the leftover tiles make the consistency
        // test fail later.
        for (int k = tileCountOnBoard(); k > 0; k -= 2) {
            RowBits fb[kFloors][kRows];
            int freeCount = 0;
            if (!randomMode) {
                freeBits(fb);
                // Only whether there are at least two free tiles matters, so the count stops
                // early.
                for (int f = 0; f < kFloors && freeCount < 2; ++f)
                    for (int r = 0; r < kRows && freeCount < 2; ++r) freeCount += bitCount(fb[f][r]);
            }
            if (!randomMode && freeCount >= 2) {
                // T is the first free tile from the top floor down, lowest row and then lowest
                // column.
                int tf = -1, tr = 0, tc = 0;
                for (int f = kFloors - 1; f >= 0 && tf < 0; --f)
                    for (int r = 0; r < kRows; ++r)
                        if (fb[f][r]) {
                            tf = f, tr = r, tc = lowestBit(fb[f][r]) - 2;
                            break;
                        }
                BoardTile_mh* T = m_grid[tf][tr][tc];
                int pf = tf, pr = tr, pc = tc;
                if (!getPosAtValue(T->kind, &pf, &pr, &pc)) continue;
                BoardTile_mh* P = m_grid[pf][pr][pc];
                // Both tiles are free, so they can be taken off together and keep their slots in
                // R.
                if (canSelect(pf, pr, pc)) {
                    setSlot(tf, tr, tc, nullptr);
                    setSlot(pf, pr, pc, nullptr);
                    place(T, tf, tr, tc);
                    place(P, pf, pr, pc);
                } else {
                    // P is not free here, so it trades places with F, a free tile other than T.
                    // F's tile goes to P's slot on the live grid and is replayed later, while P is
                    // placed at F's slot. T and P thus stand on two slots that are free at the
                    // same step.
                    rebuildFreeList();
                    const unsigned size = static_cast<unsigned>(freeList.size());
                    _Block3Chk_mh F = freeList[tnutils::rand() % size];
                    for (int i = 0; i < kMaxDraws && F.floor == tf && F.row == tr && F.column == tc; ++i)
                        F = freeList[tnutils::rand() % size];
                    // Reached when the draws kept hitting T. At least two tiles are free here, so
                    // the list has another entry; the last one that is not T is taken.
                    if (F.floor == tf && F.row == tr && F.column == tc) {
                        for (const _Block3Chk_mh& e : freeList)
                            if (!(e.floor == tf && e.row == tr && e.column == tc)) F = e;
                    }
                    BoardTile_mh* Ft = m_grid[F.floor][F.row][F.column];
                    setSlot(pf, pr, pc, Ft);
                    setSlot(F.floor, F.row, F.column, nullptr);
                    setSlot(tf, tr, tc, nullptr);
                    place(T, tf, tr, tc);
                    place(P, F.floor, F.row, F.column);
                }
            } else {
                // Fewer than two free tiles are left, as in a single stack. From here to the end
                // of the round tiles are taken off in random order and stay in their slots, with
                // no promise that they can be paired.
                randomMode = true;
                for (int n = 0; n < 2; ++n) {
                    int f, r, c;
                    if (!drawOccupied(board, &f, &r, &c)) break;
                    BoardTile_mh* t = m_grid[f][r][c];
                    setSlot(f, r, c, nullptr);
                    place(t, f, r, c);
                }
            }
        }
        // With every kind in even number each slot is written once; if the replay could not
        // place every tile (a broken invariant), keep the mixed board instead.
        for (int f = 0; f < kFloors; ++f)
            for (int r = 0; r < kRows; ++r)
                for (RowBits b = occ[f][r + 1]; b; b &= b - 1)
                    R[f][r][lowestBit(b) - 2] = nullptr;  // never taken off: not replayed
        // Compares the tiles before and after the replay as sorted pointer lists, so a lost or
        // doubled tile shows up regardless of its slot.
        bool consistent = true;
        {
            std::vector<BoardTile_mh*> seen;
            std::vector<BoardTile_mh*> placed;
            for (int f = 0; f < kFloors; ++f)
                for (int r = 0; r < kRows; ++r)
                    for (int c = 0; c < kCols; ++c) {
                        if (mixed[f][r][c]) seen.push_back(mixed[f][r][c]);
                        if (R[f][r][c]) placed.push_back(R[f][r][c]);
                    }
            std::sort(seen.begin(), seen.end());
            std::sort(placed.begin(), placed.end());
            consistent = seen == placed;
        }
        std::memcpy(m_grid, consistent ? R : mixed, sizeof(m_grid));
        // The replay emptied the masks along with the grid and memcpy bypassed them, so they must
        // be rebuilt before the loop below and the counts read them.
        syncOccupancy();
        // Replayed tiles may carry positions from R even when mixed was restored, so every tile is
        // told its slot again.
        for (int f = 0; f < kFloors; ++f)
            for (int r = 0; r < kRows; ++r)
                for (RowBits b = occ[f][r + 1]; b; b &= b - 1) {
                    const int c = lowestBit(b) - 2;
                    m_grid[f][r][c]->setPos(f, r, c);
                }

        // The order matters: with fewer than two free tiles the round is accepted without calling
        // getEliminations, and pairCount keeps its earlier value.
        if (countFree() < 2 || getEliminations() > 0) {
            result = true;
            break;
        }
    }
    // The entries name slots whose tiles have changed, so the old lists, including the undo list,
    // no longer describe the board.
    sideList.clear();
    freeList.clear();
    pairList.clear();
    undoList.clear();
    return result;
}

// The tile's stored position must match the grid, because that slot is the one cleared. The
// target's previous occupant is overwritten, so callers pass an empty slot.
void BoardModel_mh::moveTile(BoardTile_mh* tile, int f, int r, int c) {
    setSlot(tile->floor, tile->row, tile->column, nullptr);
    setSlot(f, r, c, tile);
    tile->setPos(f, r, c);
}

// Changes the shape of the board: in each row that holds tiles, the one in the lowest column moves
// to a random empty slot on any floor. A tile that lands in a row still to come can move again in
// the same round. The loop stops after the first round that yields a pair.
bool BoardModel_mh::procShuffle_2Card() {
    for (int round = 0; round < kMaxCoarseRounds; ++round) {
        for (int f = 0; f < kFloors; ++f)
            for (int r = 0; r < kRows; ++r) {
                if (!occ[f][r + 1]) continue;
                BoardTile_mh* t = m_grid[f][r][lowestBit(occ[f][r + 1]) - 2];
                int tf, tr, tc;
                bool found = false;
                for (int i = 0; i < kMaxDraws && !found; ++i) {
                    drawSlot(&tf, &tr, &tc);
                    found = !m_grid[tf][tr][tc];
                }
                if (!found) continue;  // a full board has no empty slot to move to
                moveTile(t, tf, tr, tc);
            }
        if (getEliminations() > 0) {
            undoList.clear();
            return true;
        }
    }
    undoList.clear();
    return false;
}

// True when some tile lies more than one row or column away from the first tile, whatever the
// floors. With the first at row 4, column 4, a tile at (5, 5) does not count but one at (4, 6)
// does. An empty board or a single stack gives false.
bool BoardModel_mh::canShuffle() const {
    const BoardTile_mh* first = nullptr;
    for (int f = 0; f < kFloors && !first; ++f)
        for (int r = 0; r < kRows && !first; ++r)
            for (int c = 0; c < kCols && !first; ++c) first = board[f][r][c];
    if (!first) return false;
    for (int f = 0; f < kFloors; ++f)
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                if (board[f][r][c] && (std::abs(r - first->row) > 1 || std::abs(c - first->column) > 1))
                    return true;
    return false;
}

// Writes floor, row and column of a free tile, then the same for its partner. The call also
// refreshes pairCount. On a false return after the draws, out has been partly overwritten.
bool BoardModel_mh::findHint(int out[6]) {
    if (getEliminations() == 0 || remaining == 0) return false;
    RowBits fb[kFloors][kRows];
    freeBits(fb);
    m_sameKindFree.clear();  // every free tile, ascending slot order
    for (int f = 0; f < kFloors; ++f)
        for (int r = 0; r < kRows; ++r)
            for (RowBits b = fb[f][r]; b; b &= b - 1) m_sameKindFree.push_back({lowestBit(b) - 2, r, f});
    // Slots are drawn blindly until a free tile comes up, which gives each free tile an equal
    // chance. One without a partner leads to another draw; otherwise the first match in ascending
    // slot order is taken.
    for (int draw = 0; draw < kMaxDraws * 10; ++draw) {
        out[0] = static_cast<int>(tnutils::rand() & 7u);
        out[1] = static_cast<int>(tnutils::rand() % 17u);
        out[2] = static_cast<int>(tnutils::rand() % 17u);
        const BoardTile_mh* a = m_grid[out[0]][out[1]][out[2]];
        if (!a || !(fb[out[0]][out[1]] & bitOf(out[2]))) continue;
        for (const _Point3_mh& p : m_sameKindFree) {
            const BoardTile_mh* b = m_grid[p.floor][p.row][p.column];
            if (b == a || b->kind != a->kind) continue;
            out[3] = p.floor;
            out[4] = p.row;
            out[5] = p.column;
            return true;
        }
    }
    return false;
}

// Set 0 starts nine kinds further on and wraps round: entry 0 is kind 9 and entry 37 is kind 0.
// Every other set maps each entry to itself.
void BoardModel_mh::fillKindTable(int tileSet, int table[46]) {
    for (int i = 0; i < 46; ++i) table[i] = tileSet == 0 ? (i + 9) % 46 : i;
}

// Chooses a kind for each occupied cell and queues the tiles to create, without touching the live
// grid. map receives the cleaned layout, and the queue is emptied first, so a record without tiles
// returns 0 with an empty queue.
int BoardModel_mh::planDeal(const StageData_mh& record, int tileSet, signed char map[8][17][17],
                            std::vector<_Block3_mh>& queue) {
    queue.clear();
    std::memcpy(map, record.slotMap, sizeof(record.slotMap));
    int occupied = 0;
    for (int f = 0; f < kFloors; ++f)
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                // Codes other than kOccupied are reduced to 0, so the later loops need to tell
                // apart just empty and occupied cells.
                if (map[f][r][c] != 0 && map[f][r][c] != StageData_mh::kOccupied) map[f][r][c] = 0;
                if (map[f][r][c]) ++occupied;
            }
    if (occupied % 2 == 1) {
        // An odd layout could never be cleared: leave out the cell of the first code.
        for (int code : *record.slots) {
            if (!StageData_mh::isValidCode(code)) continue;
            map[StageData_mh::getFloor(code)][StageData_mh::getRow(code)][StageData_mh::getCol(code)] = 0;
            --occupied;
            break;
        }
    }
    const int T = occupied;
    if (T <= 0) return 0;

    int table[46];
    fillKindTable(tileSet, table);
    int stock[46] = {0};
    int P = T / 2;
    const int n = std::min(P, 46);
    if (T >= 2) {
        // Swaps stay within the first n entries, so with fewer than 46 pairs the kinds in use are
        // fixed by the table and only their order varies. Twenty tiles in set 0 use kinds 9 to 18.
        for (int i = 0; i < n; ++i) {
            const unsigned a = tnutils::rand() % static_cast<unsigned>(n);
            const unsigned b = tnutils::rand() % static_cast<unsigned>(n);
            std::swap(table[a], table[b]);
        }
        // Stock is handed out in twos to keep every kind even. For 100 tiles, P is 50: each of the
        // 46 entries gets 2 and the first four get 2 more, 92 + 8 = 100.
        for (int j = 0; j < P; ++j) stock[j % 46] += 2;
    }
    const int m = std::min(P, 46);
    signed char values[kFloors][kRows][kCols];
    std::memset(values, 0, sizeof(values));
    for (int f = kFloors - 1; f >= 0; --f)
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                if (map[f][r][c] != StageData_mh::kOccupied) continue;
                unsigned pick = tnutils::rand() % static_cast<unsigned>(m);
                // Entries that have run out are drawn again, so the number of random draws varies
                // with the deal.
                for (int i = 0; i < kMaxDraws && stock[pick] < 1; ++i) pick = tnutils::rand() % static_cast<unsigned>(m);
                // The stock holds one tile per occupied cell; the cap only guards the draw loop.
                for (unsigned j = 0; stock[pick] < 1 && j < static_cast<unsigned>(m); ++j) pick = j;
                // Kinds are stored plus one, giving 1 to 46, because 0 marks a cell without a
                // tile.
                values[f][r][c] = static_cast<signed char>(table[pick] + 1);
                --stock[pick];
            }
    // The queue order differs from the dealing order: lowest floor first, rows ascending, columns
    // descending.
    for (int f = 0; f < kFloors; ++f)
        for (int r = 0; r < kRows; ++r)
            for (int c = kCols - 1; c >= 0; --c)
                if (values[f][r][c]) queue.push_back({c, r, f, values[f][r][c]});
    return static_cast<int>(queue.size());
}
