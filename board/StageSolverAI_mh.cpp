/*
 * Simulates an opponent on a layered board of 8 floors of 17 by 17 cells, storing only whether a
 * cell is occupied. Once setBoard() or resetFromMap() has filled the cells, doAi() collects
 * elapsed time, and when the interval is used up it picks the next interval and removes two random
 * free tiles. What counts as free is decided by the freetile_mh functions, which read the same
 * occupancy.
 */
#include "board/StageSolverAI_mh.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "board/FreeTileRule_mh.h"
#include "board/StageData_mh.h"
#include "foundation/tnutils.h"

StageSolverAI_mh::StageSolverAI_mh() { clearAll(); }

void StageSolverAI_mh::clearAll() {
    std::memset(cells, 0, sizeof(cells));
    total = 0;
    removed = 0;
    accumulated = 0.0f;
    interval = 3.5f;
    lastPace = 0.0f;
    highestPace = 0.0f;
}

bool StageSolverAI_mh::init() {
    clearAll();
    return true;
}

// Adds to the cells and total already there, so init() has to come first when a board is replaced;
// resetFromMap() does that clearing itself.
void StageSolverAI_mh::setBoard(const StageData_mh* record) {
    if (!record) return;
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 17; ++r)
            for (int c = 0; c < 17; ++c)
                if (record->slotMap[f][r][c] != 0) {
                    cells[f][r][c] = 1;
                    ++total;
                }
}

void StageSolverAI_mh::resetFromMap(const signed char map[8][17][17]) {
    clearAll();
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 17; ++r)
            for (int c = 0; c < 17; ++c)
                if (map[f][r][c] != 0) {
                    cells[f][r][c] = 1;
                    ++total;
                }
}

bool StageSolverAI_mh::chkBoardIn(int f, int r, int c) const {
    return f >= 0 && f < 8 && r >= 0 && r < 17 && c >= 0 && c < 17;
}

// The range check must come first: it lets positions outside the board read as empty instead of
// indexing past the array.
bool StageSolverAI_mh::cell(int f, int r, int c) const { return chkBoardIn(f, r, c) && cells[f][r][c]; }

bool StageSolverAI_mh::chkBoardUp4Blank(int f, int r, int c) const {
    return freetile_mh::up4Blank(occupied(), f, r, c);
}

bool StageSolverAI_mh::chkBoardDir2Blocked(int f, int r, int c) const {
    return freetile_mh::dir2Blocked(occupied(), f, r, c);
}

bool StageSolverAI_mh::canSelect(int f, int r, int c) const { return freetile_mh::isFree(occupied(), f, r, c); }

int StageSolverAI_mh::getCanSelectCnt() const {
    int n = 0;
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 17; ++r)
            for (int c = 0; c < 17; ++c)
                if (canSelect(f, r, c)) ++n;
    return n;
}

bool StageSolverAI_mh::getCanSelPair(int* f1, int* r1, int* c1, int* f2, int* r2, int* c2) const {
    struct Slot { int f, r, c; };
    std::vector<Slot> free;
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 17; ++r)
            for (int c = 0; c < 17; ++c)
                if (canSelect(f, r, c)) free.push_back({f, r, c});
    if (free.size() < 2) return false;
    const unsigned n = static_cast<unsigned>(free.size());
    const unsigned a = tnutils::rand() % n;
    unsigned b = tnutils::rand() % n;
    for (int i = 0; i < kMaxDraws && b == a; ++i) b = tnutils::rand() % n;
    // Taking the next index, wrapped by n, guarantees two different tiles: with n = 5 and a = 4, b
    // becomes 0. Removing one tile twice would count 2 for a single cell.
    if (b == a) b = (a + 1) % n;  // n >= 2; the cap only guards against a stuck generator
    *f1 = free[a].f, *r1 = free[a].r, *c1 = free[a].c;
    *f2 = free[b].f, *r2 = free[b].r, *c2 = free[b].c;
    return true;
}

bool StageSolverAI_mh::calcAi(int* f1, int* r1, int* c1, int* f2, int* r2, int* c2) {
    if (!getCanSelPair(f1, r1, c1, f2, r2, c2)) return false;
    cells[*f1][*r1][*c1] = 0;
    cells[*f2][*r2][*c2] = 0;
    removed += 2;
    return true;
}

bool StageSolverAI_mh::doAi(float dt, float pace, int* f1, int* r1, int* c1, int* f2, int* r2, int* c2,
                            int* flags) {
    if (removed == total) return false;
    accumulated += dt;
    if (accumulated < interval) return false;
    // Subtracting instead of zeroing carries the surplus over: 3.6 against the initial 3.5 leaves
    // 0.1 towards the next move.
    accumulated -= interval;

    // An unchanged pace lets the interval wander by a random percentage, while a new positive pace
    // pulls it 50 to 99 percent of the way there, so it never overshoots. From 3.0 towards 2.0 it
    // lands between 2.5 and 2.01.
    if (pace == lastPace) {
        int k = static_cast<int>(tnutils::rand() % 30u);
        if (tnutils::rand() % 100u <= 9u) k += static_cast<int>(tnutils::rand() % 30u);
        if ((tnutils::rand() & 1u) && tnutils::rand() % 100u > 9u) k = -k;
        interval += interval * static_cast<float>(k) / 100.0f;
    } else {
        lastPace = pace;
        if (pace > 0.0f) {
            if (pace > highestPace) highestPace = pace;
            const float g = std::fabs(interval - pace);
            const float step = g * static_cast<float>(50u + tnutils::rand() % 50u) / 100.0f;
            interval += interval < pace ? step : -step;
        }
    }
    if (interval > 3.15f) interval = 3.15f;
    const int left = total - removed;
    // Speeds up the last moves: q is 0 above 12 tiles, 1 at 12 and 4 at 3. A capped 3.15 thus
    // becomes 2.15 with 12 left and hits the 1.0 floor with 3 left.
    const int q = left > 0 ? 12 / left : 0;
    if (q >= 1) interval -= static_cast<float>(q);
    if (interval < 1.0f) interval = 1.0f;
    const float h = highestPace;
    if (h > 6.0f) {
        if (interval > 6.0f) interval = 6.0f;
    } else if (h > 1.0f) {
        // Keeps the interval within 1.2 times the highest pace seen, so a highest pace of 1.5 caps
        // it at 1.8. As h is above 1.0 here, this cap stays above the 1.0 floor.
        const float m = 1.2f * h;
        if (interval > m)
            interval = m < 3.15f ? m : 3.15f;
        else if (interval > 3.15f)
            interval = 3.15f;
    } else if (interval > 3.15f) {
        interval = 3.15f;
    }

    // With fewer than two free tiles nothing is removed and *flags is not assigned, yet the call
    // still returns true. The later lines only OR bits in, so *flags must enter as 0.
    if (getCanSelPair(f1, r1, c1, f2, r2, c2)) {
        cells[*f1][*r1][*c1] = 0;
        cells[*f2][*r2][*c2] = 0;
        removed += 2;
        *flags = kMoved;
    }
    if (removed == total) {
        *flags |= kCleared;
        return true;
    }
    if (getCanSelectCnt() == 1) *flags |= kStuck;
    return true;
}
