/*
 * Keeps tile pointers in a grid by floor, row and column and derives free tiles, pairs, side
 * tiles, hints and shuffles from it. Freedom is decided in canSelect from the occupancy of the
 * slots, and the pairing methods add the comparison of kinds. The three scan lists are snapshots:
 * they go stale once the grid changes, until the method that fills them runs again. The shuffles
 * must leave a tile's stored position equal to its slot, since the coarse one clears the old slot
 * through that position. Random choices come from tnutils::rand, so the number and order of draws
 * are part of the result.
 */
#pragma once
// The Mahjong board rules in their straightforward form: every question scans the whole
// 8 x 17 x 17 grid, the free test reads the slots around a tile one by one, and the pair count
// searches a partner for every slot on a copy of the board. The board model answers the same
// questions from occupancy bits; the differential test holds the two to the same results.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/BoardTypes_mh.h"
#include "board/FreeTileRule_mh.h"
#include "foundation/tnutils.h"

struct MhReferenceModel {
    static constexpr int kFloors = 8, kRows = 17, kCols = 17;
    // These caps make the random loops end even when no draw can succeed, for instance when
    // looking for an empty slot on a full grid.
    static constexpr int kMaxDraws = 100000, kMaxShuffleRounds = 200, kMaxCoarseRounds = 1000;

    // Null means an empty slot. The model does not delete the tiles it points to.
    BoardTile_mh* board[kFloors][kRows][kCols];
    std::vector<_Point3_mh> sideList;
    std::vector<_Block3Chk_mh> freeList;
    std::vector<_RemovePointPair_mh> pairList;
    std::vector<_RemovePointPair_mh> undoList;
    int pairCount = 0;
    // No method here updates this count; findHint reads it and gives no hint at 0.
    int remaining = 0;

    MhReferenceModel() { std::memset(board, 0, sizeof(board)); }

    static bool inside(int f, int r, int c) { return f >= 0 && f < kFloors && r >= 0 && r < kRows && c >= 0 && c < kCols; }
    // Slots outside the grid read as empty, so neighbour tests at the edges need no bounds checks
    // of their own.
    BoardTile_mh* at(int f, int r, int c) const { return inside(f, r, c) ? board[f][r][c] : nullptr; }
    // Unlike at(), this does not check the range. A null tile empties the slot, and the tile that
    // stood there keeps its old position.
    void set(int f, int r, int c, BoardTile_mh* t) {
        board[f][r][c] = t;
        if (t) t->setPos(f, r, c);
    }
    int tileCountOnBoard() const {
        int n = 0;
        for (auto& fl : board)
            for (auto& row : fl)
                for (BoardTile_mh* t : row) n += t != nullptr;
        return n;
    }

    // The rule sees only whether slots are filled, not which tiles fill them. Callers here check
    // that the slot itself holds a tile.
    bool canSelect(int f, int r, int c) const {
        return freetile_mh::isFree([this](int ff, int rr, int cc) { return at(ff, rr, cc) != nullptr; }, f, r, c);
    }
    int getCanSelectCnt() const {
        int n = 0;
        for (int f = 0; f < kFloors; ++f)
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kCols; ++c) n += board[f][r][c] && canSelect(f, r, c);
        return n;
    }
    // Kinds are not compared here; a caller looking for a pair has to do that itself.
    bool canElimination(int f1, int r1, int c1, int f2, int r2, int c2) const {
        return at(f1, r1, c1) && at(f2, r2, c2) && canSelect(f1, r1, c1) && canSelect(f2, r2, c2);
    }

    // The order is top floor first, rows ascending, columns descending. It decides which tiles
    // checkBlockState pairs and which entry a random index picks in procShuffle.
    void rebuildFreeList() {
        freeList.clear();
        for (int f = kFloors - 1; f >= 0; --f)
            for (int r = 0; r < kRows; ++r)
                for (int c = kCols - 1; c >= 0; --c)
                    if (board[f][r][c] && canSelect(f, r, c)) freeList.push_back({c, r, f, board[f][r][c]->kind, false});
    }
    void checkBlockState() {
        rebuildFreeList();
        pairList.clear();
        for (size_t i = 0; i < freeList.size(); ++i) {
            _Block3Chk_mh& a = freeList[i];
            if (a.taken) continue;
            // Marking the tile before the inner scan keeps it from pairing with itself. It stays
            // marked without a partner, so three free tiles of a kind give one pair and the third
            // is passed over.
            a.taken = true;
            for (size_t j = 0; j < freeList.size(); ++j) {
                _Block3Chk_mh& b = freeList[j];
                if (b.taken || b.kind != a.kind) continue;
                b.taken = true;
                pairList.push_back({a.column, a.row, a.floor, b.column, b.row, b.floor, a.kind});
                break;
            }
        }
    }
    // Free tiles slot by slot, a pair for every second free tile of a kind.
    int getEliminations() {
        int perKind[64] = {0};
        int count = 0;
        for (int f = 0; f < kFloors; ++f)
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kCols; ++c) {
                    BoardTile_mh* t = board[f][r][c];
                    if (!t || !canSelect(f, r, c)) continue;
                    // The mask keeps the index within the 64 counters. Resetting at two counts
                    // whole pairs: five free tiles of one kind give 2, and the fifth is left over.
                    if (++perKind[t->kind & 63] == 2) {
                        perKind[t->kind & 63] = 0;
                        ++count;
                    }
                }
        pairCount = count;
        return count;
    }
    // Slot by slot on a copy: the first later tile of the kind that forms a free pair.
    int partnerSearchCount() const {
        // The copy only records which tiles are already paired. Freedom is still tested on the
        // real board, so taking a pair does not open up the tiles it covered.
        BoardTile_mh* copy[kFloors][kRows][kCols];
        std::memcpy(copy, board, sizeof(copy));
        int count = 0;
        const int last = kFloors * kRows * kCols - 1;
        for (int i = 0; i < last; ++i) {
            // A floor has 17 x 17 = 289 slots. Slot 330 is floor 1, row 2, column 7, because 289 +
            // 34 + 7 = 330.
            const int f = i / 289, r = (i / 17) % 17, c = i % 17;
            if (!copy[f][r][c]) continue;
            for (int j = i + 1; j <= last; ++j) {
                const int f2 = j / 289, r2 = (j / 17) % 17, c2 = j % 17;
                BoardTile_mh* t = copy[f2][r2][c2];
                if (!t || t->kind != copy[f][r][c]->kind || !canElimination(f, r, c, f2, r2, c2)) continue;
                copy[f][r][c] = copy[f2][r2][c2] = nullptr;
                ++count;
                break;
            }
        }
        return count;
    }
    // Lists the occupied slots two columns to the left or right on the same floor, in the same row
    // or one row off, so at most six entries.
    void checkSideBlock(int f, int r, int c) {
        sideList.clear();
        static const int offsets[6][2] = {{-1, -2}, {0, -2}, {1, -2}, {-1, 2}, {0, 2}, {1, 2}};
        for (const auto& o : offsets)
            if (at(f, r + o[0], c + o[1])) sideList.push_back({c + o[1], r + o[0], f});
    }

    // Floor, row and column take one random number apiece in this order; another order would turn
    // the same random sequence into other slots.
    void drawSlot(int* f, int* r, int* c) const {
        *f = static_cast<int>(tnutils::rand() & 7u);
        *r = static_cast<int>(tnutils::rand() % 17u);
        *c = static_cast<int>(tnutils::rand() % 17u);
    }
    bool drawOccupied(BoardTile_mh* const grid[8][17][17], int* f, int* r, int* c) const {
        for (int i = 0; i < kMaxDraws; ++i) {
            drawSlot(f, r, c);
            if (grid[*f][*r][*c]) return true;
        }
        // After too many misses the first occupied slot in ascending order is taken, so false
        // means that the grid is empty.
        for (int ff = 0; ff < kFloors; ++ff)
            for (int rr = 0; rr < kRows; ++rr)
                for (int cc = 0; cc < kCols; ++cc)
                    if (grid[ff][rr][cc]) {
                        *f = ff, *r = rr, *c = cc;
                        return true;
                    }
        return false;
    }
    // On entry the three pointers name a slot to leave out; on success they receive the chosen
    // one. Free tiles of the kind are preferred, and covered ones count only when none is free. On
    // failure the slot stays as passed and no random number is drawn.
    bool getPosAtValue(int kind, int* f, int* r, int* c) const {
        std::vector<_Point3_mh> all, free;
        for (int ff = 0; ff < kFloors; ++ff)
            for (int rr = 0; rr < kRows; ++rr)
                for (int cc = 0; cc < kCols; ++cc) {
                    BoardTile_mh* t = board[ff][rr][cc];
                    if (!t || t->kind != kind || (ff == *f && rr == *r && cc == *c)) continue;
                    all.push_back({cc, rr, ff});
                    if (canSelect(ff, rr, cc)) free.push_back({cc, rr, ff});
                }
        const std::vector<_Point3_mh>* from = !free.empty() ? &free : (!all.empty() ? &all : nullptr);
        if (!from) return false;
        const _Point3_mh& p = (*from)[tnutils::rand() % static_cast<unsigned>(from->size())];
        *f = p.floor, *r = p.row, *c = p.column;
        return true;
    }

    // Rearranges tiles among the slots already occupied. Each round mixes them, then takes the
    // board apart pair by pair to find an arrangement that can be cleared in that same order. With
    // fewer than two free tiles no such pair exists, so the coarse shuffle moves tiles to new
    // slots instead.
    bool procShuffle() {
        if (getCanSelectCnt() < 2) return procShuffle_2Card();
        bool result = false;
        for (int round = 0; round < kMaxShuffleRounds; ++round) {
            for (int f = kFloors - 1; f >= 0; --f)
                for (int r = 0; r < kRows; ++r)
                    for (int c = 0; c < kCols; ++c) {
                        BoardTile_mh* t = board[f][r][c];
                        if (!t) continue;
                        int f2, r2, c2;
                        // The draw may return the slot itself, in which case the swap changes
                        // nothing.
                        if (!drawOccupied(board, &f2, &r2, &c2)) continue;
                        BoardTile_mh* u = board[f2][r2][c2];
                        board[f][r][c] = u;
                        board[f2][r2][c2] = t;
                        u->setPos(f, r, c);
                        t->setPos(f2, r2, c2);
                    }
            // mixed keeps the result of the swaps as a fallback. R collects the final arrangement
            // while board is emptied as working space.
            BoardTile_mh* mixed[kFloors][kRows][kCols];
            std::memcpy(mixed, board, sizeof(board));
            BoardTile_mh* R[kFloors][kRows][kCols];
            std::memcpy(R, board, sizeof(board));
            bool randomMode = false;
            auto place = [&R](BoardTile_mh* t, int f, int r, int c) {
                R[f][r][c] = t;
                t->setPos(f, r, c);
            };
            for (int k = tileCountOnBoard(); k > 0; k -= 2) {
                if (!randomMode && getCanSelectCnt() >= 2) {
                    int tf = -1, tr = 0, tc = 0;
                    // Takes the first free tile from the top floor down, with columns ascending
                    // here, unlike in rebuildFreeList.
                    for (int f = kFloors - 1; f >= 0 && tf < 0; --f)
                        for (int r = 0; r < kRows && tf < 0; ++r)
                            for (int c = 0; c < kCols; ++c)
                                if (board[f][r][c] && canSelect(f, r, c)) {
                                    tf = f, tr = r, tc = c;
                                    break;
                                }
                    BoardTile_mh* T = board[tf][tr][tc];
                    int pf = tf, pr = tr, pc = tc;
                    // When the tile has no partner left, the board stays unchanged, so the
                    // remaining steps stop at the same tile and the round falls back to mixed.
                    if (!getPosAtValue(T->kind, &pf, &pr, &pc)) continue;
                    BoardTile_mh* P = board[pf][pr][pc];
                    if (canSelect(pf, pr, pc)) {
                        board[tf][tr][tc] = nullptr;
                        board[pf][pr][pc] = nullptr;
                        place(T, tf, tr, tc);
                        place(P, pf, pr, pc);
                    } else {
                        // The partner is covered, so it trades places with a free tile F: F's tile
                        // goes to the covered slot and waits there, while the partner is placed in
                        // F's slot. Both slots emptied in this step were free, which lets the pair
                        // be taken at this point in play.
                        rebuildFreeList();
                        const unsigned size = static_cast<unsigned>(freeList.size());
                        _Block3Chk_mh F = freeList[tnutils::rand() % size];
                        // F must differ from T's slot, or both tiles would land in one place. At
                        // least two tiles are free here, so another entry exists, and the scan
                        // below finds it if the draws do not.
                        for (int i = 0; i < kMaxDraws && F.floor == tf && F.row == tr && F.column == tc; ++i)
                            F = freeList[tnutils::rand() % size];
                        if (F.floor == tf && F.row == tr && F.column == tc)
                            for (const _Block3Chk_mh& e : freeList)
                                if (!(e.floor == tf && e.row == tr && e.column == tc)) F = e;
                        BoardTile_mh* Ft = board[F.floor][F.row][F.column];
                        board[pf][pr][pc] = Ft;
                        board[F.floor][F.row][F.column] = nullptr;
                        board[tf][tr][tc] = nullptr;
                        place(T, tf, tr, tc);
                        place(P, F.floor, F.row, F.column);
                    }
                } else {
                    // Once fewer than two tiles are free, the rest of the round takes tiles at
                    // random and leaves them in their current slots. With an odd count the last
                    // step finds a single tile and stops.
                    randomMode = true;
                    for (int n = 0; n < 2; ++n) {
                        int f, r, c;
                        if (!drawOccupied(board, &f, &r, &c)) break;
                        BoardTile_mh* t = board[f][r][c];
                        board[f][r][c] = nullptr;
                        place(t, f, r, c);
                    }
                }
            }
            // Slots not taken apart still hold their starting tile in R. Clearing them makes the
            // comparison below fail instead of letting a tile be lost or doubled.
            for (int f = 0; f < kFloors; ++f)
                for (int r = 0; r < kRows; ++r)
                    for (int c = 0; c < kCols; ++c)
                        if (board[f][r][c]) R[f][r][c] = nullptr;
            std::vector<BoardTile_mh*> seen, placed;
            for (int f = 0; f < kFloors; ++f)
                for (int r = 0; r < kRows; ++r)
                    for (int c = 0; c < kCols; ++c) {
                        if (mixed[f][r][c]) seen.push_back(mixed[f][r][c]);
                        if (R[f][r][c]) placed.push_back(R[f][r][c]);
                    }
            // Sorting by address makes the two lists comparable: R is accepted only if it holds
            // exactly the tiles of mixed.
            std::sort(seen.begin(), seen.end());
            std::sort(placed.begin(), placed.end());
            std::memcpy(board, seen == placed ? R : mixed, sizeof(board));
            // place() has already changed stored positions, so they must be written again when
            // mixed is restored.
            for (int f = 0; f < kFloors; ++f)
                for (int r = 0; r < kRows; ++r)
                    for (int c = 0; c < kCols; ++c)
                        if (board[f][r][c]) board[f][r][c]->setPos(f, r, c);
            if (getCanSelectCnt() < 2 || getEliminations() > 0) {
                result = true;
                break;
            }
        }
        // The entries refer to slots whose tiles have changed, so the undo steps go as well, even
        // after a failed shuffle.
        sideList.clear();
        freeList.clear();
        pairList.clear();
        undoList.clear();
        return result;
    }

    // Moves the leftmost tile of each occupied row to a random empty slot, so the set of filled
    // slots changes, until a free pair appears. A tile that lands in a later row can be moved
    // again in the same round.
    bool procShuffle_2Card() {
        for (int round = 0; round < kMaxCoarseRounds; ++round) {
            for (int f = 0; f < kFloors; ++f)
                for (int r = 0; r < kRows; ++r) {
                    BoardTile_mh* t = nullptr;
                    for (int c = 0; c < kCols && !t; ++c) t = board[f][r][c];
                    if (!t) continue;
                    int tf, tr, tc;
                    bool found = false;
                    for (int i = 0; i < kMaxDraws && !found; ++i) {
                        drawSlot(&tf, &tr, &tc);
                        found = !board[tf][tr][tc];
                    }
                    if (!found) continue;
                    // The old slot is found through the tile's stored position, which therefore
                    // has to be correct.
                    board[t->floor][t->row][t->column] = nullptr;
                    board[tf][tr][tc] = t;
                    t->setPos(tf, tr, tc);
                }
            if (getEliminations() > 0) {
                undoList.clear();
                return true;
            }
        }
        undoList.clear();
        return false;
    }

    // Random slots until a free tile with a free partner; the partner is its first free tile
    // of the kind in ascending slot order.
    bool findHint(int out[6]) {
        // getEliminations runs first and so refreshes pairCount even when no hint is given. These
        // early exits leave out untouched, while running out of draws leaves the last drawn slot
        // in its first three places.
        if (getEliminations() == 0 || remaining == 0) return false;
        for (int draw = 0; draw < kMaxDraws * 10; ++draw) {
            out[0] = static_cast<int>(tnutils::rand() & 7u);
            out[1] = static_cast<int>(tnutils::rand() % 17u);
            out[2] = static_cast<int>(tnutils::rand() % 17u);
            BoardTile_mh* a = at(out[0], out[1], out[2]);
            if (!a || !canSelect(out[0], out[1], out[2])) continue;
            for (int f = 0; f < kFloors; ++f)
                for (int r = 0; r < kRows; ++r)
                    for (int c = 0; c < kCols; ++c) {
                        BoardTile_mh* b = at(f, r, c);
                        if (!b || b == a || b->kind != a->kind || !canSelect(f, r, c)) continue;
                        out[3] = f, out[4] = r, out[5] = c;
                        return true;
                    }
        }
        return false;
    }
};
