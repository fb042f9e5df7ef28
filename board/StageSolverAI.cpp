/*
 * Plays the opponent's side on a private copy of the cells. init() zeroes the counters and timer,
 * setBoard() fills the copy and counts its tiles, and repeated doAi() calls then add up dt until
 * the interval has passed and a move is due. The move comes from calcAi(), which takes a joinable
 * pair from getCanSelPair(), empties both cells and raises aiRemoved.
 */
#include "board/StageSolverAI.h"

#include <vector>

#include "board/PathSearch.h"
#include "board/StageData.h"
#include "foundation/tnutils.h"

StageSolverAI::StageSolverAI()
    : aiTotal(0), aiRemoved(0), aiTimer(0), aiInterval(1.9f), aiPaceInput(0), aiPaceMax(0), aiRows(0), aiCols(0) {}

StageSolverAI::~StageSolverAI() { aiCells.clear(); }

bool StageSolverAI::init() {
    aiTotal = aiRemoved = 0;
    aiTimer = 0;
    aiPaceInput = aiPaceMax = 0;
    aiInterval = 1.9f;
    return true;
}

// Adds to aiTotal without resetting it, so init() must run before another board is set: loading 40
// tiles twice in a row would count 80. A null record leaves everything unchanged.
void StageSolverAI::setBoard(StageData* record) {
    if (!record) return;
    aiRows = record->rowCount;
    aiCols = record->colCount;
    const std::vector<int>& cells = *record->cells;
    for (size_t i = 0; i < cells.size(); ++i) {
        const int v = cells[i];
        if (v == 0) aiCells[static_cast<int>(i)] = 0;
        else if (v == 2) aiCells[static_cast<int>(i)] = 2;
        else if (v == 1) {
            aiCells[static_cast<int>(i)] = 1;
            ++aiTotal;
        }
    }
}

bool StageSolverAI::chkBoardIn(int, int row, int col) const {
    return row >= 0 && row < aiRows && col >= 0 && col < aiCols;
}

bool StageSolverAI::canSelect(int, int row, int col) {
    const int v = cell(row, col);
    return v != 0 && v != 2;
}

bool StageSolverAI::ai_isBarricade(int row, int col) { return cell(row, col) == 2; }

namespace {
struct AiBlocked {
    StageSolverAI* ai;
    // Tiles (1) and barricades (2) both block a path. The lookup uses operator[], which inserts a
    // 0 for an index not yet in the map, so an unset cell reads as empty.
    bool operator()(int r, int c) const { return ai->aiCells[r * ai->aiCols + c] > 0; }
};
}  // namespace

bool StageSolverAI::canRemove(int row1, int col1, int row2, int col2, int* c1x, int* c1y, int* c2x, int* c2y) {
    AiBlocked b{this};
    return makePathSearch(aiRows, aiCols, b).canRemove(row1, col1, row2, col2, c1x, c1y, c2x, c2y);
}

bool StageSolverAI::scYX(int j, int columnA, int rowA, int rowB, int columnB) {
    AiBlocked b{this};
    return makePathSearch(aiRows, aiCols, b).scYX(j, columnA, rowA, rowB, columnB);
}

bool StageSolverAI::scXY(int i, int rowL, int columnL, int columnR, int rowR) {
    AiBlocked b{this};
    return makePathSearch(aiRows, aiCols, b).scXY(i, rowL, columnL, columnR, rowR);
}

int StageSolverAI::getCanSelectCnt() {
    int n = 0;
    for (int r = 0; r < aiRows; ++r)
        for (int c = 0; c < aiCols; ++c) n += canSelect(0, r, c);
    return n;
}

bool StageSolverAI::isOver() { return getCanSelectCnt() == 1; }

bool StageSolverAI::getCanSelPair(int* f1, int* r1, int* c1, int* f2, int* r2, int* c2) {
    std::vector<int> tiles;
    for (int r = 0; r < aiRows; ++r)
        for (int c = 0; c < aiCols; ++c)
            if (canSelect(0, r, c)) tiles.push_back(r * aiCols + c);
    const unsigned n = static_cast<unsigned>(tiles.size());
    if (n < 2) return false;
    const int e = tiles[tnutils::rand() % n];
    const int er = e / aiCols, ec = e % aiCols;
    // The first tile stays fixed while up to 100 random partners are tried, so a false result does
    // not prove that no pair is left; a later call may start from another tile and succeed.
    for (int tries = 0; tries < 100; ++tries) {
        const int l = tiles[tnutils::rand() % n];
        const int lr = l / aiCols, lc = l % aiCols;
        if (l == e || !canRemove(er, ec, lr, lc)) continue;
        *f1 = 0;
        *r1 = er;
        *c1 = ec;
        *f2 = 0;
        *r2 = lr;
        *c2 = lc;
        return true;
    }
    return false;
}

bool StageSolverAI::calcAi(int* f1, int* r1, int* c1, int* f2, int* r2, int* c2) {
    if (!getCanSelPair(f1, r1, c1, f2, r2, c2)) return false;
    cell(*r1, *c1) = 0;
    cell(*r2, *c2) = 0;
    aiRemoved += 2;
    return true;
}

bool StageSolverAI::doAi(float dt, float pace, int* f1, int* r1, int* c1, int* f2, int* r2, int* c2, int* flags) {
    aiPaceInput = pace;
    if (pace > aiPaceMax) aiPaceMax = pace;
    if (aiRemoved == aiTotal) return false;
    aiTimer += dt;
    if (aiTimer < aiInterval) return false;
    aiTimer -= aiInterval;

    // k is a percentage change that wanders the interval: from 1.9, k = 20 gives 2.28 and k = -20
    // gives 1.52. It turns negative a little less than half the time.
    int k = static_cast<int>(tnutils::rand() % 30);
    if (tnutils::rand() % 100 <= 9) k += static_cast<int>(tnutils::rand() % 30);
    if (tnutils::rand() % 2 == 1 && tnutils::rand() % 100 > 9) k = -k;
    aiInterval += aiInterval * static_cast<float>(k) / 100.0f;

    if (aiInterval > 3.15f) aiInterval = 3.15f;
    const int left = aiTotal - aiRemoved;
    // Integer division keeps this at 0 while more than 12 tiles are left. With 12 left, m is 1 and
    // a capped 3.15 drops to 1.15; with 6 left, m is 2 and the result falls to the 0.65 floor.
    const int m = left > 0 ? 12 / left : 0;
    if (m >= 1) aiInterval -= 2.0f * static_cast<float>(m);
    if (aiInterval < 0.65f) aiInterval = 0.65f;

    // When no pair is found *flags is not assigned, and the later lines add to it, so the caller
    // must pass it in as 0. Clearing the board yields 1 + 2 = 3.
    if (calcAi(f1, r1, c1, f2, r2, c2)) *flags = 1;
    if (aiRemoved == aiTotal) {
        *flags += 2;
        return true;
    }
    if (getCanSelectCnt() == 1) *flags += 4;
    return true;
}
